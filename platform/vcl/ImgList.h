// Image lists: pictures of one size drawn by index (toolbars, menus, tree nodes).
#pragma once

#include <vector>

#include <QImage>

#include "platform/vcl/Classes.h"
#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/graphics/Canvas.h"

class TCustomImageList;

namespace vcl {
// A picture as a disabled control shows it: grey, luminance kept, alpha halved (ARGB32).
QImage GreyedImage(const QImage& image);
} // namespace vcl

// Tells one client of an image list that the list changed; a list may have many.
class TChangeLink : public TObject {
public:
    ~TChangeLink() override;
    TCustomImageList* Sender = nullptr;
    TNotifyEvent OnChange;
};

class TCustomImageList : public TComponent {
public:
    explicit TCustomImageList(TComponent* AOwner);
    ~TCustomImageList() override;
    void RegisterChanges(TChangeLink* link);
    void UnRegisterChanges(TChangeLink* link);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Changing the size empties the list, as the class library does.
    void SetWidth(int w);
    void SetHeight(int h);
    int Count() const { return static_cast<int>(images_.size()); }
    bool Masked = true;
    TColor BkColor = clNone;

    // Wider images are cut into as many pictures as fit; answers the first index.
    int Add(TBitmap* image, TBitmap* mask);
    // Pixels of `maskColor` become transparent.
    int AddMasked(TBitmap* image, TColor maskColor);
    int AddImage(const QImage& image);
    void Replace(int index, TBitmap* image, TBitmap* mask);
    void Delete(int index);
    void Clear();
    void Move(int from, int to);
    // Draws picture `index` at (x, y); a disabled picture is drawn greyed.
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
    bool GetBitmap(int index, TBitmap* bitmap);
    const QImage& Image(int index) const;
    TNotifyEvent OnChange;

private:
    void Changed();
    void CheckIndex(int i) const;
    std::vector<TChangeLink*> links_; // not owned
    int width_ = 16;
    int height_ = 16;
    std::vector<QImage> images_;
};

class TImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
};
