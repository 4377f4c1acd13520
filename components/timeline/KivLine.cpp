/*
 * Runs one row of a timeline: it owns the selections along the row, places hosted controls in the
 * row's header and turns mouse input into edge drags and hits. Each selection stores its list
 * position as Index, renumbered after an insert, delete, move or sort. A press picks a MouseMode,
 * later moves act by that mode, and the release commits the edges and clears it. View changes made
 * between BeginUpdate and EndUpdate are noted in pending flags and replayed at the end. Painting
 * lays down the background, cached when skinned, then the caption and the selections.
 */
#include "components/timeline/KivLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "components/skinrecords/KivTimelineSkinRecords.h"
#include "components/timeline/KivLineGroup.h"
#include "components/timeline/KivTimelineMath.h"
#include "platform/vcl/PaintNow.h"
#include "platform/vcl/WindowRegion.h"

using kivtl::Trunc;

namespace {
// Returns the first rectangle whose condition holds and which is not empty, so a skin without a
// picture for one state falls back to the next. For a disabled, selected line with an empty
// disabled rectangle, the selected one is used. The result is a reference, so the rectangles must
// outlive the call; the callers pass fields of the skin record.
const TRect& FirstSet(std::initializer_list<std::pair<bool, const TRect*>> choices,
                      const TRect& fallback) {
    for (const auto& [use, r] : choices)
        if (use && !r->IsEmpty())
            return *r;
    return fallback;
}
} // namespace

TKivLine3::TKivLine3() {
    ItemKind = 0;
    SkinName = "KivLine";
    // Set before SetHeightParagraph, which reads it: -1 selects the built-in gaps of 2 above and 3
    // below the selections.
    SkinIndex = -1;
    SetHeightParagraph();
}

TKivLine3::~TKivLine3() {
    // Dropped first because ClearSelections below ends in RedrawMe, and a line being torn down
    // should have no redraw callback left to reach.
    OnRedraw = nullptr;
    SelectSelection = nullptr;
    Group = nullptr;
    // Hosted controls are deleted together with the line. One that should survive has to be taken
    // out beforehand with DeleteControl and free set to false.
    ClearControls(true);
    OnDeleteSelection = nullptr; // the container is not told of a line going away
    ClearSelections();
}

// Null until the line has both a param block and an owner in it; AddControl then stores the
// control without giving it a parent.
TWinControl* TKivLine3::Host() const {
    return param && param->owner ? param->owner->HostWindow() : nullptr;
}

// Selections ---------------------------------------------------------------------------------

TKivSelection3* TKivLine3::GetSelection(int i) const {
    // A bad index gives null instead of an error. The mouse handlers depend on this, since they
    // pass -1 straight in when nothing was hit.
    return i < 0 || i >= GetSelectionCount() ? nullptr : Selections[i].get();
}

int TKivLine3::GetSelectSelectionIndex() const {
    return SelectSelection ? SelectSelection->Index : -1;
}

TKivSelection3* TKivLine3::AddSelection() {
    return InsertSimpleSelection(GetSelectionCount());
}

TRect TKivLine3::CreateNewSelectionRect() const {
    // A new selection starts with no width, one pixel after the last one in the list: if that ends
    // at 120, the new one runs from 121 to 121. These coordinates leave out the header, which the
    // hit test adds back.
    const int x = Selections.empty() ? 0 : Selections.back()->DrawRect.right + 1;
    return TRect(x, SelectionTopOffset, x, Height - SelectionBottomOffset);
}

TKivSelection3* TKivLine3::InsertSimpleSelection(int index) {
    auto* s = new TKivSelection3;
    s->DrawRect = CreateNewSelectionRect();
    s->PaintRect = s->DrawRect;
    // Param, skin and display settings go in before the insertion, which already attaches events
    // and asks for a redraw.
    SetSelectionProperty(s);
    InsertSelection(index, s);
    return s;
}

// Takes ownership of s, so the caller must not delete it. An index outside the list is clamped: 9
// in a list of three becomes 3, which appends.
void TKivLine3::InsertSelection(int index, TKivSelection3* s) {
    if (!s)
        return;
    index = std::clamp(index, 0, GetSelectionCount());
    Selections.insert(Selections.begin() + index, std::unique_ptr<TKivSelection3>(s));
    // Entries from the insertion point on shift up by one, so an active index of 2 becomes 3 after
    // an insert at 1 and keeps naming the same selection through the shift.
    if (ActiveSelectionIndex >= index)
        ++ActiveSelectionIndex;
    s->ownerItem = this;
    s->SetHeaderWidth(HW() - HorzOffset);
    s->Index = index;
    s->Visible = Visible;
    SetSelectionEvent(s);
    // Can move s away from the requested index: with ReindexSelection on, the list is sorted by
    // start position here.
    IndexSelectionList();
    if (!SelectSelection)
        SelectSelection = s;
    RedrawMe();
}

// With free set, the selection is destroyed here and null comes back; otherwise the caller
// receives it and owns it. Null is also the answer to a bad index.
std::unique_ptr<TKivSelection3> TKivLine3::DeleteSelection(int index, bool free) {
    if (index < 0 || index >= GetSelectionCount())
        return nullptr;
    std::unique_ptr<TKivSelection3> s = std::move(Selections[index]);
    Selections.erase(Selections.begin() + index);
    if (s.get() == SelectSelection) {
        if (!Selections.empty()) {
            SelectSelection = Selections.front().get();
            ActiveSelectionIndex = 0;
        } else {
            SelectSelection = nullptr;
            ActiveSelectionIndex = -1;
        }
    }
    // Abandons a drag in progress. Mode 1 matches no drag branch in MouseMove, and being nonzero
    // it also keeps hover handling off until MouseUp sets 0. Mode 6, a right-button press, is left
    // alone.
    if (MouseMode > 1 && MouseMode != 6)
        MouseMode = 1;
    // Called when the selection is already out of the list but not yet destroyed, so a handler can
    // still read it but no longer finds it by index.
    if (OnDeleteSelection)
        OnDeleteSelection(s.get());
    if (free) {
        s.reset();
    } else {
        s->OnRedraw = nullptr;
        s->ownerItem = nullptr;
    }
    // Closes the gap left by the removed entry: active 3 becomes 2 after deleting 1. If the chosen
    // selection was the one removed, the active index is 0 or -1 by now and this does nothing.
    if (index < ActiveSelectionIndex)
        --ActiveSelectionIndex;
    IndexSelectionList();
    RedrawMe();
    return s;
}

