/*
 * Lays out, draws and operates items shown under group headers, sharing each mouse event with an
 * optional header view. A grouped position is a pair of index and group; ItemAtPosition resolves
 * it to a collection item, and one item may stand at several positions. Hit tests and rectangles
 * come from the derived view, selection from UcpSelectedItemsGrouped. When groups are not shown or
 * the collection has none, most of the overrides fall back on UcpView. AfterMouseDown notes in
 * pressHandled_ that a press has settled the selection, and MouseClick reads that flag before
 * changing it again.
 */
#include "itemview/UcpGroupedView.h"

#include "itemview/UcpContainer.h"
#include "itemview/UcpGroupHeaderView.h"
#include "itemview/UcpItemView.h"
#include "itemview/UcpRowNavigation.h"
#include "itemview/UcpSelectedItemsGrouped.h"
#include "platform/skin/SkinBars.h"

// ---- UcpInvalidateInfoItemGrouped -------------------------------------------------------------

UcpInvalidateInfoItemGrouped::UcpInvalidateInfoItemGrouped(HRGN Region, UcpGroupedItemInfo AInfo)
    : UcpInvalidateInfo(Region), Info(AInfo) {}

UcpInvalidateInfoItemGrouped* UcpInvalidateInfoItemGrouped::Create(const TRect& Rect,
                                                                   UcpGroupedItemInfo Info) {
    if (Info.Index < 0 || Info.Group < 0 || Rect.Width() <= 0 || Rect.Height() <= 0)
        return nullptr;
    HRGN rgn = CreateRectRgn(Rect.left, Rect.top, Rect.right, Rect.bottom);
    auto* info = new UcpInvalidateInfoItemGrouped(rgn, Info);
    DeleteObject(rgn);
    return info;
}

// The copy keeps both Info and the grouped type, because DrawInvalidatedItem finds the position by
// a dynamic_cast; a plain record would make it answer false in groups.
UcpInvalidateInfo* UcpInvalidateInfoItemGrouped::Clone() const {
    return new UcpInvalidateInfoItemGrouped(Region(), Info);
}

// ---- UcpGroupedView ---------------------------------------------------------------------------

UcpGroupedView::UcpGroupedView(TComponent* AOwner, int ItemWidth, int ItemHeight, int LineSpacing)
    : UcpView(AOwner), itemWidth_(ItemWidth), itemHeight_(ItemHeight), lineSpacing_(LineSpacing) {}

// Detaches the header view so that it does not keep pointing at a destroyed view.
// SetGroupHeaderView is virtual, but inside a destructor this class's version runs, not a derived
// override.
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
    // A disabled container yields this one flag, with no focus, selection or hover mixed in.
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
        // While a selection rectangle is being dragged, the state is a preview and the selection
        // itself is only read. Outside the rectangle a selected item stays selected only with
        // Shift or Ctrl held. Inside it each item shows selected, except that Ctrl inverts: an
        // already selected item shows as unselected.
        const bool ctrl = pressShift_.Contains(ssCtrl);
        if (!UcpIsRectsIntersect(Rect, ComputeAreaSelectionBound())) {
            if (selected && (pressShift_.Contains(ssShift) || ctrl))
                state |= ucpisSelected;
        } else if (!ctrl || !selected) {
            state |= ucpisSelected;
        }
    }
    if (AllowActivatedItemState() && IsItemActiveGrouped(Info, Rect))
        state |= ucpisActivated;
    return state;
}

UcpItem* UcpGroupedView::ItemAtPosition(UcpGroupedItemInfo Info) const {
    UcpGroupedCollection* gc = GroupedCollection();
    if (!gc || Info.Index < 0)
        return nullptr;
    // The translation answers -1 for a position outside its group, so a stale Info ends as null
    // here.
    const int index = gc->TranslateIndexToGlobal(Info);
    return index < 0 ? nullptr : gc->GetItem(index);
}

