#include "app/preview/ImageView5.h"

#include "platform/com/ComPtr.h"
#include "platform/vcl/graphics/Colors.h"
#include "services/mediacore/MediaCore.h"

#include <QPainter>

namespace {

QColor ToQColor(TColor c) {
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
    if (bpp < 3 || stride < w * bpp)
        return {};
    LONG bufferSize = 0;
    BYTE* buffer = nullptr;
    if (SUCCEEDED(f->get_Buffer(&buffer)) && SUCCEEDED(f->get_BufferSize(&bufferSize)) && buffer &&
        (data < buffer || data + int64_t(stride) * h > buffer + bufferSize))
        return {};
    const bool bottomUp = (cs & KIV_CS_BOTTOMUP) != 0;
    QImage img(w, h, QImage::Format_RGB32);
    for (LONG y = 0; y < h; ++y) {
        const BYTE* src = data + int64_t(stride) * (bottomUp ? h - 1 - y : y);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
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
    else if (command == "SetTextXmlEffect")
        textXml_ = value;
    else if (command == "SetRenderModes")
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
    const QRectF target(Width() / 2.0 - centerX_ * z, Height() / 2.0 - centerY_ * z,
                        picture_.width() * z, picture_.height() * z);
    p->drawImage(target, picture_);
    if (!text_.empty()) {
        p->save();
        p->setClipRect(target);
        QFont font = p->font();
        font.setPixelSize(std::max(8, static_cast<int>(target.height() / 12)));
        font.setBold(true);
        p->setFont(font);
        p->setPen(QColor(128, 128, 128, 100));
        p->drawText(target, Qt::AlignCenter, QString::fromStdU16String(text_));
        p->restore();
    }
}
