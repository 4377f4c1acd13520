// The static list view with animated items: while the pointer rests on an item a 15 ms timer
// advances that item's animation position and repaints its row; when the pointer leaves, the
// item goes back to its resting position. Items keep a preview frame (a media-core frame) that
// descendants render for each position; icon view draws it centred in the icon rectangle.
//
// The hot item is kept by index: in owner-data mode one transient item object stands for every
// row, so the object alone cannot tell one row from another.
#pragma once

#include <functional>

#include "components/views/StaticListView.h"
#include "platform/com/ComPtr.h"
#include "platform/vcl/ExtCtrls.h"

class TDynamicListItem : public TStaticListItem {
public:
    using TStaticListItem::TStaticListItem;
    ~TDynamicListItem() override = default;

    double Progress = 0.4;
    double StartProgress = 0.4;
    double DefaultProgress = 0.4;
    com::ComPtr<IUnknown> MediaFrame;

    void DrawIcon(TCanvas* canvas, const TRect& rect) override;
    virtual void SetDefaultProgress(double v);
    virtual void UpdateProgress();
    virtual void BeginProgress();
    virtual void ResetProgress();
    virtual void UpdateImage() {}
    void SetStartProgress(double v) { StartProgress = v; }

protected:
    // Outside icon view every item shows image 0 of the small images; true when that applied.
    bool DrawSmallImageOutsideIconView(TCanvas* canvas, const TRect& rect);
};

class TDynamicListView : public TStaticListView {
public:
    explicit TDynamicListView(TComponent* AOwner);
    ~TDynamicListView() override;

    // The item under the pointer whose animation runs (fetched afresh in owner-data mode).
    TListItem* HotItem();
    int HotIndex() const { return hotIndex_; }
    TTimer* Timer() const { return timer_; }
    // Where the pointer is, in client coordinates; tests put their own in.
    std::function<TPoint()> PointerPosition;
    // One animation step (what the timer runs).
    void OnTimer(TObject* Sender);

protected:
    TListItem* CreateListItem() override;
    void Delete(TListItem* Item) override;
    void Dispatch(void* Message) override;
    void CMMouseEnter();
    void CMMouseLeave();

private:
    void ResetHot();
    TTimer* timer_ = nullptr;
    int hotIndex_ = -1;
};
