// Moving selections, lines and groups; snapping a moving edge; checking where an outside
// drag would land.
#include <algorithm>
#include <cmath>

#include "components/timeline/KivTimelineMath.h"
#include "components/timelinectl/KivLineContainer.h"
#include "platform/vcl/KeyState.h"

// ---- snapping

int TKivLineContainer3::SnapDistance() const {
    if (!Param->GetParentParametr)
        return 0;
    const double px = Param->GetParentParametr(11, 7.0);
    return kivtl::Trunc(Param->GetParentParametr(7, px));
}

// Tries selections, then markers, then the cursor, and stops at the first that catches. True is
// also the answer when snapping is off and pos is untouched, so callers that need to know whether
// it moved must compare pos themselves.
bool TKivLineContainer3::FindAlign(TKivSelection3* s, double& pos, int alignGroup,
                                   bool startsFirst) {
    const int d = SnapDistance();
    if (alignGroup < 0 || d <= 0)
        return true;
    return FindAlignToSelection(s, pos, alignGroup, d, startsFirst) || FindAlignToMarker(pos, d) ||
           FindAlignToCursor(pos, d);
}

namespace {
// Moves pos onto v when it lies strictly within d of it. With v at 100 and d at 5, 96 becomes 100
// but 95 stays as it is.
bool Catches(double v, double& pos, int d) {
    if (v - d < pos && pos < v + d) {
        pos = v;
        return true;
    }
    return false;
}
} // namespace

// Searches the other selections in list order and takes the first edge within reach, which need
// not be the nearest. Holding Alt suspends snapping.
bool TKivLineContainer3::FindAlignToSelection(TKivSelection3* s, double& pos, int alignGroup,
                                              int distance, bool startsFirst) {
    if (vcl::AltHeld() || distance < 1 || alignGroup < 0)
        return false;
    for (TKivBaseLine3* item : Items()) {
        TKivLine3* line = AsLine(item);
        if (!line)
            continue;
        for (auto& other : line->Selections) {
            // A selection never snaps to itself. SnapGroup 0 attracts every align group, any other
            // value only its own.
            if (other.get() == s || (other->SnapGroup != 0 && other->SnapGroup != alignGroup))
                continue;
            // The preferred edge matters when both are within reach: against a selection from 10
            // to 12 with distance 3, a pos of 11 goes to 10 if starts come first and to 12
            // otherwise.
            const double first = startsFirst ? other->StartPos : other->EndPos;
            const double second = startsFirst ? other->EndPos : other->StartPos;
            if (Catches(first, pos, distance) || Catches(second, pos, distance))
                return true;
        }
    }
    return false;
}

bool TKivLineContainer3::FindAlignToMarker(double& pos, int distance) {
    if (distance <= 0 || vcl::AltHeld() || !Param->GetParentParametr)
        return false;
    const int n = kivtl::Trunc(Param->GetParentParametr(2, 0));
    // The count includes ten entries that are not asked for here, so a count of 12 queries numbers
    // 0 and 1. Negative answers are skipped as no position.
    for (int i = 10; i < n; ++i) {
        const double v = Param->GetParentParametr(13, i - 10);
        if (v >= 0 && Catches(v, pos, distance))
            return true;
    }
    return false;
}

bool TKivLineContainer3::FindAlignToCursor(double& pos, int distance) {
    if (vcl::AltHeld() || !Param->AlignToCursor || distance <= 0 || !Param->GetParentParametr)
        return false;
    const double v = Param->GetParentParametr(3, 8.0);
    return v >= 0 && Catches(v, pos, distance);
}

double TKivLineContainer3::FindAlign(double v) {
    // The ruler asks where its thumb would snap: never to itself.
    const bool toCursor = Param->AlignToCursor;
    // Switched off through the shared parameter because the three-way search reads it there, and
    // put back before returning. The null selection means none is left out, and group 0 limits the
    // search to selections whose SnapGroup is 0.
    Param->AlignToCursor = false;
    FindAlign(nullptr, v, 0, false);
    Param->AlignToCursor = toCursor;
    return v;
}

