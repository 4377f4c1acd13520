/*
 * Keeps groups and lines in one flat list, stacks them vertically and routes selection, scrolling
 * and redraw requests between them. A group's lines follow it directly in the list, and its
 * LineCount says how many; RenameGroup derives indexes and membership from that. A structural
 * change therefore edits the list and LineCount first, then renumbers, restores the fixed part and
 * shifts the rectangles below. Items share one parameter object and report back through callbacks
 * set here. The list owns its items, so pointers kept to them must be cleared before an item is
 * deleted.
 */
#include "components/timelinectl/KivLineContainer.h"

#include <algorithm>

#include "components/trimbar/KivControlCursors.h"

TKivLineContainer3::TKivLineContainer3(TComponent* AOwner) : TspSkinCustomControl(AOwner) {
    FItems = std::make_unique<TKivItemList>();
    // The items get this object as a plain pointer, so it has to outlive them; the destructor
    // deletes the items in its body, before the members go.
    Param = std::make_unique<TKivTimeLineParam3>();
    Param->owner = this;
    Param->sender = this;
    Param->ItemList = FItems.get();
    Param->LineHeight = 60;
    Param->GroupHeight = 20;
    Param->HeadWidth = 81;
    Param->GroupButtonWidth = 20;
    Param->Paragraph = 5;
    Param->UseLBoundWhenMoveSelection = Param->UseRBoundWhenMoveSelection = true;
    Param->HeadStyle = lhtNone;
    Param->DrawMoveRectIfSelectChange = true;
    // Items reach the container through these callbacks, which hold this. The container owns
    // Param, so they do not outlive it.
    Param->SelectItemInContainer = [this](TObject* s, TKivDrawItem3* i) {
        SelectItemInContainer(s, i);
    };
    Param->SetVisibleItem = [this](TKivDrawItem3* i) { SetVisibleItem(i); };
    Param->CheckAlign = [this](double& a, double& b, int g, short t, bool f, TKivSelection3* s) {
        CheckAlign(a, b, g, t, f, s);
    };
    // The cursor position is measured from the container's left edge and includes the header, so
    // it starts at the header's right edge.
    MoveCursorPos = Param->HeadWidth;
    // The timer belongs to this component, which frees it, so the destructor just switches it off
    // and removes its handler.
    Timer = new TTimer(this);
    Timer->SetEnabled(false);
    Markers = std::make_unique<TKivMarkers3>();
    kivcursor::RegisterControlCursors();
    SetTabStop(true);
    SetShowHint(true); // the items show their hints unless told otherwise
    TControlStyle style;
    style << csCaptureMouse << csClickEvents << csDoubleClicks;
    SetControlStyle(style);
    FSkinDataName = "timeline";
}

TKivLineContainer3::~TKivLineContainer3() {
    OnScrollBarUpdate = nullptr;
    // The services are detached before the items are deleted; a Query made during the teardown
    // then returns its argument instead of calling out.
    Param->GetParentParametr = nullptr;
    Param->GetParentColor = nullptr;
    FBackBuffer.reset();
    FFrameBuffer.reset();
    if (Timer) {
        Timer->SetEnabled(false);
        Timer->OnTimer = nullptr;
    }
    // Clear empties the marker list, so the change handler has to go first or it would be called
    // in the middle of destruction.
    Markers->SetOnChange(nullptr);
    Clear();
    Markers.reset();
    Param->sender = nullptr;
}

double TKivLineContainer3::Query(int selector, double v) const {
    // Without a service the argument comes back unchanged, so callers get a number in either case.
    return Param->GetParentParametr ? Param->GetParentParametr(selector, v) : v;
}

TKivBaseLine3* TKivLineContainer3::Item(int index) const {
    // Failed index lookups return -1, and this range test turns that into null, so the lookups can
    // be chained without a check in between.
    return index >= 0 && index < ItemCount() ? Items()[index] : nullptr;
}

// ---- item set-up

void TKivLineContainer3::SetLineProperty(TKivLine3* line) {
    line->param = Param.get();
    line->ReindexSelection = ReindexSelection;
    line->Superposition = Superposition;
    line->Transparency = Transparency;
    line->SetShowHint(ShowHint());
    line->SetTLTextAlign(TLTextAlign);
    line->Paragraph = Param->Paragraph;
    line->SetEnabled(Enabled());
    line->GetSkinData();
}

void TKivLineContainer3::SetLineEvent(TKivLine3* line) {
    line->param = Param.get();
    // While updates are held the redraw is left to the final EndUpdate. Hosted controls are
    // registered on each request, which picks up those added since the last one.
    line->OnRedraw = [this, line](TKivDrawItem3*) {
        WatchHostedControls(line);
        if (UpdateCount == 0)
            Invalidate();
    };
    line->OnChangeHeight = [this](TObject*, TKivBaseLine3* item, int h) {
        ChangeLineHeigh(item, h);
    };
    line->OnSelectionChange = [this](TObject* s, TKivTLSelChanging k, TKivLine3* l,
                                     TKivSelection3* sel, double a, double b, double c, double d) {
        // In any mode but 0 the container's markers are emptied before the outside handler runs,
        // so that handler sees none.
        if (Mode != 0)
            Markers->Clear();
        if (OnSelectionChange)
            OnSelectionChange(s, k, l, sel, a, b, c, d);
    };
    line->OnSelectionChangeing = [this](TObject* s, TKivTLSelChanging k, TKivLine3* l,
                                        TKivSelection3* sel, double& a, double& b, double& c,
                                        double& d) {
        // The four values travel by reference, so a handler further on can change them before the
        // line uses them.
        SelectionChangeingRelay(s, k, l, sel, a, b, c, d);
    };
    line->OnChangeHeadWidth = [this](int w) { SetLineHeadWidth(w); };
    line->OnDeleteSelection = [this](TKivSelection3* s) { DeleteSelectionInLine(s); };
    // These three handlers are taken over as they are now. One assigned to the container later
    // reaches existing lines through SetEvents, unlike OnSelectionChange above, which is looked up
    // at call time.
    line->OnAddEnvelopePoint = OnAddEnvelopePoint;
    line->OnDeleteEnvelopePoint = OnDeleteEnvelopePoint;
    line->OnChangeEnvelopePoint = OnChangeEnvelopePoint;
    line->SetEvents();
}

