// Reads fuzzed skin text with an item-view record (and a picture and mask beside it), then
// looks rectangles up, draws them and writes the record back.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QGuiApplication>

#include "itemview/UcpLayoutSkinPainter.h"
#include "itemview/UcpSkinData.h"
#include "itemview/UcpSkinPainter.h"
#include "platform/skin/SkinData.h"
#include "platform/skin/SkinImage.h"

// Treats the input as the whole text of skin.ini and drives what parses out of it through both
// painters on a 24 by 24 target. The application and the PNG are static, built on the first input
// and reused, while the skin data, target and painters are fresh for each call. Item-view records
// are queried, drawn, used for one layout and saved.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        // Qt picks its platform plugin while the application object is constructed, so this must
        // come first for a run without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        RegisterUcpSkinData();
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    static const std::string png = SolidColorPng(16, 16, qRgb(255, 0, 0));
    TspSkinData sd(nullptr);
    try {
        sd.LoadFromSource(
            *OpenSkinFiles({{"skin.ini", std::string(reinterpret_cast<const char*>(data), size)},
                            {"p.png", png},
                            {"m.png", png}},
                           "fuzz"));
    } catch (const Exception&) {
        // Rejected text is an ordinary outcome; an exception of another type would still escape
        // and stop the fuzzer.
        return 0;
    }
    TBitmap target(24, 24);
    for (TspDataSkinControl* r : sd.CtrlList()) {
        auto* rec = dynamic_cast<UcpSkinData*>(r);
        if (!rec)
            continue;
        rec->GetRgbaHdc(&sd);
        // The cap of 8 bounds the time one input can take.
        for (int i = 0; i < rec->RectCount() && i < 8; ++i) {
            const std::string n = rec->RectInfo(i).Name;
            rec->GetRect(n + ".Client");
            UcpSkinPainter p;
            p.SetSkinData(&sd);
            p.SetSkinDataName(rec->IDName);
            p.SetRectName(n);
            // Indexes 0 to 3 already give all four mixes of the two flags: on/off, off/on, on/on,
            // off/off.
            p.SetRgbaModeEnabled(i % 2 == 0);
            p.SetDrawClientEnabled(i % 3 != 0);
            UcpDrawDescriptor d(&target, TRect(1, 1, 23, 23), nullptr);
            p.DrawSkinRect(&d);
            p.SetCachingEnabled(false);
            p.DrawSkinRect(&d);
        }
        UcpLayoutSkinPainter l;
        l.SetSkinData(&sd);
        l.SetSkinDataName(rec->IDName);
        UcpDrawDescriptor d(&target, TRect(0, 0, 24, 24), nullptr);
        if (l.BeginLayout(rec->RectCount() ? rec->RectInfo(0).Name : "x", &d)) {
            l.BeginRowAbs(5);
            l.EndRow();
            l.EndLayout();
        }
        TMemIniFile out("");
        rec->SaveToFile(&out);
    }
    return 0;
}