// Snaps the span a to b. Types 1 and 2 move only a and differ in which edge of the other
// selections is tried first; type 3 moves the whole span. Without an align group, from the
// argument or from s, it answers false.
bool TKivLineContainer3::CheckAlign(double& a, double& b, int alignGroup, short type, bool flag,
                                    TKivSelection3* s) {
    if (!(s && s->AlignGroup >= 0) && alignGroup < 0)
        return false;
    // The length is kept whole, not truncated, and restored only when an edge really moved:
    // an answer of true without a snap must not shorten the selection.
    const double length = b - a;
    const double a0 = a, b0 = b;
    bool found = false;
    if (type == 1) {
        found = FindAlign(s, a, alignGroup, false);
    } else if (type == 2) {
        found = FindAlign(s, a, alignGroup, true);
    } else if (type == 3) {
        // The flag decides which end gets the first try, and the other end is tried only if that
        // one found nothing.
        if (flag) {
            found = FindAlign(s, a, alignGroup, false);
            if (!found)
                found = FindAlign(s, b, alignGroup, true);
        } else {
            found = FindAlign(s, b, alignGroup, true);
            if (!found)
                found = FindAlign(s, a, alignGroup, false);
        }
        // The end that did not snap follows the one that did. A span of 10 to 14 whose end snaps
        // to 15 becomes 11 to 15.
        if (a != a0)
            b = a + length;
        else if (b != b0)
            a = b - length;
    }
    return found;
}

// Decides how a selection may land on the target: 0 refuses, 1 accepts the start and end as
// corrected by the line, 2 means reordering within its own line. SendOnMoveSelection keeps the
// answer in DropKind for DropSelection.
int TKivLineContainer3::CorrectSuperPos(double& start, double& end, bool movingLeft,
                                        TKivBaseLine3* target, TKivSelection3* s, int alignGroup) {
    TKivLine3* line = AsLine(target);
    if (!line)
        return 0;
    if (s && s->Line() == line && Superposition == spInsertAndMove) {
        InsertIndex = line->GetInsertSelectionIndex(LastDragX, DragSelection);
        // An insert index directly behind the selection is where it already stands, so index 2
        // with an insert index of 3 answers 0.
        return InsertIndex != s->Index + 1 ? 2 : 0;
    }
    // An existing selection brings its own align group; the argument counts only for one that does
    // not exist yet.
    if (s)
        alignGroup = s->AlignGroup;
    return line->CorrectSuperPos(start, end, s, 3, alignGroup, movingLeft) ? 1 : 0;
}

bool TKivLineContainer3::CheckDragSelection(double& start, double& end, TKivLine3* line,
                                            int alignGroup) {
    // There is no selection object for an outside drag, hence the null. The span is corrected as
    // if moving left.
    return CorrectSuperPos(start, end, true, line, nullptr, alignGroup) != 0;
}

