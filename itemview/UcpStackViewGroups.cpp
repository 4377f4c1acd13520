// The stack view's grouped forms: rows under group headers, with the groups' spacings.
#include <algorithm>

#include "itemview/UcpContainer.h"
#include "itemview/UcpGroupHeaderView.h"
#include "itemview/UcpItemView.h"
#include "itemview/UcpRowNavigation.h"
#include "itemview/UcpStackView.h"
#include "platform/skin/SkinBars.h"

// A stack is the one-item-per-row case of the row layout, so it passes 1 with the same pitch that
// the row positions below are built from; the two must stay in step.
int UcpStackView::ComputeGroupHeight(UcpGroup* Group) {
    return GroupHeightInRows(Group, 1, Pitch(), LineSpacing());
}

// Returns the content y of a group's top: the walk keeps the bottom of each earlier group plus the
// spacing after it, and stops at the wanted one. Group 0 gives 0; if group 0 lies at 0 with height
// 100 and the after spacing is 8, group 1 gives 108. An index past the end gives the place behind
// the last group.
int UcpStackView::GetGroupOffset(int Group) {
    int offset = 0;
    WalkGroups([&](UcpGroup*, int k, int y, int height) {
        if (k >= Group)
            return false;
        offset = y + height + GroupAfterSpacing();
        return true;
    });
    return offset;
}

// The result is in content coordinates, before scrolling. With a group offset of 108, a header of
// 24, a before spacing of 4 and a pitch of 22, row 2 lies at 108 + 24 + 4 + 44 = 180. Each call
// walks the groups again, so loops over rows work from the walk's own offset instead.
int UcpStackView::GetItemPositionGrouped(UcpGroupedItemInfo Info) {
    return GetGroupOffset(Info.Group) + GroupHeaderHeight() + GroupBeforeSpacing() +
           Info.Index * Pitch();
}

TRect UcpStackView::GetItemRectGrouped(UcpGroupedItemInfo Info) {
    if (!Grouped() || Info.Index < 0 || Info.Group < 0)
        return TRect();
    // Content becomes screen by adding the items rectangle's corner and subtracting the scroll
    // offset; GetItemAtGrouped does the reverse, so a change here must be mirrored there.
    const TRect& R = VisibleItemsRect();
    const int left = R.left - ScrollOffsetX();
    const int top = GetItemPositionGrouped(Info) + R.top - ScrollOffsetY();
    return TRect(left, top, left + GetItemWidth(), top + ItemHeight());
}

UcpGroupedItemInfo UcpStackView::GetItemAtGrouped(int X, int Y, TRect* Rect) {
    UcpGroupedItemInfo found;
    if (!Grouped() || !UcpPointInRect(VisibleArea(), TPoint(X, Y)))
        return found;
    const TRect& R = VisibleItemsRect();
    const int x = X - R.left + ScrollOffsetX(), y = Y - R.top + ScrollOffsetY();
    if (x < 0 || y < 0 || x > GetItemWidth())
        return found;
    WalkGroups([&](UcpGroup* g, int k, int O, int height) {
        // Groups that end above the point are passed over; the first one that does not decides the
        // answer, even if the point is on its header or in a gap.
        if (y > O + height)
            return true;
        const int E = O + GroupHeaderHeight() + GroupBeforeSpacing();
        if (y >= E && g->Expanded()) {
            // The remainder tells a row from the spacing under it. With pitch 22 and item height
            // 20, 45 below E is row 2 with remainder 1, a hit; 43 is row 1 with remainder 21,
            // which is in the gap and finds nothing.
            const int row = (y - E) / Pitch();
            if (row < g->GetItemsCount() && y - E - row * Pitch() <= ItemHeight()) {
                found = UcpGroupedItemInfo(row, k);
                if (Rect)
                    *Rect = GetItemRectGrouped(found);
            }
        }
        return false;
    });
    return found;
}

// Only Y picks the group; the horizontal extent is handed on so that the returned rectangle is as
// wide as the rows.
UcpGroup* UcpStackView::GetGroupAt(int, int Y, bool HeaderOnly, TRect& Rect) {
    if (!Grouped())
        return nullptr;
    const int left = VisibleItemsRect().left - ScrollOffsetX();
    return GroupAtY(Y, HeaderOnly, left, left + GetItemWidth(), Rect);
}

void UcpStackView::MakeVisibleGrouped(UcpGroupedItemInfo Info, bool Soft) {
    // The position goes in as a function, not a number, so it is worked out at the moment the
    // scroll helper asks for it.
    ScrollGroupedIntoView(Info, Soft, Info.Index == 0, ItemHeight(),
                          [&] { return GetItemPositionGrouped(Info); });
}

