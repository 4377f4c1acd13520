/*
 * Turns edits of columns and of their list into notices for the view, and mouse input on the
 * header into clicks and width drags. A column's setter reports to its owner, which forwards to
 * the view; list edits go out through Notify. The mouse methods share four column indexes, with -1
 * for none: MouseMove finds the hot column and the divider, MouseDown picks a press or a drag from
 * them, and MouseUp ends either. DrawHeader reads the hot and pressed indexes, and hit tests rely
 * on the header area having been set.
 */
#include "itemview/UcpColumns.h"

#include <algorithm>
#include <cstdlib>

#include "itemview/UcpContainer.h"
#include "itemview/UcpLayoutSkinPainter.h"
#include "itemview/UcpStackView.h"
#include "itemview/UcpUtils.h"
#include "platform/skin/SkinData.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/graphics/Canvas.h"

void UcpDrawAlignedText(TCanvas* Canvas, const TRect& Rect, std::string Text, TAlignment Alignment,
                        int Margin) {
    // The margin counts on the aligned side only. With a rectangle from 0 to 100, a margin of 4
    // and text 30 wide, x is 4 on the left, 66 on the right and 35 centred.
    if (!Canvas || Text.empty())
        return;
    const int m = Alignment == taCenter ? 0 : Margin;
    if (Canvas->TextWidth(Text) + m > Rect.Width())
        Text = UcpClipToWidth(Text, Canvas, Rect.Width() - m);
    // Measured again because clipping may have shortened the text.
    const int tw = Canvas->TextWidth(Text);
    const int y = Rect.top + (Rect.Height() - Canvas->TextHeight(Text)) / 2;
    int x = Rect.left + m;
    if (Alignment == taRightJustify)
        x = Rect.right - m - tw;
    else if (Alignment == taCenter)
        x = Rect.left + (Rect.Width() - tw) / 2;
    Canvas->TextRect(Rect, x, y, Text);
}

// ---- UcpColumn --------------------------------------------------------------------------------

int UcpColumn::GetIndex() const {
    return owner_ ? owner_->IndexOf(this) : -1;
}

void UcpColumn::SetOwner(UcpColumns* Value) {
    owner_ = Value;
    // Writes the field directly: Add and Insert set the owner before the column is in the list, so
    // a notice from here would carry index -1.
    if (owner_ && width_ < owner_->MinColumnWidth())
        width_ = owner_->MinColumnWidth();
}

void UcpColumn::SetWidth(int Value) {
    if (Value < 1 || Value == width_)
        return;
    if (owner_)
        Value = std::max(Value, owner_->MinColumnWidth());
    // Checked again after raising: with width and minimum both 10, a request for 5 becomes 10 and
    // sends no notice.
    if (Value == width_)
        return;
    width_ = Value;
    ColumnChanged(UcpColumnChangeEventDesc::ckWidth);
}

void UcpColumn::SetCaption(const std::string& Value) {
    if (Value == caption_)
        return;
    caption_ = Value;
    ColumnChanged(UcpColumnChangeEventDesc::ckCaption);
}

void UcpColumn::SetAlignment(TAlignment Value) {
    if (Value == alignment_)
        return;
    alignment_ = Value;
    ColumnChanged(UcpColumnChangeEventDesc::ckAlignment);
}

void UcpColumn::SetMargin(int Value) {
    if (Value == margin_)
        return;
    margin_ = Value;
    ColumnChanged(UcpColumnChangeEventDesc::ckMargin);
}

void UcpColumn::SetVisible(bool Value) {
    if (Value == visible_)
        return;
    visible_ = Value;
    ColumnChanged(UcpColumnChangeEventDesc::ckVisible);
}

void UcpColumn::ColumnChanged(UcpColumnChangeEventDesc::UcpChangeKind Kind) {
    // Without an owner the new value is simply kept. The notice lives on the stack, so receivers
    // must not hold on to it.
    if (!owner_)
        return;
    UcpColumnChangeEventDesc desc(GetIndex(), Kind);
    owner_->ColumnChanged(&desc);
}

// ---- UcpColumns -------------------------------------------------------------------------------

UcpColumns::UcpColumns(UcpStackView* View)
    : view_(View), painter_(std::make_unique<UcpLayoutSkinPainter>()) {
    // A first value for the cursor to restore; SetDragCursor replaces it each time the resize
    // cursor goes on.
    if (view_ && view_->Container())
        savedCursor_ = view_->Container()->Cursor();
}

