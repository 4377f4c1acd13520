/*
 * Gives pictures their shared behaviour and implements a bitmap whose pixels sit in a QImage
 * inside an owned handle. The bitmap and its canvas share that handle: drawing goes through a
 * painter on the image, while pixel code reads the image directly, so Flush has to close the
 * painter first. Code that replaces the image or the handle points the canvas at it again and then
 * calls Changed, which marks the picture modified and runs OnChange. Loading from a file ends in
 * LoadFromBytes, which decodes into a QImage and passes it to SetImage; saving goes through
 * SaveToBytes.
 */
#include "platform/vcl/graphics/Bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

#include <cstring>
#include <fstream>
#include <iterator>

// ---------------------------------------------------------------------------------------------
// TGraphic

void TGraphic::DrawTransparent(TCanvas* canvas, const TRect& rect, BYTE) {
    // The base drops the opacity and draws normally; a class that can blend has to override this.
    Draw(canvas, rect);
}

void TGraphic::SetWidth(int w) {
    SetSize(w, Height());
}
void TGraphic::SetHeight(int h) {
    SetSize(Width(), h);
}
// SetWidth and SetHeight end here through the virtual call, so a class that does not override
// SetSize refuses all three.
void TGraphic::SetSize(int, int) {
    throw EInvalidGraphicOperation("this picture cannot be resized");
}

void TGraphic::SetTransparent(bool t) {
    if (t == transparent_)
        return;
    transparent_ = t;
    Changed();
}

// A null source is accepted and does nothing here; what null means is left to the overrides.
void TGraphic::Assign(const TGraphic* source) {
    if (source)
        throw EInvalidGraphicOperation("cannot assign this picture");
}

void TGraphic::Changed() {
    // Set before the handler runs, so OnChange already sees Modified() as true and may clear it.
    modified_ = true;
    if (OnChange)
        OnChange(this);
}

// An empty file gives an empty vector and no error; rejecting it is up to the LoadFromBytes that
// receives it.
std::vector<uint8_t> ReadGraphicFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw EInvalidGraphic("cannot open " + fileName);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

void TGraphic::LoadFromFile(const std::string& fileName) {
    const std::vector<uint8_t> bytes = ReadGraphicFile(fileName);
    LoadFromBytes(bytes.data(), bytes.size());
}

void TGraphic::SaveToFile(const std::string& fileName) const {
    // Encoding comes before the file is opened, because opening truncates it: if SaveToBytes
    // throws, an existing file keeps its contents.
    const std::vector<uint8_t> bytes = SaveToBytes();
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out)
        throw EInvalidGraphicOperation("cannot create " + fileName);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw EInvalidGraphicOperation("cannot write " + fileName);
}

// ---------------------------------------------------------------------------------------------
// TBitmap

TBitmap::TBitmap() : canvas_(std::make_unique<TCanvas>()), handle_(NewBitmapHandle(0, 0)) {
    canvas_->SetTargetBitmap(handle_);
    // Drawing on the bitmap's own canvas counts as a change of the picture, so it reaches Changed
    // and from there the picture's OnChange.
    canvas_->OnChange = [this](TCanvas*) { Changed(); };
}

// The delegated constructor has finished by the time SetSize runs, so if the allocation throws,
// the destructor still runs and frees the handle.
TBitmap::TBitmap(int width, int height) : TBitmap() {
    SetSize(width, height);
}

TBitmap::~TBitmap() {
    // The canvas must let go of the handle before it is deleted, since its painter works on the
    // handle's image.
    canvas_->SetTargetBitmap(nullptr);
    canvas_.reset();
    delete handle_;
}

void TBitmap::Changed() {
    TGraphic::Changed();
}

// Const because it changes no pixel values, only ends the painter; the const readers below depend
// on that.
void TBitmap::Flush() const {
    if (handle_)
        handle_->ReleasePainter();
}

// Each of the three formats has 4 bytes per pixel, so switching between them can relabel the same
// bytes, and row copies can use width * 4.
QImage::Format TBitmap::StorageFormat() const {
    switch (alphaFormat_) {
    case afDefined:
        return QImage::Format_ARGB32;
    case afPremultiplied:
        return QImage::Format_ARGB32_Premultiplied;
    default:
        return QImage::Format_RGB32;
    }
}

const QImage& TBitmap::Image() const {
    Flush();
    return handle_->image;
}

bool TBitmap::Empty() const {
    return handle_->image.isNull();
}
int TBitmap::Width() const {
    return handle_->image.width();
}
int TBitmap::Height() const {
    return handle_->image.height();
}
void TBitmap::SetWidth(int w) {
    SetSize(w, Height());
}
void TBitmap::SetHeight(int h) {
    SetSize(Width(), h);
}

