// A windowed control that paints itself with GDI+ through a back buffer: a background
// (colour and picture, laid out by a scaling style) and a collection of graphic items that
// behave like light-weight buttons and labels, with statuses, hints, cursors and clicks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/graphicpanel/KivGraphicControls.h"
#include "components/graphicpanel/KivImageListWatch.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/Controls.h"

// Layers a panel of graphic items over a buffered GDI+ drawing base. Messages enter through
// Dispatch and painting through Paint; the base owns the back buffer and offers PaintGdi as the
// drawing hook, which the panel overrides, along with Resize and Loaded. The panel owns its item
// collection, background picture and composite, while the pressed, clicked and active items and
// the image list are raw pointers that must be dropped before their objects go. Layout results sit
// in workRect_, factorX_ and factorY_, and compositeDirty_ marks a kept background that has to be
// built again.
class QObject;

// CM_HINTSHOW's LParam, the class library's: a handler sets HintStr and answers Result 0 to
// show it; any other result shows none.
using TKivHintInfo = THintInfo;

// The back buffer and the two drawing events.
class TBitmapGraphicControl : public TCustomControl {
public:
    using TDrawGdiEvent =
        std::function<void(Gdiplus::Graphics* SrcGraphics, const Gdiplus::Rect& ClipRect)>;
    using TDrawEvent = std::function<void(TCanvas* Canvas)>;

    explicit TBitmapGraphicControl(TComponent* AOwner);
    ~TBitmapGraphicControl() override;

    // The buffer stays owned by the control and is null until one has been created; do not keep
    // the pointer across a call that may replace it.
    Gdiplus::Bitmap* BackBuffer() const { return backBuffer_.get(); }
    void Loaded() override;

    // Both events are empty until assigned, and calling an empty std::function throws, so test
    // them before each call.
    TDrawGdiEvent OnDrawGdi;
    TDrawEvent OnDraw;

protected:
    void Dispatch(void* Message) override;
    void Paint() override;
    void Resize() override;
    // Draws the control into the back buffer's graphics; ClipRect in client pixels.
    virtual void PaintGdi(Gdiplus::Graphics* Graphics, const Gdiplus::Rect& ClipRect) {}
    void CreateBackBuffer();

private:
    ULONG_PTR gdiplusToken_ = 0;
    // Members are destroyed after the destructor body has run, and GDI+ objects must be gone
    // before GDI+ is shut down. A body that shuts it down with the token therefore has to reset
    // this pointer first.
    std::unique_ptr<Gdiplus::Bitmap> backBuffer_;
};

enum TShowStyle { ssNormal, ssKeepAspect, ssProportional };
enum SmoothingQualityMode { sqmNone, sqmHighSpeed, sqmHighQuality };

// The follower interface is inherited privately, so code outside the class cannot convert a panel
// to TKivImageListFollower. Registering with the image list watcher has to happen in the panel's
// own members.
class TKivCustomGraphicPanel : public TBitmapGraphicControl, private TKivImageListFollower {
public:
    using TChangeStatusEvent =
        std::function<void(TKivGraphicControl* Control, TKivGraphicControlStatuses OldStatuses)>;
    using TControlClickEvent = std::function<void(TObject* Sender, TKivGraphicControl* Control)>;
    using TControlMouseEnterEvent =
        std::function<void(TKivGraphicControl* Control, int MouseX, int MouseY, bool& MouseEnter)>;

    explicit TKivCustomGraphicPanel(TComponent* AOwner);
    ~TKivCustomGraphicPanel() override;

    int StartWidth() const { return startWidth_; }
    int StartHeight() const { return startHeight_; }
    void SetStartWidth(int v);
    void SetStartHeight(int v);
    TShowStyle ShowStyle() const { return showStyle_; }
    void SetShowStyle(TShowStyle s);
    TKivGraphicControls* GraphicControls() const { return items_.get(); }
    // Works on the existing collection instead of replacing it, so a pointer obtained from
    // GraphicControls() still refers to the panel's collection afterwards.
    void SetGraphicControls(TKivGraphicControls* c) { items_->Assign(c); }
    TPicture* BackgroundImage() const { return backgroundImage_.get(); }
    void SetBackgroundImage(const TPicture* p) { backgroundImage_->Assign(p); }
    int BackgroundImageIndex() const { return backgroundImageIndex_; }
    void SetBackgroundImageIndex(int i);
    TCustomImageList* BackgroundImages() const { return backgroundImages_; }
    void SetBackgroundImages(TCustomImageList* list);
    SmoothingQualityMode Smoothing() const { return smoothing_; }
    void SetSmoothing(SmoothingQualityMode m);
    bool ShowOnlyControlsHint() const { return showOnlyControlsHint_; }
    void SetShowOnlyControlsHint(bool v) { showOnlyControlsHint_ = v; }