void TKivLine3::ClearSelections() {
    for (int i = GetSelectionCount() - 1; i >= 0; --i) {
        // Each selection is reported before it is destroyed, last one first.
        if (OnDeleteSelection)
            OnDeleteSelection(Selections[i].get());
        Selections[i].reset();
    }
    Selections.clear();
    SelectSelection = nullptr;
    ActiveSelectionIndex = -1;
    RedrawMe();
}

void TKivLine3::MoveSelection(int current, int target) {
    const int n = GetSelectionCount();
    if (n == 0)
        return;
    current = std::clamp(current, 0, n - 1);
    target = std::clamp(target, 0, n - 1);
    if (current == target)
        return;
    auto s = std::move(Selections[current]);
    Selections.erase(Selections.begin() + current);
    // The target is the index the selection ends up with, since it is removed before being put
    // back: in A B C D, moving 0 to 2 gives B C A D.
    Selections.insert(Selections.begin() + target, std::move(s));
    // Renumbered by hand because IndexSelectionList could sort by start position and so undo the
    // move just made.
    for (int i = 0; i < n; ++i)
        Selections[i]->Index = i;
    RedrawMe();
}

void TKivLine3::IndexSelectionList() {
    // A stable sort keeps selections with equal starts in their present order, so repeated calls
    // do not swap them.
    if (ReindexSelection)
        std::stable_sort(Selections.begin(), Selections.end(),
                         [](const auto& a, const auto& b) { return a->StartPos < b->StartPos; });
    for (int i = 0; i < GetSelectionCount(); ++i)
        Selections[i]->Index = i;
}

// Gives a selection the line's settings as they are now. Later changes reach it through the line's
// own setters, such as SetEnabled and SetTransparent.
void TKivLine3::SetSelectionProperty(TKivSelection3* s) {
    s->param = param;
    s->TLTextAlign = TLTextAlign;
    s->Enabled = Enabled;
    s->Visible = Visible;
    s->Transparency = Transparency;
    s->SetShowHint(ShowHint);
    s->SetEvents();
    s->GetSkinData();
}

void TKivLine3::SetSelectionEvent(TKivSelection3* s) {
    // This lambda and the next capture the line's address, so they must not be called once the
    // line is gone.
    s->OnRedraw = [this](TKivDrawItem3* item) { DrawSelection(item); };
    s->OnSelectionChange = [this](TObject* sender, TKivTLSelChanging kind, TKivLine3* line,
                                  TKivSelection3* sel, double a, double b, double fi, double fo) {
        SelectionChange(sender, kind, line, sel, a, b, fi, fo);
    };
    // Assigned directly, while the change event above goes through SelectionChange. When one of
    // these handlers on the line is replaced, SetEvents has to run again before existing
    // selections use the new one.
    s->OnSelectionChangeing = OnSelectionChangeing;
    s->OnAddEnvelopePoint = OnAddEnvelopePoint;
    s->OnDeleteEnvelopePoint = OnDeleteEnvelopePoint;
    s->OnChangeEnvelopePoint = OnChangeEnvelopePoint;
    s->SetEvents();
}

void TKivLine3::SetEvents() {
    for (auto& s : Selections)
        SetSelectionEvent(s.get());
}

void TKivLine3::SelectionChange(TObject* sender, TKivTLSelChanging kind, TKivLine3*,
                                TKivSelection3* s, double start, double end, double fadeIn,
                                double fadeOut) {
    // Start position is the sort key, so a change of another kind cannot disturb the order and
    // skips this. It runs before the event, so a handler sees up-to-date indices.
    if (kind == tlscStart)
        IndexSelectionList();
    if (OnSelectionChange)
        OnSelectionChange(sender, kind, this, s, start, end, fadeIn, fadeOut);
}

void TKivLine3::DrawSelection(TKivDrawItem3*) {
    RedrawMe();
}

// Hosted controls ----------------------------------------------------------------------------

int TKivLine3::AddControl(TControl* control) {
    if (!control)
        return -1;
    // Hidden while parent and position are set, so it does not show at its old place in between.
    control->Hide();
    Controls.push_back(control);
    if (TWinControl* host = Host())
        control->SetParent(host);
    // The control's own Left and Top are read as offsets within the line: with PaintRect at 20,
    // 100, a control at 5, 4 lands at 25, 104.
    const bool hidden =
        SetControlPos(control, control->Left() + PaintRect.left, control->Top() + PaintRect.top,
                      control->Width(), control->Height(), true, PaintRect);
    // A true result means the control was left hidden, for instance because it lies out of view;
    // making it visible then would undo that.
    if (!hidden)
        control->SetVisible(Visible && Expanded);
    // Stores the line's address so that code holding only the control can get back to its line.
    // The value is good only while the line exists.
    control->SetTag(reinterpret_cast<intptr_t>(this));
    control->SetEnabled(Enabled);
    RedrawMe();
    return GetControlCount() - 1;
}

TControl* TKivLine3::GetControl(int i) const {
    return i < 0 || i >= GetControlCount() ? nullptr : Controls[i];
}

void TKivLine3::DeleteControl(int index, bool free) {
    if (index < 0 || index >= GetControlCount())
        return;
    TControl* c = Controls[index];
    // Taken out of the list before it is deleted, so nothing that runs during its destruction
    // finds a dangling entry. Without free, the control keeps its parent, place and visibility,
    // and the caller looks after it.
    Controls.erase(Controls.begin() + index);
    if (free)
        delete c;
}

void TKivLine3::ClearControls(bool free) {
    if (free)
        for (int i = GetControlCount() - 1; i >= 0; --i)
            delete Controls[i];
    Controls.clear();
}

// Takes offsets within the line, and a negative width or height keeps the control's present size.
// True means that the control ended up hidden; false also covers a bad index.
bool TKivLine3::SetControlPos(int index, int left, int top, int width, int height) {
    TControl* c = GetControl(index);
    if (!c)
        return false;
    if (width < 0)
        width = c->Width();
    if (height < 0)
        height = c->Height();
    return SetControlPos(c, left + PaintRect.left, top + PaintRect.top, width, height, true,
                         PaintRect);
}