// A negative x in the mouse or press points means there is none, so a held button gives no active
// position. Rect is written only when an item is really hit; on the empty answer the caller's
// value stays as it was.
UcpGroupedItemInfo UcpGroupedView::GetActiveItemIndexGrouped(TRect* Rect) {
    UcpItemView* iv = ItemViewOf();
    const TPoint m = MousePos();
    if (!iv || !CollectionOf() || m.x < 0 || leftPress_.x >= 0 || rightPress_.x >= 0)
        return {};
    TRect r;
    const UcpGroupedItemInfo info = GetItemAtGrouped(m.x, m.y, &r);
    UcpItem* item = ItemAtPosition(info);
    if (!item || !iv->ItemHitTest(m.x, m.y, r, item))
        return {};
    if (Rect)
        *Rect = r;
    return info;
}

bool UcpGroupedView::IsItemActiveGrouped(UcpGroupedItemInfo Info, const TRect& Rect) {
    UcpItemView* iv = ItemViewOf();
    const TPoint m = MousePos();
    if (!iv || areaRunning_ || m.x < 0 || Info.Group < 0 || !UcpPointInRectStrict(Rect, m))
        return false;
    // With a button held, only the item the press began on can be active: after pressing on one
    // item and dragging to the next, the next one does not light up.
    if (leftPress_.x >= 0 && !UcpPointInRectStrict(Rect, leftPress_))
        return false;
    if (rightPress_.x >= 0 && !UcpPointInRectStrict(Rect, rightPress_))
        return false;
    UcpItem* item = ItemAtPosition(Info);
    return item && iv->ItemHitTest(m.x, m.y, Rect, item);
}

bool UcpGroupedView::IsActiveItemChanged(int X, int Y) {
    UcpItemView* iv = ItemViewOf();
    if (!Grouped() || !iv)
        return UcpView::IsActiveItemChanged(X, Y);
    // Reduces a point to the position whose item is hit there, or to the empty position. Two
    // points that both miss therefore compare equal and report no change.
    auto at = [&](int x, int y) -> UcpGroupedItemInfo {
        if (x < 0)
            return {};
        TRect r;
        const UcpGroupedItemInfo info = GetItemAtGrouped(x, y, &r);
        UcpItem* item = ItemAtPosition(info);
        return item && iv->ItemHitTest(x, y, r, item) ? info : UcpGroupedItemInfo();
    };
    return !(at(MousePos().x, MousePos().y) == at(X, Y));
}

void UcpGroupedView::MakeFocusedVisible(UcpEventDescription* Desc) {
    if (!Grouped() || !dynamic_cast<UcpSelectedItemsGrouped*>(GetSelectedItems())) {
        UcpView::MakeFocusedVisible(Desc);
        return;
    }
    // The focused position, not the item's first occurrence, comes into view.
    auto* d = dynamic_cast<UcpSelectionChangeEventDescGrouped*>(Desc);
    // Other descriptions, and a focus change without an item, scroll nothing.
    if (d && d->Kind == ucpscFocusChanged && d->Info.Index >= 0)
        MakeVisibleGrouped(d->Info, true);
}

void UcpGroupedView::AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    auto* sel = dynamic_cast<UcpSelectedItemsGrouped*>(GetSelectedItems());
    if (!Grouped() || !sel) {
        UcpView::AfterMouseDown(Button, Shift, X, Y);
        return;
    }
    UcpItemView* iv = ItemViewOf();
    if (!iv)
        return;
    TRect r;
    // A press on a header belongs to the header: the click clears nothing.
    if (headerView_)
        if (UcpGroup* g = GetGroupAt(X, Y, true, r))
            pressHandled_ = headerView_->GroupHitTest(X, Y, g, r);
    const UcpGroupedItemInfo info = GetItemAtGrouped(X, Y, &r);
    UcpItem* item = ItemAtPosition(info);
    if (!item || !iv->ItemHitTest(X, Y, r, item))
        return;
    sel->SetFocusedItemIndexGrouped(info);
    GroupedAnchor = info;
    const bool multi = sel->GetMultiSelect();
    const bool ctrl = Shift.Contains(ssCtrl);
    // A press on an item already selected among several, with the left button and no Ctrl, leaves
    // the selection whole and does not set pressHandled_. MouseClick then reduces the selection to
    // that item. A right press keeps the whole selection, by setting the flag.
    if (sel->IsSelected(info)) {
        if (ctrl && (AllowSelectionClear() || multi))
            sel->Deselect(info);
        else if (sel->GetCountGrouped() == 1 || Button == mbRight)
            pressHandled_ = true;
        return;
    }
    // Only Ctrl together with multiple selection adds to what is selected; otherwise the pressed
    // position replaces it.
    if (!(ctrl && multi))
        sel->Clear();
    sel->Select(info);
    pressHandled_ = true;
}