// Finds where an outside drag would land, both on the line under the pointer and on a separately
// proposed TargetLine. A null line with positions of -1 marks a place that was refused.
void TKivLineContainer3::CheckDragSelection(TKivDragDrop3& d) {
    const double p = Query(6, d.X - Param->HeadWidth);
    // Centres the dragged length on the pointer: a position of 50 and a length of 8 give 46 to 54.
    const double c = p - d.Length * 0.5;
    d.HitStart = c;
    d.HitEnd = c + d.Length;
    d.HitLine = nullptr;
    for (int i = 0; i < ItemCount(); ++i) {
        TKivBaseLine3* item = Items()[i];
        if (!ItemIsVisible(item) || !item->Enabled)
            continue;
        const int code = HitTest(d.X, d.Y, i);
        // The first line body that is hit settles the result, accepted or not. Any other part of
        // an item ends the search as well.
        if (code == 3) {
            if (CorrectSuperPos(d.HitStart, d.HitEnd, true, item, nullptr, d.AlignGroup)) {
                d.HitLine = AsLine(item);
            } else {
                d.HitStart = d.HitEnd = -1;
            }
            break;
        }
        if (code > 1)
            break;
    }
    if (!d.HitLine && d.HitStart >= 0 && d.HitStart == c) {
        // nothing under the pointer accepted the selection
    }
    // The proposed line is tested from the uncorrected centre, because HitStart may already have
    // been shifted to suit another line.
    if (d.TargetLine && d.TargetLine != d.HitLine) {
        d.TargetStart = c;
        d.TargetEnd = c + d.Length;
        if (!CorrectSuperPos(d.TargetStart, d.TargetEnd, true, d.TargetLine, nullptr,
                             d.AlignGroup)) {
            d.TargetLine = nullptr;
            d.TargetStart = d.TargetEnd = -1;
        }
    } else if (d.TargetLine) {
        // The proposal is the line already hit, so it is dropped and the landing place is reported
        // only once.
        d.TargetLine = nullptr;
        d.TargetStart = d.TargetEnd = -1;
    }
}

// Passes a selection change on to the handler, then puts a marker at the edge or fade being
// changed. The marker comes second, so it shows the values as the handler left them.
void TKivLineContainer3::SelectionChangeingRelay(TObject* sender, TKivTLSelChanging kind,
                                                 TKivLine3* line, TKivSelection3* s, double& start,
                                                 double& end, double& fadeIn, double& fadeOut) {
    if (line && OnSelectionChangeing)
        OnSelectionChangeing(sender, kind, line, s, start, end, fadeIn, fadeOut);
    if (!Param->GetParentParametr || Param->GetParentParametr(11, 10.0) == 0 || !Markers)
        return;
    double x;
    switch (kind) {
    case tlscStart:
        x = Query(4, start);
        break;
    case tlscEnd:
        x = Query(4, end);
        break;
    case tlscFadeIn:
        // Fades are lengths, so they are measured inwards from the selection's own rectangle: the
        // fade-in from the left side, the fade-out from the right.
        x = s ? s->DrawRect.left + kivtl::Trunc(Query(5, fadeIn)) : -1;
        break;
    case tlscFadeOut:
        x = s ? s->DrawRect.right - kivtl::Trunc(Query(5, fadeOut)) : -1;
        break;
    default:
        return;
    }
    // Cleared first, so the markers do not pile up while an edge is being dragged.
    Markers->Clear();
    Markers->AddMarker(x);
}

// ---- selections

void TKivLineContainer3::MoveSelection(TKivSelection3* s, TKivLine3* line, int index) {
    if (!s || !line)
        return;
    TKivLine3* old = s->Line();
    // Read before the transfer, since taking the selection out of its line may change which one is
    // current.
    const bool wasCurrent = SelectSelection == s;
    if (old && old != line) {
        std::unique_ptr<TKivSelection3> taken = old->DeleteSelection(s->Index, false);
        if (!taken)
            return;
        line->InsertSelection(std::clamp(index, 0, line->GetSelectionCount()), taken.release());
        if (s->Selected && !line->Selected)
            s->SetSelected(false);
    } else if (old == line && !line->ReindexSelection) {
        line->MoveSelection(s->Index, index);
    }
    if (wasCurrent)
        SelectSelection = s;
}