void TKivLineContainer3::SetGroupProperty(TKivLineGroup3* group) {
    group->param = Param.get();
    group->SetShowHint(ShowHint());
    group->SetTLTextAlign(TLTextAlign);
    group->SetEnabled(Enabled());
    group->GetSkinData();
}

void TKivLineContainer3::SetGroupEvent(TKivLineGroup3* group) {
    group->param = Param.get();
    group->OnRedraw = [this](TKivDrawItem3*) {
        if (UpdateCount == 0)
            Invalidate();
    };
    group->OnChangeHeight = [this](TObject*, TKivBaseLine3* item, int h) {
        ChangeLineHeigh(item, h);
    };
    group->OnCollapseExpand = [this](int index, bool expand) { CollapseExpand(index, expand); };
    // Enabling or disabling a group passes its state on to its lines. The lambda needs nothing
    // from the container.
    group->OnEnableGroup = [](TKivLineGroup3* g) {
        for (int i = 0; i < g->LineCount; ++i)
            if (TKivLine3* l = g->GetLine(i))
                l->SetEnabled(g->Enabled);
    };
}

void TKivLineContainer3::WatchHostedControls(TKivLine3* line) {
    // Asks each hosted control to report its destruction, which arrives in Notification.
    for (TControl* c : line->Controls)
        c->FreeNotification(this);
}

void TKivLineContainer3::Notification(TComponent* AComponent, TOperation Operation) {
    TspSkinCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove || !FItems)
        return;
    // A hosted control destroyed by its owner must not stay in its line's list.
    for (TKivBaseLine3* item : Items())
        if (TKivLine3* l = AsLine(item))
            l->Controls.erase(std::remove(l->Controls.begin(), l->Controls.end(), AComponent),
                              l->Controls.end());
}

// ---- item list

TKivLine3* TKivLineContainer3::AddLine(TKivLineGroup3* group) {
    // The index is the end of the group's lines, or the end of the whole list when there is no
    // group.
    TKivLine3* line = InsertLine(group, group ? group->LineCount : ItemCount());
    DrawLine();
    return line;
}

TKivLine3* TKivLineContainer3::InsertLine(TKivLineGroup3* group, int index) {
    auto* line = new TKivLine3();
    SetLineProperty(line);
    // Gives the new line its starting height; RectForNewLine later takes the height from the item.
    line->SetDrawRect(TRect(0, 0, 0, Param->LineHeight), true);
    InsertLine(group, index, line);
    return line;
}

void TKivLineContainer3::InsertLine(TKivLineGroup3* group, int index, TKivLine3* line) {
    if (!line)
        return;
    // The fixed count is saved in its short form, without the lines of fixed groups, before the
    // list changes. SetFixedLines then expands it again with the new LineCount.
    const int F = GetFixedLines();
    int k = IndexInGroupToGlobalIndex(group, index);
    k = std::clamp(k, 0, ItemCount());
    // Remembers whether an outer update was already running before this method starts its own.
    const int before = UpdateCount;
    BeginUpdate();
    SetLineEvent(line);
    // The group must be known before RectForNewLine runs, because a line in a group is placed
    // under its predecessor.
    line->Group = group;
    line->LineToGroup(group ? group->Index : -1);
    line->GlobalIndex = k;
    if (group)
        line->Visible = group->HideLineIfHideGroup ? group->Visible : true;
    Items().insert(Items().begin() + k, line);
    line->SetDrawRect(RectForNewLine(k, line), true);
    // LineCount has to grow before RenameGroup, which uses it to find where the group ends.
    // Otherwise the group's last line would fall outside and be detached.
    if (group)
        group->SetLineCount(group->LineCount + 1);
    RenameGroup();
    SetFixedLines(F);
    // Items below move down by the line's height if the line is shown. A line at the very end has
    // nothing below it, and one in a collapsed group takes up no space.
    if ((!group || group->Expanded) && line->Visible && k != ItemCount() - 1)
        ChangePosY(k + 1, ItemCount() - 1, false, line->Height);
    else if (group)
        line->ExpandCollapse(group->Expanded);
    if (OnScrollBarUpdate)
        OnScrollBarUpdate();
    EndUpdate();
    // The outer BeginUpdate reached the items of that time, not this line, so the line is put on
    // hold here to match the EndUpdate it will get with the others.
    if (before > 0)
        line->BeginUpdate();
    DrawLine();
}

TKivLineGroup3* TKivLineContainer3::AddGroup() {
    TKivLineGroup3* group = InsertGroup(ItemCount());
    DrawLine();
    return group;
}

TKivLineGroup3* TKivLineContainer3::InsertGroup(int index) {
    auto* group = new TKivLineGroup3();
    group->param = Param.get();
    group->SetDrawRect(TRect(0, 0, 0, Param->GroupHeight), true);
    InsertGroup(index, group);
    SetGroupProperty(group);
    SetGroupEvent(group);
    return group;
}

void TKivLineContainer3::InsertGroup(int index, TKivLineGroup3* group) {
    if (!group)
        return;
    // The index counts groups and stand-alone lines as one entry each, so a new group does not
    // land among another group's lines.
    const int k = DrawIndexToGlobalIndex(index);
    group->GlobalIndex = k;
    const int F = GetFixedLines();
    Items().insert(Items().begin() + k, group);
    group->SetDrawRect(RectForNewLine(k, group), true);
    SetGroupEvent(group);
    RenameGroup();
    SetFixedLines(F);
    if (group->Visible)
        ChangePosY(k + 1, ItemCount() - 1, false, group->Height);
    if (OnScrollBarUpdate)
        OnScrollBarUpdate();
    DrawLine();
}

