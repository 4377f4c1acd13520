/*
 * Decodes, draws and encodes image-backed graphics and manages the single graphic a picture owns.
 * Loading a picture detects the format from the bytes, creates the matching graphic class and lets
 * it decode the data; only then does Take() swap it in. Take() also hooks the graphic's change
 * event, so later changes reach the picture's own listener. Unknown formats and failed decoding or
 * encoding are reported by exception.
 */
#include "platform/vcl/graphics/Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

#include <fstream>
#include <iterator>

namespace {

// Reduces whatever a decoder delivers to two 32-bit layouts, one with alpha and one without; a
// null image stays null.
QImage Normalised(const QImage& img) {
    if (img.isNull())
        return {};
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32
                                                     : QImage::Format_RGB32);
}

std::string DetectFormat(const void* data, size_t size) {
    // fromRawData() does not copy, so data must stay valid until the check is over. An
    // unrecognised format ends as an empty string.
    QByteArray bytes =
        QByteArray::fromRawData(static_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::string format = QImageReader::imageFormat(&buffer).toStdString();
    return format;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TImageGraphic::TImageGraphic(std::string format) : format_(std::move(format)) {}

void TImageGraphic::SetImage(const QImage& image) {
    image_ = Normalised(image);
    Changed();
}

// Crops or extends without scaling: going from 100x50 to 60x80 keeps the left 60 columns and adds
// 30 rows below. A zero or negative side drops the image.
void TImageGraphic::SetSize(int w, int h) {
    if (w == Width() && h == Height())
        return;
    if (w <= 0 || h <= 0) {
        image_ = QImage();
    } else {
        QImage next(w, h, image_.isNull() ? QImage::Format_RGB32 : image_.format());
        next.fill(Qt::transparent);
        if (!image_.isNull()) {
            QPainter p(&next);
            // Source mode copies alpha values as they are instead of blending them with the fill.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, image_);
        }
        image_ = next;
    }
    Changed();
}

void TImageGraphic::Assign(const TGraphic* source) {
    if (source == this)
        return;
    if (!source) {
        image_ = QImage();
        Changed();
        return;
    }
    SetImage(source->ToImage());
}

void TImageGraphic::LoadFromBytes(const void* data, size_t size) {
    QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, format_.c_str());
    QImage img = reader.read();
    // image_ is still untouched here, so a failed load keeps the previous picture.
    if (img.isNull())
        throw EInvalidGraphic("not a readable " + format_ +
                              " picture: " + reader.errorString().toStdString());
    image_ = Normalised(img);
    Changed();
}

void TImageGraphic::WriteOptions(QImageWriter&) const {}

std::vector<uint8_t> TImageGraphic::SaveToBytes() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A null image yields an empty vector, not an error.
    if (!image_.isNull()) {
        QImageWriter writer(&buffer, format_.c_str());
        WriteOptions(writer);
        const bool written = writer.write(image_);
        if (!written)
            throw EInvalidGraphicOperation("picture not written as " + format_ + ": " +
                                           writer.errorString().toStdString());
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void TImageGraphic::Draw(TCanvas* canvas, const TRect& rect) {
    DrawTransparent(canvas, rect, 255);
}

void TImageGraphic::DrawTransparent(TCanvas* canvas, const TRect& rect, BYTE opacity) {
    if (!canvas || image_.isNull())
        return;
    // AlphaBlend expects colours already multiplied by alpha when AC_SRC_ALPHA is set; an opaque
    // image goes in unchanged.
    QImage pm = image_.hasAlphaChannel()
                    ? image_.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                    : image_;
    BLENDFUNCTION bf;
    bf.SourceConstantAlpha = opacity;
    bf.AlphaFormat = image_.hasAlphaChannel() ? AC_SRC_ALPHA : 0;
    GdiDC tmp;
    tmp.SetTargetImage(&pm);
    HDC dst = canvas->Handle();
    const int old = SetStretchBltMode(dst, HALFTONE);
    AlphaBlend(dst, rect.left, rect.top, rect.Width(), rect.Height(), &tmp, 0, 0, pm.width(),
               pm.height(), bf);
    SetStretchBltMode(dst, old);
    // Detaches the DC while the local image it points to still exists.
    tmp.SetTargetImage(nullptr);
}

void TJPEGImage::WriteOptions(QImageWriter& writer) const {
    writer.setQuality(quality_);
}

// ---------------------------------------------------------------------------------------------

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
    if (OnChange)
        OnChange(graphic_.get());
}

// The old graphic is destroyed here, so pointers to it end with this call. The hook replaces any
// OnChange the new graphic had. The listener receives null when the picture becomes empty.
void TPicture::Take(std::unique_ptr<TGraphic> g) {
    graphic_ = std::move(g);
    if (graphic_)
        graphic_->OnChange = [this](TGraphic*) { Changed(); };
    Changed();
}

std::unique_ptr<TGraphic> TPicture::CreateForData(const void* data, size_t size) {
    const std::string f = DetectFormat(data, size);
    if (f.empty())
        return nullptr;
    if (f == "bmp")
        return std::make_unique<TBitmap>();
    if (f == "jpeg" || f == "jpg")
        return std::make_unique<TJPEGImage>();
    if (f == "png")
        return std::make_unique<TPngImage>();
    if (f == "gif")
        return std::make_unique<TGIFImage>();
    if (f == "ico")
        return std::make_unique<TIcon>();
    // Other formats keep their detected name, which later selects the decoder and encoder.
    return std::make_unique<TImageGraphic>(f);
}

void TPicture::SetGraphic(const TGraphic* graphic) {
    if (!graphic) {
        Take(nullptr);
        return;
    }
    if (graphic == graphic_.get())
        return;
    std::unique_ptr<TGraphic> copy;
    // The copy gets the source's class so that its format survives; graphics of other kinds become
    // bitmaps. JPEG has its own branch to carry the compression quality over.
    if (dynamic_cast<const TBitmap*>(graphic)) {
        copy = std::make_unique<TBitmap>();
    } else if (auto* j = dynamic_cast<const TJPEGImage*>(graphic)) {
        auto jj = std::make_unique<TJPEGImage>();
        jj->SetCompressionQuality(j->CompressionQuality());
        copy = std::move(jj);
    } else if (auto* ig = dynamic_cast<const TImageGraphic*>(graphic)) {
        if (dynamic_cast<const TPngImage*>(graphic))
            copy = std::make_unique<TPngImage>();
        else if (dynamic_cast<const TGIFImage*>(graphic))
            copy = std::make_unique<TGIFImage>();
        else if (dynamic_cast<const TIcon*>(graphic))
            copy = std::make_unique<TIcon>();
        else
            copy = std::make_unique<TImageGraphic>(ig->Format());
    } else {
        copy = std::make_unique<TBitmap>();
    }
    // Filled before Take() hooks it up, so the picture's listener hears one change and sees
    // finished content.
    copy->Assign(graphic);
    copy->SetTransparent(graphic->Transparent());
    Take(std::move(copy));
}

// This can alter the picture: a graphic of another class is dropped, its pixels unconverted, and a
// new TBitmap takes its place with a change event.
TBitmap* TPicture::Bitmap() {
    if (auto* b = dynamic_cast<TBitmap*>(graphic_.get()))
        return b;
    Take(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(graphic_.get());
}

void TPicture::Assign(const TPicture* source) {
    if (source == this)
        return;
    SetGraphic(source ? source->Graphic() : nullptr);
}

void TPicture::LoadFromBytes(const void* data, size_t size) {
    std::unique_ptr<TGraphic> g = CreateForData(data, size);
    if (!g)
        throw EInvalidGraphic("unknown picture format");
    // Decodes before Take(), so an exception here leaves the old graphic in place.
    g->LoadFromBytes(data, size);
    Take(std::move(g));
}

void TPicture::LoadFromFile(const std::string& fileName) {
    const std::vector<uint8_t> bytes = ReadGraphicFile(fileName);
    LoadFromBytes(bytes.data(), bytes.size());
}

void TPicture::SaveToFile(const std::string& fileName) const {
    if (graphic_)
        graphic_->SaveToFile(fileName);
}
