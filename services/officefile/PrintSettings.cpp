/*
 * Turns the settings XML into a PrintSettings and works out where a page lands on the sheet.
 * ParsePrintSettings walks the nodes, gathers the text of one setting at a time and hands it to
 * Apply when the element ends. PlacePage is plain arithmetic in millimetres on the result; it
 * checks the margins itself, so it does not depend on LeavesArea having been called.
 */
#include "services/officefile/PrintSettings.h"

#include "platform/text/Text.h"
#include "platform/xml/XmlLite.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace officefile {
namespace {

// Settings are a handful of short elements; anything far bigger is not ours.
constexpr size_t kMaxChars = 16 * 1024;
// The root and unknown elements count too, which leaves room for 63 settings.
constexpr int kMaxElements = 64;
constexpr double kMaxMarginMm = 1000;
// Rounding of page sizes (points to millimetres) must not push a page out of the area.
constexpr double kToleranceMm = 0.5;

// Accepts a single number within lo..hi, both included, with blanks around it; anything else
// returns false and leaves out untouched. "12mm" fails because from_chars stops before the end,
// and the decimal sign is a dot whatever the locale.
bool ParseNumber(const std::string& s, double lo, double hi, double& out) {
    std::string t = s;
    t.erase(0, t.find_first_not_of(" \t\r\n"));
    // For text of blanks only, the erase above has emptied the string and npos + 1 wraps to 0, so
    // this erases nothing.
    t.erase(t.find_last_not_of(" \t\r\n") + 1);
    if (t.empty())
        return false;
    double v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars also reads "inf" and "nan". A NaN would slip through the range test below, since
    // both comparisons are false for it.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
        return false;
    if (v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Stores one setting, or returns false with the reason in error. An unknown name falls through to
// true, and a repeated setting overwrites the earlier one. Names must match in case; word values
// need not, but blanks around them are refused.
bool Apply(const std::string& name, const std::string& value, PrintSettings& s, bool& haveMode,
           std::string& error) {
    auto bad = [&] {
        error = "print settings: bad value \"" + value + "\" for " + name;
        return false;
    };
    const std::string v = text::AsciiLower(value);
    if (name == "Mode") {
        double m = 0;
        // Only the whole numbers 0, 1 and 2 have an enumerator to be cast to: "1.0" passes, "1.5"
        // does not.
        if (!ParseNumber(value, 0, 2, m) || m != std::floor(m))
            return bad();
        s.mode = static_cast<PrintSettings::Fit>(static_cast<int>(m));
        haveMode = true;
    } else if (name == "Scale") {
        double pct = 0;
        if (!ParseNumber(value, 1, 1000, pct))
            return bad();
        s.scale = pct / 100.0;
    } else if (name == "Orientation") {
        if (v == "auto")
            s.orientation = PrintSettings::Orientation::Auto;
        else if (v == "portrait")
            s.orientation = PrintSettings::Orientation::Portrait;
        else if (v == "landscape")
            s.orientation = PrintSettings::Orientation::Landscape;
        else
            return bad();
    } else if (name == "Center") {
        if (v == "both")
            s.centerH = s.centerV = true;
        else if (v == "horizontal")
            s.centerH = true, s.centerV = false;
        else if (v == "vertical")
            s.centerH = false, s.centerV = true;
        else if (v == "none")
            s.centerH = s.centerV = false;
        else
            return bad();
    } else if (name == "MarginLeft" || name == "MarginTop" || name == "MarginRight" ||
               name == "MarginBottom") {
        double mm = 0;
        if (!ParseNumber(value, 0, kMaxMarginMm, mm))
            return bad();
        (name == "MarginLeft"    ? s.marginLeft
         : name == "MarginTop"   ? s.marginTop
         : name == "MarginRight" ? s.marginRight
                                 : s.marginBottom) = mm;
    }
    return true;
}

} // namespace

// out is written only after everything has been accepted, so a caller's settings survive a failure
// unchanged. error may be null.
HRESULT ParsePrintSettings(std::u16string_view xml, PrintSettings& out, std::string* error) {
    std::string why;
    auto fail = [&](std::string reason) {
        if (error)
            *error = std::move(reason);
        return E_INVALIDARG;
    };
    if (xml.empty())
        return fail("print settings: empty");
    if (xml.size() > kMaxChars)
        return fail("print settings: too large");

    xml::IXmlReaderPtr reader;
    if (FAILED(xml::CreateXmlReader(reader)))
        return fail("print settings: no XML reader");
    reader->SetProperty(xml::XmlReaderProperty_MaxElementDepth, 4);
    if (FAILED(reader->SetInputBuffer(text::Utf16ToUtf8(xml))))
        return fail("print settings: unreadable");

    PrintSettings s;
    bool haveRoot = false, rootClosed = false, haveMode = false;
    int elements = 0;
    std::string current; // the setting being read
    std::string value;
    xml::XmlNodeType type;
    HRESULT hr;
    while ((hr = reader->Read(&type)) == S_OK) {
        // Depths as tested below: the root is 0, a setting and its end tag are 1, the text inside
        // a setting is 2.
        const UINT depth = reader->Depth();
        switch (type) {
        case xml::XmlNodeType_Element: {
            if (++elements > kMaxElements)
                return fail("print settings: too many elements");
            const std::string name = text::Utf16ToUtf8(reader->LocalName());
            if (depth == 0) {
                if (haveRoot || name != "PrintSettings")
                    return fail("print settings: the root is not PrintSettings");
                haveRoot = true;
                // An empty element brings no end tag node, so the root is closed here; such
                // settings then fail for want of a Mode.
                if (reader->IsEmptyElement())
                    rootClosed = true;
            } else if (depth == 1) {
                current = name;
                value.clear();
                // Applied at once for the same reason, with empty text: <Scale/> is a bad value,
                // while an unknown empty element passes.
                if (reader->IsEmptyElement()) {
                    if (!Apply(current, value, s, haveMode, why))
                        return fail(why);
                    current.clear();
                }
            } else {
                return fail("print settings: nested element " + name);
            }
            break;
        }
        case xml::XmlNodeType_Text:
        case xml::XmlNodeType_CDATA:
            // Appended, because one value can arrive as several nodes, for instance text followed
            // by CDATA.
            if (depth == 2 && !current.empty())
                value += text::Utf16ToUtf8(reader->Value());
            else if (depth == 1)
                return fail("print settings: text outside a setting");
            break;
        case xml::XmlNodeType_EndElement:
            if (depth == 1) {
                if (!Apply(current, value, s, haveMode, why))
                    return fail(why);
                current.clear();
            } else if (depth == 0) {
                rootClosed = true;
            }
            break;
        default:
            break;
        }
    }
    // The loop stops at any result but S_OK; the end of the input is not a failure code, malformed
    // XML is.
    if (FAILED(hr))
        return fail("print settings: malformed XML");
    if (!haveRoot || !rootClosed)
        return fail("print settings: the root is not PrintSettings");
    if (!haveMode)
        return fail("print settings: no Mode");
    out = s;
    return S_OK;
}

// The remainder must be more than zero: margins of 105 and 105 on a width of 210 leave nothing and
// give false.
bool LeavesArea(const PrintSettings& s, double areaW, double areaH) {
    return areaW - s.marginLeft - s.marginRight > 0 && areaH - s.marginTop - s.marginBottom > 0;
}

// Turns the page if asked, scales it, then positions the box; out stays untouched on false. With
// Auto, a 297 x 210 page on a 210 x 297 area without margins is turned, its box becomes 210 x 297
// and the fit is 1.
bool PlacePage(const PrintSettings& s, double pageW, double pageH, double areaW, double areaH,
               PagePlacement& out) {
    const double availW = areaW - s.marginLeft - s.marginRight;
    const double availH = areaH - s.marginTop - s.marginBottom;
    if (pageW <= 0 || pageH <= 0 || availW <= 0 || availH <= 0)
        return false;

    bool rotated = false;
    const bool pagePortrait = pageH >= pageW;
    switch (s.orientation) {
    case PrintSettings::Orientation::AsIs:
        break;
    case PrintSettings::Orientation::Auto:
        rotated = pagePortrait != (availH >= availW);
        break;
    case PrintSettings::Orientation::Portrait:
        rotated = !pagePortrait;
        break;
    case PrintSettings::Orientation::Landscape:
        // A square page counts as portrait above; without the second test it would be turned for
        // no gain.
        rotated = pagePortrait && pageH != pageW;
        break;
    }
    const double boxW0 = rotated ? pageH : pageW;
    const double boxH0 = rotated ? pageW : pageH;
    // The smaller ratio keeps both sides inside: for 297 x 420 on 190 x 277 the ratios are 0.640
    // and 0.660, so 0.640 is taken and the box is about 190 x 268.7.
    const double fit = std::min(availW / boxW0, availH / boxH0);
    double scale = 1;
    switch (s.mode) {
    case PrintSettings::Fit::Fit:
        scale = fit;
        break;
    case PrintSettings::Fit::ShrinkOnly:
        // The cap of 1 keeps a small page at its own size instead of enlarging it.
        scale = std::min(1.0, fit);
        break;
    case PrintSettings::Fit::Actual:
        scale = s.scale;
        break;
    }
    const double w = boxW0 * scale, h = boxH0 * scale;
    // The other modes scale to within the area, so in practice only Actual is refused here. On an
    // available width of 210, a box of 210.3 passes and is trimmed to 210 below; 210.6 is refused.
    if (w > availW + kToleranceMm || h > availH + kToleranceMm)
        return false;
    out.width = std::min(w, availW);
    out.height = std::min(h, availH);
    // Without centring the box starts at the margin. With it, a box 100 wide in 190 available
    // after a left margin of 10 starts at 10 + 45 = 55.
    out.left = s.marginLeft + (s.centerH ? (availW - out.width) / 2 : 0);
    out.top = s.marginTop + (s.centerV ? (availH - out.height) / 2 : 0);
    out.rotated = rotated;
    return true;
}

} // namespace officefile
