/*
 * Animates the item under the pointer. Entering the view starts the timer; each tick asks for the
 * pointer's position, finds the row there and advances its item, and a change of row or leaving
 * the view first puts the old item back to rest. hotIndex_ ties these steps together, so deleting
 * a row has to adjust it. Drawing uses either the shared small image or the item's own frame.
 */
#include "components/views/DynamicListView.h"

#include <memory>

#include "components/MediaUtils.h"

// ---- item ----

bool TDynamicListItem::DrawSmallImageOutsideIconView(TCanvas* canvas, const TRect& rect) {
    auto* view = dynamic_cast<TDynamicListView*>(ListView());
    if (!view || view->ViewStyle() == vsIcon)
        return false;
    TCustomImageList* small = view->SmallImages();
    if (small && small->Count() > 0)
        small->Draw(canvas, rect.left, rect.top, 0, true);
    // True even when there was no image to draw: outside icon view the frame is not used as a
    // substitute.
    return true;
}

void TDynamicListItem::DrawIcon(TCanvas* canvas, const TRect& rect) {
    if (!dynamic_cast<TDynamicListView*>(ListView()) || DrawSmallImageOutsideIconView(canvas, rect))
        return;
    if (!MediaFrame)
        return;
    TBitmap* raw = nullptr;
    if (!Mediautils::VideoDataToBitmap(MediaFrame.Get(), &raw) || !raw)
        return;
    // The conversion hands over a bitmap that has to be freed here once it is drawn.
    std::unique_ptr<TBitmap> bitmap(raw);
    // A bitmap larger than the rectangle gets a negative offset and sticks out evenly on both
    // sides.
    canvas->Draw((rect.left + rect.right - bitmap->Width()) / 2,
                 (rect.top + rect.bottom - bitmap->Height()) / 2, bitmap.get());
}

void TDynamicListItem::SetDefaultProgress(double v) {
    if (v == DefaultProgress)
        return;
    DefaultProgress = v;
    Progress = v;
    UpdateImage();
}

void TDynamicListItem::UpdateProgress() {
    // A full round takes about 100 steps, some 1.5 seconds at 15 ms, and begins again at 0 rather
    // than at StartProgress.
    Progress += 0.01;
    if (Progress > 1.0)
        Progress = 0.0;
    UpdateImage();
}

void TDynamicListItem::BeginProgress() {
    Progress = StartProgress;
    UpdateImage();
}

void TDynamicListItem::ResetProgress() {
    Progress = DefaultProgress;
    UpdateImage();
}

// ---- view ----

TDynamicListView::TDynamicListView(TComponent* AOwner) : TStaticListView(AOwner) {
    // Owned by this component, which frees it, so the destructor only has to stop it.
    timer_ = new TTimer(this);
    timer_->SetEnabled(false);
    timer_->SetInterval(15);
    timer_->OnTimer = [this](TObject* s) { OnTimer(s); };
    PointerPosition = [this] {
        POINT p{0, 0};
        GetCursorPos(&p);
        return ScreenToClient(TPoint(p.x, p.y));
    };
}

TDynamicListView::~TDynamicListView() {
    timer_->SetEnabled(false);
}

TListItem* TDynamicListView::CreateListItem() {
    return new TDynamicListItem(Items());
}

TListItem* TDynamicListView::HotItem() {
    return hotIndex_ < 0 ? nullptr : Items()->Item(hotIndex_);
}

void TDynamicListView::Delete(TListItem* Item) {
    // Later rows move up by one; the hot row follows its item or goes with it.
    if (Item && !OwnerData()) {
        if (Item->Index() == hotIndex_)
            hotIndex_ = -1;
        else if (hotIndex_ > Item->Index())
            --hotIndex_;
    }
    // The base call comes last because the item's index is needed above. With row 5 hot, deleting
    // row 2 makes row 4 hot.
    TStaticListView::Delete(Item);
}

void TDynamicListView::ResetHot() {
    if (hotIndex_ < 0)
        return;
    const int index = hotIndex_;
    // Cleared before the item is touched, so HotItem already returns null while the reset runs.
    hotIndex_ = -1;
    if (auto* item = dynamic_cast<TDynamicListItem*>(Items()->Item(index)))
        item->ResetProgress();
    UpdateItems(index, index);
}

void TDynamicListView::OnTimer(TObject*) {
    // Without a position source the point lies outside the client area, where no row is expected.
    const TPoint p = PointerPosition ? PointerPosition() : TPoint(-1, -1);
    const int index = IndexAt(p.x, p.y);
    auto* item = index < 0 ? nullptr : dynamic_cast<TDynamicListItem*>(Items()->Item(index));
    if (!item) {
        ResetHot();
        return;
    }
    if (index != hotIndex_) {
        ResetHot();
        hotIndex_ = index;
        // The previous row's fetch may have refilled a shared item: take this row's again.
        item = dynamic_cast<TDynamicListItem*>(Items()->Item(index));
        item->BeginProgress();
    }
    // A row that has just become hot takes its first step in the same tick, from 0.4 to 0.41 by
    // default.
    item->UpdateProgress();
    UpdateItems(index, index);
}

void TDynamicListView::CMMouseEnter() {
    timer_->SetEnabled(true);
}

void TDynamicListView::CMMouseLeave() {
    timer_->SetEnabled(false);
    // With the timer stopped no tick would reset the row any more, so it is done here.
    ResetHot();
}

void TDynamicListView::Dispatch(void* Message) {
    auto& m = *static_cast<TMessage*>(Message);
    if (m.Msg == CM_MOUSEENTER) {
        TStaticListView::Dispatch(Message);
        CMMouseEnter();
        return;
    }
    if (m.Msg == CM_MOUSELEAVE) {
        TStaticListView::Dispatch(Message);
        CMMouseLeave();
        return;
    }
    TStaticListView::Dispatch(Message);
}