// Computes where the dragged selection would be now, lets the handler judge it, and stores the
// corrected span and DropKind. DropSelection later relies on these instead of calculating the
// landing anew.
void TKivLineContainer3::SendOnMoveSelection() {
    TKivLine3* target = AsLine(Item(TargetIndex));
    if (!DragSelection || !target)
        return;
    const double p = Query(6, LastDragX - Param->HeadWidth);
    double start = p - GrabOffsetStart, end = p - GrabOffsetEnd;
    const double length = DragSelection->EndPos - DragSelection->StartPos;
    const double minPos = Query(3, 4.0), maxPos = Query(3, 5.0);
    // At a limit the whole selection is pushed back with its length kept: length 4 and an end of
    // 103 against a maximum of 100 give 96 to 100. The lower limit is checked first, and only one
    // of the two is applied.
    if (start < minPos && Param->UseLBoundWhenMoveSelection) {
        start = minPos;
        end = start + length;
    } else if (Param->UseRBoundWhenMoveSelection && end > maxPos) {
        end = maxPos;
        start = end - length;
    }
    Param->MoveStartPos = start;
    Param->MoveEndPos = end;
    DragAccepted = true;
    if (!target->Enabled)
        DragAccepted = false;
    else if (OnMoveSelDrag)
        OnMoveSelDrag(Sender(), DragSelection, target, Param->MoveStartPos, Param->MoveEndPos,
                      DragAccepted);
    // Overlaps are settled after the handler, so positions it changes are corrected too. On
    // refusal DropKind keeps its old value, which does no harm because MouseUp drops only when
    // DragAccepted is true.
    if (DragAccepted)
        DropKind = static_cast<unsigned char>(CorrectSuperPos(
            Param->MoveStartPos, Param->MoveEndPos, Param->MoveStartPos < DragSelection->StartPos,
            target, DragSelection, -1));
}

// Carries out the drop prepared by SendOnMoveSelection. It does nothing if the landing was
// refused, if the target is not a line or if the selection no longer belongs to the pressed line.
void TKivLineContainer3::DropSelection() {
    if (DropKind == 0 || !DragSelection)
        return;
    TargetIndex = std::min(TargetIndex, ItemCount() - 1);
    TKivLine3* T = AsLine(Item(TargetIndex));
    TKivLine3* S = AsLine(PressedItem);
    TKivSelection3* s = DragSelection;
    if (!T || !S || s->Line() != S)
        return;
    // Released where it started, so nothing is changed and no OnEndSelDrag is raised. A reorder
    // (DropKind 2) is exempt, as it does not depend on these positions.
    if (T == S && DropKind == 1 && kivtl::SameTime(Param->MoveStartPos, s->StartPos) &&
        kivtl::SameTime(Param->MoveEndPos, s->EndPos))
        return;
    const bool wasCurrent = SelectSelection == s;
    if (T != S) {
        std::unique_ptr<TKivSelection3> taken = S->DeleteSelection(s->Index, false);
        if (!taken)
            return;
        // Appended at the end for now; the position is set below and IndexSelectionList then
        // renews the indexes.
        T->InsertSelection(T->GetSelectionCount(), taken.release());
        if (wasCurrent)
            SelectSelection = s;
    }
    if (DropKind == 2) {
        // A reorder uses the pointer position directly, as CorrectSuperPos returns 2 without
        // correcting the span.
        const double n = Query(6, LastDragX - Param->HeadWidth) - GrabOffsetStart;
        T->SeparateContinualSelection(InsertIndex, s, n, n + (s->EndPos - s->StartPos));
    } else {
        s->SetViewRect(Param->MoveStartPos, Param->MoveEndPos, true);
    }
    // The prepared landing is used up, so a second call without a new move does nothing.
    DropKind = 0;
    T->SelectSelection = s;
    if (T != S)
        T->SetSelected(true);
    S->IndexSelectionList();
    T->IndexSelectionList();
    // Raised after both lines are indexed again, so the handler sees the final order.
    if (OnEndSelDrag)
        OnEndSelDrag(Sender(), T, s, S);
    T->RedrawMe();
}

// ---- lines and groups

