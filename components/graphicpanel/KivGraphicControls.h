// Graphic panel items: light-weight clickable areas with a start rectangle in design units,
// an icon and a caption rectangle inside it, a background, an icon and a caption that may
// carry font spans. The panel (KivGraphicPanel.h) owns, lays out and hit-tests them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/graphicpanel/KivCaptionMarkup.h"
#include "components/graphicpanel/KivImageListWatch.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/graphics/Graphics.h"
#include "platform/vcl/graphics/Picture.h"

class TKivGraphicControl;
class TKivGraphicControls;

// Item statuses; gcsCreated is set at creation and stays.
enum TKivGraphicControlStatus {
    gcsCreated = 0,
    gcsDisabled = 1,
    gcsSelected = 2,
    gcsHot = 3,
    gcsPressed = 4
};
using TKivGraphicControlStatuses = Set<TKivGraphicControlStatus, 8>;

// Change kinds carried by a TKivLink.
enum TKivLinkKind { lkAdded = 0, lkRemoved = 1, lkChanged = 2, lkImageListChanged = 3 };

// A change record shared between items, their collection and the panel.
struct TKivLink {
    // OnChange receives the record itself, so the sender fills Kind, Control and the list pointers
    // before calling Change(); the panel's LinkChanged reads them straight from Sender.
    std::function<void(TKivLink* Sender)> OnChange;
    // Null together with lkChanged means the change isn't tied to one item: the panel then
    // invalidates its whole area instead of one item's rectangle.
    TKivGraphicControl* Control = nullptr;
    int Kind = lkChanged;
    // The panel reads this pair for lkImageListChanged: the old list may be unfollowed and the new
    // one followed. Either may be null, for no list before or after.
    TCustomImageList* OldImageList = nullptr;
    TCustomImageList* NewImageList = nullptr;
    void Change() {
        if (OnChange)
            OnChange(this);
    }
};

// One rectangle in design units.
class TKivGraphicControlRect : public TPersistent {
public:
    using TCanChangeEvent = std::function<void(TObject* Sender, TRect& Rect, bool& Allow)>;

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The four setters share SetSize and differ in the index they pass. Moving an edge keeps the
    // size, so SetLeft(30) on a rectangle at 10 with width 100 moves the right edge from 110 to
    // 130.
    void SetLeft(int v) { SetSize(0, v); }
    void SetTop(int v) { SetSize(1, v); }
    void SetWidth(int v) { SetSize(2, v); }
    void SetHeight(int v) { SetSize(3, v); }
    // which: 0 left (keeps the width), 1 top (keeps the height), 2 width, 3 height.
    void SetSize(int which, int value);
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void Assign(TPersistent* Source) override;
    // Turns edges into origin and size: TRect(10, 20, 110, 70) becomes SetBounds(10, 20, 100, 50).
    // BoundsRect() is the reverse.
    void Assign(const TRect& r) { SetBounds(r.left, r.top, r.Width(), r.Height()); }
    void Assign(const Gdiplus::RectF& r);
    TRect BoundsRect() const { return TRect(left_, top_, left_ + width_, top_ + height_); }

    // Rect and Allow are passed by reference, so a handler can adjust the proposed rectangle as
    // well as refuse it. LimitInnerRect of the item has this signature.
    TCanChangeEvent OnCanChange;
    TNotifyEvent OnChange;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

// One item of the panel. It keeps the design values (start rectangles, images, caption, colours)
// apart from the run-time state, which is the statuses plus the aspect and offset that the panel
// sets on each layout. The follower base is private, so image list callbacks are no part of the
// item's public interface. Image lists are referenced, not owned; rectangles, pictures and font
// belong to the item.
class TKivGraphicControl : public TCollectionItem, private TKivImageListFollower {
public:
    explicit TKivGraphicControl(TCollection* Collection);
    ~TKivGraphicControl() override;

    void Assign(TPersistent* Source) override;

    // The item keeps ownership of the returned rectangle; callers may edit it but must not delete
    // it.
    TKivGraphicControlRect* StartRect() const { return startRect_.get(); }
    TKivGraphicControlRect* IconStartRect() const { return iconStartRect_.get(); }
    TKivGraphicControlRect* TextStartRect() const { return textStartRect_.get(); }
    // Copies the values into the existing rectangle and doesn't take over r. Pointers handed out
    // earlier by StartRect() therefore stay valid, and the caller still owns r.
    void SetStartRect(TKivGraphicControlRect* r) { startRect_->Assign(r); }
    void SetIconStartRect(TKivGraphicControlRect* r) { iconStartRect_->Assign(r); }
    void SetTextStartRect(TKivGraphicControlRect* r) { textStartRect_->Assign(r); }

