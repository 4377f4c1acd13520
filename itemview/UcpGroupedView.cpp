#include "itemview/UcpGroupedView.h"

#include "itemview/UcpContainer.h"
#include "itemview/UcpGroupHeaderView.h"
#include "itemview/UcpItemView.h"
#include "itemview/UcpRowNavigation.h"
#include "itemview/UcpSelectedItemsGrouped.h"
#include "platform/skin/SkinBars.h"

UcpGroupedView::UcpGroupedView(TComponent* AOwner, int ItemWidth, int ItemHeight, int LineSpacing)
    : UcpView(AOwner), itemWidth_(ItemWidth), itemHeight_(ItemHeight), lineSpacing_(LineSpacing) {}

UcpGroupedView::~UcpGroupedView() {
    SetGroupHeaderView(nullptr);
}

UcpSelectedItems* UcpGroupedView::CreateSelectedItems() {
    return new UcpSelectedItemsGrouped(static_cast<UcpViewLink*>(this));
}

UcpItemStateFlags UcpGroupedView::GetItemStateGrouped(UcpGroupedItemInfo Info, const TRect& Rect) {
    auto* sel = dynamic_cast<UcpSelectedItemsGrouped*>(GetSelectedItems());
    UcpGroupedCollection* gc = GroupedCollection();
    if (!sel || !gc)
        return 0;
    if (Container() && !Container()->Enabled())
        return ucpisDisabled;
    UcpItemStateFlags state = 0;
    if (sel->FocusedItemIndexGrouped() == Info)
        state |= ucpisFocused;
    const bool selected = sel->IsSelected(Info);
    if (!areaRunning_) {
        if (selected)
            state |= ucpisSelected;
    } else {
        const bool ctrl = pressShift_.Contains(ssCtrl);
        if (!UcpIsRectsIntersect(Rect, ComputeAreaSelectionBound())) {
            if (selected && (pressShift_.Contains(ssShift) || ctrl))
                state |= ucpisSelected;
        } else if (!ctrl || !selected) {
            state |= ucpisSelected;
        }
    }
    if (AllowActivatedItemState() && IsItemActive(gc->TranslateIndexToGlobal(Info), Rect))
        state |= ucpisActivated;
    return state;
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

// ---- the row views' shared parts ----------------------------------------------------------------

bool UcpGroupedView::Grouped() const {
    return showInGroups_ && Groups() != nullptr;
}

int UcpGroupedView::Count() const {
    UcpCollection* c = CollectionOf();
    return c ? c->GetCount() : 0;
}

void UcpGroupedView::SetItemWidth(int Value) {
    if (Value > 0)
        ChangeLayout(itemWidth_, Value, [this] { CellSizeChanged(); });
}

void UcpGroupedView::SetItemHeight(int Value) {
    if (Value > 0)
        ChangeLayout(itemHeight_, Value, [this] { CellSizeChanged(); });
}

void UcpGroupedView::SetLineSpacing(int Value) {
    if (Value >= 0)
        ChangeLayout(lineSpacing_, Value, [this] { CellSizeChanged(); });
}

void UcpGroupedView::SetShowInGroups(bool Value) {
    ChangeLayout(showInGroups_, Value, [this] {
        // Anchors of the other layout mean nothing in this one.
        anchorIndex_ = -1;
        GroupedAnchor = UcpGroupedItemInfo();
    });
}

void UcpGroupedView::SetGroupHeaderHeight(int Value) {
    if (Value >= 0)
        ChangeLayout(groupHeaderHeight_, Value);
}

void UcpGroupedView::SetGroupBeforeSpacing(int Value) {
    if (Value >= 0)
        ChangeLayout(groupBeforeSpacing_, Value);
}

void UcpGroupedView::SetGroupAfterSpacing(int Value) {
    if (Value >= 0)
        ChangeLayout(groupAfterSpacing_, Value);
}

int UcpGroupedView::GroupHeightInRows(UcpGroup* Group, int PerLine, int Pitch,
                                      int LineSpacing) const {
    if (!Group || !Group->Visible())
        return 0;
    const int count = Group->GetItemsCount();
    if (!Group->Expanded() || count == 0)
        return groupHeaderHeight_;
    return groupHeaderHeight_ + groupBeforeSpacing_ + (count + PerLine - 1) / PerLine * Pitch -
           LineSpacing;
}

UcpItem* UcpGroupedView::GroupedItemAt(int X, int Y, TRect* Rect) {
    const UcpGroupedItemInfo info = GetItemAtGrouped(X, Y, Rect);
    return info.Index < 0
               ? nullptr
               : CollectionOf()->GetItem(GroupedCollection()->TranslateIndexToGlobal(info));
}

bool UcpGroupedView::MakeVisibleDone(int Index, bool Soft) {
    if (IsUpdatingLocked())
        UpdateViewportParams();
    UcpContainer* c = Container();
    if (!c || Index < 0 || Index >= Count() || !c->VertScrollBarVisible())
        return true;
    if (!Grouped())
        return false;
    const UcpGroupedItemInfo info = GroupedCollection()->TranslateIndexToGroup(Index, {});
    if (info.Index >= 0)
        MakeVisibleGrouped(info, Soft);
    return true;
}

void UcpGroupedView::ScrollToY(int Target, bool Soft) {
    if (Soft)
        Container()->VerticalScrollBar()->SetPosition(Target);
    else
        SetScrollsPosHard(Target, -1);
}

bool UcpGroupedView::DrawInvalidatedItem(UcpDrawDescriptor* Desc) {
    auto* info = dynamic_cast<UcpInvalidateInfoItem*>(Desc->GetInvalidateInfo());
    if (!info)
        return false;
    if (UcpItem* item = CollectionOf()->GetItem(info->Index)) {
        const TRect r = GetItemRect(info->Index);
        Desc->GetDrawRect() = r;
        ItemViewOf()->DrawItem(item, Desc, GetItemState(info->Index, r));
    }
    return true;
}

void UcpGroupedView::DrawAfterItems(UcpDrawDescriptor* Desc) {
    if (Grouped())
        DrawItemsGrouped(Desc, gdmHeaders);
    UcpView::DrawAfterItems(Desc);
}

TRect UcpGroupedView::ComputeVisibleArea() {
    return ComputeBackgroundRect();
}

TRect UcpGroupedView::ComputeVisibleItemsRect() {
    return ucprows::InsetItemsRect(VisibleArea(), ItemsOffsets());
}

void UcpGroupedView::ItemShiftSelectionSimple(int Index) {
    ucprows::ShiftSelect(GetSelectedItems(), anchorIndex_, Index);
}

void UcpGroupedView::KeyDown(WORD& Key, bool& Handled) {
    if (Key >= VK_PRIOR && Key <= VK_HOME)
        ProcessNavigateKey(Key, Handled);
    else if (Key >= VK_LEFT && Key <= VK_DOWN)
        ProcessArrowKey(Key, Handled);
    if (!Handled)
        ProcessHotKey(Key, Handled);
}

void UcpGroupedView::ProcessHotKey(WORD Key, bool& Handled) {
    ucprows::SelectAllKey(GetSelectedItems(), Key, KeyIsDown(VK_CONTROL), Handled);
}

void UcpGroupedView::ScrollGroupedIntoView(UcpGroupedItemInfo Info, bool Soft, bool FirstRow,
                                           int ItemHeight, const std::function<int()>& TopOf) {
    if (IsUpdatingLocked())
        UpdateViewportParams();
    UcpContainer* c = Container();
    UcpGroups* groups = Groups();
    if (!c || !groups || Info.Index < 0 || Info.Group < 0 || Info.Group >= groups->GetCount() ||
        !c->VertScrollBarVisible())
        return;
    UcpGroup* g = groups->GetItem(Info.Group);
    if (!g || Info.Index >= g->GetItemsCount() || !g->Visible())
        return;
    if (!showInGroups_) {
        const int index = GroupedCollection()->TranslateIndexToGlobal(Info);
        if (index >= 0)
            MakeVisible(index, Soft);
        return;
    }
    if (!g->Expanded())
        g->SetExpanded(true);
    const int top = TopOf();
    const int H = VisibleItemsRect().Height();
    const int reference =
        AllowScrollAlignment() ? ScrollOffsetY() : c->VerticalScrollBar()->Position();
    int target;
    if (top < reference) {
        target = FirstRow ? top - groupBeforeSpacing_ - groupHeaderHeight_ : top;
    } else if (reference < top + ItemHeight - H) {
        target = top + ItemHeight - H;
        if (AllowScrollAlignment()) {
            const int a = ComputeAlignedScrollOffsetY(target);
            if (a != target)
                target = a + GetScrollIncrementSizeY(true, a);
        }
    } else {
        return;
    }
    ScrollToY(target, Soft);
}

UcpGroup* UcpGroupedView::GroupAtY(int Y, bool HeaderOnly, int Left, int Right, TRect& Rect) {
    const int origin = VisibleItemsRect().top - ScrollOffsetY();
    const int y = Y - origin;
    UcpGroup* found = nullptr;
    WalkGroups([&](UcpGroup* g, int, int top, int height) {
        if (y > top + height)
            return true;
        const int rel = y - top;
        if (rel >= 0 && rel <= groupHeaderHeight_) {
            found = g;
            Rect = TRect(Left, origin + top, Right, origin + top + groupHeaderHeight_);
        } else if (!HeaderOnly && rel > groupHeaderHeight_ && rel <= height) {
            found = g;
            Rect = TRect(Left, origin + top, Right, origin + top + height);
        }
        return false;
    });
    return found;
}
