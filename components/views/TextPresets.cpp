/*
 * Turns text-effect presets into XML and back, and builds the script that previews one preset.
 * Reader and writer share the field lists in DrawFields and AnimationFields: a FieldReader passed
 * to them fills the settings, a FieldWriter emits them, so names and order cannot drift apart. The
 * view type picks which of the two lists runs, and a file should be read with the type it was
 * written with. Loading parses a document and walks categories and items in document order. Saving
 * builds the whole text in memory first, then replaces the target by a rename.
 */
#include "components/views/TextPresets.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <unistd.h>

#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlEscape.h"

namespace TextListView {

namespace {

using MSXML2::IXMLDOMElement;
using MSXML2::IXMLDOMElementPtr;
using MSXML2::IXMLDOMNodePtr;

// ---- numbers in the C locale ----

std::string Int(long long v) {
    return std::to_string(v);
}

// Shortest text that reads back to the same double, with a point as separator.
std::string Double(double v) {
    // The shortest form of a double needs at most 24 characters, so 64 leaves ample room.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// What "%d" takes: blanks, a sign, digits; the rest is ignored.
std::optional<int32_t> ScanInt(const std::string& s) {
    // std::from_chars skips no blanks and takes no plus sign, so both are consumed by hand first.
    // For example, "  +12px" gives 12, while "px" gives no value.
    const char* p = s.data();
    const char* e = p + s.size();
    while (p < e && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // Parsing in 64 bits lets the sign be applied before the range check. The digits of
    // -2147483648 exceed INT32_MAX while still positive, yet the negated value fits.
    int64_t v = 0;
    auto [end, ec] = std::from_chars(p, e, v);
    if (ec != std::errc() || end == p)
        return std::nullopt;
    if (negative)
        v = -v;
    // A number outside 32 bits counts as unreadable instead of wrapping, so ReadInt keeps the
    // field's earlier value.
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(v);
}

// What "%lf" takes in the C locale.
std::optional<double> ScanDouble(const std::string& s) {
    // The parse ignores the user's locale and stops at the first character that does not fit:
    // "0.5" gives 0.5, but "0,5" gives 0.
    const char* p = s.data();
    const char* e = p + s.size();
    while (p < e && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    if (p < e && *p == '+')
        ++p;
    double v = 0;
    auto [end, ec] = std::from_chars(p, e, v);
    if (ec != std::errc() || end == p)
        return std::nullopt;
    return v;
}

// ---- reading ----

std::optional<std::string> Attr(const IXMLDOMElement* e, const char* name) {
    // A missing element is treated like a missing attribute, so the readers can pass on whatever
    // FirstNamed found without checking it.
    if (!e)
        return std::nullopt;
    auto v = e->getAttribute(std::string_view(name));
    if (!v)
        return std::nullopt;
    return text::Utf16ToUtf8(*v);
}

// The field changes only when the attribute exists and parses; otherwise the struct's default
// stays.
void ReadInt(const IXMLDOMElement* e, const char* name, int32_t& field) {
    if (auto s = Attr(e, name))
        if (auto v = ScanInt(*s))
            field = *v;
}
// Reads through an int seeded with the current value, so a missing attribute leaves the flag as it
// was. Only the low byte is kept: 1 stays 1, and 256 becomes 0.
void ReadFlag(const IXMLDOMElement* e, const char* name, uint8_t& field) {
    int32_t v = field;
    ReadInt(e, name, v);
    field = static_cast<uint8_t>(v & 0xFF);
}
// Follows the same rule as ReadInt: size="abc" leaves a default size of 10 untouched.
void ReadDouble(const IXMLDOMElement* e, const char* name, double& field) {
    if (auto s = Attr(e, name))
        if (auto v = ScanDouble(*s))
            field = *v;
}

// The element children of a node, in order.
std::vector<IXMLDOMElementPtr> Elements(MSXML2::IXMLDOMNode* node) {
    std::vector<IXMLDOMElementPtr> out;
    auto kids = node->childNodes();
    // The node type filter drops the blank text and comments between tags, which would otherwise
    // be taken for categories or presets.
    for (long i = 0; kids && i < kids->length(); ++i) {
        IXMLDOMNodePtr n = kids->item(i);
        if (n && n->nodeType() == MSXML2::NODE_ELEMENT)
            out.emplace_back(n);
    }
    return out;
}

// The first match wins, so a repeated element inside an item is ignored. Null means there is none.
IXMLDOMElementPtr FirstNamed(MSXML2::IXMLDOMNode* node, const char16_t* name) {
    for (auto& e : Elements(node))
        if (e->nodeName() == name)
            return e;
    return nullptr;
}

// ---- the attributes of a preset ----

// The drawing elements and their attributes in the order they are written; the one list serves
// the reader and the writer (S is Settings or const Settings, V the reader or the writer).
template <class S, class V> void DrawFields(S& s, V& v) {
    // Each Element call selects the tag that the following calls belong to. Names such as
    // "visible", "color" and "alpha" occur under several tags, so moving a line past an Element
    // call changes the file format for reading and writing alike.
    v.Element("font");
    v.Text("name", s.Font.Name);
    v.Whole("size", s.Font.Size);
    v.Flag("bold", s.Font.Bold);
    v.Flag("italic", s.Font.Italic);
    v.Flag("underline", s.Font.Underline);
    v.Flag("strikeout", s.Font.Strikeout);
    v.Int("aligned-vertical", s.Font.AlignVertical);
    v.Int("aligned-horizontal", s.Font.AlignHorizontal);
    v.Element("brush");
    v.Int("type", s.Brush.Type);
    v.Int("color1", s.Brush.Color1);
    v.Int("color2", s.Brush.Color2);
    v.Int("alpha1", s.Brush.Alpha1);
    v.Int("alpha2", s.Brush.Alpha2);
    v.Text("texturepath", s.Brush.TexturePath);
    v.Int("texturealpha", s.Brush.TextureAlpha);
    v.Int("texturemode", s.Brush.TextureMode);
    v.Element("shadow");
    v.Flag("visible", s.Shadow.Visible);
    v.Double("distancex", s.Shadow.DistanceX);
    v.Double("distancey", s.Shadow.DistanceY);
    v.Int("color", s.Shadow.Color);
    v.Double("blursize", s.Shadow.BlurSize);
    v.Int("alpha", s.Shadow.Alpha);
    v.Element("edge");
    v.Flag("visible", s.Edge.Visible);
    v.Double("dist", s.Edge.Dist);
    v.Int("color", s.Edge.Color);
    v.Int("alpha", s.Edge.Alpha);
}

// Kept apart from DrawFields so that each view type can run one list without the other.
template <class S, class V> void AnimationFields(S& s, V& v) {
    v.Element("animation");
    v.Int("startid", s.Animation.StartId);
    v.Int("endid", s.Animation.EndId);
    v.Double("fadein", s.Animation.FadeIn);
    v.Double("fadeout", s.Animation.FadeOut);
}

// Reads the attributes of an item's elements; a missing element or attribute leaves the field
// alone, except texts, which become empty.
class FieldReader {
public:
    // Holds the node without owning it; the caller must keep the item alive while the reader is in
    // use.
    explicit FieldReader(MSXML2::IXMLDOMNode* item) : item_(item) {}
    void Element(const char* name) {
        // Widens the name character by character, which is correct for plain ASCII names such as
        // those in the field lists.
        const std::string_view n(name);
        element_ = FirstNamed(item_, std::u16string(n.begin(), n.end()).c_str());
    }
    void Text(const char* name, std::string& field) {
        // A missing font name therefore gives an empty string, not the "Arial" a new Font starts
        // with.
        field = Attr(element_.get(), name).value_or("");
    }
    void Int(const char* name, int32_t& field) { ReadInt(element_.get(), name, field); }
    void Flag(const char* name, uint8_t& field) { ReadFlag(element_.get(), name, field); }
    void Double(const char* name, double& field) { ReadDouble(element_.get(), name, field); }
    // Written whole, read as any number.
    void Whole(const char* name, double& field) { ReadDouble(element_.get(), name, field); }

private:
    MSXML2::IXMLDOMNode* item_;
    IXMLDOMElementPtr element_;
};

// Appends to `out` without emptying it, which the callers do beforehand. Tag names are not checked
// at the root, category or item level: nesting depth alone decides what an element is.
bool ReadDocument(MSXML2::IXMLDOMDocument* doc, ViewType style, std::vector<Category>& out) {
    IXMLDOMElementPtr root = doc->documentElement();
    if (!root)
        return false;
    for (auto& c : Elements(root.get())) {
        Category category;
        category.Name = Attr(c.get(), "name").value_or("");
        ReadFlag(c.get(), "type", category.Custom);
        for (auto& item : Elements(c.get())) {
            TextPreset preset;
            preset.Name = Attr(item.get(), "name").value_or("");
            FieldReader reader(item.get());
            // Settings the style leaves out keep the defaults of a new TextPreset. With
            // viewAnimationOnly, for example, the shadow alpha stays 120 whatever the file holds.
            if (style != viewAnimationOnly)
                DrawFields(preset.Settings, reader);
            if (style == viewDrawOnly)
                preset.Settings.Animation.StartId = preset.Settings.Animation.EndId = 0;
            if (style != viewDrawOnly)
                AnimationFields(preset.Settings, reader);
            category.Presets.push_back(std::move(preset));
        }
        out.push_back(std::move(category));
    }
    // A root without children is still a success and yields an empty list.
    return true;
}

// ---- writing ----

void A(std::string& out, const char* name, const std::string& value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += xml::EscapeAttribute(value);
    out += '"';
}

// Writes each element as an empty tag with its attributes.
class FieldWriter {
public:
    // Appends straight into the caller's string, which must outlive the writer.
    explicit FieldWriter(std::string& out) : x_(out) {}
    ~FieldWriter() { Close(); }
    void Element(const char* name) {
        // Starting an element ends the one before it, so a field list needs no closing calls: font
        // followed by brush gives <font .../><brush.
        Close();
        x_ += '<';
        x_ += name;
        open_ = true;
    }
    void Text(const char* name, const std::string& v) { A(x_, name, v); }
    // The qualified name is needed because the member Int hides the free function of the same
    // name.
    void Int(const char* name, long long v) { A(x_, name, TextListView::Int(v)); }
    void Flag(const char* name, uint8_t v) { A(x_, name, TextListView::Int(v)); }
    void Double(const char* name, double v) { A(x_, name, TextListView::Double(v)); }
    // The whole part; 0 for a value that is not finite.
    void Whole(const char* name, double v) {
        // A size of 10.9 is written as "10". The finite check comes before the cast because
        // converting NaN or infinity to an integer is undefined.
        A(x_, name,
          TextListView::Int(static_cast<long long>(std::isfinite(v) ? std::trunc(v) : 0)));
    }
    void Close() {
        // The flag makes a second Close harmless, so the explicit call in WritePresets and the
        // destructor can both run.
        if (open_)
            x_ += "/>";
        open_ = false;
    }

private:
    std::string& x_;
    bool open_ = false;
};

} // namespace

std::string WritePresets(const std::vector<Category>& categories, ViewType style) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<textpresets>";
    for (const auto& c : categories) {
        x += "<category";
        // Any nonzero Custom value is written as 1, so a flag of 5 reads back as 1.
        A(x, "type", Int(c.Custom ? 1 : 0));
        A(x, "name", c.Name);
        x += '>';
        for (const auto& p : c.Presets) {
            const Text::Settings& s = p.Settings;
            x += "<item";
            A(x, "name", p.Name);
            x += '>';
            FieldWriter writer(x);
            if (style != viewAnimationOnly)
                DrawFields(s, writer);
            if (style != viewDrawOnly)
                AnimationFields(s, writer);
            // Must come before the item's end tag is appended. The destructor runs only at the end
            // of the loop body, which would put the last "/>" after "</item>".
            writer.Close();
            x += "</item>";
        }
        x += "</category>";
    }
    x += "</textpresets>\n";
    return x;
}

bool ReadPresets(const std::string& xmlText, ViewType style, std::vector<Category>& out) {
    out.clear();
    auto doc = MSXML2::CreateDOMDocument();
    if (!doc->loadXML(std::string_view(xmlText)))
        return false;
    return ReadDocument(doc.get(), style, out);
}

bool LoadPresets(const std::string& path, ViewType style, std::vector<Category>& out) {
    out.clear();
    auto doc = MSXML2::CreateDOMDocument();
    if (path.empty() || !doc->load(std::string_view(path)))
        return false;
    // Empties the list again on failure, so callers never see part of a file.
    if (!ReadDocument(doc.get(), style, out)) {
        out.clear();
        return false;
    }
    return true;
}

bool SavePresets(const std::string& path, const std::vector<Category>& categories, ViewType style) {
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.parent_path();
    // A bare name such as "presets.xml" has no parent path and is refused, as is a path ending in
    // a separator.
    if (path.empty() || folder.empty() || !target.has_filename())
        return false;
    std::error_code ec;
    // The directory test comes first because create_directories also returns false when the folder
    // already exists.
    if (!std::filesystem::is_directory(folder, ec) &&
        !std::filesystem::create_directories(folder, ec))
        return false;
    const std::string data = WritePresets(categories, style);
    // The temporary sits in the target's folder so that the rename stays within one file system.
    // The process id keeps two processes saving the same file from sharing a temporary.
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    {
        // The inner block closes the stream before the rename below. A failed open, write or flush
        // removes the temporary and leaves the old file untouched.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f || !f.write(data.data(), static_cast<std::streamsize>(data.size())) || !f.flush()) {
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    // Puts the finished file in place of the old one in a single step; if that fails, only the
    // temporary is removed.
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

std::string FormatLf(double v) {
    if (!std::isfinite(v))
        return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // is 317 characters, so 400 is enough. For example, 0.35 gives "0.350000".
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(buf, end) : std::string("0.000000");
}

namespace {
// Truncates toward zero and clamps to the int range, since casting a value outside that range is
// undefined. NaN and infinity give 0.
int TruncPercent(long double v) {
    if (!std::isfinite(static_cast<double>(v)))
        return 0;
    const long double t = std::trunc(v);
    if (t > INT32_MAX)
        return INT32_MAX;
    if (t < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(t);
}
} // namespace

int FadeInPercent(double fadeIn) {
    return TruncPercent(static_cast<long double>(fadeIn) * 100.0L);
}

// The subtraction is also done in long double. The double nearest 0.7 lies slightly below it, so
// where long double is wider the result is just above 30 and truncates to 30.
int FadeOutPercent(double fadeOut) {
    return TruncPercent((1.0L - static_cast<long double>(fadeOut)) * 100.0L);
}

std::string BuildPreviewScript(const Text::Settings& s, const std::string& showText,
                               double showTextSize, double scaleSource, int bitmapWidth,
                               int bitmapHeight) {
    std::string x = "<transforms>";
    // Scales within 0.001 of 1 count as unscaled, and both resize steps are then left out.
    const bool scaled = std::fabs(scaleSource - 1.0) > 0.001;
    if (scaled) {
        // Enlarges or shrinks the picture before the text is drawn. A 100 by 80 bitmap with scale
        // 2 is drawn at 200 by 160.
        x += "<ImageTransform-TransformResize";
        A(x, "width", Double(bitmapWidth * scaleSource));
        A(x, "height", Double(bitmapHeight * scaleSource));
        A(x, "type", "1");
        x += "/>";
    }
    x += "<ImagePaint-DrawAnimatedText";
    A(x, "metric", "3");
    A(x, "rect-left", "0.01");
    A(x, "rect-top", "0.01");
    A(x, "rect-right", "0.99");
    A(x, "rect-bottom", "0.99");
    A(x, "animation-fadein", Int(s.Animation.StartId));
    A(x, "animation-state", "3");
    A(x, "animation-fadeout", Int(s.Animation.EndId));
    // The text and its size come from the view's arguments, not from the preset; the preset's own
    // size and alignments are not used, so previews stay comparable.
    A(x, "text", showText);
    A(x, "font-name", s.Font.Name);
    A(x, "font-size", FormatLf(showTextSize));
    A(x, "font-bold", Int(s.Font.Bold));
    A(x, "font-italic", Int(s.Font.Italic));
    A(x, "font-underline", Int(s.Font.Underline));
    A(x, "font-strikeout", Int(s.Font.Strikeout));
    A(x, "font-stringalignmentvertical", "1");
    A(x, "font-stringalignmenthorizontal", "1");
    A(x, "brush-type", Int(s.Brush.Type));
    A(x, "brush-color1", Int(s.Brush.Color1));
    A(x, "brush-color2", Int(s.Brush.Color2));
    A(x, "brush-alpha1", Int(s.Brush.Alpha1));
    A(x, "brush-alpha2", Int(s.Brush.Alpha2));
    A(x, "brush-texturepath", s.Brush.TexturePath);
    A(x, "brush-texturealpha", Int(s.Brush.TextureAlpha));
    A(x, "brush-texturemode", Int(s.Brush.TextureMode));
    A(x, "shadow-visible", Int(s.Shadow.Visible));
    A(x, "shadow-distancex", FormatLf(s.Shadow.DistanceX));
    A(x, "shadow-distancey", FormatLf(s.Shadow.DistanceY));
    A(x, "shadow-blursize", FormatLf(s.Shadow.BlurSize));
    A(x, "shadow-color", Int(s.Shadow.Color));
    A(x, "shadow-alpha", Int(s.Shadow.Alpha));
    A(x, "edge-visible", Int(s.Edge.Visible));
    A(x, "edge-dist", FormatLf(s.Edge.Dist));
    A(x, "edge-color", Int(s.Edge.Color));
    A(x, "edge-alpha", Int(s.Edge.Alpha));
    x += "> <timeline";
    A(x, "type", "1");
    A(x, "begin", "0");
    A(x, "end", "100");
    // The preset stores fades as fractions while the timeline runs from 0 to 100, hence the
    // conversion to whole percents.
    A(x, "fadein", Int(FadeInPercent(s.Animation.FadeIn)));
    A(x, "fadeout", Int(FadeOutPercent(s.Animation.FadeOut)));
    A(x, "completeness", "1.0");
    x += "/> </ImagePaint-DrawAnimatedText>";
    // Brings the result back to the bitmap's own size. It tests the same flag as the first resize,
    // so the two steps occur together or not at all.
    if (scaled) {
        x += "<ImageTransform-TransformResize";
        A(x, "width", Int(bitmapWidth));
        A(x, "height", Int(bitmapHeight));
        A(x, "type", "257");
        x += "/>";
    }
    x += "</transforms>";
    return x;
}

} // namespace TextListView
