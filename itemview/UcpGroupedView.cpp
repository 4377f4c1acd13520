#include "itemview/UcpGroupedView.h"

#include "itemview/UcpContainer.h"
#include "itemview/UcpGroupHeaderView.h"

UcpGroupedView::UcpGroupedView(TComponent* AOwner) : UcpView(AOwner) {}

UcpGroupedView::~UcpGroupedView() {
    SetGroupHeaderView(nullptr);
}

UcpGroupedCollection* UcpGroupedView::GroupedCollection() const {
    return dynamic_cast<UcpGroupedCollection*>(CollectionOf());
}

UcpGroups* UcpGroupedView::Groups() const {
    UcpGroupedCollection* c = GroupedCollection();
    return c ? c->GetGroups() : nullptr;
}

void UcpGroupedView::SetGroupHeaderView(UcpGroupHeaderView* Value) {
    if (Value == headerView_)
        return;
    UcpGroupHeaderView* old = headerView_;
    headerView_ = nullptr;
    if (old) {
        old->RemoveFreeNotification(this);
        if (captureHolder_ == old) {
            captureCount_ = 1;
            ReleaseCapture();
        }
        if (old->View() == this)
            old->SetView(nullptr);
    }
    headerView_ = Value;
    if (headerView_) {
        headerView_->FreeNotification(this);
        headerView_->SetView(this);
        headerView_->SetSkinData(SkinData());
    }
    Invalidate();
}

void UcpGroupedView::Notification(TComponent* AComponent, TOperation Operation) {
    UcpView::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == headerView_)
        SetGroupHeaderView(nullptr);
}

void UcpGroupedView::SetSkinData(TspSkinData* Value) {
    if (headerView_)
        headerView_->SetSkinData(Value);
    UcpView::SetSkinData(Value);
}

void UcpGroupedView::ChangeSkinData() {
    UcpView::ChangeSkinData();
    if (headerView_)
        headerView_->ChangeSkinData();
}

namespace {

bool Showable(UcpGroup* g) {
    return g && g->Visible() && g->Expanded() && g->GetItemsCount() > 0;
}

} // namespace

int UcpGroupedView::FindPrevGroupIndex(int Group) {
    UcpGroups* groups = Groups();
    if (!groups)
        return -1;
    for (int g = std::min(Group, groups->GetCount()) - 1; g >= 0; --g)
        if (Showable(groups->GetItem(g)))
            return g;
    return -1;
}

int UcpGroupedView::FindNextGroupIndex(int Group) {
    UcpGroups* groups = Groups();
    if (!groups)
        return -1;
    for (int g = std::max(Group + 1, 0); g < groups->GetCount(); ++g)
        if (Showable(groups->GetItem(g)))
            return g;
    return -1;
}

TCursor UcpGroupedView::GetCursorAt(int X, int Y, bool& Handled) {
    if (headerView_) {
        const TCursor c = headerView_->GetCursorAt(X, Y, Handled);
        if (Handled)
            return c;
    }
    return UcpView::GetCursorAt(X, Y, Handled);
}

void UcpGroupedView::DispatchMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (headerView_) {
        TRect r;
        if (GetGroupAt(X, Y, true, r) || headerView_->SubControlsCaptured())
            headerView_->DoMouseDown(Button, Shift, X, Y);
        if (headerView_->SubControlsCaptured())
            return;
    }
    UcpView::DispatchMouseDown(Button, Shift, X, Y);
}

void UcpGroupedView::DispatchMouseMove(TShiftState Shift, int X, int Y) {
    if (headerView_) {
        headerView_->DoMouseMove(Shift, X, Y);
        if (headerView_->SubControlsCaptured())
            return;
    }
    UcpView::DispatchMouseMove(Shift, X, Y);
}

void UcpGroupedView::DispatchMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (headerView_ && headerView_->SubControlsCaptured()) {
        headerView_->DoMouseUp(Button, Shift, X, Y);
        return;
    }
    UcpView::DispatchMouseUp(Button, Shift, X, Y);
}

void UcpGroupedView::DispatchMouseLeave() {
    if (headerView_)
        headerView_->DoMouseLeave();
    UcpView::DispatchMouseLeave();
}
