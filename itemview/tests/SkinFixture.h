// A skin folder with an item-view record, written for the painter tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "itemview/UcpSkinData.h"
#include "platform/skin/SkinData.h"

namespace itemviewtest {

inline std::filesystem::path MakeSkin(const std::string& name, const std::string& ini,
                                      const std::vector<QImage>& pictures) {
    namespace fs = std::filesystem;
    // Tests run in parallel processes: each test gets a folder of its own.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = info ? std::string(info->test_suite_name()) + "_" + info->name() : "";
    const fs::path dir = fs::temp_directory_path() / ("folioport_itemview_" + test + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string head = "[PICTURES]\ncount=" + std::to_string(pictures.size()) + "\n";
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::string file = "pic" + std::to_string(i) + ".png";
        head += std::to_string(i) + "=" + file + "\n";
        pictures[i].save(QString::fromStdString((dir / file).string()));
    }
    std::ofstream(dir / "skin.ini") << head << "\n" << ini;
    return dir;
}

// Picture 0 (60 x 30): "Frame" at 0,0,30,30 with 10-pixel borders, corners red, edges green,
// middle blue; "P.T" at 30,0,40,10 yellow; "P.B" at 40,0,50,10 cyan; "P.Solid" at
// 50,0,60,10 magenta. Picture 1: a mask of the same size, all 128. Picture 2: 4 x 4.
inline std::vector<QImage> Pictures() {
    QImage pic(60, 30, QImage::Format_RGB32);
    pic.fill(qRgb(0, 255, 0));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool midX = x >= 10 && x < 20, midY = y >= 10 && y < 20;
            if (!midX && !midY)
                pic.setPixel(x, y, qRgb(255, 0, 0));
            else if (midX && midY)
                pic.setPixel(x, y, qRgb(0, 0, 255));
        }
    for (int y = 0; y < 30; ++y)
        for (int x = 30; x < 60; ++x)
            pic.setPixel(x, y,
                         x < 40   ? qRgb(255, 255, 0)
                         : x < 50 ? qRgb(0, 255, 255)
                                  : qRgb(255, 0, 255));
    QImage mask(60, 30, QImage::Format_RGB32);
    mask.fill(qRgb(128, 128, 128));
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(qRgb(1, 2, 3));
    return {pic, mask, small};
}

inline std::string SkinText(const std::string& itemsKeys) {
    return "[SKINCONTROLS]\ncount=2\n0=items:ucpskindata\n1=btn:button\n\n[items]\n"
           "pictureindex=0\n"
           "RectNames=Frame P.T P.B P.Solid\n"
           "Frame=0,0,30,30\nFrame.Client=10,10,20,20\n"
           "P.T=30,0,40,10\nP.T.Client=2,2,8,8\n"
           "P.B=40,0,50,10\nP.B.Client=2,2,8,8\n"
           "P.Solid=50,0,60,10\nP.Solid.Client=2,2,8,8\n" +
           itemsKeys + "\n[btn]\npictureindex=0\n";
}

} // namespace itemviewtest
