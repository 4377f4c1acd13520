// The print settings handed to PrintPage with every page, and where a page lands on the sheet.
//
// <PrintSettings><Mode>2</Mode>...</PrintSettings>, flat, no blanks needed. Mode: 0 fits the
// page to the printable area, 1 shrinks only pages that do not fit, 2 prints at actual size
// (times Scale). Optional elements after Mode: Scale (percent, 1..1000, actual size only),
// Orientation (Auto, Portrait or Landscape: how the page's long side lies on the sheet;
// absent: as the page is), Center (Both, Horizontal, Vertical or None; default Both),
// MarginLeft, MarginTop, MarginRight, MarginBottom (millimetres inside the printable area).
// Unknown elements are ignored so that newer callers still print.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>
#include <string_view>

namespace officefile {

struct PrintSettings {
    enum class Fit { Fit = 0, ShrinkOnly = 1, Actual = 2 };
    enum class Orientation { AsIs, Auto, Portrait, Landscape };
    Fit mode = Fit::Actual;
    double scale = 1.0;
    Orientation orientation = Orientation::AsIs;
    bool centerH = true;
    bool centerV = true;
    double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0; // millimetres
};

// S_OK, or E_INVALIDARG with the reason in *error for text that is not such settings
// (malformed, too large or deep, a DOCTYPE, missing or bad values).
HRESULT ParsePrintSettings(std::u16string_view xml, PrintSettings& out, std::string* error);

// False when the margins leave nothing of an area of that size (bad settings for it).
bool LeavesArea(const PrintSettings& s, double areaW, double areaH);

// A page placed on the printable area, millimetres from the area's top-left corner; the
// page's own width and height before the quarter turn.
struct PagePlacement {
    double left = 0, top = 0;     // of the box the page fills on the sheet
    double width = 0, height = 0; // of that box
    bool rotated = false;         // turned a quarter clockwise
};

// False when the page at the asked size does not fit inside the margins of the area (or the
// margins leave no area).
bool PlacePage(const PrintSettings& s, double pageW, double pageH, double areaW, double areaH,
               PagePlacement& out);

} // namespace officefile
