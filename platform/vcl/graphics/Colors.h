// TColor and the system colours. A TColor is 0x00BBGGRR (red in the low byte); negative values
// (0x80000000 | COLOR_xxx) name a system colour resolved through one table by ColorToRGB.
#pragma once

#include "platform/win/WinTypes.h"

using TColor = int32_t;
using COLORREF = DWORD;

// Packs red into the low byte, green above it and blue third: RGB(51, 153, 255) gives 0x00FF9933.
// It has to stay constexpr, because the built-in system colour table is a constexpr array made of
// these calls.
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
// The three getters undo RGB by shifting and masking one byte each, so bits above the low 24 do
// not affect them: 0xFF9933 answers 0x33 here, 0x99 for green and 0xFF for blue. A negative TColor
// has to pass through ColorToRGB first, or its index would be read as red.
inline constexpr BYTE GetRValue(DWORD c) {
    return static_cast<BYTE>(c & 0xFF);
}
inline constexpr BYTE GetGValue(DWORD c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
inline constexpr BYTE GetBValue(DWORD c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

// System colour indexes (GetSysColor).
enum : int {
    // These values index the colour table directly, so their order and the table's rows must stay
    // in step. Names with the same number (COLOR_BTNFACE and COLOR_3DFACE, for example) share one
    // entry, and changing one changes the other. No name has 25, but the table still holds a row
    // for it so that the later indexes line up.
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_DESKTOP = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_3DFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_3DSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DHIGHLIGHT = 20,
    COLOR_3DHILIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
    COLOR_HOTLIGHT = 26,
    COLOR_GRADIENTACTIVECAPTION = 27,
    COLOR_GRADIENTINACTIVECAPTION = 28,
    COLOR_MENUHILIGHT = 29,
    COLOR_MENUBAR = 30,
    // The last valid index, not a count: arrays over the indexes need COLOR_ENDCOLORS + 1 = 31
    // entries, and range checks accept the value itself. A new index past 30 needs this raised and
    // a row added to the defaults.
    COLOR_ENDCOLORS = 30,
};

namespace graphics_detail {
// Sets the top bit over the index, which makes the int32_t negative. COLOR_WINDOW (5) becomes
// 0x80000005; ColorToRGB sees the sign, masks with 0xFF and looks up entry 5.
inline constexpr TColor SysColor(int index) {
    return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index));
}
} // namespace graphics_detail

// The constants from here to clMenuBar carry an index instead of a colour, so a stored one follows
// later SetSysColors calls whenever it is resolved again.
inline constexpr TColor clScrollBar = graphics_detail::SysColor(COLOR_SCROLLBAR);
inline constexpr TColor clBackground = graphics_detail::SysColor(COLOR_BACKGROUND);
inline constexpr TColor clActiveCaption = graphics_detail::SysColor(COLOR_ACTIVECAPTION);
inline constexpr TColor clInactiveCaption = graphics_detail::SysColor(COLOR_INACTIVECAPTION);
inline constexpr TColor clMenu = graphics_detail::SysColor(COLOR_MENU);
inline constexpr TColor clWindow = graphics_detail::SysColor(COLOR_WINDOW);
inline constexpr TColor clWindowFrame = graphics_detail::SysColor(COLOR_WINDOWFRAME);
inline constexpr TColor clMenuText = graphics_detail::SysColor(COLOR_MENUTEXT);
inline constexpr TColor clWindowText = graphics_detail::SysColor(COLOR_WINDOWTEXT);
inline constexpr TColor clCaptionText = graphics_detail::SysColor(COLOR_CAPTIONTEXT);
inline constexpr TColor clActiveBorder = graphics_detail::SysColor(COLOR_ACTIVEBORDER);
inline constexpr TColor clInactiveBorder = graphics_detail::SysColor(COLOR_INACTIVEBORDER);
inline constexpr TColor clAppWorkSpace = graphics_detail::SysColor(COLOR_APPWORKSPACE);
inline constexpr TColor clHighlight = graphics_detail::SysColor(COLOR_HIGHLIGHT);
inline constexpr TColor clHighlightText = graphics_detail::SysColor(COLOR_HIGHLIGHTTEXT);
inline constexpr TColor clBtnFace = graphics_detail::SysColor(COLOR_BTNFACE);
inline constexpr TColor clBtnShadow = graphics_detail::SysColor(COLOR_BTNSHADOW);
inline constexpr TColor clGrayText = graphics_detail::SysColor(COLOR_GRAYTEXT);
inline constexpr TColor clBtnText = graphics_detail::SysColor(COLOR_BTNTEXT);
inline constexpr TColor clInactiveCaptionText =
    graphics_detail::SysColor(COLOR_INACTIVECAPTIONTEXT);
inline constexpr TColor clBtnHighlight = graphics_detail::SysColor(COLOR_BTNHIGHLIGHT);
inline constexpr TColor cl3DDkShadow = graphics_detail::SysColor(COLOR_3DDKSHADOW);
inline constexpr TColor cl3DLight = graphics_detail::SysColor(COLOR_3DLIGHT);
inline constexpr TColor clInfoText = graphics_detail::SysColor(COLOR_INFOTEXT);
inline constexpr TColor clInfoBk = graphics_detail::SysColor(COLOR_INFOBK);
inline constexpr TColor clHotLight = graphics_detail::SysColor(COLOR_HOTLIGHT);
inline constexpr TColor clGradientActiveCaption =
    graphics_detail::SysColor(COLOR_GRADIENTACTIVECAPTION);
inline constexpr TColor clGradientInactiveCaption =
    graphics_detail::SysColor(COLOR_GRADIENTINACTIVECAPTION);
inline constexpr TColor clMenuHighlight = graphics_detail::SysColor(COLOR_MENUHILIGHT);
inline constexpr TColor clMenuBar = graphics_detail::SysColor(COLOR_MENUBAR);

// Literal colours, blue byte first: clMaroon 0x000080 is red 128 and clNavy 0x800000 is blue 128.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
// Equal in value to clSilver, as clDkGray is to clGray, so a comparison cannot tell the two names
// apart.
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
// clNone and clDefault are markers: positive, so not system colours, and above 0xFFFFFF, so no
// plain RGB equals them. Test for them before painting; the byte getters would read clNone as
// white and clDefault as black.
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// The current RGB of a system colour index (0 for an unknown index).
DWORD GetSysColor(int index);
// Replaces entries of the system-colour table (skins and tests); answers TRUE.
BOOL SetSysColors(int count, const int* indexes, const COLORREF* values);
// Puts the whole table back to its built-in values.
void ResetSysColors();

// A system colour becomes its current RGB; every other value (clNone, clDefault included) is
// returned unchanged.
TColor ColorToRGB(TColor color);
