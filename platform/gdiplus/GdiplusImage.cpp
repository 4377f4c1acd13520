/*
 * Loads, builds, converts and saves images and gives access to the pixels of bitmaps. Files,
 * memory blocks, handles and raw buffers all end up in image_ as premultiplied ARGB, which lets
 * the pixel methods treat a scan line as an array of QRgb; pixelFormat_ only records the nominal
 * format. Constructors report failure through lastStatus_. Code that changes existing pixels calls
 * EndPainters first, so that no Graphics is still painting on them. LockBits hands out a separate
 * buffer, and UnlockBits copies it back and frees it.
 */
#include "platform/gdiplus/GdiplusGraphics.h"

#include "platform/vcl/graphics/Bitmap.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cstring>

namespace Gdiplus {

namespace {

// A 32-bit RGB image whose fourth bytes may be anything, made opaque and premultiplied.
QImage OpaquePremultiplied(const QImage& src) {
    QImage img = src.convertToFormat(QImage::Format_RGB32);
    // A source that is already RGB32 comes back from the conversion sharing its pixels; detaching
    // gives the loop its own copy to write to.
    img.detach();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    // With alpha at 255 a colour equals its premultiplied form, so changing the format label is
    // enough and no pixel is recomputed.
    img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return img;
}

QImage Premultiplied(const QImage& src) {
    // Null stays null, which the constructor from a QImage tests for afterwards.
    if (src.isNull())
        return {};
    if (src.format() == QImage::Format_RGB32)
        return OpaquePremultiplied(src);
    return src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Of the four formats LockBits accepts, only 24bppRGB takes three bytes.
int BytesPerPixel(PixelFormat f) {
    return f == PixelFormat24bppRGB ? 3 : 4;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Image

void Image::LoadBytes(const QByteArray& bytes) {
    // QBuffer needs a non-const array. QByteArray shares its data, so this copy is cheap.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage img = reader.read();
    if (img.isNull()) {
        // Empty input and undecodable input get different codes; in both cases image_ is left
        // unchanged.
        lastStatus_ = bytes.isEmpty() ? InvalidParameter : UnknownImageFormat;
        return;
    }
    // Has to be asked of the decoded image: after the conversion below every image has an alpha
    // channel.
    pixelFormat_ = img.hasAlphaChannel() ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    image_ = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    lastStatus_ = Ok;
}

Image::Image(const WCHAR* fileName, BOOL) {
    QFile f(QStringFromUtf16(fileName));
    if (!f.open(QIODevice::ReadOnly)) {
        lastStatus_ = FileNotFound;
        return;
    }
    // A file that exists but is empty opens well and ends as InvalidParameter in LoadBytes, not as
    // FileNotFound.
    LoadBytes(f.readAll());
}

Image::~Image() {
    // Graphics objects that outlive their image draw nothing from then on.
    for (Graphics* g : users_) {
        // Comes first, while the pixels still exist, because a painter must be ended before its
        // paint device is destroyed.
        g->End();
        if (g->tempDC_)
            g->tempDC_->SetTargetImage(nullptr);
        g->image_ = nullptr;
    }
}

// Call before changing or replacing image_. Unlike the destructor it leaves each Graphics attached
// to the image and only closes the painters.
void Image::EndPainters() {
    for (Graphics* g : users_) {
        g->End();
        if (g->tempDC_)
            g->tempDC_->ReleasePainter();
    }
}

Image* Image::FromFile(const WCHAR* fileName, BOOL icm) {
    return new Image(fileName, icm);
}

Image* Image::Clone() const {
    auto* copy = new Image();
    // A deep copy, so drawing on one image does not show in the other. The list of users and the
    // last status are not carried over.
    copy->image_ = image_.copy();
    copy->pixelFormat_ = pixelFormat_;
    return copy;
}

Status Image::GetBounds(RectF* rect, Unit* unit) const {
    // Only rect is checked: an image that failed to load reports 0 by 0 and Ok.
    if (!rect)
        return InvalidParameter;
    *rect = RectF(0, 0, static_cast<REAL>(image_.width()), static_cast<REAL>(image_.height()));
    if (unit)
        *unit = UnitPixel;
    return Ok;
}

Status Image::RotateFlip(RotateFlipType type) {
    if (image_.isNull())
        return lastStatus_ = InvalidParameter;
    EndPainters();
    // The low two bits count quarter turns: 3 gives 270 degrees, and a 40 by 20 image becomes 20
    // by 40.
    const int rotate = static_cast<int>(type) & 3;
    const bool flipX = (static_cast<int>(type) & 4) != 0;
    QImage img = image_;
    if (flipX)
        img = img.mirrored(true, false);
    if (rotate) {
        QTransform t;
        t.rotate(90.0 * rotate);
        img = img.transformed(t);
    }
    // Transforming may change the format, so the premultiplied layout the pixel methods rely on is
    // restored.
    image_ = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return lastStatus_ = Ok;
}

Status Image::Save(const WCHAR* fileName, const char* format, int quality) const {
    if (!fileName || image_.isNull())
        return lastStatus_ = InvalidParameter;
    // Without a format the file is written as PNG whatever its extension says. A negative quality
    // leaves the writer's default.
    QImageWriter writer(QStringFromUtf16(fileName),
                        format ? QByteArray(format) : QByteArray("png"));
    if (quality >= 0)
        writer.setQuality(quality);
    const bool written = writer.write(image_.convertToFormat(QImage::Format_ARGB32));
    if (!written)
        return lastStatus_ = Win32Error;
    return lastStatus_ = Ok;
}

// ---------------------------------------------------------------------------------------------
// Bitmap

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
    pixelFormat_ = format;
    if (width <= 0 || height <= 0) {
        lastStatus_ = InvalidParameter;
        return;
    }
    image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    // QImage gives a null image when it cannot allocate the pixels.
    if (image_.isNull()) {
        lastStatus_ = OutOfMemory;
        return;
    }
    // 32bppRGB and 24bppRGB start black and opaque, formats with alpha transparent.
    image_.fill(format == PixelFormat32bppRGB || format == PixelFormat24bppRGB ? 0xFF000000u : 0u);
}

Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0)
    : Bitmap(width, height, format) {
    // Without scan0 the bitmap keeps the starting fill of the delegated constructor. Otherwise the
    // pixels are copied, so the caller's buffer is not needed afterwards.
    if (lastStatus_ != Ok || !scan0)
        return;
    const int bpp = BytesPerPixel(format);
    for (int y = 0; y < height; ++y) {
        // The signed offset allows a negative stride for bottom-up rows: with -16, row 2 starts 32
        // bytes before scan0.
        const BYTE* src = scan0 + static_cast<ptrdiff_t>(y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image_.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const BYTE* p = src + x * bpp;
            const int a =
                (format == PixelFormat32bppARGB || format == PixelFormat32bppPARGB) ? p[3] : 255;
            const QRgb c = qRgba(p[2], p[1], p[0], a);
            // Input in 32bppPARGB is premultiplied already and must not be scaled twice. In
            // 32bppARGB, red 255 with alpha 128 is stored as 128.
            out[x] = format == PixelFormat32bppPARGB ? c : qPremultiply(c);
        }
    }
}

Bitmap::Bitmap(const WCHAR* fileName, BOOL icm) : Image(fileName, icm) {}

Bitmap::Bitmap(HBITMAP hbm, HPALETTE) {
    if (!hbm || hbm->image.isNull()) {
        lastStatus_ = InvalidParameter;
        return;
    }
    hbm->ReleasePainter();
    // The fourth bytes of the handle's pixels are not taken as alpha, so the result is fully
    // opaque.
    image_ = OpaquePremultiplied(hbm->image);
    pixelFormat_ = PixelFormat32bppRGB;
}

Bitmap::Bitmap(const TGraphic* graphic) {
    if (!graphic || graphic->Empty()) {
        lastStatus_ = InvalidParameter;
        return;
    }
    const QImage img = graphic->ToImage();
    image_ = Premultiplied(img);
    pixelFormat_ = img.hasAlphaChannel() ? PixelFormat32bppARGB : PixelFormat32bppRGB;
}

Bitmap::Bitmap(const void* data, size_t size) {
    if (!data || size == 0) {
        lastStatus_ = InvalidParameter;
        return;
    }
    LoadBytes(QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
}

Bitmap::Bitmap(const QImage& image) {
    image_ = Premultiplied(image);
    pixelFormat_ = image.hasAlphaChannel() ? PixelFormat32bppARGB : PixelFormat32bppRGB;
    if (image_.isNull())
        lastStatus_ = InvalidParameter;
}

Bitmap* Bitmap::FromFile(const WCHAR* fileName, BOOL icm) {
    return new Bitmap(fileName, icm);
}

Bitmap* Bitmap::FromHBITMAP(HBITMAP hbm, HPALETTE palette) {
    return new Bitmap(hbm, palette);
}

Image* Bitmap::Clone() const {
    auto* copy = new Bitmap(image_.copy());
    // The constructor sees the alpha channel of the premultiplied copy and records 32bppARGB, so
    // the true format is put back.
    copy->pixelFormat_ = pixelFormat_;
    return copy;
}

Bitmap* Bitmap::Clone(const Rect& rect, PixelFormat format) const {
    // QImage::copy would fill parts outside the image with transparent pixels, so such rectangles
    // are refused with null.
    if (!QRect(0, 0, image_.width(), image_.height())
             .contains(QRect(rect.X, rect.Y, rect.Width, rect.Height))) {
        lastStatus_ = InvalidParameter;
        return nullptr;
    }
    auto* copy = new Bitmap(image_.copy(rect.X, rect.Y, rect.Width, rect.Height));
    copy->pixelFormat_ = format;
    return copy;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) const {
    if (!color || x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return lastStatus_ = InvalidParameter;
    // Rounding in the premultiplied form can make a translucent colour read back slightly changed,
    // and alpha 0 reads back as all zeros.
    const QRgb c = qUnpremultiply(reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x]);
    *color = Color(static_cast<BYTE>(qAlpha(c)), static_cast<BYTE>(qRed(c)),
                   static_cast<BYTE>(qGreen(c)), static_cast<BYTE>(qBlue(c)));
    return lastStatus_ = Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color) {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return lastStatus_ = InvalidParameter;
    EndPainters();
    reinterpret_cast<QRgb*>(image_.scanLine(y))[x] =
        qPremultiply(qRgba(color.GetR(), color.GetG(), color.GetB(), color.GetA()));
    return lastStatus_ = Ok;
}

Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data) {
    // Only one lock can be held at a time; a second request gives WrongState until UnlockBits
    // succeeds.
    if (!data || lock_)
        return lastStatus_ = lock_ ? WrongState : InvalidParameter;
    if (format != PixelFormat32bppARGB && format != PixelFormat32bppPARGB &&
        format != PixelFormat32bppRGB && format != PixelFormat24bppRGB)
        return lastStatus_ = InvalidParameter;
    const Rect r = rect ? *rect : Rect(0, 0, image_.width(), image_.height());
    if (r.Width <= 0 || r.Height <= 0 || r.X < 0 || r.Y < 0 || r.X + r.Width > image_.width() ||
        r.Y + r.Height > image_.height())
        return lastStatus_ = InvalidParameter;
    auto lock = std::make_unique<Lock>();
    lock->rect = r;
    lock->flags = flags;
    lock->format = format;
    const int bpp = BytesPerPixel(format);
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and get a
    // stride of 16.
    const int stride = ((r.Width * bpp) + 3) & ~3;
    // Without the read flag the caller starts from zeros, not from the image, so a write-only lock
    // has to fill every pixel it wants to keep.
    lock->buffer.assign(static_cast<size_t>(stride) * r.Height, 0);
    if (flags & ImageLockModeRead) {
        for (int y = 0; y < r.Height; ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(image_.constScanLine(r.Y + y)) + r.X;
            uint8_t* out = lock->buffer.data() + static_cast<size_t>(y) * stride;
            for (int x = 0; x < r.Width; ++x) {
                QRgb c = src[x];
                if (format != PixelFormat32bppPARGB)
                    c = qUnpremultiply(c);
                uint8_t* p = out + x * bpp;
                p[0] = static_cast<uint8_t>(qBlue(c));
                p[1] = static_cast<uint8_t>(qGreen(c));
                p[2] = static_cast<uint8_t>(qRed(c));
                if (bpp == 4)
                    p[3] = format == PixelFormat32bppRGB ? 0xFF : static_cast<uint8_t>(qAlpha(c));
            }
        }
    }
    data->Width = static_cast<UINT>(r.Width);
    data->Height = static_cast<UINT>(r.Height);
    data->Stride = stride;
    data->PixelFormat = format;
    // Valid until UnlockBits. Moving the lock into lock_ moves only the pointer to it, so this
    // address does not change.
    data->Scan0 = lock->buffer.data();
    data->Reserved = 0;
    lock_ = std::move(lock);
    return lastStatus_ = Ok;
}

Status Bitmap::UnlockBits(BitmapData* data) {
    // Scan0 identifies the lock and must come back unchanged; on a mismatch the lock stays in
    // place.
    if (!data || !lock_ || data->Scan0 != lock_->buffer.data())
        return lastStatus_ = InvalidParameter;
    // Without the write flag, changes made in the buffer are dropped.
    if (lock_->flags & ImageLockModeWrite) {
        EndPainters();
        const Rect& r = lock_->rect;
        const int bpp = BytesPerPixel(lock_->format);
        for (int y = 0; y < r.Height; ++y) {
            auto* dst = reinterpret_cast<QRgb*>(image_.scanLine(r.Y + y)) + r.X;
            const uint8_t* in = lock_->buffer.data() + static_cast<size_t>(y) * data->Stride;
            for (int x = 0; x < r.Width; ++x) {
                const uint8_t* p = in + x * bpp;
                const int a = (lock_->format == PixelFormat32bppARGB ||
                               lock_->format == PixelFormat32bppPARGB)
                                  ? p[3]
                                  : 255;
                QRgb c = qRgba(p[2], p[1], p[0], a);
                // An alpha of 100 caps a red of 200 at 100, since no premultiplied channel may
                // exceed its alpha.
                if (lock_->format == PixelFormat32bppPARGB) {
                    // Keep premultiplied values valid.
                    c = qRgba(std::min(p[2], static_cast<uint8_t>(a)),
                              std::min(p[1], static_cast<uint8_t>(a)),
                              std::min(p[0], static_cast<uint8_t>(a)), a);
                } else {
                    c = qPremultiply(c);
                }
                dst[x] = c;
            }
        }
    }
    lock_.reset();
    return lastStatus_ = Ok;
}

Status Bitmap::GetHBITMAP(const Color& background, HBITMAP* out) const {
    if (!out || image_.isNull())
        return lastStatus_ = InvalidParameter;
    HBITMAP h = NewBitmapHandle(image_.width(), image_.height());
    // The alpha of the background is ignored, so translucent pixels are blended onto an opaque
    // colour.
    h->image.fill(QColor(background.GetR(), background.GetG(), background.GetB()));
    {
        // The block ends the painter before the handle is given to the caller.
        QPainter p(&h->image);
        p.drawImage(0, 0, image_);
    }
    *out = h;
    return lastStatus_ = Ok;
}

} // namespace Gdiplus