// Places a control in the owner's coordinates, trims it to the line and shows it only where it is
// in view; true means it stayed hidden. The view argument is the rectangle the line is about to
// occupy, needed because SetViewRect calls this before it updates PaintRect.
bool TKivLine3::SetControlPos(TControl* control, int left, int top, int width, int height,
                              bool notify, TRect view) {
    if (!control)
        return false;
    // During an update only the bounds are set, with no trimming, clipping or showing, so false
    // here does not mean that the control is visible.
    if (Updating) {
        control->SetBounds(left, top, width, height);
        return false;
    }
    // Cuts off what would hang below the line. With Height 40, view.top 100, top 110 and height
    // 50, the control would reach 60 into the line, so its height becomes 30.
    if (top + height - view.top > Height)
        height = std::max(0, static_cast<int>(Height - top + view.top));
    control->Hide();
    bool grow = false;
    // A control may pass the header's right edge only if option bit 2 is set and a handler can
    // widen the header. With a header of 150, left 120 and width 60, the handler is told 180;
    // otherwise the width is cut to 30.
    if (left + width > HW()) {
        if ((LineOptions & 2) && OnChangeHeadWidth)
            grow = true;
        else
            width = std::max(0, HW() - left);
    }
    auto* windowed = dynamic_cast<TWinControl*>(control);
    const bool straddles = top < FixedHeight && FixedHeight < top + height;
    bool hiddenByFixedArea = false;
    if (windowed && windowed->HandleAllocated()) {
        // Only the part below the non-scrolling area shows.
        if (straddles) {
            // Region coordinates count from the control's own corner: with FixedHeight 50 and top
            // 40, the first 10 rows are cut away.
            HRGN region = CreateRectRgn(0, FixedHeight - top, width, height);
            // After a successful call the system owns the region, so it is deleted here only on
            // failure.
            if (!SetWindowRgn(windowed->Handle(), region, TRUE))
                DeleteObject(region);
        } else {
            // Removes a region left from an earlier position, which would otherwise go on clipping
            // the control after it has scrolled clear of the fixed area.
            SetWindowRgn(windowed->Handle(), nullptr, TRUE);
        }
    } else if (straddles) {
        // Without a window handle there is nothing to attach a region to, so a control crossing
        // the boundary is hidden whole.
        hiddenByFixedArea = true;
    }
    TKivTimeLineOwner* owner = param ? param->owner : nullptr;
    const int clientHeight = owner ? owner->OwnerClientHeight() : 0;
    const bool shown =
        (!owner || (clientHeight >= DrawRect.top && DrawRect.bottom > FixedHeight)) && !Updating &&
        Expanded;
    // Set even when the control will stay hidden, because SetViewRect later shifts controls from
    // their current Left and Top.
    control->SetBounds(left, top, width, height);
    if (top + height <= FixedHeight || (owner && clientHeight < top) || !shown ||
        hiddenByFixedArea) {
        // The header may have to grow for a control that is out of view too. Internal
        // repositioning passes notify as false, so scrolling a line does not report a width.
        if (grow && notify && OnChangeHeadWidth)
            OnChangeHeadWidth(left + width);
        return true;
    }
    // A window with a handle may show partly clipped; any other control must start below the fixed
    // area.
    if (windowed && windowed->HandleAllocated())
        control->Show();
    else if (top > FixedHeight && (!owner || top <= clientHeight))
        control->Show();
    if (ItemCache && control->Visible())
        vcl::PaintNow(control);
    if (grow && notify && OnChangeHeadWidth)
        OnChangeHeadWidth(left + width);
    return !control->Visible();
}

void TKivLine3::SetVisibleControl(bool v) {
    // The requested value is not kept during an update: EndUpdate works it out again from Visible
    // and Expanded.
    if (Updating) {
        ControlsPending = true;
        return;
    }
    for (TControl* c : Controls)
        c->SetVisible(v && Expanded);
}

// Layout -------------------------------------------------------------------------------------

void TKivLine3::ReRectSelections() {
    // Left and right edges stay, only top and bottom follow the line: a Height of 40 with offsets
    // 2 and 3 gives 2 to 37.
    for (auto& s : Selections)
        s->SetDrawRect(TRect(s->DrawRect.left, SelectionTopOffset, s->DrawRect.right,
                             Height - SelectionBottomOffset),
                       true);
}

void TKivLine3::SetDrawRect(TRect r, bool) {
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
    // A hidden or collapsed line only remembers its rectangle; Height, selections and controls
    // stay as they are until a later call finds it shown.
    if (!Expanded || !Visible) {
        DrawRect = r;
        return;
    }
    // Needs the old rectangle, so it has to come before DrawRect is overwritten.
    const bool widthChanged = r.Width() != DrawRect.Width();
    // Compared with Height and not with the old rectangle, because the two can drift apart while
    // the line is collapsed: SetHeight may then change Height alone, and the branch above stores a
    // rectangle without it.
    const bool heightChanged = r.Height() != Height;
    DrawRect = r;
    if (widthChanged || heightChanged) {
        SkinCache.reset();
        Width = r.Width();
    }
    if (heightChanged) {
        // Height goes first, since ReRectSelections computes the bottom edges from it.
        Height = r.Height();
        ReRectSelections();
    }
    Changed = true;
    SetViewRect(TRect(HorzOffset, r.top, r.right, r.bottom));
}

void TKivLine3::SetViewRect(TRect r) {
    if (!Expanded || !Visible)
        return;
    TKivTimeLineOwner* owner = param ? param->owner : nullptr;
    const bool inView = !owner || (owner->OwnerClientHeight() >= r.top && r.bottom >= FixedHeight);
    if (Updating) {
        // Only the fact is noted, not the rectangle: EndUpdate builds the final one from DrawRect
        // and HorzOffset.
        ViewPending = true;
        return;
    }
    // PaintRect is deliberately untouched on this path. The controls have not moved, so the next
    // call in view must measure its shift from where they still stand.
    if (!inView) {
        SetVisibleControl(false);
        return;
    }
    // Controls move by the distance the line moved: from top 100 to 80, each goes up by 20.
    // PaintRect is updated only after the loop, as it is the base for this difference.
    const int dx = r.left - PaintRect.left, dy = r.top - PaintRect.top;
    for (TControl* c : Controls)
        SetControlPos(c, c->Left() + dx, c->Top() + dy, c->Width(), c->Height(), false, r);
    PaintRect = r;
}

void TKivLine3::SetHeightParagraph() {
    auto* record = SkinIndex != -1 ? SkinRecord<TKivLineSkinData>() : nullptr;
    SelectionTopOffset = record ? record->TopSelectionOffset : 2;
    SelectionBottomOffset = record ? record->BottomSelectionOffset : 3;
    ReRectSelections();
}