// Removes and frees the item but neither renumbers nor moves the rest; callers finish with
// AfterDelete. heightChange comes back negative: a visible, expanded group of 20 with two shown
// lines of 60 gives -140 when its lines go too.
void TKivLineContainer3::Delete(int index, int& heightChange, bool withLines) {
    heightChange = 0;
    TKivBaseLine3* item = Item(index);
    if (!item)
        return;
    // Clears each pointer the container keeps to the item, or to a selection inside it, and has to
    // run before the delete. A drag in mode 1001 or 4 loses its object, so the mode changes with
    // it.
    auto forget = [&](TKivBaseLine3* it) {
        if (ActivedLine == it)
            ActivedLine = nullptr;
        if (PressedItem == it)
            PressedItem = nullptr;
        if (HintItem == it)
            HintItem = nullptr;
        if (HeaderGroup == it)
            HeaderGroup = nullptr;
        if (TKivLine3* l = AsLine(it)) {
            if (SelectSelection && SelectSelection->Line() == l)
                SelectSelection = nullptr;
            if (DragSelection && DragSelection->Line() == l) {
                DragSelection = nullptr;
                if (Mode == 1001 || Mode == 4)
                    Mode = 8;
            }
            if (DropLine == l) {
                DropShown = false;
                DropLine = nullptr;
            }
            if (HintItem && HintItem->ownerItem == l)
                HintItem = nullptr;
        }
    };
    if (TKivLineGroup3* g = AsGroup(item)) {
        if (ItemIsVisible(g))
            heightChange -= g->Height;
        if (withLines) {
            // Each erase moves the next line up to index + 1, so the position stays the same while
            // i counts.
            for (int i = 0; i < g->LineCount && index + 1 < ItemCount(); ++i) {
                TKivBaseLine3* l = Items()[index + 1];
                if (ItemIsVisible(l))
                    heightChange -= l->Height;
                forget(l);
                Items().erase(Items().begin() + index + 1);
                delete l;
            }
            g->LineCount = 0;
        }
        // Lines kept from a deleted group still hold its address until RenameGroup detaches them,
        // so the renumbering must follow before that pointer is used.
        --GroupCount;
    } else if (TKivLine3* l = AsLine(item)) {
        if (ItemIsVisible(l))
            heightChange -= l->Height;
        if (l->Group)
            l->Group->SetLineCount(std::max(l->Group->LineCount - 1, 0));
    }
    forget(item);
    Items().erase(Items().begin() + index);
    delete item;
}

void TKivLineContainer3::DeleteLine(int lineIndex) {
    const int k = LineIndexToGlobalIndex(lineIndex);
    if (k < 0)
        return;
    int h = 0;
    Delete(k, h, false);
    AfterDelete(k, h, GetFixedLines());
}

// After the removal k is the item that moved into the gap, and h is negative, so the rest moves
// up. Renumbering comes first because the layout finds neighbours by GlobalIndex.
void TKivLineContainer3::AfterDelete(int k, int h, int F) {
    BeginUpdate();
    RenameGroup();
    SetFixedLines(F);
    ChangePosY(k, ItemCount() - 1, false, h);
    EndUpdate();
    if (OnScrollBarUpdate)
        OnScrollBarUpdate();
    DrawLine();
}

void TKivLineContainer3::DeleteGroup(int groupIndex, bool withLines) {
    const int k = GroupIndexToGlobalIndex(groupIndex);
    if (k < 0)
        return;
    // Taken before the delete, while the group is still in the list and its lines can be
    // subtracted.
    const int F = GetFixedLines();
    int h = 0;
    Delete(k, h, withLines);
    AfterDelete(k, h, F);
}

void TKivLineContainer3::Clear() {
    const int F = GetFixedLines();
    // Pointers into the items go first: a deleted line's callbacks must find nothing.
    DragSelection = SelectSelection = nullptr;
    ActivedLine = PressedItem = nullptr;
    HeaderGroup = nullptr;
    HintItem = nullptr;
    DropShown = false;
    DropLine = nullptr;
    while (!Items().empty()) {
        TKivBaseLine3* item = Items().back();
        // The item leaves the list before it is freed, so a callback from its destructor does not
        // find it there.
        Items().pop_back();
        delete item;
    }
    if (Markers)
        Markers->Clear();
    GroupCount = 0;
    if (Mode != 0)
        Mode = 8;
    SetFixedLines(F);
    Invalidate();
}

// Moves the line to the end of the group. Returns 0 on success and -1 when either index does not
// exist.
int TKivLineContainer3::AddLineToGroup(int lineIndex, int groupIndex) {
    if (groupIndex < 0 || groupIndex >= GroupCount)
        return -1;
    TKivLine3* line = GetLine(lineIndex);
    TKivLineGroup3* group = GetGroup(groupIndex);
    if (!line || !group)
        return -1;
    MoveLine(line, group, group->LineCount);
    if (OnScrollBarUpdate)
        OnScrollBarUpdate();
    DrawLine();
    return 0;
}

TKivLine3* TKivLineContainer3::GetLine(int lineIndex) const {
    return AsLine(Item(LineIndexToGlobalIndex(lineIndex)));
}

TKivLineGroup3* TKivLineContainer3::GetGroup(int groupIndex) const {
    return AsGroup(Item(GroupIndexToGlobalIndex(groupIndex)));
}

TKivLine3* TKivLineContainer3::GetActivedLine() const {
    return AsLine(ActivedLine);
}

TKivLineGroup3* TKivLineContainer3::GetActivedGroup() const {
    // An active group is returned itself and an active line gives its group, which is null for a
    // stand-alone line.
    if (TKivLineGroup3* g = AsGroup(ActivedLine))
        return g;
    TKivLine3* l = AsLine(ActivedLine);
    return l ? l->Group : nullptr;
}

bool TKivLineContainer3::ItemIsVisible(TKivBaseLine3* item) const {
    if (!item)
        return false;
    // A group's own flag decides. For a line the group matters too: a hidden group that does not
    // hide its lines leaves them shown even when collapsed; otherwise the group has to be both
    // visible and expanded.
    if (AsGroup(item))
        return item->Visible;
    TKivLine3* l = AsLine(item);
    if (!item->Visible)
        return false;
    if (!l || !l->Group)
        return true;
    if (!l->Group->Visible && !l->Group->HideLineIfHideGroup)
        return true;
    return l->Group->Visible && l->Group->Expanded;
}

TKivBaseLine3* TKivLineContainer3::GetNextVisibleItem(TKivBaseLine3* item) const {
    // Starts after the item, or at the top for null. It relies on GlobalIndex, so the list must
    // have been renumbered since the last change.
    for (int i = item ? item->GlobalIndex + 1 : 0; i >= 0 && i < ItemCount(); ++i)
        if (ItemIsVisible(Items()[i]))
            return Items()[i];
    return nullptr;
}