void UcpGroupedView::MouseClick(TMouseButton Button, TShiftState Shift, int X, int Y) {
    auto* sel = dynamic_cast<UcpSelectedItemsGrouped*>(GetSelectedItems());
    if (!Grouped() || !sel) {
        UcpView::MouseClick(Button, Shift, X, Y);
        return;
    }
    UcpItemView* iv = ItemViewOf();
    TRect r;
    const UcpGroupedItemInfo info = GetItemAtGrouped(X, Y, &r);
    UcpItem* item = ItemAtPosition(info);
    // Runs only when the press left the selection open. A click that hits no item still clears.
    if ((AllowSelectionClear() || sel->GetMultiSelect()) && !pressHandled_ && iv) {
        sel->Clear();
        if (item && iv->ItemHitTest(X, Y, r, item))
            sel->Select(info);
    }
    if (iv && item) {
        // The item click fires only if press and release fall on the same grouped position.
        // Releasing on another place that shows the same item does not count.
        const TPoint p = Button == mbLeft ? leftPress_ : rightPress_;
        TRect rp;
        if (GetItemAtGrouped(p.x, p.y, &rp) == info && iv->ItemHitTest(p.x, p.y, rp, item))
            DoItemMouseClick(Button, Shift, X, Y);
    }
    if (OnClick)
        OnClick(this, Button, Shift, X, Y);
}

// A collection without groups gives null here, which makes Groups() null and Grouped() false, and
// so switches the view to its plain behaviour.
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
    // Cleared before the old header is detached, so a nested call with null returns at the first
    // test instead of detaching twice.
    headerView_ = nullptr;
    if (old) {
        old->RemoveFreeNotification(this);
        // A header that leaves while holding the mouse capture must give it up, or captureHolder_
        // would go on naming it. The count is put to 1 first, whatever it was, for the single
        // release.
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

// The groups that have an item on display; a collapsed, hidden or empty one is stepped over.
bool Showable(UcpGroup* g) {
    return g && g->Visible() && g->Expanded() && g->GetItemsCount() > 0;
}

} // namespace

// Group itself is excluded and may lie past the end: with 3 groups, a start of 10 begins the
// search at group 2.
int UcpGroupedView::FindPrevGroupIndex(int Group) {
    UcpGroups* groups = Groups();
    if (!groups)
        return -1;
    for (int g = std::min(Group, groups->GetCount()) - 1; g >= 0; --g)
        if (Showable(groups->GetItem(g)))
            return g;
    return -1;
}

// A start of -1 or less begins at group 0, so passing -1 finds the first usable group.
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

bool UcpGroupedView::HeaderHoldsCapture() const {
    return headerView_ && CaptureHolder() == headerView_;
}

void UcpGroupedView::DispatchMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (headerView_) {
        headerView_->DoMouseDown(Button, Shift, X, Y);
        // Asked after the header has seen the press, since it may take the capture in its handler.
        // If it did, the items must not react to the same press.
        if (HeaderHoldsCapture())
            return;
    }
    UcpView::DispatchMouseDown(Button, Shift, X, Y);
}