// Returns a signed distance from Position, not a new position. With O = 0, E = 28 and pitch 22 the
// stops are 0, 50 and 72: from 50, forward gives 22 and backward gives -50.
int UcpStackView::GetScrollIncrementSizeYGrouped(bool Forward, int Position) {
    // Stops: each expanded group's top (which stands for its first row, so that the header
    // shows) and the tops of its further rows.
    TspSkinScrollBar* bar = Container()->VerticalScrollBar();
    // If no stop qualifies, scrolling goes to the end of the range forward, or to 0 backward. The
    // max keeps the end from turning negative when the content is shorter than a page.
    int target = Forward ? std::max(0, bar->Max() - bar->PageSize()) : 0;
    WalkGroups([&](UcpGroup* g, int, int O, int height) {
        // A group no taller than its header shows no rows and so offers no stop.
        if (height <= GroupHeaderHeight())
            return true;
        const int E = O + GroupHeaderHeight() + GroupBeforeSpacing();
        for (int r = 0; r < g->GetItemsCount(); ++r) {
            const int stop = r == 0 ? O : E + r * Pitch();
            // Forward takes the first stop beyond Position and ends the walk; backward keeps
            // overwriting the target, so the last stop before Position wins.
            if (Forward && stop > Position) {
                target = stop;
                return false;
            }
            if (!Forward && stop < Position)
                target = stop;
        }
        // Going backward, a group that reaches Position is the last that can hold an earlier stop.
        return Forward || O + height < Position;
    });
    return target - Position;
}

void UcpStackView::DrawItemsGrouped(UcpDrawDescriptor* Desc, UcpGroupDrawingMode Mode) {
    UcpItemView* iv = ItemViewOf();
    UcpGroupedCollection* gc = GroupedCollection();
    if (!iv || !gc)
        return;
    const TRect& R = VisibleItemsRect();
    const int SY = ScrollOffsetY(), top0 = ItemsOffsets().Top;
    const int left = R.left - ScrollOffsetX(), width = GetItemWidth();
    UcpGroupHeaderView* headers = GroupHeaderView();
    WalkGroups([&](UcpGroup* g, int k, int O, int height) {
        // The limit is moved up by the top offset, so groups that have scrolled into the margin
        // above the items rectangle are still painted.
        if (O + height < SY - top0)
            return true;
        // The mode lets headers and rows be painted in separate passes: gdmItems leaves out the
        // headers, gdmHeaders the rows, and any other mode draws both.
        if (Mode != gdmItems && headers) {
            const TRect hr(left, R.top + O - SY, left + width,
                           R.top + O - SY + GroupHeaderHeight());
            if (!hr.IsEmpty())
                ucprows::DrawIn(Desc, hr, [&] { headers->DrawGroupHeader(g, Desc); });
        }
        if (Mode != gdmHeaders && g->Expanded()) {
            const int E = O + GroupHeaderHeight() + GroupBeforeSpacing();
            // Starts at the row cut by the upper limit instead of at row 0. With SY 100, no top
            // offset, E 28 and pitch 22, 72 / 22 gives row 3, whose top at 94 is partly scrolled
            // out.
            const int first = SY - top0 > E ? (SY - top0 - E) / Pitch() : 0;
            for (int i = first; i < g->GetItemsCount(); ++i) {
                const int top = R.top + E + i * Pitch() - SY;
                // Later rows and groups lie lower still, so this ends the whole walk, not just
                // this group.
                if (top >= VisibleArea().bottom)
                    return false;
                const TRect r(left, top, left + width, top + ItemHeight());
                ucprows::DrawIn(Desc, r, [&] {
                    iv->DrawItem(g->GetItem(i), Desc,
                                 GetItemState(gc->TranslateIndexToGlobal({i, k}), r));
                });
            }
        }
        return R.top + O + height - SY < VisibleArea().bottom;
    });
}

// Works out the touched rows by arithmetic in each group rather than testing every item's
// rectangle. The band is first moved into content coordinates vertically, to be comparable with
// the walk's offsets.
void UcpStackView::AreaSelectionSelectItemsGrouped() {
    UcpSelectedItems* sel = GetSelectedItems();
    UcpGroupedCollection* gc = GroupedCollection();
    const TRect& R = VisibleItemsRect();
    const TRect a = ComputeAreaSelectionBound();
    const int left = a.left - R.left, right = a.right - R.left;
    const int top = a.top + ScrollOffsetY() - R.top, bottom = a.bottom + ScrollOffsetY() - R.top;
    if (right < 0 || bottom < 0 || left > GetItemWidth())
        return;
    // Ctrl counts as it was when the button went down, so letting go of it during the drag does
    // not change the mode.
    const bool toggle = pressShift_.Contains(ssCtrl);
    WalkGroups([&](UcpGroup* g, int k, int O, int height) {
        if (bottom < O)
            return false;
        if (height <= GroupHeaderHeight() || top > O + height)
            return true;
        const int E = O + GroupHeaderHeight() + GroupBeforeSpacing();
        const int d = top - E;
        // Adding the spacing skips a row once the band starts at or below its bottom. With height
        // 20 and spacing 2, d = 19 gives 21 / 22 = row 0, while d = 20 gives 22 / 22 = row 1.
        const int first = d >= 1 ? (d + LineSpacing()) / Pitch() : 0;
        const int last =
            std::min(g->GetItemsCount() - 1, std::min(height - (E - O), bottom - E) / Pitch());
        for (int i = first; i <= last; ++i)
            ucprows::ToggleSelect(sel, gc->TranslateIndexToGlobal({i, k}), toggle);
        return true;
    });
}

