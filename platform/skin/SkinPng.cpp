/*
 * Holds a picture as a 32-bit image with alpha, converts it to and from bytes, and feeds it to
 * image lists. Loading, assigning and resizing replace the held image and then call Changed. A
 * null image stands for the empty picture.
 */
#include "platform/skin/SkinPng.h"

#include <QBuffer>
#include <QPainter>

void TspPngImage::Draw(TCanvas* canvas, const TRect& rect) {
    if (!canvas || image_.isNull())
        return;
    TBitmap B;
    B.SetImage(image_.scaled(rect.Width(), rect.Height()));
    B.SetAlphaFormat(afDefined);
    canvas->Draw(rect.left, rect.top, &B);
}

void TspPngImage::SetSize(int w, int h) {
    // Negative sizes count as zero, and a zero side leaves the picture empty.
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == Width() && h == Height())
        return;
    QImage next;
    if (w > 0 && h > 0) {
        next = QImage(w, h, QImage::Format_ARGB32);
        next.fill(Qt::transparent);
        if (!image_.isNull()) {
            QPainter p(&next);
            // Copies pixels with their alpha instead of blending. Going from 16 x 16 to 20 x 10
            // keeps rows 0 to 9 and leaves columns 16 to 19 transparent.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, image_);
        }
    }
    image_ = next;
    Changed();
}

void TspPngImage::Assign(const TGraphic* source) {
    if (!source) {
        image_ = QImage();
    } else {
        image_ = source->ToImage().convertToFormat(QImage::Format_ARGB32);
    }
    Changed();
}

void TspPngImage::SetImage(const QImage& image) {
    image_ = image.convertToFormat(QImage::Format_ARGB32);
    Changed();
}

void TspPngImage::LoadFromBytes(const void* data, size_t size) {
    QImage img;
    // Decoding into a local image keeps the old picture when this throws; the size limit guards
    // the cast to int.
    if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX) ||
        !img.loadFromData(static_cast<const uchar*>(data), static_cast<int>(size)))
        throw EInvalidGraphic("the data is not a picture that can be read");
    SetImage(img);
}

// An empty picture gives an empty vector.
std::vector<uint8_t> TspPngImage::SaveToBytes() const {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!image_.isNull())
        image_.save(&buf, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

int TspPngImageList::AddPng(const TspPngImage* png) {
    if (!png || png->Empty())
        return -1;
    QImage img = png->ToImage();
    // Stretches to the list's size without keeping proportions; the source picture stays
    // unchanged.
    if (img.width() != Width() || img.height() != Height())
        img = img.scaled(Width(), Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return AddImage(img);
}

int TspPngImageList::AddPngBytes(const void* data, size_t size) {
    TspPngImage png;
    // Unreadable data throws here, before the list is touched.
    png.LoadFromBytes(data, size);
    return AddPng(&png);
}