void TKivLineContainer3::MoveLine(TKivLine3* line, TKivLineGroup3* group, int index) {
    if (!line || Item(line->GlobalIndex) != line)
        return;
    index = std::max(index, 0);
    const int F = GetFixedLines();
    const int c = line->GlobalIndex;
    const bool wasExpanded = line->Expanded;
    int t;
    bool open;
    if (group) {
        const int k = std::min(index, group->LineCount) + group->GlobalIndex;
        t = k + 1;
        // Within its own group the last place is the group's last line, as the line leaves a gap
        // behind. A line coming from above the header pulls the group up by one: header at 5,
        // index 0 and line at 2 give 5, because the header will then be at 4.
        if (line->Group == group)
            t = std::min(t, group->GlobalIndex + group->LineCount);
        else if (c < group->GlobalIndex)
            t = k;
        open = group->Expanded;
    } else {
        t = Mode == 9 ? index : DrawIndexToGlobalIndex(index);
        // Aiming at a group header further down means passing the whole group, so the line does
        // not end up among its lines.
        if (TKivLineGroup3* g = AsGroup(Item(t)); g && t > c)
            t += g->LineCount;
        // Leaving for the slot right behind its own group: with the header at 3 and two lines the
        // slot is 6, but once the line is out it becomes 5.
        if (line->Group && t == line->Group->GlobalIndex + line->Group->LineCount + 1)
            t -= 1;
        open = true;
    }
    if (t < 0 || t > ItemCount() - 1 + (group ? 0 : 0))
        t = std::clamp(t, 0, ItemCount() - 1);
    // Membership and both line counts change before the list does, so that they are already right
    // when the groups are renumbered.
    if (line->Group != group) {
        if (line->Group)
            line->Group->SetLineCount(std::max(line->Group->LineCount - 1, 0));
        if (group)
            group->SetLineCount(group->LineCount + 1);
        line->Group = group;
        line->LineToGroup(group ? group->Index : -1);
    }
    if (t != c || open != wasExpanded) {
        MoveLineInGlobalIndex(line, group ? group->GlobalIndex : -1, F, t);
        if (PressedItem == line || (PressedItem && PressedItem->GlobalIndex == c))
            PressedItem = line;
    } else {
        // Only the membership changed. With a header at 3 and two lines, the line at 6 joins as
        // the last one without leaving its place.
        RenameGroup();
        SetFixedLines(F);
        ChangePosY(0, ItemCount() - 1, true, 0);
    }
    DrawLine();
}

// Takes the line out of the list and puts it back at t, then restores numbering, fixed lines and
// positions. The list holds plain pointers, so erasing an entry does not destroy the line.
void TKivLineContainer3::MoveLineInGlobalIndex(TKivLine3* line, int g, int F, int t) {
    // Height is taken before the line may be opened or closed below and is handed to RestackItems,
    // so the line keeps it.
    const int h = line->Height;
    const int c = line->GlobalIndex;
    BeginUpdate();
    // Looked up before the erase, since g is an index into the old order.
    TKivLineGroup3* group = AsGroup(Item(g));
    const bool open = group ? group->Expanded : true;
    Items().erase(Items().begin() + c);
    t = std::clamp(t, 0, ItemCount());
    Items().insert(Items().begin() + t, line);
    if (line->Expanded != open)
        line->ExpandCollapse(open);
    RenameGroup();
    SetFixedLines(F);
    if (group && !group->Visible && group->HideLineIfHideGroup)
        line->Visible = false;
    // Restack the whole list: the line's old and new places both change what lies below.
    RestackItems(line, h);
    line->Changed = true;
    SetFixedHeight();
    EndUpdate();
    DrawLine();
}
// Lays all items out again from top to bottom. If sized is given and visible, it gets the passed
// height in place of its own.
void TKivLineContainer3::RestackItems(TKivBaseLine3* sized, int height) {
    int y = FixedLineCount > 0 ? 0 : -ScrollPos;
    for (int i = 0; i < ItemCount(); ++i) {
        TKivBaseLine3* item = Items()[i];
        if (!ItemIsVisible(item)) {
            // Lines of a closed group hide behind its header.
            if (TKivLine3* l = AsLine(item); l && l->Group)
                l->SetDrawRect(l->Group->DrawRect, true);
            continue;
        }
        // The fixed rows do not scroll, so the offset starts with the first row after them. With
        // the fixed rows ending at 60 and a scroll position of 25, that row begins at 35.
        if (i == FixedLineCount && FixedLineCount > 0)
            y = LastFixedBottom() - ScrollPos;
        const int ih = item == sized ? height : item->GetHeight();
        item->SetDrawRect(TRect(0, y, ClientWidth(), y + ih), true);
        item->Changed = true;
        y += ih;
    }
}