TKivBaseLine3* TKivLineContainer3::GetPreviosVisibleItem(TKivBaseLine3* item) const {
    if (!item)
        return nullptr;
    // The start is limited to the last item in case the stored index lies beyond a list that has
    // become shorter.
    for (int i = std::min(item->GlobalIndex - 1, ItemCount() - 1); i >= 0; --i)
        if (ItemIsVisible(Items()[i]))
            return Items()[i];
    return nullptr;
}

TKivBaseLine3* TKivLineContainer3::GetNextVisibleItem(int index) const {
    if (index >= ItemCount())
        return nullptr;
    // A negative index means before the first item, so item 0 itself may be the answer; any other
    // index looks strictly after it.
    if (index < 0) {
        if (ItemCount() == 0)
            return nullptr;
        return Items()[0]->Visible ? Items()[0] : GetNextVisibleItem(Items()[0]);
    }
    return GetNextVisibleItem(Items()[index]);
}

TKivBaseLine3* TKivLineContainer3::GetPreviosVisibleItem(int index) const {
    if (index < 0 || ItemCount() == 0)
        return nullptr;
    if (index >= ItemCount()) {
        TKivBaseLine3* last = Items().back();
        return last->Visible ? last : GetPreviosVisibleItem(last);
    }
    return GetPreviosVisibleItem(Items()[index]);
}

TKivDrawItem3* TKivLineContainer3::GetObjectByCoordinate(int X, int Y) const {
    const int HW = Param->HeadWidth;
    // Both edges count as inside, so at Y = 60 between items at 0..60 and 60..120 the first in the
    // list wins. Fixed items stand at the front of the list and so win over scrolled ones beneath
    // them.
    for (TKivBaseLine3* item : Items()) {
        if (!ItemIsVisible(item) || Y < item->DrawRect.top || Y > item->DrawRect.bottom)
            continue;
        TKivLine3* line = AsLine(item);
        if (!line || X < HW)
            return item;
        // Selection rectangles start at the header's right edge, so the header width is taken off.
        // The line's selected clip is tried first, which lets it win where clips overlap.
        const int x = X - HW;
        auto spans = [x](TKivSelection3* s) {
            return s && x >= s->DrawRect.left && x <= s->DrawRect.right;
        };
        if (line->Selected && spans(line->SelectSelection))
            return line->SelectSelection;
        for (auto& s : line->Selections)
            if (s.get() != line->SelectSelection && spans(s.get()))
                return s.get();
        return line;
    }
    return nullptr;
}

void TKivLineContainer3::GetOjectsListByCoordinate(int X, int Y,
                                                   std::vector<TKivTLObjectAtPoint>& list) const {
    const int HW = Param->HeadWidth;
    for (TKivBaseLine3* item : Items()) {
        // Unlike the single lookup this does not stop at a match, so on a shared border both
        // neighbours are listed, each followed by its clips.
        if (!ItemIsVisible(item) || Y < item->DrawRect.top || Y > item->DrawRect.bottom)
            continue;
        list.push_back({item, nullptr, item->ItemKind});
        TKivLine3* line = AsLine(item);
        if (!line || X < HW)
            continue;
        const int x = X - HW, y = Y - line->DrawRect.top;
        auto spans = [x](TKivSelection3* s) {
            return s && x >= s->DrawRect.left && x <= s->DrawRect.right;
        };
        if (line->Selected && spans(line->SelectSelection))
            GetOjectsListByCoordinateInSelection(line->SelectSelection, x, y, list);
        for (auto& s : line->Selections)
            if ((!line->Selected || s.get() != line->SelectSelection) && spans(s.get()))
                GetOjectsListByCoordinateInSelection(s.get(), x, y, list);
    }
}

void TKivLineContainer3::GetOjectsListByCoordinateInSelection(
    TKivSelection3* s, int x, int y, std::vector<TKivTLObjectAtPoint>& list) const {
    list.push_back({s, nullptr, s->ItemKind});
    for (int i = 0; i < s->GetEnvelopeCount(); ++i) {
        TKivEnvelope3* e = s->GetEnvelope(i);
        // The point is made relative to the clip's painted area before each envelope tests it.
        // Results other than these two codes add nothing.
        const int code = e->HitTest(TPoint(x - s->PaintRect.left, y - s->PaintRect.top));
        if (code == 2003)
            list.push_back({nullptr, e, 6});
        else if (code == 2004)
            list.push_back({nullptr, e, 5});
    }
}

// ---- index maps

int TKivLineContainer3::DrawIndexToGlobalIndex(int n) const {
    const int count = ItemCount();
    // n counts groups and stand-alone lines. In the list group, its two lines, line A, line B,
    // entry 1 is index 3 and entry 2 is index 4. Counts past the end give the list size, which is
    // a valid insertion point.
    if (n < 0)
        return 0;
    if (n >= count)
        return count;
    int i = 0, passed = 0;
    while (i < count && passed < n) {
        if (TKivLineGroup3* g = AsGroup(Items()[i])) {
            i += 1 + g->LineCount;
        } else {
            TKivLine3* l = AsLine(Items()[i]);
            ++i;
            if (l && l->Group)
                continue; // inside a group: not an entry of its own
        }
        ++passed;
    }
    return std::min(i, count);
}

int TKivLineContainer3::LineIndexToGlobalIndex(int n) const {
    const int count = ItemCount();
    if (n < 0 || n >= count)
        return -1;
    if (GroupCount == 0)
        return n;
    if (GroupCount >= count)
        return -1;
    int lines = -1;
    for (int i = 0; i < count; ++i)
        if (!AsGroup(Items()[i]) && ++lines == n)
            return i;
    return -1;
}

int TKivLineContainer3::GlobalIndexToLineIndex(int i) const {
    TKivLine3* l = AsLine(Item(i));
    return l ? l->Index : -1;
}

int TKivLineContainer3::GlobalIndexToGroupIndex(int i) const {
    TKivLineGroup3* g = AsGroup(Item(i));
    return g ? g->Index : -1;
}

int TKivLineContainer3::GroupIndexToGlobalIndex(int g) const {
    if (g < 0 || g >= GroupCount)
        return -1;
    for (int i = 0; i < ItemCount(); ++i)
        if (TKivLineGroup3* grp = AsGroup(Items()[i]); grp && grp->Index == g)
            return i;
    return -1;
}