    TPicture* IconImage() const { return iconImage_.get(); }
    TPicture* BackgroundImage() const { return backgroundImage_.get(); }
    void SetIconImage(const TPicture* p);
    void SetBackgroundImage(const TPicture* p);
    int IconImageIndex() const { return iconImageIndex_; }
    int BackgroundImageIndex() const { return backgroundImageIndex_; }
    void SetIconImageIndex(int index);
    void SetBackgroundImageIndex(int index);
    TCustomImageList* IconImages() const { return iconImages_; }
    TCustomImageList* BackgroundImages() const { return backgroundImages_; }
    void SetIconImages(TCustomImageList* list);
    void SetBackgroundImages(TCustomImageList* list);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& text);
    TFont* Font() const { return font_.get(); }
    void SetFont(const TFont* f);
    Gdiplus::StringAlignment StringHAlign() const { return hAlign_; }
    Gdiplus::StringAlignment StringVAlign() const { return vAlign_; }
    // The first argument of SetAlign picks the axis: 0 horizontal, 1 vertical.
    void SetStringHAlign(Gdiplus::StringAlignment a) { SetAlign(0, a); }
    void SetStringVAlign(Gdiplus::StringAlignment a) { SetAlign(1, a); }
    void SetAlign(int which, Gdiplus::StringAlignment a);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TColor IconColor() const { return iconColor_; }
    void SetIconColor(TColor c);
    int Tag() const { return tag_; }
    // Just stores the value: no link is told and nothing is repainted. Name, hint and ShowHint
    // work the same way.
    void SetTag(int t) { tag_ = t; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& n) { name_ = n; }
    // 0 means the item has no cursor of its own; the panel then shows its own cursor while the
    // mouse is over the item.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor c);
    const std::string& Hint() const { return hint_; }
    // No notification is needed, because the panel reads the hint afresh each time a tooltip is
    // requested.
    void SetHint(const std::string& h) { hint_ = h; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v) { showHint_ = v; }
    bool TextAntiAlias() const { return textAntiAlias_; }
    void SetTextAntiAlias(bool on);

    // Run-time state.
    TKivGraphicControlStatuses Statuses() const { return statuses_; }
    // Changes the status set; answers the set before the change.
    TKivGraphicControlStatuses SetStatuses(TKivGraphicControlStatuses s);
    // Factor from design units to pixels. The panel sets it from its show style; 1.0 leaves the
    // item at its design size.
    double AspectX() const { return aspectX_; }
    double AspectY() const { return aspectY_; }
    int OffsetX() const { return offsetX_; }
    int OffsetY() const { return offsetY_; }
    // which is 0 for the horizontal and 1 for the vertical axis, as in SetOffset. The panel's
    // LayoutControl sets all four values together.
    void SetAspect(int which, double factor);
    // Moves the item by the origin of the panel's work rectangle, which is not zero when the
    // aspect ratio is kept and a margin remains.
    void SetOffset(int which, double value);
    // The rectangle in the panel's pixels. Painting, hit-testing and partial repaints in the panel
    // all use it, not StartRect().
    const Gdiplus::RectF& ControlRect() const { return rect_; }
    const Gdiplus::RectF& IconRect() const { return iconRect_; }
    const Gdiplus::RectF& TextRect() const { return textRect_; }
    const Gdiplus::RectF& MeasuredTextRect() const { return measuredTextRect_; }
    Gdiplus::Bitmap* IconBitmap() const { return iconBitmap_.get(); }
    Gdiplus::Bitmap* BackgroundBitmap() const { return backgroundBitmap_.get(); }

    // Calls nest: after two BeginUpdate() and one EndUpdate(), Updating() is still true. Pair each
    // call with an EndUpdate().
    void BeginUpdate() { ++updateLock_; }
    void EndUpdate() {
        // A surplus EndUpdate() is ignored, so the counter can't go below zero and upset a later
        // pair.
        if (updateLock_ > 0)
            --updateLock_;
    }
    bool Updating() const { return updateLock_ > 0; }