void UcpGroupedView::DispatchMouseMove(TShiftState Shift, int X, int Y) {
    // While something else holds the capture, for instance during a drag begun elsewhere, the
    // header is left out.
    if (headerView_ && (!CaptureHolder() || HeaderHoldsCapture())) {
        headerView_->DoMouseMove(Shift, X, Y);
        if (HeaderHoldsCapture())
            return;
    }
    UcpView::DispatchMouseMove(Shift, X, Y);
}

void UcpGroupedView::DispatchMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (headerView_ && (!CaptureHolder() || HeaderHoldsCapture())) {
        headerView_->DoMouseUp(Button, Shift, X, Y);
        // The capture is tested again after the call: a header that releases it in DoMouseUp lets
        // the view receive this release too.
        if (HeaderHoldsCapture())
            return;
    }
    UcpView::DispatchMouseUp(Button, Shift, X, Y);
}

void UcpGroupedView::DispatchMouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y) {
    UcpItemView* iv = ItemViewOf();
    if (!Grouped() || !iv) {
        UcpView::DispatchMouseDblClick(Button, Shift, X, Y);
        return;
    }
    if (headerView_) {
        headerView_->DoMouseDblClick(Button, Shift, X, Y);
        if (HeaderHoldsCapture())
            return;
    }
    TRect r;
    const UcpGroupedItemInfo info = GetItemAtGrouped(X, Y, &r);
    UcpItem* item = ItemAtPosition(info);
    if (item && iv->ItemHitTest(X, Y, r, item))
        DoItemMouseDblClick(Button, Shift, X, Y);
    // The view's own double click is left out when the item view has taken the capture.
    if (CaptureHolder() != iv)
        MouseDblClick(Button, Shift, X, Y);
}

void UcpGroupedView::DispatchMouseEnter(int X, int Y) {
    if (headerView_)
        headerView_->MouseEnter(X, Y);
    UcpView::DispatchMouseEnter(X, Y);
}

void UcpGroupedView::DispatchMouseLeave() {
    if (headerView_)
        headerView_->DoMouseLeave();
    UcpView::DispatchMouseLeave();
}

void UcpGroupedView::DispatchShowHint(int X, int Y) {
    TRect r;
    if (headerView_ && GetGroupAt(X, Y, true, r)) {
        headerView_->DoShowHint(X, Y);
        return;
    }
    UcpView::DispatchShowHint(X, Y);
}

void UcpGroupedView::DispatchKeyDown(WORD& Key, bool& Handled) {
    if (auto* h = dynamic_cast<UcpGroupHeaderView*>(Focused())) {
        h->KeyDown(Key, Handled);
        return;
    }
    UcpView::DispatchKeyDown(Key, Handled);
    if (!Handled && headerView_)
        headerView_->KeyDown(Key, Handled);
}

void UcpGroupedView::DispatchKeyUp(WORD& Key, bool& Handled) {
    if (auto* h = dynamic_cast<UcpGroupHeaderView*>(Focused()))
        h->KeyUp(Key, Handled);
    else
        UcpView::DispatchKeyUp(Key, Handled);
}

void UcpGroupedView::DispatchKeyPress(char16_t& Key, bool& Handled) {
    if (auto* h = dynamic_cast<UcpGroupHeaderView*>(Focused()))
        h->KeyPress(Key, Handled);
    else
        UcpView::DispatchKeyPress(Key, Handled);
}

void UcpGroupedView::DispatchKillFocus() {
    if (auto* h = dynamic_cast<UcpGroupHeaderView*>(Focused()))
        h->OnKillFocus();
    UcpView::DispatchKillFocus();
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
    // Rounds the item count up to whole rows and drops the gap below the last one. With header 20,
    // spacing 10, 7 items, 3 per line, pitch 50 and line spacing 5 there are 3 rows: 20 + 10 + 150
    // - 5 = 175. PerLine must be at least 1, as it divides.
    return groupHeaderHeight_ + groupBeforeSpacing_ + (count + PerLine - 1) / PerLine * Pitch -
           LineSpacing;
}