int TKivLineContainer3::IndexInGroupToGlobalIndex(TKivLineGroup3* group, int n) const {
    // The + 1 steps over the group's header, and the minimum keeps the index at the end of the
    // group. For a group at 2 with three lines, n = 1 gives 4 and n = 9 gives 6.
    if (group)
        return std::min(group->GlobalIndex + group->LineCount + 1, group->GlobalIndex + n + 1);
    return DrawIndexToGlobalIndex(n);
}

// Rebuilds the stored numbers and group pointers from the list order and each LineCount. It has to
// run after any insertion or removal, since lookups and layout trust these values.
void TKivLineContainer3::RenameGroup() {
    int groups = 0;
    const int count = ItemCount();
    for (int i = 0; i < count;) {
        TKivBaseLine3* item = Items()[i];
        item->GlobalIndex = i;
        if (TKivLineGroup3* g = AsGroup(item)) {
            g->Index = groups++;
            int j = i + 1;
            for (int k = 0; k < g->LineCount && j < count; ++k, ++j) {
                TKivBaseLine3* member = Items()[j];
                member->GlobalIndex = j;
                if (TKivLine3* l = AsLine(member)) {
                    if (l->Group != g) {
                        l->Group = g;
                        l->Changed = true;
                    }
                    // A line's number is its list position less the group headers passed so far.
                    // In group, a, b, group, c, the last line stands at 4 with two headers before
                    // it and gets 2.
                    l->Index = j - groups;
                }
            }
            if (j - (i + 1) < g->LineCount)
                g->SetLineCount(j - (i + 1)); // the block ran past the list
            i = j;
            continue;
        }
        if (TKivLine3* l = AsLine(item)) {
            l->Index = i - groups;
            // The line is outside any group's range but still carries a group. That group may be
            // deleted already, so its pointer is tested and cleared, not followed.
            if (l->Group) {
                l->Group = nullptr;
                l->LineToGroup(-1);
                l->Changed = true;
            }
        }
        ++i;
    }
    GroupCount = groups;
    // Lines that moved into a group take its indent.
    for (TKivBaseLine3* item : Items())
        if (TKivLine3* l = AsLine(item); l && l->Group && l->Changed)
            l->LineToGroup(l->Group->Index);
}

// Finds the place of an item from its visible neighbours and leaves them where they are; the
// caller shifts what is below. With the predecessor's bottom at 80 and a height of 60 the result
// is 80..140.
TRect TKivLineContainer3::RectForNewLine(int index, TKivBaseLine3* item) const {
    const int h = item->Height;
    TRect r(0, 0, ClientWidth(), h);
    if (ItemCount() == 0)
        return r;
    TKivBaseLine3* P = GetPreviosVisibleItem(index);
    TKivBaseLine3* N = GetNextVisibleItem(index);
    TKivLine3* line = AsLine(item);
    const bool inGroup = line && line->Group;
    auto under = [&](TKivBaseLine3* p) {
        return TRect(p->DrawRect.left, p->DrawRect.bottom, p->DrawRect.right,
                     p->DrawRect.bottom + h);
    };
    if (inGroup || (P && P->GlobalIndex >= FixedLineCount) || index == ItemCount() - 1) {
        if (P)
            r = under(P);
        return r;
    }
    // Right behind the fixed part the predecessor's bottom says nothing about the scroll offset,
    // so the item takes the current top of the one it pushes down.
    if (N)
        return TRect(N->DrawRect.left, N->DrawRect.top, N->DrawRect.right, N->DrawRect.top + h);
    if (P)
        r = under(P);
    return r;
}

// ---- layout

void TKivLineContainer3::ChangePosY(int from, int to, bool markChanged, int dy) {
    const int last = ItemCount() - 1;
    // With nothing below the change, callers pass from one past the end. For five items, 5..4 is
    // swapped to 4..5 and then rejected because 5 lies beyond the last index 4.
    if (from > to && to >= 0)
        std::swap(from, to);
    if (from < 0 || to > last || from > last)
        return;
    // Phase 0 is undecided, 1 means each item moves by dy, and 2 means each is stacked right under
    // the one before.
    int phase = 0;
    TKivBaseLine3* prev = nullptr;
    for (int i = 0; i < from; ++i)
        if (ItemIsVisible(Items()[i]))
            prev = Items()[i];
    for (int i = from; i <= to; ++i) {
        TKivBaseLine3* item = Items()[i];
        if (!ItemIsVisible(item))
            continue;
        const TRect r = item->DrawRect;
        int top, bottom;
        if (phase == 2 && prev) {
            top = prev->DrawRect.bottom;
            bottom = top + item->GetHeight();
        } else {
            top = r.top + dy;
            bottom = r.bottom + dy;
            // Fixed items are packed from the top whatever dy says: the first visible one starts
            // at 0 and the rest touch their predecessor.
            if (i < FixedLineCount) {
                TKivBaseLine3* before = GetPreviosVisibleItem(item);
                if (!before) {
                    bottom = item->GetHeight();
                    top = 0;
                } else if (top != before->DrawRect.bottom) {
                    top = before->DrawRect.bottom;
                    bottom = top + item->GetHeight();
                }
            }
            if (ScrollPos > 0 && phase == 0 && i >= FixedLineCount && FixedLineCount > 0) {
                // A first scrolled item that lands exactly at the fixed bottom has lost its scroll
                // offset. With the bottom at 120 and ScrollPos 40 it goes to 80, and the items
                // after it are stacked from there.
                if (top == LastFixedBottom()) {
                    top -= ScrollPos;
                    bottom -= ScrollPos;
                    phase = 2;
                } else {
                    phase = 1;
                }
            }
        }
        // The rectangle is stored before the next item is handled, because stacking reads the
        // predecessor's new bottom.
        item->SetDrawRect(TRect(r.left, top, r.right, bottom), true);
        if (markChanged)
            item->Changed = true;
        prev = item;
    }
    SetFixedHeight();
}

void TKivLineContainer3::Scroll(int dy, int from) {
    // Fixed items stay in place, while hidden scrolled ones move along. Going from position 0 to
    // 40 gives dy = -40.
    for (int i = std::max(from, FixedLineCount); i < ItemCount(); ++i) {
        TKivBaseLine3* item = Items()[i];
        TRect r = item->DrawRect;
        item->SetDrawRect(TRect(r.left, r.top + dy, r.right, r.bottom + dy), true);
    }
}