// Replaces the selection with the range from GroupedAnchor to Info. The anchor itself stays put,
// so repeated Shift steps grow and shrink the range around the same row.
void UcpStackView::ItemShiftSelectionGrouped(UcpGroupedItemInfo Info) {
    UcpSelectedItems* sel = GetSelectedItems();
    UcpGroupedCollection* gc = GroupedCollection();
    const int target = gc->TranslateIndexToGlobal(Info);
    if (Info.Index < 0 || target < 0 || (sel->GetCount() == 1 && sel->IsSelected(target)))
        return;
    // Without a selection or an anchor there is no range yet, so the target is selected and
    // becomes the anchor for the next call.
    if (sel->GetCount() == 0 || GroupedAnchor.Index < 0) {
        sel->Select(target);
        GroupedAnchor = Info;
        return;
    }
    // Walk the shown positions from the anchor to the target, across groups.
    std::vector<UcpGroupedItemInfo> order;
    // Collapsed groups add nothing to the order, so a range that spans one leaves its hidden items
    // unselected.
    WalkGroups([&](UcpGroup* g, int k, int, int) {
        if (g->Expanded())
            for (int i = 0; i < g->GetItemsCount(); ++i)
                order.emplace_back(i, k);
        return true;
    });
    const auto from = std::find(order.begin(), order.end(), GroupedAnchor);
    const auto to = std::find(order.begin(), order.end(), Info);
    // An anchor whose group has since been collapsed is not in the order; the selection is then
    // left as it was.
    if (from == order.end() || to == order.end())
        return;
    sel->BeginChange();
    sel->Clear();
    // The anchor may lie before or after the target, hence min and max; both ends are included.
    for (auto it = std::min(from, to); it <= std::max(from, to); ++it)
        sel->Select(gc->TranslateIndexToGlobal(*it));
    sel->EndChange();
}

void UcpStackView::FocusGrouped(UcpGroupedItemInfo Info, bool RangeKey) {
    UcpSelectedItems* sel = GetSelectedItems();
    const int index = GroupedCollection()->TranslateIndexToGlobal(Info);
    if (index < 0)
        return;
    // Focus moves in both cases; only the selection differs between a range key and a plain one.
    sel->SetFocusedItemIndex(index);
    if (RangeKey && sel->GetMultiSelect()) {
        ItemShiftSelectionGrouped(Info);
        return;
    }
    sel->BeginChange();
    sel->Clear();
    sel->Select(index);
    sel->EndChange();
    // Both anchors are set together, the global index and the group position. A range key returns
    // earlier and leaves them alone.
    anchorIndex_ = index;
    GroupedAnchor = Info;
}

void UcpStackView::AfterMouseDownGrouped(TMouseButton Button, TShiftState Shift, int X, int Y) {
    UcpSelectedItems* sel = GetSelectedItems();
    if (GroupHeaderView()) {
        // A press on a header belongs to the header.
        TRect r;
        if (UcpGroup* g = GetGroupAt(X, Y, true, r)) {
            // The return does not depend on the hit test's answer, so a press on a header never
            // alters the row selection here.
            pressHandled_ = GroupHeaderView()->GroupHitTest(X, Y, g, r);
            return;
        }
    }
    if (!Shift.Contains(ssShift) || !sel->GetMultiSelect()) {
        // The base class does the selecting; afterwards the grouped anchor is moved to the pressed
        // row, and a press on no row keeps the old anchor.
        UcpGroupedView::AfterMouseDown(Button, Shift, X, Y);
        if (sel->FocusedItemIndex() >= 0) {
            const UcpGroupedItemInfo at = GetItemAtGrouped(X, Y, nullptr);
            if (at.Index >= 0)
                GroupedAnchor = at;
        }
        return;
    }
    TRect r;
    const UcpGroupedItemInfo at = GetItemAtGrouped(X, Y, &r);
    UcpItemView* iv = ItemViewOf();
    if (at.Index < 0 || !iv)
        return;
    UcpItem* item = Groups()->GetItem(at.Group)->GetItem(at.Index);
    // The painter has the last word on whether the point really hits the item, not just its row.
    if (!iv->ItemHitTest(X, Y, r, item))
        return;
    sel->SetFocusedItemIndex(GroupedCollection()->TranslateIndexToGlobal(at));
    ItemShiftSelectionGrouped(at);
}

