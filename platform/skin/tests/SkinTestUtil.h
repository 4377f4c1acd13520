// Skins written into temporary folders for the tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <QImage>

namespace skintest {

inline std::filesystem::path MakeSkinFolder(const std::string& name, const std::string& ini,
                                            int pictures = 1) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("folioport_skin_" + name);
    // Clears what an earlier call with this name left, so folders in use together need different
    // names.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "skin.ini") << ini;
    for (int i = 0; i < pictures; ++i) {
        QImage img(60, 40, QImage::Format_ARGB32);
        // The red level tells the pictures apart: pic0 has 0, pic1 has 40, pic2 has 80.
        img.fill(qRgb(40 * i, 100, 200));
        img.save(QString::fromStdString((dir / ("pic" + std::to_string(i) + ".png")).string()));
    }
    return dir;
}

} // namespace skintest
