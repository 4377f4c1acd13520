/*
 * Stores ARGB32 pictures of one size and tells clients when the set changes. Add and AddMasked
 * make the unwanted pixels transparent and hand over to AddImage, which cuts the source into
 * pieces; Replace goes the same way through a temporary list. A change to the pictures ends in
 * Changed, which calls the list's own handler first and then the registered links. List and links
 * point at each other without ownership, and whichever is destroyed first removes itself from the
 * other.
 */
#include "platform/vcl/ImgList.h"

#include <algorithm>

#include <QPainter>

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList() {
    for (TChangeLink* link : links_)
        link->Sender = nullptr;
}

TChangeLink::~TChangeLink() {
    if (Sender)
        Sender->UnRegisterChanges(this);
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
    if (!link || std::find(links_.begin(), links_.end(), link) != links_.end())
        return;
    links_.push_back(link);
    link->Sender = this;
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
    std::erase(links_, link);
    if (link && link->Sender == this)
        link->Sender = nullptr;
}

void TCustomImageList::Changed() {
    if (OnChange)
        OnChange(this);
    // A client may unregister while it is told.
    const std::vector<TChangeLink*> links = links_;
    // The copy may hold links that are gone by now, so membership is tested before the link is
    // dereferenced.
    for (TChangeLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end() && link->OnChange)
            link->OnChange(this);
}
void TCustomImageList::CheckIndex(int i) const {
    if (i < 0 || i >= Count())
        throw EInvalidOperation("Invalid image list index " + IntToStr(i));
}
void TCustomImageList::SetWidth(int w) {
    if (w == width_ || w <= 0)
        return;
    width_ = w;
    Clear();
}
void TCustomImageList::SetHeight(int h) {
    if (h == height_ || h <= 0)
        return;
    height_ = h;
    Clear();
}

int TCustomImageList::AddImage(const QImage& src) {
    if (src.isNull())
        return -1;
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    int first = Count();
    // With 16 pixel pictures a 40 pixel wide image gives 40 / 16 = 2 pieces and its last 8 columns
    // are dropped; a 10 pixel wide one still gives one piece, with the rest left transparent.
    int n = std::max(img.width() / width_, 1);
    for (int i = 0; i < n; ++i) {
        QImage piece(width_, height_, QImage::Format_ARGB32);
        piece.fill(Qt::transparent);
        QPainter p(&piece);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, img, i * width_, 0, width_, std::min(height_, img.height()));
        p.end();
        images_.push_back(piece);
    }
    Changed();
    return first;
}

int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
    if (!image)
        return -1;
    QImage img = image->ToImage().convertToFormat(QImage::Format_ARGB32);
    if (mask && Masked) {
        // Mask pixels that are white hide the image pixel.
        QImage m = mask->ToImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < std::min(img.height(), m.height()); ++y)
            for (int x = 0; x < std::min(img.width(), m.width()); ++x)
                if ((m.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                    img.setPixel(x, y, 0);
    }
    return AddImage(img);
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
    if (!image)
        return -1;
    QImage img = image->ToImage().convertToFormat(QImage::Format_ARGB32);
    TColor rgb = ColorToRGB(maskColor);
    // TColor has red in its lowest byte and QRgb in bits 16 to 23, so 0x0000FF becomes 0xFF0000.
    // Alpha is left out on both sides of the comparison.
    QRgb key = qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)) & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == key)
                img.setPixel(x, y, 0);
    return AddImage(img);
}

void TCustomImageList::Replace(int index, TBitmap* image, TBitmap* mask) {
    CheckIndex(index);
    // The temporary list applies the same cutting and mask rules, and only its first piece is
    // used. If Add fails, the old picture stays and no client is told.
    TCustomImageList tmp(nullptr);
    tmp.SetWidth(width_);
    tmp.SetHeight(height_);
    tmp.Masked = Masked;
    if (tmp.Add(image, mask) < 0)
        return;
    images_[index] = tmp.images_[0];
    Changed();
}
void TCustomImageList::Delete(int index) {
    CheckIndex(index);
    images_.erase(images_.begin() + index);
    Changed();
}
void TCustomImageList::Clear() {
    if (images_.empty())
        return;
    images_.clear();
    Changed();
}
void TCustomImageList::Move(int from, int to) {
    CheckIndex(from);
    CheckIndex(to);
    QImage img = images_[from];
    images_.erase(images_.begin() + from);
    // `to` counts after the removal: moving 0 to 2 in A, B, C first leaves B, C and then gives B,
    // C, A.
    images_.insert(images_.begin() + to, img);
    Changed();
}
QImage vcl::GreyedImage(const QImage& image) {
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        // ARGB32 has one QRgb per pixel, which the cast needs. scanLine detaches shared data, so
        // the source image keeps its pixels. Opaque pure red becomes grey 87 with alpha 127.
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int g = qGray(row[x]);
            row[x] = qRgba(g, g, g, qAlpha(row[x]) / 2);
        }
    }
    return img;
}

// The reference points into the vector and is good only until the list changes.
const QImage& TCustomImageList::Image(int index) const {
    CheckIndex(index);
    return images_[index];
}
void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
    // A bad index draws nothing here, whereas Image throws.
    if (!canvas || index < 0 || index >= Count())
        return;
    TBitmap bmp;
    bmp.SetImage(enabled ? images_[index] : vcl::GreyedImage(images_[index]));
    bmp.SetPixelFormat(pf32bit);
    canvas->Draw(x, y, &bmp);
}
bool TCustomImageList::GetBitmap(int index, TBitmap* bitmap) {
    if (!bitmap || index < 0 || index >= Count())
        return false;
    bitmap->SetImage(images_[index]);
    return true;
}