    TChangeStatusEvent OnChangeStatus;
    // Hide the class library's notify events: these name the item.
    TControlClickEvent OnClick;
    TControlClickEvent OnDblClick;
    TControlMouseEnterEvent OnControlMouseEnter;

    // Draws the panel laid out for the bitmap's size onto it, then lays out for the client.
    void GetSnapShot(TBitmap* bitmap);
    void NeedTextRect(TKivGraphicControl* item, const std::string& text, Gdiplus::RectF& out);
    void RepaintControl(TKivGraphicControl* item);
    // This and the next two accessors return null while no item has that role. The caller does not
    // own the item.
    TKivGraphicControl* GetActiveControl() const { return active_; }
    TKivGraphicControl* PressedControl() const { return pressed_; }
    TKivGraphicControl* ClickedControl() const { return clicked_; }
    bool IsActiveControl(TKivGraphicControl* item) const;
    bool ControlContainsPoint(TKivGraphicControl* item, int x, int y) const;
    // A flag and not a counter: with two nested BeginUpdate calls, the first EndUpdate already
    // unlocks the panel.
    void BeginUpdate() { locked_ = true; }
    // Clears the flag and nothing more. It requests no repaint, so a caller that changed something
    // visible must ask for one.
    void EndUpdate() { locked_ = false; }

    const Gdiplus::RectF& WorkRect() const { return workRect_; }
    double FactorX() const { return factorX_; }
    double FactorY() const { return factorY_; }
    Gdiplus::Bitmap* BackgroundComposite() const { return composite_.get(); }
    // The cursor the last WM_SETCURSOR put on the panel.
    TCursor ShownCursor() const { return shownCursor_; }

    void Loaded() override;
    void SetColor(TColor c) override;

protected:
    void Dispatch(void* Message) override;
    void Resize() override;
    void Click() override;
    void DblClick() override;
    void PaintGdi(Gdiplus::Graphics* Graphics, const Gdiplus::Rect& ClipRect) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void LayoutControls();
    void LayoutControl(TKivGraphicControl* item);
    void MarkBackgroundDirty();
    void BuildComposite();
    void SetStatus(TKivGraphicControl* item, TKivGraphicControlStatuses s);
    void SetCursorAgain();
    void LinkChanged(TKivLink* link);
    bool ListInUse(TCustomImageList* list) const;
    void ImageListChanged(TCustomImageList* list) override;
    // The watcher calls this while the list is being destroyed and its own part is already gone.
    // Use the pointer for comparison and to clear references, not to call the list.
    void ImageListDestroyed(TCustomImageList* list) override;
    void WMLButtonDown(TMessage& m);
    void WMLButtonUp(TMessage& m);
    void WMMouseMove(TMessage& m);
    void WMMouseLeave(TMessage& m);
    void WMSetCursor(TMessage& m);
    void CMHintShow(TMessage& m);

    std::unique_ptr<TKivGraphicControls> items_;
    TKivLink link_;
    int startWidth_ = -1, startHeight_ = -1;
    TShowStyle showStyle_ = ssNormal;
    std::unique_ptr<TPicture> backgroundImage_;
    int backgroundImageIndex_ = -1;
    // Not owned. The list may be destroyed while the panel lives, and ImageListDestroyed is the
    // notice that this pointer must be cleared.
    TCustomImageList* backgroundImages_ = nullptr;
    SmoothingQualityMode smoothing_ = sqmNone;
    // The GDI+ counterpart of smoothing_; both start at no smoothing, and a change to one must be
    // carried to the other.
    Gdiplus::SmoothingMode smoothingMode_ = Gdiplus::SmoothingModeNone;
    bool showOnlyControlsHint_ = true;
    bool showHintCopy_ = true;

    int workWidth_ = 0, workHeight_ = 0;
    bool snapshot_ = false;
    Gdiplus::RectF workRect_;
    double factorX_ = 1.0, factorY_ = 1.0;
    // Belongs to the derived part of the object, so it is released before the base destructor
    // runs.
    std::unique_ptr<Gdiplus::Bitmap> composite_;
    bool compositeDirty_ = true;
    bool locked_ = false;
    TKivGraphicControl* pressed_ = nullptr;
    TKivGraphicControl* clicked_ = nullptr;
    TKivGraphicControl* active_ = nullptr;
    // The watcher keeps one registration per list and follower, however often Follow is called. A
    // single Unfollow ends it for every use the panel makes of that list.
    std::vector<TCustomImageList*> followed_;
    TCursor shownCursor_ = crDefault;
    QObject* hintFilter_ = nullptr;
};

class TKivGraphicPanel : public TKivCustomGraphicPanel {
public:
    using TKivCustomGraphicPanel::TKivCustomGraphicPanel;
};