void TBitmap::SetSize(int w, int h) {
    // Negative sizes become 0, and a 0 in either direction leaves the image null, which is what
    // Empty() tests.
    w = std::max(0, w);
    h = std::max(0, h);
    if (w == Width() && h == Height())
        return;
    Flush();
    QImage next;
    if (w > 0 && h > 0) {
        next = QImage(w, h, StorageFormat());
        if (next.isNull())
            throw EInvalidGraphicOperation("out of memory for a bitmap");
        // A new QImage has undefined contents, so it is cleared before the old part is copied in.
        std::memset(next.bits(), 0, static_cast<size_t>(next.sizeInBytes()));
        const QImage& old = handle_->image;
        const int cw = std::min(w, old.width());
        const int ch = std::min(h, old.height());
        // Going from 10x4 to 6x8 gives cw = 6 and ch = 4: four rows of 24 bytes are copied and the
        // lower four stay zero. A null old image has height 0, so nothing is copied.
        for (int y = 0; y < ch; ++y)
            std::memcpy(next.scanLine(y), old.constScanLine(y), static_cast<size_t>(cw) * 4);
    }
    handle_->image = next;
    canvas_->SetTargetBitmap(handle_);
    Changed();
}

void TBitmap::SetTransparent(bool t) {
    TGraphic::SetTransparent(t);
}

// Only records the format and notifies; no pixel is converted.
void TBitmap::SetPixelFormat(TPixelFormat f) {
    if (f == pixelFormat_)
        return;
    pixelFormat_ = f;
    Changed();
}

void TBitmap::SetAlphaFormat(TAlphaFormat f) {
    if (f == alphaFormat_)
        return;
    Flush();
    alphaFormat_ = f;
    // Relabels the pixels without converting them: the same four bytes are read under the new
    // alpha rule from now on, so colours are not multiplied or divided by alpha here.
    if (!handle_->image.isNull())
        handle_->image.reinterpretAsFormat(StorageFormat());
    Changed();
}

uint8_t* TBitmap::ScanLine(int row) {
    if (row < 0 || row >= Height())
        throw EInvalidGraphicOperation("scan line index out of range");
    // Ends the painter so that earlier canvas drawing is in the row. Writes through the returned
    // pointer do not raise OnChange.
    Flush();
    return handle_->image.scanLine(row);
}

uint8_t* TBitmap::ScanLineBottomUp(int row) {
    // With a height of 10, row 0 becomes 9 and row 9 becomes 0. Row 10 becomes -1 and row -1
    // becomes 10, so ScanLine's range check still rejects both.
    return ScanLine(Height() - 1 - row);
}

TColor TBitmap::TransparentColor() const {
    // A fixed mode with no colour set falls through to the automatic choice, the first pixel of
    // the bottom row.
    if (transparentMode_ == tmFixed && transparentColor_ != clDefault)
        return transparentColor_;
    if (Empty())
        return clDefault;
    Flush();
    const QRgb c = reinterpret_cast<const QRgb*>(handle_->image.constScanLine(Height() - 1))[0];
    // QRgb keeps red in the high byte and a COLORREF in the low one, so the channels are repacked:
    // pixel 0xFF102030 gives 0x302010, and the fourth byte is dropped.
    return static_cast<TColor>(
        RGB(static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)), static_cast<BYTE>(qBlue(c))));
}

void TBitmap::SetTransparentColor(TColor c) {
    transparentColor_ = c;
    // Passing clDefault is how a caller returns to the automatic colour.
    transparentMode_ = c == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode m) {
    if (m == transparentMode_)
        return;
    transparentMode_ = m;
    // The stored colour is forgotten, so a later switch back to tmFixed does not bring it back.
    if (m == tmAuto)
        transparentColor_ = clDefault;
    Changed();
}

void TBitmap::SetHandle(HBITMAP handle) {
    // Without this test the handle would be deleted below and then used again.
    if (handle == handle_)
        return;
    canvas_->SetTargetBitmap(nullptr);
    delete handle_;
    handle_ = handle ? handle : NewBitmapHandle(0, 0);
    handle_->ReleasePainter();
    if (!handle_->image.isNull() && handle_->image.format() != StorageFormat()) {
        // 32-bit images keep their bytes and only change their label to match AlphaFormat; other
        // depths need a real conversion to the 4-byte layout.
        if (handle_->image.depth() == 32)
            handle_->image.reinterpretAsFormat(StorageFormat());
        else
            handle_->image = handle_->image.convertToFormat(StorageFormat());
    }
    canvas_->SetTargetBitmap(handle_);
    Changed();
}

HBITMAP TBitmap::ReleaseHandle() {
    // Detached first, so the canvas holds nothing of a handle the caller now owns and must free.
    // The new empty handle keeps handle_ non-null, which the size methods rely on.
    canvas_->SetTargetBitmap(nullptr);
    HBITMAP h = handle_;
    handle_ = NewBitmapHandle(0, 0);
    canvas_->SetTargetBitmap(handle_);
    Changed();
    return h;
}

