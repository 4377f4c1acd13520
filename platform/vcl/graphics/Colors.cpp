#include "platform/vcl/graphics/Colors.h"

#include <array>
#include <mutex>

namespace {

constexpr std::array<COLORREF, COLOR_ENDCOLORS + 1> kDefaultSysColors = {
    RGB(200, 200, 200), // scroll bar
    RGB(0, 0, 0),       // desktop
    RGB(153, 180, 209), // active caption
    RGB(191, 205, 219), // inactive caption
    RGB(240, 240, 240), // menu
    RGB(255, 255, 255), // window
    RGB(100, 100, 100), // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(0, 0, 0),       // caption text
    RGB(180, 180, 180), // active border
    RGB(244, 247, 252), // inactive border
    RGB(171, 171, 171), // application work space
    RGB(51, 153, 255),  // highlight
    RGB(255, 255, 255), // highlight text
    RGB(240, 240, 240), // button face
    RGB(160, 160, 160), // button shadow
    RGB(109, 109, 109), // grey text
    RGB(0, 0, 0),       // button text
    RGB(67, 78, 84),    // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(105, 105, 105), // 3-D dark shadow
    RGB(227, 227, 227), // 3-D light
    RGB(0, 0, 0),       // info text
    RGB(255, 255, 225), // info background
    RGB(181, 181, 181), // (unused slot)
    RGB(0, 102, 204),   // hot light
    RGB(185, 209, 234), // gradient active caption
    RGB(215, 228, 242), // gradient inactive caption
    RGB(51, 153, 255),  // menu highlight
    RGB(240, 240, 240), // menu bar
};

std::mutex gMutex;
std::array<COLORREF, COLOR_ENDCOLORS + 1> gSysColors = kDefaultSysColors;

} // namespace

DWORD GetSysColor(int index) {
    if (index < 0 || index > COLOR_ENDCOLORS)
        return 0;
    std::lock_guard lock(gMutex);
    return gSysColors[static_cast<size_t>(index)];
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* values) {
    if (count <= 0 || !indexes || !values)
        return FALSE;
    std::lock_guard lock(gMutex);
    for (int i = 0; i < count; ++i) {
        if (indexes[i] >= 0 && indexes[i] <= COLOR_ENDCOLORS)
            gSysColors[static_cast<size_t>(indexes[i])] = values[i] & 0xFFFFFF;
    }
    return TRUE;
}

void ResetSysColors() {
    std::lock_guard lock(gMutex);
    gSysColors = kDefaultSysColors;
}

TColor ColorToRGB(TColor color) {
    if (color < 0)
        return static_cast<TColor>(GetSysColor(color & 0xFF));
    return color;
}
