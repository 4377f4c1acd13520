// Reads fuzzed skin text (with one small picture beside it) as a skin.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/skin/SkinData.h"
#include "platform/skin/SkinImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string png = SolidColorPng(8, 8, qRgb(255, 0, 0));
    TspSkinData sd(nullptr);
    try {
        sd.LoadFromSource(*OpenSkinFiles(
            {{"skin.ini", std::string(reinterpret_cast<const char*>(data), size)}, {"p.png", png}},
            "fuzz"));
        TMemIniFile out("");
        sd.SaveToCustomIniFile(&out);
    } catch (const Exception&) {
    }
    return 0;
}
