/*
 * Runs an XML script of resize, text and transition steps over a set of source images. SetXml
 * turns the script into steps through ParseScript, while SetProgress and SetSource store the other
 * inputs. Transform copies all of this under the mutex, then lets RunScript pass one working image
 * from step to step without the lock, and GetResult wraps the finished image as a frame. A script
 * and source 0 must be set before Transform, and a transition step also needs sources 1 and 2.
 */
#include "services/imagetransform/ScriptTransforms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include "platform/com/Bstr.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"
#include "services/imagecompose/Transitions.h"
#include "services/imagetransform/FrameImage.h"

namespace imagetransform {

namespace {

// Longest side a resize step may ask for, and the largest font size in pixels.
constexpr int kMaxSide = 16384;
// 67,108,864 pixels, such as a texture of 8192 x 8192.
constexpr qint64 kMaxTexturePixels = 64LL * 1024 * 1024;

// Numbers as the C library reads them in the C locale, whatever the user's locale.
bool Number(const std::map<std::string, std::string>& a, const char* key, double& out) {
    // The output is written only on success, which is what lets Num preset it with the default.
    // Text after the number is ignored, so "12px" reads as 12.
    auto it = a.find(key);
    if (it == a.end())
        return false;
    const char* p = it->second.data();
    const char* e = p + it->second.size();
    while (p < e && (*p == ' ' || *p == '\t'))
        ++p;
    // from_chars takes a minus sign but no plus sign, so a plus is stepped over here.
    if (p < e && *p == '+')
        ++p;
    double v = 0;
    auto [end, ec] = std::from_chars(p, e, v);
    // from_chars also reads "inf" and "nan"; they are refused so that later arithmetic meets
    // finite attributes only.
    if (ec != std::errc() || end == p || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

double Num(const std::map<std::string, std::string>& a, const char* key, double def) {
    double v = def;
    Number(a, key, v);
    return v;
}

std::string Str(const std::map<std::string, std::string>& a, const char* key) {
    auto it = a.find(key);
    return it == a.end() ? std::string() : it->second;
}

// The lowest byte is red: 255 gives pure red and 16711680 (0xFF0000) pure blue. The value goes
// through a signed 64-bit integer because converting a negative double straight to unsigned is
// undefined; -1 thus becomes white.
QColor ColourOf(double tcolor, double alpha) {
    const auto c = static_cast<uint32_t>(static_cast<int64_t>(tcolor));
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF), std::clamp(static_cast<int>(alpha), 0, 255));
}

void Attributes(MSXML2::IXMLDOMNode* node, std::map<std::string, std::string>& out) {
    // A node that is not an element adds nothing, and entries already in the map stay unless an
    // attribute has the same name.
    auto* e = dynamic_cast<MSXML2::IXMLDOMElement*>(node);
    if (!e)
        return;
    auto attrs = e->attributes();
    for (long i = 0; attrs && i < attrs->length(); ++i) {
        auto a = attrs->item(i);
        out[text::Utf16ToUtf8(a->nodeName())] = text::Utf16ToUtf8(a->nodeValue());
    }
}

// A box blur of the alpha-carrying layer, in three passes (close to a gaussian).
void Blur(QImage& img, int radius) {
    if (radius < 1)
        return;
    const int w = img.width(), h = img.height();
    std::vector<int> acc(static_cast<size_t>(std::max(w, h)) * 4);
    // Each pass blurs along the rows and then along the columns. The cost per pixel does not grow
    // with the radius, as the window sum is slid along rather than added up anew.
    for (int pass = 0; pass < 3; ++pass) {
        for (int dir = 0; dir < 2; ++dir) {
            const int lines = dir == 0 ? h : w, len = dir == 0 ? w : h;
            for (int l = 0; l < lines; ++l) {
                auto px = [&](int i) -> QRgb& {
                    return dir == 0 ? reinterpret_cast<QRgb*>(img.scanLine(l))[i]
                                    : reinterpret_cast<QRgb*>(img.scanLine(i))[l];
                };
                // The line is copied first, because the window still needs the old values of
                // pixels that were already overwritten.
                std::vector<QRgb> line(len);
                for (int i = 0; i < len; ++i)
                    line[i] = px(i);
                int sa = 0, sr = 0, sg = 0, sb = 0;
                // The first window is centred on pixel 0; places outside the line repeat its end
                // pixel. With radius 1 and alphas 0, 90, 0 the sum is 0 + 0 + 90, so the first
                // pixel becomes 90 / 3 = 30.
                for (int i = -radius; i <= radius; ++i) {
                    const QRgb c = line[std::clamp(i, 0, len - 1)];
                    sa += qAlpha(c), sr += qRed(c), sg += qGreen(c), sb += qBlue(c);
                }
                const int n = 2 * radius + 1;
                for (int i = 0; i < len; ++i) {
                    px(i) = qRgba(sr / n, sg / n, sb / n, sa / n);
                    // The window moves one pixel on by dropping its leftmost value and adding the
                    // one just past its right end, both clamped as above. The sums then match what
                    // pixel i + 1 needs.
                    const QRgb out = line[std::clamp(i - radius, 0, len - 1)];
                    const QRgb in = line[std::clamp(i + radius + 1, 0, len - 1)];
                    sa += qAlpha(in) - qAlpha(out), sr += qRed(in) - qRed(out);
                    sg += qGreen(in) - qGreen(out), sb += qBlue(in) - qBlue(out);
                }
            }
        }
    }
}

bool DrawAnimatedText(QImage& img, const ScriptStep& s, double percent) {
    // Fonts need the GUI application; without one the step cannot be drawn.
    if (!qGuiApp)
        return false;
    const double opacity = TimelineOpacity(s, percent);
    const auto& a = s.attrs;
    const std::string content = Str(a, "text");
    // Nothing to show is a success, so the script goes on with the image unchanged; false would
    // end the whole run.
    if (opacity <= 0 || content.empty())
        return true;
    const double w = img.width(), h = img.height();
    // With metric 3, also the default, the rectangle, font size and shadow distances are fractions
    // of the image; otherwise they are pixels. On an image 1080 high, a font-size of 0.1 gives 108
    // pixels.
    const bool relative = Num(a, "metric", 3) == 3;
    QRectF rect(Num(a, "rect-left", 0), Num(a, "rect-top", 0),
                Num(a, "rect-right", 1) - Num(a, "rect-left", 0),
                Num(a, "rect-bottom", 1) - Num(a, "rect-top", 0));
    if (relative)
        rect = QRectF(rect.left() * w, rect.top() * h, rect.width() * w, rect.height() * h);
    // Cut to the image, so alignment and fitting below work with the visible part of the
    // rectangle.
    rect = rect.intersected(QRectF(0, 0, w, h));
    if (rect.width() < 1 || rect.height() < 1)
        return true;

    QFont font(QString::fromStdString(Str(a, "font-name")));
    double pixel = Num(a, "font-size", 0.1) * (relative ? h : 1.0);
    pixel = std::clamp(pixel, 1.0, static_cast<double>(kMaxSide));
    font.setPixelSize(static_cast<int>(pixel));
    font.setBold(Num(a, "font-bold", 0) != 0);
    font.setItalic(Num(a, "font-italic", 0) != 0);
    font.setUnderline(Num(a, "font-underline", 0) != 0);
    font.setStrikeOut(Num(a, "font-strikeout", 0) != 0);
    const QString qtext = QString::fromStdString(content);
    // The text keeps inside its rectangle: a font too large for it is made smaller.
    QFontMetricsF fm(font);
    // The edge's width outside the glyphs, a fraction of the image height under either metric. It
    // is added on both sides when the text is measured.
    const double edge = Num(a, "edge-visible", 0) != 0 ? Num(a, "edge-dist", 0) * h : 0;
    double tw = fm.horizontalAdvance(qtext) + 2 * edge, th = fm.height() + 2 * edge;
    if (tw > rect.width() || th > rect.height()) {
        // The tighter side decides: text 600 wide and 50 high in a rectangle of 300 x 100 gives
        // min(0.5, 2) = 0.5, so a 108 pixel font becomes 54. The size is kept at 1 or more, as
        // QFont takes no pixel size of zero.
        const double f = std::min(rect.width() / tw, rect.height() / th);
        font.setPixelSize(std::max(1, static_cast<int>(pixel * f)));
        fm = QFontMetricsF(font);
        tw = fm.horizontalAdvance(qtext);
        th = fm.height();
    } else {
        // From here on tw and th mean the bare text in both branches; the alignment adds the edge
        // itself.
        tw -= 2 * edge;
        th -= 2 * edge;
    }
    // 0 aligns to the left or top, 2 to the right or bottom, and other values centre the text.
    const int av = static_cast<int>(Num(a, "font-stringalignmentvertical", 1));
    const int ah = static_cast<int>(Num(a, "font-stringalignmenthorizontal", 1));
    const double x = ah == 0   ? rect.left() + edge
                     : ah == 2 ? rect.right() - tw - edge
                               : rect.left() + (rect.width() - tw) / 2;
    const double top = av == 0   ? rect.top() + edge
                       : av == 2 ? rect.bottom() - th - edge
                                 : rect.top() + (rect.height() - th) / 2;
    QPainterPath path;
    // addText takes the baseline, not the top, hence the added ascent. Shadow, edge and fill share
    // this one path and so stay in register.
    path.addText(QPointF(x, top + fm.ascent()), font, qtext);

    // Painted from back to front: shadow, edge, then fill. The clip and the opacity set here apply
    // to the shadow layer as well.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect);
    p.setOpacity(opacity);
    if (Num(a, "shadow-visible", 0) != 0) {
        const QColor shadow = ColourOf(Num(a, "shadow-color", 0), Num(a, "shadow-alpha", 120));
        // The shadow gets a layer of its own so that the blur does not touch the picture beneath.
        // Premultiplied pixels let the blur average colours without transparent neighbours
        // darkening them.
        QImage layer(img.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            // The inner scope ends this painter before Blur writes to the layer's pixels directly.
            QPainter lp(&layer);
            lp.setRenderHint(QPainter::Antialiasing);
            lp.translate(Num(a, "shadow-distancex", 0) * (relative ? w : 1),
                         Num(a, "shadow-distancey", 0) * (relative ? h : 1));
            lp.fillPath(path, shadow);
        }
        Blur(layer, std::min(64, static_cast<int>(Num(a, "shadow-blursize", 0) * h)));
        p.drawImage(0, 0, layer);
    }
    if (edge > 0) {
        // A stroke is centred on the outline, so the pen is twice the edge wide: half falls
        // outside the glyphs, and the fill drawn later covers the inner half.
        QPen pen(ColourOf(Num(a, "edge-color", 0), Num(a, "edge-alpha", 255)), 2 * edge);
        pen.setJoinStyle(Qt::RoundJoin);
        p.strokePath(path, pen);
    }
    const int type = static_cast<int>(Num(a, "brush-type", 1000));
    const QColor c1 = ColourOf(Num(a, "brush-color1", 0), Num(a, "brush-alpha1", 255));
    QBrush brush(c1);
    if (type == 1001) {
        // The gradient runs over the height of the text, not of its rectangle, so both colours
        // show even in a tall rectangle.
        QLinearGradient g(0, top, 0, top + th);
        g.setColorAt(0, c1);
        g.setColorAt(1, ColourOf(Num(a, "brush-color2", 0), Num(a, "brush-alpha2", 255)));
        brush = QBrush(g);
    } else if (type == 1002) {
        const QString file = QString::fromStdString(Str(a, "brush-texturepath"));
        QImage texture;
        // A texture that is missing, unreadable or too large is no error: the brush stays plain
        // brush-color1.
        if (QFileInfo(file).isFile() && texture.load(file) &&
            static_cast<qint64>(texture.width()) * texture.height() <= kMaxTexturePixels) {
            // Replaces the painter's opacity for the fill alone, as shadow and edge are already
            // drawn. A step at opacity 0.5 with brush-texturealpha 51 fills at 0.5 * 51 / 255 =
            // 0.1.
            p.setOpacity(opacity * std::clamp(Num(a, "brush-texturealpha", 255), 0.0, 255.0) /
                         255.0);
            brush = QBrush(texture);
        }
    }
    p.fillPath(path, brush);
    return true;
}

bool Resize(QImage& img, const ScriptStep& s) {
    const double w = std::round(Num(s.attrs, "width", 0)),
                 h = std::round(Num(s.attrs, "height", 0));
    // A missing width or height reads as 0 and fails here, before the conversion to int.
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return false;
    const int type = static_cast<int>(Num(s.attrs, "type", 0));
    const auto mode = (type & 0x100) ? Qt::SmoothTransformation : Qt::FastTransformation;
    const QSize size(static_cast<int>(w), static_cast<int>(h));
    // Without bit 0x001 the image is stretched to the exact size. With it, the image keeps its
    // proportions and is centred on a transparent canvas: 200 x 100 into 100 x 100 gives 100 x 50
    // placed at y = 25.
    if (!(type & 0x001)) {
        img = img.scaled(size, Qt::IgnoreAspectRatio, mode);
        return !img.isNull();
    }
    const QImage fitted = img.scaled(size, Qt::KeepAspectRatio, mode);
    QImage out(size, QImage::Format_ARGB32);
    if (out.isNull())
        return false;
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawImage((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2, fitted);
    img = out;
    return true;
}

} // namespace

double TimelineOpacity(const ScriptStep& s, double percent) {
    if (!s.hasTimeline)
        return 1.0;
    // Both ends belong to the timeline, but with a fade the opacity at that end is 0.
    if (!std::isfinite(percent) || percent < s.begin || percent > s.end)
        return 0.0;
    double o = 1.0;
    if (s.fadein > 0 && percent < s.begin + s.fadein)
        o = (percent - s.begin) / s.fadein;
    // Where the two fades overlap the lower value counts. With begin 20, end 80 and both fades 10,
    // percent 25 gives (25 - 20) / 10 = 0.5, and 75 gives 0.5 again.
    if (s.fadeout > 0 && percent > s.end - s.fadeout)
        o = std::min(o, (s.end - percent) / s.fadeout);
    return std::clamp(o, 0.0, 1.0);
}

// Either the whole script is accepted or steps ends up empty with the reason in why. A root
// without children is valid and gives no steps.
bool ParseScript(const std::u16string& script, std::vector<ScriptStep>& steps, std::string& why) {
    steps.clear();
    auto doc = MSXML2::CreateDOMDocument();
    if (!doc->loadXML(std::u16string_view(script))) {
        why = "not well-formed: " + text::Utf16ToUtf8(doc->parseError()->reason());
        return false;
    }
    auto root = doc->documentElement();
    if (!root || root->nodeName() != u"transforms") {
        why = "the root is not <transforms>";
        return false;
    }
    auto kids = root->childNodes();
    for (long i = 0; kids && i < kids->length(); ++i) {
        auto node = kids->item(i);
        // Text and comments between the steps are passed over; only elements count.
        if (node->nodeType() != MSXML2::NODE_ELEMENT)
            continue;
        const std::u16string name = node->nodeName();
        ScriptStep step;
        if (name == u"ImageTransform-TransformResize")
            step.kind = ScriptStep::Resize;
        else if (name == u"ImagePaint-DrawAnimatedText")
            step.kind = ScriptStep::Text;
        else if (name == u"ImageCompose-Render")
            step.kind = ScriptStep::Compose;
        else {
            why = "unknown step <" + text::Utf16ToUtf8(name) + ">";
            steps.clear();
            return false;
        }
        Attributes(node.get(), step.attrs);
        auto inner = node->childNodes();
        for (long k = 0; inner && k < inner->length(); ++k) {
            auto t = inner->item(k);
            if (t->nodeType() != MSXML2::NODE_ELEMENT)
                continue;
            if (t->nodeName() != u"timeline") {
                why = "unknown element <" + text::Utf16ToUtf8(t->nodeName()) + ">";
                steps.clear();
                return false;
            }
            std::map<std::string, std::string> ta;
            Attributes(t.get(), ta);
            // Attributes left out get their defaults, 0 to 100 with no fades. If a step holds
            // several timelines the last one replaces the earlier ones entirely.
            step.hasTimeline = true;
            step.begin = Num(ta, "begin", 0);
            step.end = Num(ta, "end", 100);
            step.fadein = Num(ta, "fadein", 0);
            step.fadeout = Num(ta, "fadeout", 0);
        }
        steps.push_back(std::move(step));
    }
    return true;
}

// Stops at the first step that fails, leaving work as the earlier steps made it; the caller must
// then discard it.
bool RunScript(const std::vector<ScriptStep>& steps, double percent, QImage& work,
               const std::map<LONG, QImage>& sources) {
    for (const auto& s : steps) {
        switch (s.kind) {
        case ScriptStep::Resize:
            if (!Resize(work, s))
                return false;
            break;
        case ScriptStep::Text:
            if (!DrawAnimatedText(work, s, percent))
                return false;
            break;
        // The transition is made from sources 1 and 2, not from the working image, of which only
        // the size is kept. Steps meant to show on top of it must therefore come later in the
        // script.
        case ScriptStep::Compose: {
            auto from = sources.find(1), to = sources.find(2);
            if (from == sources.end() || to == sources.end())
                return false;
            double t = 0;
            // Progress within the step's own timeline: begin 20, end 60 and percent 30 give 10 /
            // 40 = 0.25. An empty timeline gives 0 instead of a division by zero.
            if (s.end > s.begin)
                t = (percent - s.begin) / (s.end - s.begin);
            const QImage frame = imagecompose::RenderTransition(
                static_cast<int>(Num(s.attrs, "effectid", 0)), from->second, to->second, t,
                static_cast<int>(Num(s.attrs, "tileswidth", 1)),
                static_cast<int>(Num(s.attrs, "tilesheight", 1)));
            work = frame.size() == work.size()
                       ? frame
                       : frame.scaled(work.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            break;
        }
        }
    }
    return true;
}

HRESULT CImageTransforms::SetXml(BSTR script, VARIANT_BOOL* success) {
    if (success)
        *success = VARIANT_FALSE;
    std::vector<ScriptStep> steps;
    std::string why;
    // The BSTR's stored length is used, so the text is not cut at an embedded null. Parsing is
    // done before the lock is taken.
    const bool ok = script && ParseScript(std::u16string(script, SysStringLen(script)), steps, why);
    std::lock_guard lock(mutex_);
    // A bad or null script also drops the previous one, so Transform then reports not ready rather
    // than running old steps. An existing result stays until the next Transform.
    steps_ = ok ? std::move(steps) : std::vector<ScriptStep>();
    haveScript_ = ok;
    if (!ok)
        return script ? IMGXFS_E_SCRIPT : E_POINTER;
    if (success)
        *success = VARIANT_TRUE;
    return S_OK;
}

HRESULT CImageTransforms::SetProgress(double percent) {
    std::lock_guard lock(mutex_);
    // Stored unchecked; TimelineOpacity treats a percent that is not finite as outside the
    // timeline.
    percent_ = percent;
    return S_OK;
}

HRESULT CImageTransforms::SetSource(LONG index, VARIANT frame) {
    if (index < 0 || index > kMaxIndex)
        return E_INVALIDARG;
    // An empty variant removes the source at this index, and removing one that was never set
    // succeeds too.
    if (frame.vt == VT_EMPTY) {
        std::lock_guard lock(mutex_);
        sources_.erase(index);
        return S_OK;
    }
    if (frame.vt != VT_UNKNOWN && frame.vt != VT_DISPATCH)
        return E_INVALIDARG;
    QImage image;
    bool bottomUp = false;
    HRESULT hr;
    try {
        // IDispatch derives from IUnknown, so punkVal serves for both accepted types. The
        // conversion runs before the lock, so a frame that fails leaves the old source in place.
        hr = FrameToImage(frame.punkVal, image, bottomUp);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (FAILED(hr))
        return hr;
    std::lock_guard lock(mutex_);
    sources_[index] = std::move(image);
    // Source 0 is the image the steps start from, so GetResult passes its row order to the output
    // frame.
    if (index == 0)
        bottomUp0_ = bottomUp;
    return S_OK;
}

HRESULT CImageTransforms::Transform(VARIANT_BOOL* success) {
    if (success)
        *success = VARIANT_FALSE;
    std::vector<ScriptStep> steps;
    std::map<LONG, QImage> sources;
    double percent;
    {
        std::lock_guard lock(mutex_);
        // Cleared before any check, so a Transform that fails leaves no earlier result to be taken
        // for its own.
        haveResult_ = false;
        if (!haveScript_ || !sources_.count(0))
            return IMGXFS_E_NOTREADY;
        steps = steps_;
        // Copying the map is cheap, as QImage shares its pixels until one side writes.
        sources = sources_;
        percent = percent_;
    }
    QImage work = sources[0].copy();
    bool ok;
    try {
        ok = RunScript(steps, percent, work, sources);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // A failed step is reported as S_FALSE, which passes SUCCEEDED, so callers must look at
    // success or at the exact code.
    if (!ok)
        return S_FALSE;
    std::lock_guard lock(mutex_);
    result_ = std::move(work);
    haveResult_ = true;
    if (success)
        *success = VARIANT_TRUE;
    return S_OK;
}

HRESULT CImageTransforms::GetResult(LONG index, VARIANT* frame) {
    if (!frame)
        return E_POINTER;
    // VariantInit does not release what the variant held, so the caller must pass one that owns
    // nothing.
    VariantInit(frame);
    // Only index 0 has an output. Other indices within range succeed with an empty variant, as
    // does index 0 before a result exists, so callers must test vt.
    if (index != 0)
        return index < 0 || index > kMaxIndex ? E_INVALIDARG : S_OK;
    QImage result;
    bool bottomUp;
    {
        std::lock_guard lock(mutex_);
        if (!haveResult_)
            return S_OK;
        result = result_;
        bottomUp = bottomUp0_;
    }
    IUnknown* out = nullptr;
    HRESULT hr = ImageToFrame(result, bottomUp, &out);
    if (FAILED(hr))
        return hr;
    // The type is set only once a frame exists, so a failure leaves the variant empty. The
    // reference passes to the caller, who releases it by clearing the variant.
    frame->vt = VT_UNKNOWN;
    frame->punkVal = out;
    return S_OK;
}

} // namespace imagetransform