void TKivLine3::SetFixedHeight(int h) {
    if (h == FixedHeight)
        return;
    if (Updating)
        FixedPending = true;
    FixedHeight = h;
    // A line now wholly inside the fixed area goes through SetViewRect, which tests against the
    // new FixedHeight and hides its controls. With h 60, a line from 10 to 50 qualifies and one
    // from 40 to 80 does not.
    if (0 < DrawRect.top && DrawRect.top < h && 0 < DrawRect.bottom && DrawRect.bottom < h)
        SetViewRect(DrawRect);
}

void TKivLine3::ChangeHeadWidth(int w) {
    SkinCache.reset();
    if (param)
        param->HeadWidth = w;
    for (auto& s : Selections)
        s->SetHeaderWidth(w - HorzOffset);
    // Controls that stick out are narrowed, not moved: at a width of 100, one at 80 with width 40
    // shrinks to 20, and one starting beyond 100 gets width 0.
    for (TControl* c : Controls)
        if (c->Left() + c->Width() > w)
            c->SetWidth(std::max(0, w - c->Left()));
    RedrawMe();
}

int TKivLine3::WidthHead() {
    return HW();
}

void TKivLine3::SetParagraph(int p) {
    if (p == Paragraph)
        return;
    SkinCache.reset();
    Paragraph = p;
    if (Group && Expanded)
        for (TControl* c : Controls)
            SetControlPos(c, p + c->Left() - HorzOffset, c->Top(), c->Width(), c->Height(), false,
                          PaintRect);
    RedrawMe();
}

void TKivLine3::LineToGroup(int groupIndex) {
    TKivLineGroup3* group =
        groupIndex >= 0 && param && param->owner ? param->owner->OwnerGroup(groupIndex) : nullptr;
    if (groupIndex >= 0)
        Changed = true;
    SkinCache.reset();
    // The indent applies only under a group: with no group, or with a hidden group that leaves its
    // lines on show, the line starts at 0. A negative groupIndex counts as no group.
    HorzOffset = !group || (!group->Visible && !group->HideLineIfHideGroup) ? 0 : Paragraph;
    // Selections get the header width without the indent: 150 with an offset of 20 gives them 130.
    for (auto& s : Selections)
        s->SetHeaderWidth(HW() - HorzOffset);
    SetViewRect(TRect(HorzOffset, DrawRect.top, DrawRect.right, DrawRect.bottom));
}

void TKivLine3::ExpandCollapse(bool e) {
    if (e == Expanded)
        return;
    Expanded = e;
    // Comes after Expanded is changed, because SetVisibleControl combines its argument with that
    // flag.
    SetVisibleControl(Visible);
    for (auto& s : Selections)
        s->SetHeaderWidth(HW() - HorzOffset);
}

void TKivLine3::SetHeight(int h) {
    if (h == Height)
        return;
    // A handler takes over completely: Height is not touched here and changes only when a layout
    // call such as SetDrawRect follows.
    if (OnChangeHeight)
        OnChangeHeight(nullptr, this, h);
    else if (Expanded)
        SetDrawRect(TRect(DrawRect.left, DrawRect.top, DrawRect.right, DrawRect.top + h), true);
    else
        Height = h;
    RedrawMe();
}

int TKivLine3::GetIndexInGroup() const {
    // In the global numbering a group is followed by its lines: with the group at 4, the line at 6
    // has index 1 within it.
    return Group ? GlobalIndex - Group->GlobalIndex - 1 : Index;
}

void TKivLine3::BeginUpdate() {
    // A flag and not a counter, so updates do not nest: the first EndUpdate ends them.
    Updating = 1;
    VisibleAtUpdate = Visible && Expanded;
    ViewPending = false;
}

void TKivLine3::EndUpdate() {
    // Cleared first, otherwise the SetViewRect calls below would only mark themselves as pending
    // again.
    Updating = 0;
    // The replay uses the line's present rectangle and indent, so several moves during the update
    // end in one final placement.
    const TRect r(HorzOffset, DrawRect.top, DrawRect.right, DrawRect.bottom);
    if (Expanded && !(PaintRect == DrawRect) && ViewPending) {
        SetViewRect(r);
    } else if (FixedPending) {
        FixedPending = false;
        SetViewRect(r);
    }
    if (ControlsPending) {
        ControlsPending = false;
        SetViewRect(r);
        // Controls are switched only if the line's effective visibility differs from what
        // BeginUpdate recorded.
        if ((Visible && Expanded) != VisibleAtUpdate)
            SetVisibleControl(Visible);
    }
}

void TKivLine3::SetVisible(bool v) {
    // A line cannot be shown on its own while its group is hidden and hides its lines with it; the
    // request is dropped.
    if (v && Group && !Group->Visible && Group->HideLineIfHideGroup)
        return;
    if (v == Visible)
        return;
    SetVisibleControl(v);
    TKivBaseLine3::SetVisible(v);
}

bool TKivLine3::IsVisible() {
    // Being collapsed hides a line only when it belongs to a group.
    if (Group && !Expanded)
        return false;
    return TKivBaseLine3::IsVisible();
}

bool TKivLine3::IsLineVisible() {
    // Tests whether the line is on screen, not just switched on. The comparisons include the
    // borders, so a line ending exactly at FixedHeight still counts.
    if (!Visible || DrawRect.bottom < FixedHeight || DrawRect.right < 0)
        return false;
    TKivTimeLineOwner* owner = param ? param->owner : nullptr;
    return !owner || (owner->OwnerClientHeight() >= DrawRect.top &&
                      owner->OwnerClientWidth() >= DrawRect.left);
}

void TKivLine3::SetEnabled(bool e) {
    if (e != Enabled) {
        TKivBaseLine3::SetEnabled(e);
        for (TControl* c : Controls)
            c->SetEnabled(e);
        for (auto& s : Selections)
            s->SetEnabled(e);
    }
    RedrawMe();
}

void TKivLine3::SetSelected(bool s) {
    if (s != Selected)
        TKivBaseLine3::SetSelected(s);
}

void TKivLine3::SetShowHint(bool v) {
    if (v == ShowHint)
        return;
    TKivBaseLine3::SetShowHint(v);
    for (auto& s : Selections)
        s->SetShowHint(v);
}