int TKivLineContainer3::LastFixedBottom() const {
    if (FixedLineCount <= 0)
        return 0;
    // The count can exceed the list, so it is limited first. The search runs upwards because the
    // last fixed items may be hidden or collapsed.
    for (int i = std::min(FixedLineCount, ItemCount()) - 1; i >= 0; --i)
        if (ItemIsVisible(Items()[i]))
            return Items()[i]->DrawRect.bottom;
    return 0;
}

int TKivLineContainer3::FixedBottom() const {
    return LastFixedBottom();
}

int TKivLineContainer3::TotalHeight() const {
    int h = 0;
    for (TKivBaseLine3* item : Items())
        if (ItemIsVisible(item))
            h += item->GetHeight();
    return h;
}

void TKivLineContainer3::SetFixedLines(int n) {
    if (n < 0)
        return;
    // n grows during the loop, as a fixed group brings its lines with it. For a group of three
    // lines followed by a line, 2 becomes 5.
    for (int i = 0; i < n && i < ItemCount(); ++i)
        if (TKivLineGroup3* g = AsGroup(Items()[i]))
            n += g->LineCount;
    FixedLineCount = n;
    SetFixedHeight();
}

int TKivLineContainer3::GetFixedLines() const {
    if (FixedLineCount <= 0)
        return 0;
    // Undoes the expansion of SetFixedLines: 5 stored items with one group of three lines give 2
    // again. Callers save this value and set it again after a change.
    int n = FixedLineCount;
    for (int i = 0; i < FixedLineCount && i < ItemCount(); ++i)
        if (TKivLineGroup3* g = AsGroup(Items()[i]))
            n -= g->LineCount;
    return n;
}

void TKivLineContainer3::SetFixedHeight() {
    // Scrolled lines are told where the fixed part ends. The value is 0 when nothing or everything
    // is fixed, and for the fixed lines themselves.
    const int h = FixedLineCount == 0 || FixedLineCount >= ItemCount() ? 0 : LastFixedBottom();
    for (int i = 0; i < ItemCount(); ++i)
        if (TKivLine3* l = AsLine(Items()[i]))
            l->SetFixedHeight(i < FixedLineCount ? 0 : h);
}

void TKivLineContainer3::BeginUpdate() {
    // Calls may nest, but just the outermost pair reaches the items and causes the final repaint.
    if (UpdateCount++ == 0)
        for (TKivBaseLine3* item : Items())
            item->BeginUpdate();
}

void TKivLineContainer3::EndUpdate() {
    // An EndUpdate without a BeginUpdate is ignored, so the counter cannot go negative.
    if (UpdateCount <= 0)
        return;
    if (--UpdateCount == 0) {
        for (TKivBaseLine3* item : Items())
            item->EndUpdate();
        if (OnScrollBarUpdate)
            OnScrollBarUpdate();
        Invalidate();
    }
}

void TKivLineContainer3::ChangeLineHeigh(TKivBaseLine3* item, int h) {
    if (!item || item->GlobalIndex < 0)
        return;
    const bool open = AsGroup(item) || (item->Expanded && ItemIsVisible(item));
    if (open) {
        const TRect r = item->DrawRect;
        item->SetDrawRect(TRect(r.left, r.top, r.right, r.top + h), true);
        // The items below move by the difference between new and old height: from 60 to 100 they
        // go down by 40.
        if (ItemIsVisible(item) && item->Expanded)
            ChangePosY(item->GlobalIndex + 1, ItemCount() - 1, false, r.top + h - r.bottom);
    } else {
        // A line that is not on show takes up no space, so its height is stored and nothing else
        // moves.
        item->Height = h;
    }
    if (OnScrollBarUpdate)
        OnScrollBarUpdate();
    if (OnLineResize)
        OnLineResize(Sender(), item, h);
}

void TKivLineContainer3::SetVisibleItem(TKivDrawItem3* drawItem) {
    auto* item = dynamic_cast<TKivBaseLine3*>(drawItem);
    if (!item || item->GlobalIndex < 0 || Item(item->GlobalIndex) != item)
        return; // selections and foreign items
    BeginUpdate();
    const int h = item->Height;
    // Visible already holds the new state here, so the sign says whether the items below move down
    // for a shown item or up for a hidden one.
    const int sign = item->Visible ? 1 : -1;
    if (PressedItem == item)
        PressedItem = nullptr;
    const TRect R = item->Visible ? RectForNewLine(item->GlobalIndex, item) : item->DrawRect;
    const int last = ItemCount() - 1;
    if (TKivLine3* line = AsLine(item)) {
        const bool open = !line->Group || (line->Group->Expanded && line->Group->Visible);
        // A line made visible inside a closed group gets the group's own rectangle until the group
        // opens.
        if (item->Visible)
            item->SetDrawRect(open ? R : line->Group->DrawRect, true);
        if (open)
            ChangePosY(item->GlobalIndex + 1, last, false, sign * h);
    } else if (TKivLineGroup3* g = AsGroup(item)) {
        if (g->Visible)
            g->SetDrawRect(R, true);
        const int blockEnd = g->GlobalIndex + g->LineCount;
        // Here the lines go with the group, so what lies below moves by both: a header of 20 and
        // two expanded lines of 60 make 140.
        if (g->HideLineIfHideGroup) {
            int linesHeight = 0;
            for (int i = 0; i < g->LineCount; ++i)
                if (TKivLine3* l = g->GetLine(i)) {
                    if (g->Expanded)
                        linesHeight += l->Height;
                    l->Visible = g->Visible;
                    if (g->Visible) {
                        TRect lr = g->Expanded ? RectForNewLine(l->GlobalIndex, l) : g->DrawRect;
                        l->SetDrawRect(lr, true);
                    }
                }
            ChangePosY(blockEnd + 1, last, false, sign * (h + linesHeight));
        } else {
            ChangePosY(g->GlobalIndex + 1, last, false, sign * h);
            int summed = 0;
            for (int i = 0; i < g->LineCount; ++i)
                if (TKivLine3* l = g->GetLine(i)) {
                    // Lines of a collapsed group come into view when its header is hidden and
                    // vanish when it returns. With two lines of 60, hiding the header moves what
                    // is below the group down by 120, apart from the header's own shift.
                    if (!g->Expanded) {
                        l->SetDrawRect(RectForNewLine(l->GlobalIndex, l), true);
                        summed += l->Height;
                    }
                    // Without its header a line drops its indent; with it the line takes its
                    // paragraph again.
                    l->HorzOffset = g->Visible ? l->Paragraph : 0;
                    l->LineToGroup(g->Visible ? g->Index : -1);
                    l->RedrawMe();
                }
            if (summed)
                ChangePosY(blockEnd + 1, last, false, (g->Visible ? -1 : 1) * summed);
        }
    }
    SetFixedHeight();
    if (OnScrollBarUpdate)
        OnScrollBarUpdate();
    EndUpdate();
    DrawLine();
}