void UcpStackView::ProcessArrowKeyGrouped(WORD Key, bool& Handled) {
    UcpGroupedCollection* gc = GroupedCollection();
    UcpGroups* groups = Groups();
    const int f = GetSelectedItems()->FocusedItemIndex();
    const UcpGroupedItemInfo at =
        f >= 0 ? gc->TranslateIndexToGroup(f, GroupedAnchor.Group >= 0
                                                  ? UcpGroupedItemInfo(0, GroupedAnchor.Group)
                                                  : UcpGroupedItemInfo())
               : UcpGroupedItemInfo();
    // With no focused row, either arrow goes to the first row of the first group the search finds;
    // a group of -1 means there is none.
    UcpGroupedItemInfo next(0, FindNextGroupIndex(-1));
    if (at.Index >= 0) {
        next = at;
        const int count = groups->GetItem(at.Group)->GetItemsCount();
        // Any key but VK_UP counts as down, so callers must pass only the two vertical arrows. Up
        // from row 0 enters the previous group at its end, for example at index 4 if that group
        // has 5 rows.
        if (Key == VK_UP) {
            if (at.Index > 0)
                next.Index = at.Index - 1;
            else if (const int p = FindPrevGroupIndex(at.Group); p >= 0)
                next = {groups->GetItem(p)->GetItemsCount() - 1, p};
        } else if (at.Index + 1 < count) {
            next.Index = at.Index + 1;
        } else if (const int q = FindNextGroupIndex(at.Group); q >= 0) {
            next = {0, q};
        }
    }
    Handled = true;
    // At either end of the list the key is still reported as handled, but focus and selection
    // stay.
    if (next.Group < 0 || next == at)
        return;
    FocusGrouped(next, KeyIsDown(VK_SHIFT) && !KeyIsDown(VK_CONTROL));
    MakeVisibleGrouped(next, true);
}

void UcpStackView::ProcessNavigateKeyGrouped(WORD Key, bool& Handled) {
    UcpGroups* groups = Groups();
    UcpGroupedCollection* gc = GroupedCollection();
    Handled = true;
    const int firstGroup = FindNextGroupIndex(-1);
    // The search runs backward from one past the last group, so the last group itself is
    // considered.
    const int lastGroup = FindPrevGroupIndex(groups->GetCount());
    if (firstGroup < 0)
        return;
    UcpGroupedItemInfo next;
    if (Key == VK_HOME) {
        next = {0, firstGroup};
    } else if (Key == VK_END) {
        next = {groups->GetItem(lastGroup)->GetItemsCount() - 1, lastGroup};
    } else {
        // A page of content away from the focused row, on the row found there.
        const int f = GetSelectedItems()->FocusedItemIndex();
        const UcpGroupedItemInfo at =
            f >= 0 ? gc->TranslateIndexToGroup(f, {}) : UcpGroupedItemInfo(0, firstGroup);
        const int page = Container()->VerticalScrollBar()->PageSize();
        const int y = GetItemPositionGrouped(at) + (Key == VK_PRIOR ? -page : page);
        // This is the fallback when the page leads beyond every usable group: the very first or
        // very last row.
        next = Key == VK_PRIOR
                   ? UcpGroupedItemInfo(0, firstGroup)
                   : UcpGroupedItemInfo(groups->GetItem(lastGroup)->GetItemsCount() - 1, lastGroup);
        WalkGroups([&](UcpGroup* g, int k, int O, int height) {
            if (!g->Expanded() || g->GetItemsCount() == 0)
                return true;
            const int E = O + GroupHeaderHeight() + GroupBeforeSpacing();
            if (Key == VK_PRIOR && O + height < y)
                return true;
            if (Key == VK_NEXT && O + height < y)
                return true;
            // The clamp catches a y that falls on a header or in spacing. With E = 136 and pitch
            // 22, y = 180 gives row 2; a y far above E gives row 0, and one below the rows gives
            // the last row.
            next = {std::clamp((y - E) / Pitch(), 0, g->GetItemsCount() - 1), k};
            return false;
        });
    }
    FocusGrouped(next, false);
    if (Key == VK_HOME || Key == VK_END || !Container()->VertScrollBarVisible()) {
        MakeVisibleGrouped(next, true);
        return;
    }
    // Paging puts the new row at the top of the view; for a first row the group's top is used
    // instead, so that its header shows.
    const int top = next.Index == 0 ? GetGroupOffset(next.Group) : GetItemPositionGrouped(next);
    Container()->VerticalScrollBar()->SetPosition(top);
}