void TKivLine3::SetFont(TFont* font) {
    if (!font || font == Font.get())
        return;
    // The settings are copied into the line's own font, so the caller keeps its object. Passing in
    // that same font was already ruled out above.
    Font->Assign(font);
    for (auto& s : Selections)
        s->SetFont(font);
    RedrawMe();
}

// The argument is ignored: selections take the line's own Visible, so that has to be set before
// this call.
void TKivLine3::SetVisibleSelection(bool) {
    for (auto& s : Selections)
        s->SetVisible(Visible);
}

void TKivLine3::SetTransparent(float x) {
    // NaN fails comparisons, so it would pass through std::min below unchanged.
    if (std::isnan(x))
        return;
    // The sign is dropped and the value capped: -0.4 becomes 0.4 and 3 becomes 1.
    x = std::min(std::fabs(x), 1.0f);
    Transparency = x;
    for (auto& s : Selections)
        s->Transparency = x;
    // Only the second drawing pass of spInsertIn lines uses the selections' transparency; the
    // first pass is opaque, so other lines would look the same.
    if (Superposition == spInsertIn)
        RedrawMe();
}

void TKivLine3::FullRepaint() {
    if (Superposition != spInsertIn || Selections.empty())
        return;
    Changed = true;
    for (auto& s : Selections)
        s->Changed = true;
}

void TKivLine3::Zoom() {
    for (auto& s : Selections)
        s->Zoom();
    Changed = true;
    // The cached picture has the areas outside the cursor range painted at pixel positions, which
    // a new zoom makes stale.
    SkinCache.reset();
}

void TKivLine3::GetSkinData() {
    TKivBaseLine3::GetSkinData();
    for (auto& s : Selections)
        s->GetSkinData();
}

TRect TKivLine3::GetRectForPaint() {
    auto* record = SkinIndex != -1 ? SkinRecord<TKivLineSkinData>() : nullptr;
    // Reaches above the line by the skin's DrawOffset, so that a skin can draw over the line's top
    // edge: top 100 with offset 6 gives 94. The left side starts at the indent.
    return TRect(DrawRect.left + HorzOffset, DrawRect.top - (record ? record->DrawOffset : 0),
                 DrawRect.right, DrawRect.bottom);
}

// Hit tests and mouse ------------------------------------------------------------------------

int TKivLine3::HitTest(TPoint pt, TKivDrawItem3* item) {
    // Result codes: 2 is the header, 1000 no hit on this selection, 1001 its body, 1002 its start
    // edge, 1003 its end edge, and 1004 a part that the selection's own hit test reported.
    const int hw = HW();
    if (pt.x < hw)
        return 2;
    auto* s = dynamic_cast<TKivSelection3*>(item);
    if (!s)
        return 1000;
    // The selection is asked in its own coordinates: with a header of 150 and the line at 100, the
    // point 230, 115 becomes 80, 15. Codes 2003 and 2004 beat the edge grips, while 2001 and 2002
    // count only after them.
    const int inner = s->HitTest(TPoint(pt.x - hw, pt.y - DrawRect.top), nullptr);
    if (inner == 2003 || inner == 2004)
        return 1004;
    TRect r = s->DrawRect;
    OffsetRect(&r, hw, DrawRect.top);
    const int x = pt.x;
    // An outer band grips only where no other selection covers the point.
    auto covered = [&](int px) {
        for (auto& o : Selections)
            if (o.get() != s && o->DrawRect.left + hw <= px && o->DrawRect.right + hw >= px)
                return true;
        return false;
    };
    // For a selection from 200 to 260, x 200 to 202 inside and 195 to 199 outside grip the start;
    // 258 to 259 inside and 260 to 265 outside grip the end. The bands test x alone. In a very
    // narrow selection the start wins.
    if (r.left <= x && x < r.left + 3)
        return 1002;
    if (r.left - 6 < x && x < r.left)
        return covered(x) ? 1000 : 1002;
    if (r.right - 3 < x && x < r.right)
        return 1003;
    if (r.right <= x && x < r.right + 6)
        return covered(x) ? 1000 : 1003;
    if (inner == 2001 || inner == 2002)
        return 1004;
    return r.Contains(pt) ? 1001 : 1000;
}

// Finds the selection a point acts on and puts its index in index, or -1. On a selected line the
// chosen selection is tried first and its edges win at once, but its body is only remembered, so a
// neighbour's edge lying over it can still be gripped.
int TKivLine3::FullHitTest(TPoint pt, int& index) {
    index = -1;
    int body = -1;
    int last = 1000;
    if (Selected && SelectSelection && SelectSelection->IsVisible()) {
        last = HitTest(pt, SelectSelection);
        if (last > 1001) {
            index = SelectSelection->Index;
            // Callers treat an inner part like the body: both are passed on to the selection,
            // which finds the part again itself.
            return last == 1004 ? 1001 : last;
        }
        if (last == 1001)
            body = SelectSelection->Index;
    }
    for (int i = 0; i < GetSelectionCount(); ++i) {
        TKivSelection3* s = Selections[i].get();
        if (!s->Enabled || !s->IsVisible() || (Selected && s == SelectSelection))
            continue;
        last = HitTest(pt, s);
        if (last > 1001 || (last == 1001 && body < 0)) {
            index = i;
            return last == 1004 ? 1001 : last;
        }
    }
    if (body >= 0) {
        index = body;
        return 1001;
    }
    return last;
}

int TKivLine3::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (!Visible)
        return -1;
    int i = -1;
    const int c = FullHitTest(TPoint(x, y), i);
    TKivSelection3* s = GetSelection(i);
    if (c == 1001 && s) {
        ActiveSelectionIndex = i;
        const int r = s->MouseDown(button, shift, x - HW(), y - DrawRect.top);
        // MouseMode steers the later moves and the release: 2 is a press on the body, 3 a drag of
        // the start, 4 of the end, 5 a drag the selection handles itself, 6 the right button.
        // CursorAccepted comes from the last hover, so a refusal there blocks the press.
        MouseMode = !CursorAccepted ? 0 : (r > 0 ? 5 : (button == mbRight ? 6 : 2));
    } else if ((c == 1002 || c == 1003) && CursorAccepted && s) {
        ActiveSelectionIndex = i;
        if (param) {
            // Starts the drag from the present edges, so a press and release without a move in
            // between writes the same positions back.
            param->MoveStartPos = s->StartPos;
            param->MoveEndPos = s->EndPos;
        }
        MouseMode = button == mbRight ? 6 : (c == 1002 ? 3 : 4);
        // True announces that the end edge is the one to move. MouseUp closes the change with
        // EndExternChange.
        s->BeginExternChange(c == 1003);
    }
    if (c == 1000)
        return -1;
    // A disabled line still returns the index that was hit, but no drag begins.
    if (!Enabled)
        MouseMode = 0;
    return i;
}