void TKivLineContainer3::CollapseExpand(int index, bool) {
    TKivLineGroup3* g = AsGroup(Item(index));
    if (!g)
        return;
    // The request always flips the group, whatever state was asked for.
    const bool expand = !g->Expanded;
    // The handler can refuse by setting accept to false, and nothing has been changed up to that
    // point.
    bool accept = true;
    if (OnGroupExpanding)
        OnGroupExpanding(Sender(), g, expand, accept);
    if (!accept)
        return;
    const bool fixed = index < FixedLineCount;
    const int B = fixed ? LastFixedBottom() : 0;
    // The next item's top and the fixed bottom are read before anything moves; the scroll test
    // further down needs the old values.
    const int oldNextTop = [&] {
        TKivBaseLine3* n = GetNextVisibleItem(Item(index + g->LineCount));
        return n ? n->DrawRect.top : 0;
    }();
    if (g->LineCount > 0) {
        TRect R = g->DrawRect;
        int L = R.bottom;
        int placed = 0;
        for (int i = 0; i < g->LineCount; ++i) {
            TKivLine3* l = g->GetLine(i);
            if (!l)
                continue;
            l->ExpandCollapse(expand);
            // Expanding stacks the lines under the header, and collapsing puts each at the
            // header's rectangle. L ends as the bottom of the group as shown.
            if (l->Visible && g->Visible) {
                if (expand) {
                    R.top = R.bottom;
                    R.bottom = R.top + l->Height;
                } else {
                    R = g->DrawRect;
                }
                ++placed;
            }
            l->SetDrawRect(R, true);
            L = R.bottom;
        }
        g->Expanded = expand; // the stacking below asks which lines are shown
        TKivBaseLine3* N = GetNextVisibleItem(Item(index + g->LineCount));
        if (N && placed > 0) {
            SetFixedHeight();
            // Brings the next item to the group's new bottom. With the header ending at 20 and two
            // lines of 60, L is 140 and the shift is 120. For a fixed group the scroll offset is
            // taken off, as the scrolled items have to keep it.
            ChangePosY(N->GlobalIndex, ItemCount() - 1, false,
                       L - N->DrawRect.top - (fixed ? ScrollPos : 0));
            if (OnScrollBarUpdate)
                OnScrollBarUpdate();
            if (!expand && oldNextTop > g->DrawRect.bottom && oldNextTop < B)
                SetScrollPosition(0);
        } else if (OnScrollBarUpdate) {
            OnScrollBarUpdate();
        }
    }
    // Repeated for a group without lines, which skips the block above.
    g->Expanded = expand;
    g->Changed = true;
    if (OnGroupExpand)
        OnGroupExpand(Sender(), g, g->Expanded);
    if (OnScrollBarUpdate)
        OnScrollBarUpdate();
    DrawLine();
}

void TKivLineContainer3::SetScrollPosition(int p) {
    if (VertScrollBar)
        VertScrollBar->SetPosition(p);
    else if (p != ScrollPos) {
        // Without a scroll bar the container moves the items itself, by the same difference that
        // ScrollChange uses.
        Scroll(ScrollPos - p, 0);
        ScrollPos = p;
    }
}

void TKivLineContainer3::MakeVisible(TKivBaseLine3* item) {
    if (!item || !ItemIsVisible(item) || item->GlobalIndex < FixedLineCount)
        return;
    const int B = LastFixedBottom();
    const int current = VertScrollBar ? VertScrollBar->Position() : ScrollPos;
    TKivLineGroup3* g = AsGroup(item);
    int bottom = item->DrawRect.bottom;
    // For an expanded group the lower edge is that of its last line, so the whole group is brought
    // into view.
    if (g && g->Expanded && g->LineCount > 0)
        if (TKivLine3* last = g->GetLine(g->LineCount - 1); last && ItemIsVisible(last))
            bottom = last->DrawRect.bottom;
    // An item hidden by the fixed part, or a group too tall for the window, is aligned with its
    // top to the fixed bottom: position 100, top 20 and B 60 give 60. Otherwise a bottom of 650 in
    // a height of 600 scrolls by 50.
    if (item->DrawRect.top < B ||
        (g && g->Expanded && bottom - item->DrawRect.top >= ClientHeight()))
        SetScrollPosition(current + item->DrawRect.top - B);
    else if (bottom > ClientHeight())
        SetScrollPosition(current + bottom - ClientHeight());
}

void TKivLineContainer3::ScrollChange() {
    if (!VertScrollBar || !VertScrollBar->Visible())
        return;
    const int p = VertScrollBar->Position();
    const bool inside = UpdateCount > 0;
    // During an update the items are released for the move and held again afterwards, so their
    // begin and end calls stay balanced.
    if (inside)
        for (TKivBaseLine3* item : Items())
            item->EndUpdate();
    Scroll(ScrollPos - p, 0);
    ScrollPos = p;
    if (inside)
        for (TKivBaseLine3* item : Items())
            item->BeginUpdate();
    if (p == 0 && OnScrollBarUpdate)
        OnScrollBarUpdate();
    RedrawLines(true);
}

void TKivLineContainer3::Zoom(bool full) {
    for (TKivBaseLine3* item : Items())
        item->Zoom();
    if (full)
        FullRedraw = true;
    Invalidate();
}