void TBitmap::SetImage(const QImage& image) {
    Flush();
    if (image.isNull()) {
        handle_->image = QImage();
    } else if (image.hasAlphaChannel()) {
        // An image with alpha switches an opaque bitmap to straight alpha; a bitmap already set to
        // premultiplied stays so and the pixels are converted to it.
        if (alphaFormat_ == afIgnored)
            alphaFormat_ = afDefined;
        handle_->image = image.convertToFormat(StorageFormat());
        pixelFormat_ = pf32bit;
    } else {
        // Converting to RGB32 first fills the fourth byte with 0xFF, so after relabelling to an
        // alpha format the pixels read as fully opaque.
        handle_->image = image.convertToFormat(QImage::Format_RGB32);
        handle_->image.reinterpretAsFormat(StorageFormat());
    }
    canvas_->SetTargetBitmap(handle_);
    Changed();
}

QImage TBitmap::ToImage() const {
    Flush();
    return handle_->image.copy();
}

void TBitmap::Assign(const TGraphic* source) {
    // Assigning to itself has to stop here, before any state is touched.
    if (source == this)
        return;
    // Assigning null empties the bitmap but keeps its alpha format and transparency settings.
    if (!source) {
        Flush();
        handle_->image = QImage();
        canvas_->SetTargetBitmap(handle_);
        Changed();
        return;
    }
    if (auto* b = dynamic_cast<const TBitmap*>(source)) {
        Flush();
        pixelFormat_ = b->pixelFormat_;
        alphaFormat_ = b->alphaFormat_;
        transparentMode_ = b->transparentMode_;
        transparentColor_ = b->transparentColor_;
        // Image() closes the source's painter first, so its latest drawing is included; copy()
        // gives this bitmap pixels of its own.
        handle_->image = b->Image().copy();
        canvas_->SetTargetBitmap(handle_);
        TGraphic::SetTransparent(b->Transparent());
        Changed();
        return;
    }
    SetImage(source->ToImage());
}

void TBitmap::LoadFromBytes(const void* data, size_t size) {
    QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "bmp");
    // Decoding finishes before SetImage touches the bitmap, which is how a failed load leaves the
    // old pixels in place.
    QImage img = reader.read();
    if (img.isNull())
        throw EInvalidGraphic("not a readable bitmap: " + reader.errorString().toStdString());
    SetImage(img);
}

std::vector<uint8_t> TBitmap::SaveToBytes() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An empty bitmap is saved as zero bytes, not as an error.
    if (!Empty()) {
        QImageWriter writer(&buffer, "bmp");
        if (!writer.write(ToImage()))
            throw EInvalidGraphicOperation("bitmap not written: " +
                                           writer.errorString().toStdString());
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
    if (!canvas || Empty())
        return;
    HDC dst = canvas->Handle();
    HDC src = canvas_->Handle();
    // The colour key is tested before alpha, so a transparent bitmap is drawn by its key here even
    // when it has an alpha format.
    if (Transparent()) {
        TransparentBlt(dst, rect.left, rect.top, rect.Width(), rect.Height(), src, 0, 0, Width(),
                       Height(), static_cast<UINT>(ColorToRGB(TransparentColor())));
        return;
    }
    if (alphaFormat_ != afIgnored) {
        DrawTransparent(canvas, rect, 255);
        return;
    }
    // Smooths only when the size changes; a 1:1 copy needs no averaging. The target's previous
    // mode is put back afterwards.
    const int old = SetStretchBltMode(
        dst, (rect.Width() != Width() || rect.Height() != Height()) ? HALFTONE : COLORONCOLOR);
    StretchBlt(dst, rect.left, rect.top, rect.Width(), rect.Height(), src, 0, 0, Width(), Height(),
               canvas->CopyMode());
    SetStretchBltMode(dst, old);
}

void TBitmap::DrawTransparent(TCanvas* canvas, const TRect& rect, BYTE opacity) {
    if (!canvas || Empty())
        return;
    const QImage& src = Image();
    QImage pm;
    BLENDFUNCTION bf;
    bf.SourceConstantAlpha = opacity;
    bf.AlphaFormat = AC_SRC_ALPHA;
    if (Transparent()) {
        const COLORREF key = static_cast<COLORREF>(ColorToRGB(TransparentColor()));
        // The key is turned back into QRgb order and both sides are masked to 24 bits, so
        // 0x00102030 and 0xFF102030 both match key 0x102030.
        const QRgb keyQ = qRgb(GetRValue(key), GetGValue(key), GetBValue(key)) & 0xFFFFFFu;
        pm = QImage(src.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < src.height(); ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            auto* d = reinterpret_cast<QRgb*>(pm.scanLine(y));
            for (int x = 0; x < src.width(); ++x)
                d[x] = (s[x] & 0xFFFFFFu) == keyQ ? 0u : (s[x] | 0xFF000000u);
        }
    } else if (alphaFormat_ == afDefined) {
        pm = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        pm = src;
        if (alphaFormat_ == afIgnored)
            bf.AlphaFormat = 0;
    }
    GdiDC tmp;
    tmp.SetTargetImage(&pm);
    AlphaBlend(canvas->Handle(), rect.left, rect.top, rect.Width(), rect.Height(), &tmp, 0, 0,
               pm.width(), pm.height(), bf);
    // Detaches the temporary context from pm before both go out of scope.
    tmp.SetTargetImage(nullptr);
}