UcpColumns::~UcpColumns() {
    // Columns the list destroys on deletion are its own and go with it; the others stay in
    // their creator's hands and must not keep pointing here.
    for (UcpColumn* c : columns_) {
        if (AllowColumnsDestroying)
            delete c;
        else if (c->Owner() == this)
            c->SetOwner(nullptr);
    }
}

// Called after the list was edited, so the view sees the new order and count while it handles the
// notice.
void UcpColumns::Notify(int OldIndex, int NewIndex) {
    UcpColumnsChangeEventDesc desc(OldIndex, NewIndex);
    ColumnsChanged(&desc);
}

int UcpColumns::Add(UcpColumn* Column) {
    if (!Column)
        return -1;
    Column->SetOwner(this);
    columns_.push_back(Column);
    const int index = GetCount() - 1;
    Notify(-1, index);
    return index;
}

void UcpColumns::Insert(int Index, UcpColumn* Column) {
    // An index equal to the count is allowed and appends.
    if (!Column || Index < 0 || Index > GetCount())
        return;
    Column->SetOwner(this);
    columns_.insert(columns_.begin() + Index, Column);
    Notify(-1, Index);
}

void UcpColumns::Delete(int Index) {
    if (Index < 0 || Index >= GetCount())
        return;
    UcpColumn* c = columns_[Index];
    // Taken out of the list first, so the list no longer holds the pointer when the column is
    // freed or released.
    columns_.erase(columns_.begin() + Index);
    if (AllowColumnsDestroying)
        delete c;
    else
        c->SetOwner(nullptr);
    // A resize or press on a column that is gone ends here.
    if (trackedColumn_ >= GetCount())
        trackedColumn_ = -1;
    Notify(Index, -1);
}

void UcpColumns::Clear() {
    // Each column goes through Delete, so clearing three columns sends three notices of (0, -1).
    while (GetCount() > 0)
        Delete(0);
}

void UcpColumns::Move(int CurIndex, int NewIndex) {
    const int n = GetCount();
    if (CurIndex < 0 || CurIndex >= n || NewIndex < 0 || NewIndex >= n)
        return;
    UcpColumn* c = columns_[CurIndex];
    // NewIndex is the place in the finished list: moving 0 to 2 in A B C D leaves B C D, then
    // gives B C A D.
    columns_.erase(columns_.begin() + CurIndex);
    columns_.insert(columns_.begin() + NewIndex, c);
    Notify(CurIndex, NewIndex);
}

int UcpColumns::IndexOf(const UcpColumn* Column) const {
    auto it = std::find(columns_.begin(), columns_.end(), Column);
    return it == columns_.end() ? -1 : static_cast<int>(it - columns_.begin());
}

UcpColumn* UcpColumns::GetItem(int Index) const {
    return Index >= 0 && Index < GetCount() ? columns_[Index] : nullptr;
}

int UcpColumns::FindFirstVisibleColumnIndex() const {
    return FindNextVisibleColumnIndex(-1);
}

int UcpColumns::FindNextVisibleColumnIndex(int Index) const {
    // An index of -1 or below starts the search at the first column.
    for (int i = std::max(0, Index + 1); i < GetCount(); ++i)
        if (columns_[i]->Visible())
            return i;
    return -1;
}

int UcpColumns::FindPrevVisibleColumnIndex(int Index) const {
    // The start is capped, so passing the count or more finds the last visible column.
    for (int i = std::min(Index, GetCount()) - 1; i >= 0; --i)
        if (columns_[i]->Visible())
            return i;
    return -1;
}

int UcpColumns::GetColumnPosition(int Index) const {
    if (Index < 0 || Index >= GetCount())
        return 0;
    int x = 0;
    for (int i = 0; i < Index; ++i)
        if (columns_[i]->Visible())
            x += columns_[i]->Width();
    return x;
}

bool UcpColumns::PointInHeaderArea(int X, int Y) const {
    // An empty area (no header) holds no point, not even its corner.
    return !headerArea_.IsEmpty() && X >= headerArea_.left && X <= headerArea_.right &&
           Y >= headerArea_.top && Y <= headerArea_.bottom;
}

UcpColumn* UcpColumns::GetColumnAt(int X, int Y) {
    if (!PointInHeaderArea(X, Y))
        return nullptr;
    // Converts to a position within the scrolled columns. With a scroll offset of 20 and the
    // items' left edge at 0, X 40 becomes 60, which falls in the second of two columns 50 wide. A
    // point exactly on a right edge belongs to the column that ends there; past the last column
    // the result is null.
    const int x = X + view_->ScrollOffsetX() - view_->VisibleItemsRect().left;
    int right = 0;
    for (UcpColumn* c : columns_) {
        if (!c->Visible())
            continue;
        right += c->Width();
        if (right >= x)
            return c;
    }
    return nullptr;
}