// Translates the wanted index into a slot for the group and its lines. An index outside the list
// is refused, not clamped, but ItemCount() is allowed and means the end.
void TKivLineContainer3::MoveGroup(TKivLineGroup3* group, int index) {
    if (!group || Item(group->GlobalIndex) != group)
        return;
    int t = Mode == 9 ? index : DrawIndexToGlobalIndex(index);
    const int c = group->GlobalIndex;
    if (TKivLineGroup3* other = AsGroup(Item(t)); other && other != group && t > c)
        t += other->LineCount + 1;
    if (t < 0 || t > ItemCount())
        return;
    if (t != c)
        MoveGroupInGlobalIndex(group, t);
}

void TKivLineContainer3::MoveGroupInGlobalIndex(TKivLineGroup3* group, int t) {
    const int F = GetFixedLines();
    const int c = group->GlobalIndex;
    const int n = group->LineCount;
    // A group cannot be placed among its own lines, which move with it.
    if (t > c && t <= c + n)
        return; // onto its own lines
    BeginUpdate();
    std::vector<TKivBaseLine3*> block(Items().begin() + c, Items().begin() + c + n + 1);
    Items().erase(Items().begin() + c, Items().begin() + c + n + 1);
    // The slot was counted with the block still in the list, so a move downwards subtracts the
    // header and its lines.
    const int at = t > c ? t - (n + 1) : t;
    Items().insert(Items().begin() + std::clamp(at, 0, ItemCount()), block.begin(), block.end());
    RenameGroup();
    SetFixedLines(F);
    RestackItems(nullptr, 0);
    group->Changed = true;
    EndUpdate();
    DrawLine();
}

// Moves TargetIndex one suitable item towards the pointer and tells whether it changed. A fast
// pointer therefore needs several calls to catch up. Below the last item the result may be
// ItemCount(), so callers limit it before using it as an index.
bool TKivLineContainer3::TrackTarget(int X, int Y) {
    (void)X;
    if (ItemCount() == 0)
        return false;
    TargetIndex = std::clamp(TargetIndex, 0, ItemCount() - 1);
    const TRect R = Items()[TargetIndex]->DrawRect;
    const int old = TargetIndex;
    auto acceptable = [&](TKivBaseLine3* item) {
        // Headers count whether open or closed, lines only when expanded, so a drag passes over a
        // closed group in one step.
        return ItemIsVisible(item) && (AsGroup(item) || item->Expanded);
    };
    if (Y < R.top) {
        int i = TargetIndex - 1;
        while (i >= 0 && !acceptable(Items()[i]))
            --i;
        TargetIndex = i >= 0 ? i : (ItemIsVisible(Items()[0]) ? 0 : old);
    } else if (Y > R.bottom) {
        int i = TargetIndex + 1;
        while (i < ItemCount() && !acceptable(Items()[i]))
            ++i;
        TargetIndex = i < ItemCount() ? i : (ItemIsVisible(Items().back()) ? ItemCount() : old);
    }
    return TargetIndex != old;
}

// Keeps HeaderGroup, the group that would receive a dragged line, in step with the target and
// moves the highlight. It answers true only on a change, which makes MouseMove redraw and raise
// the drag event.
bool TKivLineContainer3::SelectGroupHeader(int index, int X, int Y) {
    TKivLineGroup3* next = nullptr;
    if (TKivBaseLine3* item = Item(index)) {
        if (TKivLineGroup3* g = AsGroup(item)) {
            const int code = g->HitTest(TPoint(X, Y), nullptr);
            next = code == 4 || code == 5 ? g : nullptr;
        } else if (TKivLine3* l = AsLine(item)) {
            // A line stands for its group; one outside any group clears the destination.
            next = l->Group;
        }
    }
    if (next == HeaderGroup)
        return false;
    if (HeaderGroup)
        HeaderGroup->SelectHeader(false);
    HeaderGroup = next;
    if (HeaderGroup)
        HeaderGroup->SelectHeader(true);
    return true;
}