    // The item stores the bare pointer and doesn't own the link. Whoever registers one has to
    // unregister it before the link dies.
    void RegisterLink(TKivLink* link);
    void UnregisterLink(TKivLink* link);

    // The caption's font in pixels at the item's aspect.
    int ScaledFontHeight() const;
    // Measures the text (markup removed) in the text rectangle with the item's font and
    // alignment.
    void NeedTextRect(Gdiplus::Graphics* graphics, const std::string& text, int& fitted, int& lines,
                      Gdiplus::RectF& out) const;
    // The panel calls this in collection order, for visible items that touch the clip area, so
    // later items cover earlier ones.
    void Draw(Gdiplus::Graphics* graphics);

    // Drops a list that is going away (called for destroyed lists).
    void DropImageList(TCustomImageList* list);

private:
    void ReportChange(bool allItems = false);
    void CalculateRects();
    void RebuildIcon();
    void RebuildBackground();
    void LimitInnerRect(TObject* sender, TRect& r, bool& allow);
    void ImageListChanged(TCustomImageList* list) override;
    void ImageListDestroyed(TCustomImageList* list) override;
    void TellLinks(int kind, TCustomImageList* oldList, TCustomImageList* newList);
    std::unique_ptr<Gdiplus::Font> MakeFont(bool underline, bool withUnderline) const;

    std::unique_ptr<TKivGraphicControlRect> startRect_, iconStartRect_, textStartRect_;
    std::unique_ptr<TPicture> iconImage_, backgroundImage_;
    int iconImageIndex_ = -1, backgroundImageIndex_ = -1;
    // Neither list is owned. When a list is destroyed the panel calls DropImageList on its items,
    // so that no pointer to it is left behind.
    TCustomImageList* iconImages_ = nullptr;
    TCustomImageList* backgroundImages_ = nullptr;
    std::string caption_;
    std::unique_ptr<TFont> font_;
    Gdiplus::StringAlignment hAlign_ = Gdiplus::StringAlignmentCenter;
    Gdiplus::StringAlignment vAlign_ = Gdiplus::StringAlignmentCenter;
    bool visible_ = true, enabled_ = true;
    TColor color_ = 0;
    TColor iconColor_ = clNone;
    int tag_ = 0;
    std::string name_;
    TCursor cursor_ = 0;
    std::string hint_;
    bool showHint_ = false;
    bool textAntiAlias_ = false;

    TKivGraphicControlStatuses statuses_{gcsCreated};
    double aspectX_ = 1.0, aspectY_ = 1.0;
    int offsetX_ = 0, offsetY_ = 0;
    Gdiplus::RectF rect_, iconRect_, textRect_, measuredTextRect_;
    std::unique_ptr<Gdiplus::Bitmap> iconBitmap_, backgroundBitmap_;
    int updateLock_ = 0;
    std::vector<TKivLink*> links_;
};

// The typed collection of items, and the hub between them and the panel. The panel registers its
// link here once and then hears of added, removed and changed items through it, without
// registering with each item itself.
class TKivGraphicControls : public TOwnedCollection {
public:
    explicit TKivGraphicControls(TPersistent* Owner);
    ~TKivGraphicControls() override;
    TKivGraphicControl* GetGraphicControl(int index) const {
        // The cast is unchecked: it relies on the collection holding nothing but
        // TKivGraphicControl items.
        return static_cast<TKivGraphicControl*>(Items(index));
    }
    TKivGraphicControl* operator[](int index) const { return GetGraphicControl(index); }
    // Hides the base method to return the typed item, so callers need no cast.
    TKivGraphicControl* Add() { return static_cast<TKivGraphicControl*>(TCollection::Add()); }
    void RegisterLink(TKivLink* link);
    void UnregisterLink(TKivLink* link);
    // Address of a member: the collection owns it, and it is valid as long as the collection
    // lives.
    TKivLink* OwnLink() { return &link_; }

protected:
    // The class library passes a null item when the change concerns the collection as a whole, for
    // instance at the end of a BeginUpdate/EndUpdate pair.
    void Update(TCollectionItem* item) override;
    void Notify(TCollectionItem* item, TCollectionNotification action) override;

private:
    void Tell(TKivGraphicControl* item, int kind, TCustomImageList* oldList,
              TCustomImageList* newList);
    TKivLink link_;
    std::vector<TKivLink*> links_;
};