void UcpColumns::SetForwardSort(bool Value) {
    // The direction has no meaning without a sorted column, so it cannot be changed then.
    if (Value == forwardSort_ || sortedColumn_ < 0)
        return;
    if (view_ && view_->OnSortColumn) {
        // The handler is asked before the direction changes and still reads the old one; unless it
        // sets accept, the old direction stays.
        bool accept = false;
        view_->OnSortColumn(view_, sortedColumn_, accept);
        if (accept)
            forwardSort_ = Value;
    } else {
        forwardSort_ = Value;
    }
    // Null stands for a change of sort direction, not of the list, and is sent only when the new
    // direction took hold.
    if (forwardSort_ == Value)
        ColumnsChanged(nullptr);
}

void UcpColumns::SetSortedColumn(int Value) {
    // Anything below -1 counts as -1, which clears the sort without calling the handler. A newly
    // chosen column starts in forward order.
    Value = std::max(Value, -1);
    if (Value == sortedColumn_ || Value >= GetCount())
        return;
    sortedColumn_ = Value;
    if (sortedColumn_ < 0)
        return;
    forwardSort_ = true;
    if (view_ && view_->OnSortColumn) {
        bool accept = false;
        view_->OnSortColumn(view_, sortedColumn_, accept);
    }
}

void UcpColumns::SetMinColumnWidth(int Value) {
    if (Value <= 0 || Value == minColumnWidth_)
        return;
    minColumnWidth_ = Value;
    // Walks a copy because each SetWidth notifies the view, which may change the list. Raising the
    // minimum from 10 to 60 turns widths 50 and 80 into 60 and 80; lowering it leaves widths
    // alone.
    for (UcpColumn* c : std::vector<UcpColumn*>(columns_))
        if (c->Width() < Value)
            c->SetWidth(Value);
    Repaint();
}

void UcpColumns::ColumnChanged(UcpColumnChangeEventDesc* Desc) {
    if (view_)
        view_->OnColumnChanged(Desc);
}

void UcpColumns::ColumnsChanged(UcpColumnsChangeEventDesc* Desc) {
    if (view_)
        view_->OnColumnsChanged(Desc);
}

void UcpColumns::Repaint() {
    if (view_)
        view_->Invalidate();
}

void UcpColumns::SetCapture() {
    view_->SetCapture(this);
}

void UcpColumns::ReleaseCapture() {
    // Released only when held here, so that another holder does not lose its capture.
    if (view_->CaptureHolder() == this)
        view_->ReleaseCapture();
}

void UcpColumns::SetDragCursor(bool On) {
    UcpContainer* c = view_->Container();
    if (!c)
        return;
    if (On) {
        // Call with true only when the resize cursor is off; otherwise the resize cursor itself
        // would be saved as the one to restore.
        savedCursor_ = c->Cursor();
        c->SetCursor(crHSplit);
    } else {
        c->SetCursor(savedCursor_);
    }
    // Makes the control apply the cursor at once instead of at the next mouse move.
    c->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(c->Handle()), HTCLIENT);
}

void UcpColumns::RestartTracking(int X) {
    // Does nothing when no drag is on, as index -1 yields no column. After a drag whose column was
    // set to 80 at X 120, a move to 125 gives 85.
    if (UcpColumn* c = GetItem(trackedColumn_)) {
        trackStartX_ = X;
        trackStartWidth_ = c->Width();
    }
}

// ---- mouse ------------------------------------------------------------------------------------

void UcpColumns::MouseDown(TMouseButton Button, TShiftState, int X, int Y) {
    // Taken even when the point hits no column; MouseUp gives it back.
    SetCapture();
    // The divider is the one the last MouseMove found. Off a divider, or with the middle button,
    // this is a press on a column and not a drag.
    if (dividerColumn_ < 0 || Button == mbMiddle) {
        UcpColumn* c = GetColumnAt(X, Y);
        if (!c)
            return;
        pressedColumn_ = IndexOf(c);
        Repaint();
        return;
    }
    UcpColumn* c = GetItem(dividerColumn_);
    if (!c)
        return;
    trackStartX_ = X;
    trackStartWidth_ = c->Width();
    trackedColumn_ = dividerColumn_;
    if (OnColumnTrack)
        OnColumnTrack(view_, trackedColumn_, trackStartWidth_, tsTrackBegin);
}