// Turns the drag state into a destination for MoveElement, which acts only on an answer of 1. The
// indexes are global, with a groupItemIndex of -1 for the top level.
int TKivLineContainer3::GetMoveParametr(int& groupItemIndex, int& itemIndex,
                                        TKivTLItemMoveType& kind) {
    if (!PressedItem || ItemCount() == 0)
        return -1;
    bool clamped = false;
    if (TargetIndex > ItemCount() - 1) {
        // The scroll timer can leave the target one past the end. The flag remembers this, so that
        // a group dragged to the very bottom is not set back by one below.
        TargetIndex = ItemCount() - 1;
        clamped = true;
    }
    int target = TargetIndex;
    if (TKivLineGroup3* g = AsGroup(PressedItem)) {
        kind = imtGroup;
        // A line of another group stands for that whole group, so groups never nest. The group's
        // own lines, and those of the group right after it, lead to no move.
        if (TKivLine3* l = AsLine(Item(target)); l && l->Group) {
            if (l->Group == g)
                return -1;
            if (l->Group->Index == g->Index + 1)
                return 0;
            target = l->Group->GlobalIndex;
        }
        itemIndex = target;
        if (target == g->GlobalIndex)
            return -1;
        if (g->GlobalIndex < target && !clamped)
            itemIndex = target - 1;
        groupItemIndex = -1;
        return 1;
    }
    if (HeaderGroup) {
        const int gi = HeaderGroup->GlobalIndex;
        groupItemIndex = gi;
        // On the header the line becomes the group's first. In a closed group it goes behind the
        // last line: header at 4 with three lines gives 8.
        itemIndex = target == gi            ? gi + 1
                    : HeaderGroup->Expanded ? target
                                            : gi + HeaderGroup->LineCount + 1;
    } else {
        groupItemIndex = -1;
        itemIndex = target;
    }
    kind = PressedItem->Index == groupItemIndex ? imtLineInPlace : imtLine;
    return 1;
}

// Performs the drop of a dragged line or group. BeginUpdate and EndUpdate enclose the whole move,
// including the event that reports it.
void TKivLineContainer3::MoveElement() {
    BeginUpdate();
    int groupItemIndex = -1, itemIndex = 0;
    TKivTLItemMoveType kind = imtLine;
    if (GetMoveParametr(groupItemIndex, itemIndex, kind) == 1) {
        const int oldMode = Mode;
        // Tells MoveLine and MoveGroup that the index is already global and needs no conversion.
        // The old mode returns before the end events, so handlers do not run under 9.
        Mode = 9;
        if (TKivLineGroup3* g = AsGroup(PressedItem)) {
            const int oldIndex = g->Index, oldGlobal = g->GlobalIndex;
            MoveGroup(g, itemIndex);
            Mode = oldMode;
            if (OnEndGroupDrag)
                OnEndGroupDrag(Sender(), g, oldIndex, oldGlobal);
        } else if (TKivLine3* l = AsLine(PressedItem)) {
            TKivLineGroup3* g = AsGroup(Item(groupItemIndex));
            if (g)
                itemIndex -= groupItemIndex + 1;
            // The old group and index are read before MoveLine overwrites them, because the event
            // reports where the line came from.
            TKivLineGroup3* oldGroup = l->Group;
            const int oldIndex = l->GetIndexInGroup();
            MoveLine(l, g, itemIndex);
            Mode = oldMode;
            if (OnEndLineDrag)
                OnEndLineDrag(Sender(), l, oldGroup, oldIndex);
        }
        Mode = oldMode;
    }
    EndUpdate();
}