int TKivLine3::MouseMove(TShiftState shift, int x, int y, const TKivTLTryChangeCursor& handler,
                         bool& accept) {
    if (!Visible || !Enabled)
        return -1;
    TKivTimeLineOwner* owner = param ? param->owner : nullptr;
    TKivSelection3* s = GetSelection(ActiveSelectionIndex);
    // A body drag moves nothing here; the returned index tells the caller which selection is
    // meant.
    if (MouseMode == 2 && s) {
        if (owner)
            owner->SetOwnerCursor(crDefault, false);
        return ActiveSelectionIndex;
    }
    if ((MouseMode == 3 || MouseMode == 4) && s && param) {
        // References, so each correction below lands in param, where MouseUp reads the edges if
        // only a move rectangle was drawn.
        double& a = param->MoveStartPos;
        double& b = param->MoveEndPos;
        if (MouseMode == 3) {
            // Query with 6 turns a pixel distance from the header's end into a position comparable
            // with StartPos.
            a = Query(6, x - HW());
            b = s->EndPos;
            CorrectSuperPos(a, b, s, 1, s->AlignGroup, true);
        } else {
            a = s->StartPos;
            b = Query(6, x - HW());
            // The moving edge goes first in both calls, so here the end stands in the place that
            // the start has above.
            CorrectSuperPos(b, a, s, 2, s->AlignGroup, true);
        }
        // The least length is the sum of the fades when they are enabled, otherwise 1. Fades of
        // 300 and 200 require 500.
        const int m = Trunc(s->FadeIn + s->FadeOut);
        double length = 0;
        if (s->FadeEnabled && m > 0 && m > b - a)
            length = m;
        else if (b - a < 1)
            length = 1;
        if (length > 0) {
            // The edge that is not dragged stays put: with the end at 1000 and a least length of
            // 500, dragging the start to 700 puts it back to 500.
            if (MouseMode == 3)
                a = b - length;
            else
                b = a + length;
        }
        // Two ways to follow a drag: report the tentative edges and repaint, leaving the selection
        // alone until MouseUp, or move the selection itself on each step.
        if (param->DrawMoveRectIfSelectChange) {
            double fi = s->FadeIn, fo = s->FadeOut;
            if (OnSelectionChangeing)
                OnSelectionChangeing(param->sender, MouseMode == 3 ? tlscStart : tlscEnd, this, s,
                                     a, b, fi, fo);
            if (owner)
                owner->RepaintOwner();
        } else {
            s->SetViewRect(a, b, true);
            if (s->Changed)
                RedrawMe();
        }
        return ActiveSelectionIndex;
    }
    if (MouseMode == 5 && s) {
        s->MouseMove(shift, x - HW(), y - DrawRect.top, handler, accept);
        return ActiveSelectionIndex;
    }
    // Reached with a button held but nothing to drag, as in mode 6 or in mode 1 after the dragged
    // selection was deleted. Hover handling must stay off then.
    if (MouseMode != 0)
        return -1;
    int i = -1;
    const int c = FullHitTest(TPoint(x, y), i);
    TKivSelection3* hit = GetSelection(i);
    if (c == 1001 && hit) {
        hit->MouseMove(shift, x - HW(), y - DrawRect.top, handler, accept);
        CursorAccepted = accept;
        return i;
    }
    if ((c == 1002 || c == 1003) && hit) {
        accept = true;
        // The handler can refuse the edge through accept; the answer is kept for the next
        // MouseDown. The codes 3 and 4 equal the modes that a press would set.
        if (handler)
            handler(param ? param->sender : nullptr, hit, c == 1002 ? 3 : 4, accept);
        CursorAccepted = accept;
        if (accept && owner)
            owner->SetOwnerCursor(c == 1002 ? kivtlcursor::MoveLB : kivtlcursor::MoveRB, false);
        return i;
    }
    if (owner)
        owner->SetOwnerCursor(crDefault, false);
    return -1;
}

int TKivLine3::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (!Visible)
        return -1;
    const int former = ActiveSelectionIndex;
    if (TKivSelection3* s = GetSelection(ActiveSelectionIndex)) {
        if (MouseMode == 5) {
            s->MouseUp(button, shift, x - HW(), y - DrawRect.top);
        } else {
            // Has to precede the commit below, which reads the edges back from the selection.
            if ((MouseMode == 3 || MouseMode == 4) && param && param->DrawMoveRectIfSelectChange)
                s->SetViewRect(param->MoveStartPos, param->MoveEndPos, true);
            if (MouseMode == 3) {
                const double v = Trunc(s->StartPos);
                s->StartPos -= 10; // the setter always sees a change and reports it
                s->SetStartPos(v);
            } else if (MouseMode == 4) {
                const double v = Trunc(s->EndPos);
                s->EndPos -= 10;
                s->SetEndPos(v);
            }
            if (s->MouseMode == -1)
                s->EndExternChange();
        }
    }
    ActiveSelectionIndex = -1;
    MouseMode = 0;
    return former;
}

bool TKivLine3::DblClick(TPoint pt) {
    // The first selection that takes the click ends the search; otherwise the base class gets it,
    // and the result is true in both cases.
    for (auto& s : Selections)
        if (s->DblClick(TPoint(pt.x - HW(), pt.y - DrawRect.top)))
            return true;
    TKivBaseLine3::DblClick(pt);
    return true;
}

// Moving selections --------------------------------------------------------------------------