void UcpColumns::MouseMove(TShiftState, int X, int Y) {
    if (trackedColumn_ >= 0) {
        UcpColumn* c = GetItem(trackedColumn_);
        if (!c)
            return;
        // Counted from the start of the drag, not from the last move, so hitting the minimum loses
        // nothing. Started at X 200 with width 80, X 230 gives 110, X 100 gives -20 and is raised
        // to the minimum, and going back to 230 gives 110 again.
        const int width = std::max(X + trackStartWidth_ - trackStartX_, minColumnWidth_);
        if (width != c->Width()) {
            c->SetWidth(width);
            if (OnColumnTrack)
                OnColumnTrack(view_, trackedColumn_, c->Width(), tsTrackMove);
            Repaint();
        }
        return;
    }
    UcpColumn* hot = GetColumnAt(X, Y);
    const int h = hot ? IndexOf(hot) : -1;
    if (h != hotColumn_) {
        hotColumn_ = h;
        Repaint();
    }
    // While the capture is held, for instance during a press, the divider found last stays as it
    // is.
    if (!AllowColumnResize || view_->CaptureHolder())
        return;
    // The reverse of the conversion in GetColumnAt: where position 0 of the columns lies in mouse
    // coordinates.
    const int origin = view_->VisibleItemsRect().left - view_->ScrollOffsetX();
    int divider = -1, right = 0;
    for (int i = 0; i < GetCount(); ++i) {
        if (!columns_[i]->Visible())
            continue;
        right += columns_[i]->Width();
        // The grab zone reaches to both sides: with an interval of 7, a divider at 50 answers from
        // 43 to 57. Where zones overlap the later column wins, so a column 10 wide can still be
        // taken by its own divider: with dividers at 50 and 60, X 55 picks the second.
        if (std::abs(right + origin - X) <= DeviderInterval)
            divider = i;
    }
    if (divider == dividerColumn_)
        return;
    const bool wasOn = dividerColumn_ >= 0;
    dividerColumn_ = divider;
    // Only the switch between on and off touches the cursor, so the saved one stays the
    // container's own.
    if (wasOn != (divider >= 0))
        SetDragCursor(divider >= 0);
}

void UcpColumns::MouseUp(TMouseButton, TShiftState, int X, int Y) {
    if (pressedColumn_ >= 0) {
        const int pressed = pressedColumn_;
        // Cleared before the handler runs, so a click handler sees no column pressed.
        pressedColumn_ = -1;
        // A click counts only when the button comes up over the column it went down on; sliding
        // off cancels it.
        if (pressed == hotColumn_ && OnClick)
            OnClick(view_, pressed);
        Repaint();
    }
    // A drag does not update the hot column, so one that ends outside the header would leave it
    // highlighted.
    if (hotColumn_ >= 0 && !PointInHeaderArea(X, Y)) {
        hotColumn_ = -1;
        Repaint();
    }
    if (trackedColumn_ >= 0) {
        // Runs while the drag index is still set, so GetIsColumnTracking is true during this call
        // and false by the time the tsTrackEnd handler runs.
        view_->UpdateViewportParams();
        const int tracked = trackedColumn_;
        trackedColumn_ = -1;
        if (UcpColumn* c = GetItem(tracked); c && OnColumnTrack)
            OnColumnTrack(view_, tracked, c->Width(), tsTrackEnd);
        // Released above or below the strip, the resize cursor goes off. Within its height the
        // divider stays, so a new drag can begin without moving the mouse first.
        if ((Y < headerArea_.top || Y > headerArea_.bottom) && dividerColumn_ >= 0) {
            dividerColumn_ = -1;
            SetDragCursor(false);
        }
    }
    ReleaseCapture();
}

void UcpColumns::MouseLeave() {
    // A drag goes on outside the header until MouseUp.
    if (trackedColumn_ >= 0)
        return;
    if (hotColumn_ < 0 && dividerColumn_ < 0)
        return;
    // Noted before the index is reset, since the cursor needs restoring only if it was on.
    const bool cursorOn = dividerColumn_ >= 0;
    hotColumn_ = -1;
    dividerColumn_ = -1;
    Repaint();
    if (cursorOn)
        SetDragCursor(false);
}

std::string UcpColumns::GetHintText(int X, int Y) {
    UcpColumn* c = GetColumnAt(X, Y);
    return c ? c->Hint : std::string();
}

