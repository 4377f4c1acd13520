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
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// What "%d" takes: blanks, a sign, digits; the rest is ignored.
std::optional<int32_t> ScanInt(const std::string& s) {
    const char* p = s.data();
    const char* e = p + s.size();
    while (p < e && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    int64_t v = 0;
    auto [end, ec] = std::from_chars(p, e, v);
    if (ec != std::errc() || end == p)
        return std::nullopt;
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(v);
}

// What "%lf" takes in the C locale.
std::optional<double> ScanDouble(const std::string& s) {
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
    if (!e)
        return std::nullopt;
    auto v = e->getAttribute(std::string_view(name));
    if (!v)
        return std::nullopt;
    return text::Utf16ToUtf8(*v);
}

void ReadInt(const IXMLDOMElement* e, const char* name, int32_t& field) {
    if (auto s = Attr(e, name))
        if (auto v = ScanInt(*s))
            field = *v;
}
void ReadFlag(const IXMLDOMElement* e, const char* name, uint8_t& field) {
    int32_t v = field;
    ReadInt(e, name, v);
    field = static_cast<uint8_t>(v & 0xFF);
}
void ReadDouble(const IXMLDOMElement* e, const char* name, double& field) {
    if (auto s = Attr(e, name))
        if (auto v = ScanDouble(*s))
            field = *v;
}

// The element children of a node, in order.
std::vector<IXMLDOMElementPtr> Elements(MSXML2::IXMLDOMNode* node) {
    std::vector<IXMLDOMElementPtr> out;
    auto kids = node->childNodes();
    for (long i = 0; kids && i < kids->length(); ++i) {
        IXMLDOMNodePtr n = kids->item(i);
        if (n && n->nodeType() == MSXML2::NODE_ELEMENT)
            out.emplace_back(n);
    }
    return out;
}

IXMLDOMElementPtr FirstNamed(MSXML2::IXMLDOMNode* node, const char16_t* name) {
    for (auto& e : Elements(node))
        if (e->nodeName() == name)
            return e;
    return nullptr;
}

void ReadDraw(MSXML2::IXMLDOMNode* item, Text::Settings& s) {
    IXMLDOMElementPtr font = FirstNamed(item, u"font");
    s.Font.Name = Attr(font.get(), "name").value_or("");
    ReadDouble(font.get(), "size", s.Font.Size);
    ReadFlag(font.get(), "bold", s.Font.Bold);
    ReadFlag(font.get(), "italic", s.Font.Italic);
    ReadFlag(font.get(), "underline", s.Font.Underline);
    ReadFlag(font.get(), "strikeout", s.Font.Strikeout);
    ReadInt(font.get(), "aligned-vertical", s.Font.AlignVertical);
    ReadInt(font.get(), "aligned-horizontal", s.Font.AlignHorizontal);
    IXMLDOMElementPtr brush = FirstNamed(item, u"brush");
    ReadInt(brush.get(), "type", s.Brush.Type);
    ReadInt(brush.get(), "color1", s.Brush.Color1);
    ReadInt(brush.get(), "color2", s.Brush.Color2);
    ReadInt(brush.get(), "alpha1", s.Brush.Alpha1);
    ReadInt(brush.get(), "alpha2", s.Brush.Alpha2);
    ReadInt(brush.get(), "texturealpha", s.Brush.TextureAlpha);
    ReadInt(brush.get(), "texturemode", s.Brush.TextureMode);
    s.Brush.TexturePath = Attr(brush.get(), "texturepath").value_or("");
    IXMLDOMElementPtr shadow = FirstNamed(item, u"shadow");
    ReadFlag(shadow.get(), "visible", s.Shadow.Visible);
    ReadInt(shadow.get(), "color", s.Shadow.Color);
    ReadDouble(shadow.get(), "distancex", s.Shadow.DistanceX);
    ReadDouble(shadow.get(), "distancey", s.Shadow.DistanceY);
    ReadDouble(shadow.get(), "blursize", s.Shadow.BlurSize);
    ReadInt(shadow.get(), "alpha", s.Shadow.Alpha);
    IXMLDOMElementPtr edge = FirstNamed(item, u"edge");
    ReadFlag(edge.get(), "visible", s.Edge.Visible);
    ReadInt(edge.get(), "color", s.Edge.Color);
    ReadDouble(edge.get(), "dist", s.Edge.Dist);
    ReadInt(edge.get(), "alpha", s.Edge.Alpha);
}

void ReadAnimation(MSXML2::IXMLDOMNode* item, Text::Settings& s) {
    IXMLDOMElementPtr a = FirstNamed(item, u"animation");
    ReadInt(a.get(), "startid", s.Animation.StartId);
    ReadInt(a.get(), "endid", s.Animation.EndId);
    ReadDouble(a.get(), "fadein", s.Animation.FadeIn);
    ReadDouble(a.get(), "fadeout", s.Animation.FadeOut);
}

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
            if (style != viewAnimationOnly)
                ReadDraw(item.get(), preset.Settings);
            if (style == viewDrawOnly)
                preset.Settings.Animation.StartId = preset.Settings.Animation.EndId = 0;
            if (style != viewDrawOnly)
                ReadAnimation(item.get(), preset.Settings);
            category.Presets.push_back(std::move(preset));
        }
        out.push_back(std::move(category));
    }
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

} // namespace