// For use only while Grouped() holds: once a position is found, the collection is used without a
// null test.
UcpItem* UcpGroupedView::GroupedItemAt(int X, int Y, TRect* Rect) {
    const UcpGroupedItemInfo info = GetItemAtGrouped(X, Y, Rect);
    return info.Index < 0
               ? nullptr
               : CollectionOf()->GetItem(GroupedCollection()->TranslateIndexToGlobal(info));
}

bool UcpGroupedView::MakeVisibleDone(int Index, bool Soft) {
    // While updates are locked the viewport values may be out of date, and the tests below read
    // them.
    if (IsUpdatingLocked())
        UpdateViewportParams();
    UcpContainer* c = Container();
    if (!c || Index < 0 || Index >= Count() || !c->VertScrollBarVisible())
        return true;
    if (!Grouped())
        return false;
    // The empty start makes the search begin at group 0, so an item shown twice scrolls to its
    // first place. An item in no group scrolls nothing, yet the answer is still true.
    const UcpGroupedItemInfo info = GroupedCollection()->TranslateIndexToGroup(Index, {});
    if (info.Index >= 0)
        MakeVisibleGrouped(info, Soft);
    return true;
}

// The container must exist; callers test it first.
void UcpGroupedView::ScrollToY(int Target, bool Soft) {
    if (Soft)
        Container()->VerticalScrollBar()->SetPosition(Target);
    else
        SetScrollsPosHard(Target, -1);
}

bool UcpGroupedView::DrawInvalidatedItem(UcpDrawDescriptor* Desc) {
    if (Grouped()) {
        auto* grouped = dynamic_cast<UcpInvalidateInfoItemGrouped*>(Desc->GetInvalidateInfo());
        if (!grouped)
            return false;
        if (UcpItem* item = ItemAtPosition(grouped->Info)) {
            const TRect r = GetItemRectGrouped(grouped->Info);
            // The item is drawn at its present rectangle, not the one recorded at invalidation. If
            // the position no longer holds an item, nothing is drawn and the request still counts
            // as done.
            Desc->GetDrawRect() = r;
            ItemViewOf()->DrawItem(item, Desc, GetItemStateGrouped(grouped->Info, r));
        }
        return true;
    }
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
    // Relies on the Windows key codes being consecutive: Page Up, Page Down, End, Home, then Left,
    // Up, Right, Down.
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
    // Without groups on show the grouped position has no place in the layout, so the item is
    // scrolled to by its global index.
    if (!showInGroups_) {
        const int index = GroupedCollection()->TranslateIndexToGlobal(Info);
        if (index >= 0)
            MakeVisible(index, Soft);
        return;
    }
    // Must come before TopOf, because a collapsed group has no rows and opening it changes the
    // layout.
    if (!g->Expanded())
        g->SetExpanded(true);
    const int top = TopOf();
    const int H = VisibleItemsRect().Height();
    const int reference =
        AllowScrollAlignment() ? ScrollOffsetY() : c->VerticalScrollBar()->Position();
    int target;
    // An item above the view goes to the top edge, one below it to the bottom edge, and one fully
    // in view does not move. With H 200, item height 50, top 300 and reference 0, the target is
    // 300 + 50 - 200 = 150. On the first row, top 130 with spacing 10 and header 20 gives 100, the
    // group's own top.
    if (top < reference) {
        target = FirstRow ? top - groupBeforeSpacing_ - groupHeaderHeight_ : top;
    } else if (reference < top + ItemHeight - H) {
        target = top + ItemHeight - H;
        if (AllowScrollAlignment()) {
            const int a = ComputeAlignedScrollOffsetY(target);
            // When alignment changes the target, the step after the aligned offset is taken, since
            // stopping at a lower offset would cut off the item's bottom.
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
    // The walk goes on while Y lies below the group and stops at the first one that does not. With
    // a collapsed group of height 20 and an after-spacing of 10, y 25 passes the first group, lies
    // 5 above the second and finds nothing. Both edges count as inside, the line at the header's
    // height belongs to the header, and Rect is untouched when no group is found.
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