void UcpColumns::DoShowHint(int X, int Y) {
    // A hint made only of blanks shows nothing.
    const std::string text = Trim(GetHintText(X, Y));
    if (!text.empty())
        view_->ShowHint(X, Y, text);
}

// ---- drawing ----------------------------------------------------------------------------------

void UcpColumns::DrawHeaderCaption(UcpDrawDescriptor* Desc, int ColumnIndex) {
    UcpColumn* c = GetItem(ColumnIndex);
    TCanvas* canvas = Desc ? Desc->Canvas() : nullptr;
    if (!c || !canvas)
        return;
    // A clear brush lets the box or skin already drawn show behind the text.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetColor(clBlack);
    UcpDrawAlignedText(canvas, Desc->GetDrawRect(), c->Caption(), c->Alignment(), c->Margin());
}

void UcpColumns::DrawHeader(UcpDrawDescriptor* Desc) {
    TCanvas* canvas = Desc ? Desc->Canvas() : nullptr;
    if (!canvas)
        return;
    UcpContainer* container = view_->Container();
    const bool enabled = !container || container->Enabled();
    const TRect dr = Desc->GetDrawRect();
    // A skin without the view's entry gets the plain look, as the item painter does.
    if (view_->SkinData() && !view_->SkinDataName().empty() &&
        view_->SkinData()->GetControlIndex(view_->SkinDataName()) >= 0) {
        // The shared start of the skin names; each column adds the name of its state.
        const std::string base = UcpJoinSkinName({UcpSkinSectionViews, view_->SkinPrefix(),
                                                  UcpStackView::ColumnHeaderSkinPrefix}) +
                                 ".";
        painter_->BeginLayout("", Desc);
        painter_->BeginRowAbs(0);
        bool first = true;
        for (int i = 0; i < GetCount(); ++i) {
            if (!columns_[i]->Visible())
                continue;
            // Disabled comes before hover and press. A pressed column looks pressed only while the
            // mouse is over it.
            UcpStateFlags state = 0;
            if (!enabled)
                state = ucpsDisabled;
            else if (i == hotColumn_)
                state = i == pressedColumn_ ? ucpsActivated | ucpsPressed : ucpsActivated;
            painter_->ChangePrefix(base + UcpStateToNamePrefix(state));
            // The first visible column also covers the space left of the items: with a left edge
            // of 5 and widths 50 and 40, the pieces are 55 and 40 wide.
            painter_->SplitAbs(columns_[i]->Width() + (first ? view_->VisibleItemsRect().left : 0));
            first = false;
            const TRect client = painter_->LastClientRect();
            Desc->PushState();
            // The caption gets the cell's client area, or the whole cell when the skin leaves
            // none. The push and pop around it keep the caller's draw rectangle.
            Desc->GetDrawRect() = client.IsEmpty() ? painter_->LastRect() : client;
            DrawHeaderCaption(Desc, i);
            Desc->PopState();
        }
        // Back to the idle or disabled look before the row is closed, so the last column's hover
        // or press does not carry over.
        painter_->ChangePrefix(base + UcpStateToNamePrefix(enabled ? 0 : ucpsDisabled));
        painter_->EndRow();
        painter_->EndLayout();
        return;
    }
    if (container)
        canvas->Font()->Assign(container->Font());
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetColor(clBlack);
    auto box = [&](const TRect& r, TColor fill) {
        // Set on each call because DrawHeaderCaption leaves the brush clear.
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(fill);
        canvas->Rectangle(r);
    };
    int left = dr.left;
    for (int i = 0; i < GetCount(); ++i) {
        if (!columns_[i]->Visible())
            continue;
        const TRect r(left, dr.top, left + columns_[i]->Width(), dr.bottom);
        // Moved on before the visibility test, so columns outside the strip still take up their
        // width. With a start of -60, a strip from 0 to 200 and two columns of 50, the first ends
        // at -10 and is skipped, the second is drawn from -10 to 40.
        left = r.right;
        if (r.right <= headerArea_.left || r.left >= headerArea_.right)
            continue;
        box(r, i == pressedColumn_ ? clWhite : clSilver);
        if (!columns_[i]->Caption().empty()) {
            Desc->PushState();
            Desc->GetDrawRect() = r;
            DrawHeaderCaption(Desc, i);
            Desc->PopState();
        }
    }
    // Fills the strip to the right of the last column; nothing is left to fill when the columns
    // reach its edge.
    if (left < headerArea_.right)
        box(TRect(left, dr.top, headerArea_.right, dr.bottom), clSilver);
}