std::string WritePresets(const std::vector<Category>& categories, ViewType style) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<textpresets>";
    for (const auto& c : categories) {
        x += "<category";
        A(x, "type", Int(c.Custom ? 1 : 0));
        A(x, "name", c.Name);
        x += '>';
        for (const auto& p : c.Presets) {
            const Text::Settings& s = p.Settings;
            x += "<item";
            A(x, "name", p.Name);
            x += '>';
            if (style != viewAnimationOnly) {
                x += "<font";
                A(x, "name", s.Font.Name);
                A(x, "size",
                  Int(static_cast<long long>(std::isfinite(s.Font.Size) ? std::trunc(s.Font.Size)
                                                                        : 0)));
                A(x, "bold", Int(s.Font.Bold));
                A(x, "italic", Int(s.Font.Italic));
                A(x, "underline", Int(s.Font.Underline));
                A(x, "strikeout", Int(s.Font.Strikeout));
                A(x, "aligned-vertical", Int(s.Font.AlignVertical));
                A(x, "aligned-horizontal", Int(s.Font.AlignHorizontal));
                x += "/><brush";
                A(x, "type", Int(s.Brush.Type));
                A(x, "color1", Int(s.Brush.Color1));
                A(x, "color2", Int(s.Brush.Color2));
                A(x, "alpha1", Int(s.Brush.Alpha1));
                A(x, "alpha2", Int(s.Brush.Alpha2));
                A(x, "texturepath", s.Brush.TexturePath);
                A(x, "texturealpha", Int(s.Brush.TextureAlpha));
                A(x, "texturemode", Int(s.Brush.TextureMode));
                x += "/><shadow";
                A(x, "visible", Int(s.Shadow.Visible));
                A(x, "distancex", Double(s.Shadow.DistanceX));
                A(x, "distancey", Double(s.Shadow.DistanceY));
                A(x, "color", Int(s.Shadow.Color));
                A(x, "blursize", Double(s.Shadow.BlurSize));
                A(x, "alpha", Int(s.Shadow.Alpha));
                x += "/><edge";
                A(x, "visible", Int(s.Edge.Visible));
                A(x, "dist", Double(s.Edge.Dist));
                A(x, "color", Int(s.Edge.Color));
                A(x, "alpha", Int(s.Edge.Alpha));
                x += "/>";
            }
            if (style != viewDrawOnly) {
                x += "<animation";
                A(x, "startid", Int(s.Animation.StartId));
                A(x, "endid", Int(s.Animation.EndId));
                A(x, "fadein", Double(s.Animation.FadeIn));
                A(x, "fadeout", Double(s.Animation.FadeOut));
                x += "/>";
            }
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
    if (!ReadDocument(doc.get(), style, out)) {
        out.clear();
        return false;
    }
    return true;
}

bool SavePresets(const std::string& path, const std::vector<Category>& categories, ViewType style) {
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.parent_path();
    if (path.empty() || folder.empty() || !target.has_filename())
        return false;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec) &&
        !std::filesystem::create_directories(folder, ec))
        return false;
    const std::string data = WritePresets(categories, style);
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f || !f.write(data.data(), static_cast<std::streamsize>(data.size())) || !f.flush()) {
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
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
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(buf, end) : std::string("0.000000");
}

namespace {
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

int FadeOutPercent(double fadeOut) {
    return TruncPercent((1.0L - static_cast<long double>(fadeOut)) * 100.0L);
}

std::string BuildPreviewScript(const Text::Settings& s, const std::string& showText,
                               double showTextSize, double scaleSource, int bitmapWidth,
                               int bitmapHeight) {
    std::string x = "<transforms>";
    const bool scaled = std::fabs(scaleSource - 1.0) > 0.001;
    if (scaled) {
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
    A(x, "fadein", Int(FadeInPercent(s.Animation.FadeIn)));
    A(x, "fadeout", Int(FadeOutPercent(s.Animation.FadeOut)));
    A(x, "completeness", "1.0");
    x += "/> </ImagePaint-DrawAnimatedText>";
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