bool TKivLine3::CorrectSuperPos(double& a, double& b, TKivSelection3* s, short type, int alignGroup,
                                bool flag) {
    // The type says what moves: 1 the start, 2 the end, 3 the whole selection. For type 2, a holds
    // the end and b the start. Each bound applies only if its flag in param is set.
    const double L = Query(3, 4.0);
    const double R = Query(3, 5.0);
    const bool useL = param && param->UseLBoundWhenMoveSelection;
    const bool useR = param && param->UseRBoundWhenMoveSelection;
    if (type == 2) {
        // The moving end against the right bound, the fixed start against the left one.
        if (useR && a > R)
            a = R;
        if (useL && b < L)
            b = L;
    } else {
        if (useL && a < L)
            a = L;
        if (useR && b > R)
            b = R;
    }
    // Runs before the overlap rules, so whatever position it leaves still has to pass them.
    if (Query(11, 7.0) > 0 && alignGroup >= 0 && param && param->CheckAlign)
        param->CheckAlign(a, b, alignGroup, type, flag, s);
    // Selections on such a line may overlap, so none of them limits the position.
    if (Superposition == spInsertIn)
        return true;
    const double len = b - a;
    if (type == 3) {
        if (useL && a < L) {
            a = L;
            b = L + len;
        } else if (useR && b > R) {
            if (len > R - L) {
                a = L;
                b = L + len;
            } else {
                b = R;
                a = R - len;
            }
        }
        // Only a whole move can fail: when no free place is found, or when the place found lies
        // across a bound that is in force.
        if (!ExistFreeSpace(a, b, s))
            return false;
        return !((useR && b > R && a > L) || (useL && a < L));
    }
    for (auto& o : Selections) {
        if (o.get() == s)
            continue;
        if (type == 1) {
            // A start dragged into another selection, or past it so as to swallow it, snaps to
            // that one's end. With another at 100 to 200, a start of 150 becomes 200, and so does
            // 50 if the end is at 300.
            if ((a >= o->StartPos && a < o->EndPos) || (a <= o->StartPos && b > o->EndPos))
                a = o->EndPos;
        } else {
            // The mirror case, with a as the end: with another selection at 300 to 400, an end of
            // 350 snaps to 300, and so does 450 when the start is at 100.
            if ((a > o->StartPos && a <= o->EndPos) || (b < o->StartPos && a >= o->EndPos))
                a = o->StartPos;
        }
    }
    return true;
}

// Moves the span at most once, keeping its length, until it touches the selection in its way. With
// another at 100 to 200, 150 to 250 becomes 200 to 300, and 50 to 120 becomes 30 to 100. A second
// collision gives false, and start and end then keep the shifted values.
bool TKivLine3::ExistFreeSpace(double& start, double& end, TKivSelection3* s) {
    const double len = end - start;
    bool moved = false;
    for (;;) {
        bool collision = false;
        for (auto& o : Selections) {
            if (o.get() == s)
                continue;
            if ((start > o->StartPos && start < o->EndPos) ||
                (start <= o->StartPos && end >= o->EndPos)) {
                if (moved)
                    return false;
                start = o->EndPos;
                end = start + len;
                collision = true;
            } else if (end > o->StartPos && end < o->EndPos) {
                if (moved)
                    return false;
                end = o->StartPos;
                start = end - len;
                collision = true;
            }
            // A shift can run into a selection already passed, so the scan starts again from the
            // first one.
            if (collision)
                break;
        }
        if (!collision)
            return true;
        moved = true;
    }
}

int TKivLine3::GetInsertSelectionIndex(int x, TKivSelection3* s) {
    if (!s)
        return -1;
    const double p = Query(6, x - HW());
    for (int i = 0; i < GetSelectionCount(); ++i) {
        const TKivSelection3* o = Selections[i].get();
        // The sign gives the side and the size gives the index plus one, so index 0 can carry a
        // sign too: a hit on selection 2 returns 3 if it starts at or after s, and -3 if before.
        if (o->StartPos <= p && p <= o->EndPos)
            return o->StartPos >= s->StartPos ? i + 1 : ~i;
    }
    return s->Index + 1;
}

void TKivLine3::SeparateContinualSelection(int k, TKivSelection3* s, double start, double end) {
    if (!s || GetSelectionCount() < std::abs(k))
        return;
    // Undoes that coding: 3 and -3 both name selection 2.
    const int ti = k > 0 ? k - 1 : -k - 1;
    TKivSelection3* t = GetSelection(ti);
    if (!t) // k 0 names no selection
        return;
    const double len = s->EndPos - s->StartPos;
    // The run is judged by where t stood before the others were moved out of the way.
    const double tStart = t->StartPos, tEnd = t->EndPos;
    const bool meets = tStart <= end && tEnd >= start;
    if (k > 0) {
        // Closes the gap that s leaves: the selections after it, up to and including t, slide left
        // by its length and s takes the freed end. With s at 0 to 100 and t at 100 to 250, t goes
        // to 0 to 150 and s to 150 to 250.
        for (auto& o : Selections)
            if (o.get() != s && o->StartPos >= s->StartPos && o->EndPos <= tEnd)
                o->SetViewRect(o->StartPos - len, o->EndPos - len, true);
        if (meets)
            s->SetViewRect(tEnd - len, tEnd, true);
        else
            s->SetViewRect(start, end, true);
    } else {
        // The same to the left: with t at 0 to 150 and s at 150 to 250, t goes to 100 to 250 and s
        // to 0 to 100.
        for (auto& o : Selections)
            if (o.get() != s && o->StartPos <= s->StartPos && o->EndPos >= tEnd)
                o->SetViewRect(o->StartPos + len, o->EndPos + len, true);
        if (meets)
            s->SetViewRect(tStart, tStart + len, true);
        else
            s->SetViewRect(start, end, true);
    }
}

// Makes room for s in pixels by pushing neighbours to one side. With noApply it only reports
// whether that fits. Run it that way first: an applying call moves neighbours as it goes and does
// not put them back when it then returns false.
bool TKivLine3::MoveSelection(long left, long right, bool noApply, bool toRight, TKivSelection3* s,
                              long minX, long maxX) {
    if (!s)
        return false;
    const int hw = HW();
    // Each neighbour is pushed at most once, which also guarantees that the loop ends.
    std::vector<bool> moved(Selections.size(), false);
    const long width = right - left;
    long tl = left, tr = right;
    // Keeps the width when clamping: with minX 150, 140 to 200 becomes 150 to 210.
    if (tl < minX) {
        tl = minX;
        tr = minX + width;
    } else if (tr > maxX) {
        tr = maxX;
        tl = maxX - width;
    }
    long wl = left, wr = right;
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < Selections.size(); ++i) {
            TKivSelection3* o = Selections[i].get();
            if (o == s || moved[i])
                continue;
            const long ol = o->DrawRect.left + hw, orr = o->DrawRect.right + hw;
            const long ow = orr - ol;
            if (!((ol >= wl && ol < wr) || (wl >= ol && wl < orr)))
                continue;
            moved[i] = true;
            if (toRight) {
                // The occupied span grows by the neighbour's width and the neighbour takes the new
                // piece: for a span of 200 to 300, one at 280 to 340 goes to 300 to 360.
                wr += ow;
                if (wr > maxX)
                    return false;
                if (!noApply)
                    o->SetDrawRect(
                        TRect(wr - ow - hw, o->DrawRect.top, wr - hw, o->DrawRect.bottom), true);
            } else {
                // The same on the left: for a span of 200 to 300, one at 150 to 220 goes to 130 to
                // 200.
                wl -= ow;
                if (wl < minX)
                    return false;
                if (!noApply)
                    o->SetDrawRect(
                        TRect(wl - hw, o->DrawRect.top, wl + ow - hw, o->DrawRect.bottom), true);
            }
            // The wider span may now reach neighbours checked earlier, so the scan starts over.
            changed = true;
            break;
        }
    }
    if (!noApply)
        s->SetDrawRect(TRect(tl - hw, SelectionTopOffset, tr - hw, Height - SelectionBottomOffset),
                       true);
    return true;
}