// Keeps one active item and one selected clip for the whole container. Null clears both
// highlights, a clip also selects its line, and a group or line becomes the active item. The calls
// to SetSelected may lead back here, so the order of the assignments matters.
void TKivLineContainer3::SelectItemInContainer(TObject* sender, TKivDrawItem3* item) {
    if (MoveOnlySelectedObject && Mode != 0) {
        if (item)
            item->Selected = false;
        return;
    }
    auto* s = dynamic_cast<TKivSelection3*>(item);
    if (!item || s) {
        if (SelectSelection && SelectSelection != s)
            SelectSelection->SetSelected(false);
        if (s) {
            TKivLine3* line = s->Line();
            if (line) {
                // The line learns its clip before it is selected. SelectSelection is emptied
                // because its old clip has been deselected already and should not be handled again
                // if the line reports back.
                line->SelectSelection = s;
                if (!line->Selected) {
                    SelectSelection = nullptr;
                    line->SetSelected(true);
                }
            }
        } else if (ActivedLine) {
            ActivedLine->SetSelected(false);
        }
        SelectSelection = s;
        if (OnSelectItem)
            OnSelectItem(sender ? sender : Sender(), item);
        return;
    }
    auto* base = dynamic_cast<TKivBaseLine3*>(item);
    if (!base || base == ActivedLine)
        return;
    // The new active item is stored before the old one is deselected, so code called from there
    // sees the new state.
    TKivBaseLine3* old = ActivedLine;
    TKivSelection3* oldSel = SelectSelection;
    ActivedLine = base;
    if (old)
        old->SetSelected(false);
    if (oldSel && oldSel->Line() != AsLine(base))
        oldSel->SetSelected(false);
    SelectSelection = nullptr;
    if (OnSelectItem)
        OnSelectItem(sender ? sender : Sender(), item);
    // SelectSelection is null while the handler runs. It is restored when the clip belongs to the
    // newly active line, and stays empty when it was on another one.
    if (oldSel && oldSel->Line() == AsLine(base))
        SelectSelection = oldSel;
    if (TKivLine3* l = AsLine(base); l && l->SelectSelection && !l->SelectSelection->Selected)
        l->SelectSelection->SetSelected(true);
}

void TKivLineContainer3::SetEvents() {
    // Sets the line handlers again, which passes on envelope handlers assigned to the container
    // after the lines were created.
    for (TKivBaseLine3* item : Items())
        if (TKivLine3* l = AsLine(item))
            SetLineEvent(l);
}

void TKivLineContainer3::DeleteSelectionInLine(TKivSelection3* selection) {
    if (!selection)
        return;
    // The clip is going away, so the container drops its pointers, and a mode that was working on
    // it falls back to 2.
    if (selection == SelectSelection) {
        SelectSelection = nullptr;
        if (Mode == 4 || Mode == 1001)
            Mode = 2;
    }
    if (selection == DragSelection)
        DragSelection = nullptr;
    if (HintItem == selection)
        HintItem = nullptr;
}

// ---- properties

void TKivLineContainer3::ChangeDefaultHeight(int& current, int h, bool groups) {
    if (h == current || h < 0)
        return;
    // Only the items that still have the old default follow it.
    for (TKivBaseLine3* item : Items())
        if ((AsGroup(item) != nullptr) == groups && item->Height == current)
            item->Height = h;
    // current refers to the shared parameter and is changed last, because the loop compares with
    // the old value. Going from 60 to 80, a line set to 100 keeps its height.
    current = h;
}

void TKivLineContainer3::SetLineHeight(int h) {
    ChangeDefaultHeight(Param->LineHeight, h, false);
}

void TKivLineContainer3::SetGroupHeight(int h) {
    ChangeDefaultHeight(Param->GroupHeight, h, true);
}

void TKivLineContainer3::SetLineHeadWidth(int w) {
    // Lines may report the width back through OnChangeHeadWidth. The new value is stored before
    // they are told, so such a call ends at this test.
    if (w == Param->HeadWidth)
        return;
    // The cursor position includes the header, so it moves by the same amount: from 81 to 101 it
    // goes 20 to the right.
    MoveCursorPos += w - Param->HeadWidth;
    Param->HeadWidth = w;
    for (TKivBaseLine3* item : Items())
        if (TKivLine3* l = AsLine(item))
            l->ChangeHeadWidth(w);
    if (OnHeadWidthChange)
        OnHeadWidthChange(this, w);
}

void TKivLineContainer3::SetLeftParagraph(int p) {
    if (p == Param->Paragraph || p < 0)
        return;
    for (TKivBaseLine3* item : Items())
        item->SetParagraph(p);
    Param->Paragraph = p;
}

void TKivLineContainer3::SetTransparent(float x) {
    // The sign is dropped and the value limited to 1, so -0.3 becomes 0.3 and 2 becomes 1.
    x = std::min(std::abs(x), 1.0f);
    Transparency = x;
    for (TKivBaseLine3* item : Items())
        if (TKivLine3* l = AsLine(item))
            l->SetTransparent(x);
    if (Superposition == spInsertIn && Items().empty())
        Invalidate();
}

void TKivLineContainer3::SetSuperPosition(TKivTLSuperposition s) {
    Superposition = s;
    for (TKivBaseLine3* item : Items())
        if (TKivLine3* l = AsLine(item))
            l->Superposition = s;
}

void TKivLineContainer3::SetCaption(const std::string& c) {
    FCaption = c;
    DrawLine();
}

void TKivLineContainer3::SetTLTextAlign(TKivAlignStyle a) {
    TLTextAlign = a;
    for (TKivBaseLine3* item : Items())
        item->SetTLTextAlign(a);
    DrawLine();
}

void TKivLineContainer3::SetItemsFont(TFont* f) {
    if (!f)
        return;
    Font()->Assign(f);
    for (TKivBaseLine3* item : Items())
        item->SetFont(f);
    DrawLine();
}

void TKivLineContainer3::SetShowHintItems(bool v) {
    SetShowHint(v);
    for (TKivBaseLine3* item : Items())
        item->SetShowHint(v);
}

void TKivLineContainer3::SetEnabled(bool v) {
    TspSkinCustomControl::SetEnabled(v);
    for (TKivBaseLine3* item : Items())
        item->SetEnabled(v);
    // An empty list has no item that could ask for a redraw, so the container does it itself.
    if (Items().empty())
        Invalidate();
}

void TKivLineContainer3::SetOwnerCursor(TCursor cursor, bool applyNow) {
    SetCursor(cursor);
    if (applyNow)
        Perform(WM_SETCURSOR, 0, HTCLIENT);
}

void TKivLineContainer3::Resize() {
    // Only the right edge follows the new width. Tops and bottoms stay, so the stacking and the
    // scroll offset are kept.
    for (TKivBaseLine3* item : Items()) {
        TRect r = item->DrawRect;
        r.right = ClientWidth();
        item->SetDrawRect(r, true);
    }
    TspSkinCustomControl::Resize();
}
