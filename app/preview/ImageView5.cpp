/*
 * Paints one picture, copied from an uncompressed video frame, around a chosen centre point and
 * lays a watermark over it. A frame is turned into a QImage when it is handed over, and the
 * watermark's XML is parsed when it is set, so painting works only from stored state. The setters
 * store their value and ask for a repaint through one shared check, which holds back while
 * automatic refresh is off. Callers can therefore switch refresh off, change picture, centre and
 * zoom together, and switch it on again for a single repaint.
 */
#include "app/preview/ImageView5.h"

#include "platform/com/ComPtr.h"
#include "platform/vcl/graphics/Colors.h"
#include "services/mediacore/MediaCore.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

namespace {

QColor ToQColor(TColor c) {
    // System colours are resolved to real ones first. Red is in the lowest byte, so 0x0000FF
    // becomes pure red.
    const DWORD rgb = static_cast<DWORD>(ColorToRGB(c));
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// BGRA or BGR pixels of a frame, either row order.
QImage FrameToImage(IKivUncompressedVideoFrame* f) {
    LONG w = 0, h = 0, cs = 0, stride = 0;
    BYTE* data = nullptr;
    if (FAILED(f->get_Width(&w)) || FAILED(f->get_Height(&h)) || FAILED(f->get_ColorSpace(&cs)) ||
        FAILED(f->get_Stride(0, &stride)) || FAILED(f->get_Plane(0, &data)) || !data || w <= 0 ||
        h <= 0)
        return {};
    const LONG bpp = KivBytesPerPixel(cs);
    // Formats under three bytes per pixel are refused, and so is a stride shorter than a row,
    // which also rules out negative strides.
    if (bpp < 3 || stride < w * bpp)
        return {};
    LONG bufferSize = 0;
    BYTE* buffer = nullptr;
    // If the frame reports its whole buffer, all rows must lie inside it. The 64-bit product keeps
    // a large stride times height from overflowing.
    if (SUCCEEDED(f->get_Buffer(&buffer)) && SUCCEEDED(f->get_BufferSize(&bufferSize)) && buffer &&
        (data < buffer || data + int64_t(stride) * h > buffer + bufferSize))
        return {};
    const bool bottomUp = (cs & KIV_CS_BOTTOMUP) != 0;
    QImage img(w, h, QImage::Format_RGB32);
    for (LONG y = 0; y < h; ++y) {
        // QImage wants the top row first. In a bottom-up frame of 3 rows, y = 0 therefore reads
        // row 2.
        const BYTE* src = data + int64_t(stride) * (bottomUp ? h - 1 - y : y);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        // The source stores blue, green, red; a fourth byte is skipped, so its alpha has no
        // effect.
        for (LONG x = 0; x < w; ++x, src += bpp)
            dst[x] = qRgb(src[2], src[1], src[0]);
    }
    return img;
}

} // namespace

TImageView5::TImageView5(TComponent* AOwner) : TCustomControl(AOwner) {
    SetColor(clBlack);
}

bool TImageView5::SetMediaData(IUnknown* frame) {
    com::ComPtr<IKivUncompressedVideoFrame> f;
    if (!frame ||
        FAILED(frame->QueryInterface(IID_IKivUncompressedVideoFrame, reinterpret_cast<void**>(&f))))
        return false;
    // The new image is built and tested before picture_ is touched, so a bad frame costs neither
    // the old picture nor a repaint.
    QImage img = FrameToImage(f.Get());
    if (img.isNull())
        return false;
    picture_ = std::move(img);
    Changed();
    return true;
}

void TImageView5::Refresh() {
    Repaint();
}

// Only "SetImageNULL" has an effect in this overload; any other command is just added to the list.
void TImageView5::SetAdditionalParam(const std::string& command, int value) {
    commands_.push_back(command);
    if (command == "SetImageNULL") {
        picture_ = QImage();
        Changed();
    }
    (void)value;
}

void TImageView5::SetAdditionalParam(const std::string& command, const std::u16string& value) {
    commands_.push_back(command);
    if (command == "SetText")
        text_ = value;
    else if (command == "SetTextXmlEffect") {
        textXml_ = value;
        // Empty or unusable XML gives a style that is not valid, which removes the earlier effect
        // and lets the plain text show.
        watermark_ = ParseWatermarkXml(value);
    } else if (command == "SetRenderModes")
        renderModes_ = value;
    Changed();
}

void TImageView5::SetviewCenterX(double v) {
    centerX_ = v;
    Changed();
}

void TImageView5::SetviewCenterY(double v) {
    centerY_ = v;
    Changed();
}

void TImageView5::SetviewZoom(double v) {
    zoom_ = v;
    Changed();
}

// Switching on always repaints, because changes made while it was off have asked for nothing.
void TImageView5::SetAutoRefresh(bool v) {
    autoRefresh_ = v;
    if (v)
        Invalidate();
}

void TImageView5::Changed() {
    if (autoRefresh_)
        Invalidate();
}

void TImageView5::PaintWindow(QPainter* p) {
    p->fillRect(QRect(0, 0, Width(), Height()), ToQColor(formatBackColor1));
    if (picture_.isNull())
        return;
    ++PaintCount;
    // The picture point (viewCenterX, viewCenterY) sits in the middle of the view.
    const double z = zoom_ > 0 ? zoom_ : 1;
    // For a view 400 wide with centre 350 and zoom 1, the picture starts at 200 - 350 = -150.
    const QRectF target(Width() / 2.0 - centerX_ * z, Height() / 2.0 - centerY_ * z,
                        picture_.width() * z, picture_.height() * z);
    p->drawImage(target, picture_);
    // The XML effect goes before the plain text; the two are not drawn together.
    if (watermark_.valid) {
        PaintWatermark(p, target, z);
    } else if (!text_.empty()) {
        p->save();
        p->setClipRect(target);
        QFont font = p->font();
        // The text is a twelfth of the picture's height, 93 pixels for 1122, but at least 8.
        font.setPixelSize(std::max(8, static_cast<int>(target.height() / 12)));
        font.setBold(true);
        p->setFont(font);
        p->setPen(QColor(128, 128, 128, 100));
        p->drawText(target, Qt::AlignCenter, QString::fromStdU16String(text_));
        p->restore();
    }
}

// valid is set only at the very end, so each early return yields a style that is not drawn. The
// XML must load and its root element must have a text that is not empty.
TImageView5::WatermarkStyle TImageView5::ParseWatermarkXml(const std::u16string& xml) {
    WatermarkStyle style;
    if (xml.empty())
        return style;
    MSXML2::IXMLDOMDocumentPtr doc = MSXML2::CreateDOMDocument();
    if (!doc->loadXML(xml))
        return style;
    MSXML2::IXMLDOMElementPtr e = doc->documentElement();
    if (!e)
        return style;
    auto text = [&](const char* name) {
        const auto v = e->getAttribute(name);
        return v ? text::Utf16ToUtf8(*v) : std::string();
    };
    auto number = [&](const char* name, double fallback) {
        const std::string v = text(name);
        char* end = nullptr;
        const double d = v.empty() ? fallback : std::strtod(v.c_str(), &end);
        // The whole attribute must be a finite number: "12" is taken, while "12px", an empty or a
        // missing value gives the fallback.
        return end && *end == '\0' && std::isfinite(d) ? d : fallback;
    };
    auto flag = [&](const char* name) { return number(name, 0) != 0; };
    const auto content = e->getAttribute("text");
    if (!content || content->empty())
        return style;
    style.text = *content;
    if (const std::string font = text("font-name"); !font.empty())
        style.fontName = font;
    // The limits keep an extreme size in the XML from reaching the font.
    style.fontPixels = std::clamp(number("font-size", 96), 1.0, 4000.0);
    style.color = static_cast<unsigned>(number("brush-color1", 0)) & 0xFFFFFF;
    style.alpha = static_cast<int>(std::clamp(number("brush-alpha1", 102), 0.0, 255.0));
    style.bold = flag("font-bold");
    style.italic = flag("font-italic");
    style.underline = flag("font-underline");
    style.strikeout = flag("font-strikeout");
    // Each missing coordinate keeps its own default, so with none given the line runs from the
    // bottom left to the top right.
    style.x1 = number("text-dir-x1", style.x1);
    style.y1 = number("text-dir-y1", style.y1);
    style.x2 = number("text-dir-x2", style.x2);
    style.y2 = number("text-dir-y2", style.y2);
    style.valid = true;
    return style;
}

// As the conversion draws it: along the direction line through the page's middle, shrunk to
// leave room at the ends of the line.
void TImageView5::PaintWatermark(QPainter* p, const QRectF& page, double zoom) const {
    const WatermarkStyle& wm = watermark_;
    QFont font(QString::fromStdString(wm.fontName));
    // The style's size is in picture pixels, so it grows with the display zoom just as the picture
    // does.
    font.setPixelSize(std::max(1, static_cast<int>(wm.fontPixels * zoom)));
    font.setBold(wm.bold);
    font.setItalic(wm.italic);
    font.setUnderline(wm.underline);
    font.setStrikeOut(wm.strikeout);
    const QString text = QString::fromStdU16String(wm.text);
    const double dx = (wm.x2 - wm.x1) * page.width();
    const double dy = (wm.y2 - wm.y1) * page.height();
    double length = std::hypot(dx, dy);
    // A line with practically no length gives no measure for the text, so the page width is used.
    if (length < 1)
        length = page.width();
    QFontMetricsF fm(font);
    double width = fm.horizontalAdvance(text);
    if (width > length * 0.75 && width > 0) {
        // Text longer than three quarters of the line is scaled down: 96 pixels with width 1500 on
        // a line of 1000 become 48. It is measured again because the centring below needs the new
        // width.
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * length * 0.75 / width)));
        fm = QFontMetricsF(font);
        width = fm.horizontalAdvance(text);
    }
    p->save();
    p->setClipRect(page);
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    // The line's end points give only direction and length; the text is centred on the page
    // wherever the line lies.
    p->translate(page.center());
    // Both y and the angle run downwards and clockwise in Qt, so a line that rises to the right
    // has a negative angle.
    p->rotate(std::atan2(dy, dx) * 180.0 / M_PI);
    p->setFont(font);
    p->setPen(QColor(wm.color & 0xFF, (wm.color >> 8) & 0xFF, (wm.color >> 16) & 0xFF, wm.alpha));
    // The point is the left end of the baseline. With ascent 20 and descent 6 it lies 7 below the
    // middle, so the text reaches 13 to either side.
    p->drawText(QPointF(-width / 2, (fm.ascent() - fm.descent()) / 2), text);
    p->restore();
}