// Painting -----------------------------------------------------------------------------------

void TKivLine3::DrawItem(TBitmap* bitmap, Gdiplus::Graphics* graphics) {
    if (!bitmap)
        return;
    const int w = bitmap->Width(), h = bitmap->Height();
    // The bitmap begins at the indent, so the header takes up less of it: 150 with an offset of 20
    // leaves 130.
    const int head = HW() - HorzOffset;
    if (DefaultDraw) {
        if (SkinIndex == -1 || !SkinRecord<TKivLineSkinData>()) {
            DrawItemRect(bitmap, TRect(0, 0, head, h), clBtnFace);
            DrawFrameRect(bitmap->Canvas(), clBtnShadow, true, 0, 0, head, h);
            TColor body = ColorToRGB(clBtnFace);
            // The shade shows the state: shifted by 90 when selected, by 30 when not, and left
            // plain when disabled.
            if (Enabled)
                body = ColorChannelsChange(body, Selected ? 90 : 30);
            DrawItemRect(bitmap, TRect(head, 0, w, h), body);
            DrawFrameRect(bitmap->Canvas(), clBtnShadow, true, head, 0, w, h);
        } else if (SkinCache) {
            graphics->DrawImage(SkinCache.get(), 0, 0);
        } else {
            auto* record = SkinRecord<TKivLineSkinData>();
            std::unique_ptr<TBitmap> picture = KivSkinPicture(OwnerSkin(), record->PictureIndex);
            TRect body(head, 0, w, h);
            const double minCursor = Query(3, 9.0);
            // A negative limit is ignored. Otherwise the part before it gets its own picture: with
            // the header at 130 and the limit at pixel 80, the strip runs from 130 to 210 and the
            // body starts at 210.
            if (minCursor >= 0) {
                const int p = Trunc(Query(4, minCursor));
                if (p > 0) {
                    const TRect& src = FirstSet({{!Enabled, &record->DisLeftLineRect},
                                                 {Selected, &record->SelLeftLineRect}},
                                                record->LeftLineRect);
                    const TRect dest(head, 0, std::min(head + p, w), h);
                    if (!src.IsEmpty() && picture)
                        DrawSkinRect(picture.get(), bitmap, dest, src, record->LLLTPoint,
                                     record->LLRBPoint);
                    body.left = dest.right;
                }
            }
            const double maxCursor = Query(3, 10.0);
            if (maxCursor >= 0) {
                // A limit to the left of the visible range counts as 0, so the strip covers the
                // whole body area and the check before the body is drawn finds nothing left.
                const int p = std::max(0, Trunc(Query(4, maxCursor)));
                if (w > p) {
                    const TRect& src = FirstSet({{!Enabled, &record->DisRightLineRect},
                                                 {Selected, &record->SelRightLineRect}},
                                                record->RightLineRect);
                    const TRect dest(head + p, 0, w, h);
                    if (!src.IsEmpty() && picture)
                        DrawSkinRect(picture.get(), bitmap, dest, src, record->RLLTPoint,
                                     record->RLRBPoint);
                    body.right = dest.left;
                }
            }
            if (record->SkinRect.IsEmpty())
                return; // only the areas outside the cursor range
            const TRect& source =
                FirstSet({{!Enabled, &record->DisabledRect}, {Selected, &record->ActivedRect}},
                         record->SkinRect);
            if (picture && !body.IsEmpty())
                DrawSkinRect(picture.get(), bitmap, body, source, record->ClRect, record->LTPoint,
                             record->RTPoint, record->LBPoint, record->RBPoint);
            // The entry that always holds lets HeaderRect be passed over when it is empty, so that
            // the body's SkinRect serves for the header as well.
            const TRect& header = FirstSet({{!Enabled, &record->HeaderDisabledRect},
                                            {Selected, &record->HeaderSelectedRect},
                                            {true, &record->HeaderRect}},
                                           record->SkinRect);
            if (picture && head > 0)
                DrawSkinRect(picture.get(), bitmap, TRect(0, 0, head, h), header,
                             record->HeaderClientRect, record->LTHPoint, record->RTHPoint,
                             record->LBHPoint, record->RBHPoint);
            // Saved before the caption and selections are drawn, so the picture stays usable while
            // those change.
            SkinCache = CacheOf(bitmap);
        }
    }
    DrawInternalArea(bitmap, graphics, TRect(HW(), 0, w, h));
}

void TKivLine3::DrawInternalArea(TBitmap* bitmap, Gdiplus::Graphics* graphics, TRect r) {
    // The bitmap ends where the header does, which leaves no room for a caption or selections.
    if (HW() - HorzOffset == r.right)
        return;
    // Drawn first, so selections cover the caption where they meet.
    DrawAlignText(bitmap->Canvas(), Caption, r, GetFont(), TLTextAlign);
    for (auto& s : Selections) {
        const float t = s->Transparency;
        // The first pass is opaque; each selection's own transparency is put back right after its
        // drawing.
        s->Transparency = 1.0f;
        s->Draw(bitmap, graphics);
        s->Transparency = t;
    }
    if (Superposition != spInsertIn)
        return;
    // On lines where selections may overlap, a second pass draws them again with their own
    // transparency.
    for (auto& s : Selections)
        if (!(Selected && s.get() == SelectSelection))
            s->Draw(bitmap, graphics);
    // Drawn last, so the chosen selection of a selected line lies on top of its neighbours.
    if (Selected && SelectSelection)
        SelectSelection->Draw(bitmap, graphics);
}
