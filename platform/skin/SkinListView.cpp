/*
 * Implements a list view with icon, small icon, list and report layouts that it lays out and
 * paints itself. The items collection either owns one object per row or, in owner-data mode, knows
 * only a count and has OnData fill a single shared object. Selection, focus and range anchor live
 * in the view as indices, so they have to follow inserts and removals. ItemRect turns an index
 * into pixels, and hit testing, painting and scrolling into view build on it. Changes of item
 * count, layout or size lead to ChangeScrollSize and a repaint.
 */
#include "platform/skin/SkinListView.h"

#include <algorithm>
#include <cstdlib>

#include <QImage>
#include <QPainter>

namespace {
// Thickness of both scroll bars. ChangeScrollSize reckons with it before the bars are placed and
// then gives them this size, so other methods may read it from the bars.
constexpr int kBarSize = 16;
constexpr int kSmallCellWidth = 150;

void Fill(TCanvas* c, const TRect& r, TColor colour) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(colour);
    c->FillRect(r);
}
} // namespace

// ---- items ----

TspSkinCustomListView* TListItem::ListView() const {
    // Null for an item without a collection; the methods below test for that and then do nothing
    // or give an empty answer.
    return owner_ ? owner_->Owner() : nullptr;
}
void TListItem::SetCaption(const std::string& v) {
    if (v == caption_)
        return;
    caption_ = v;
    Update();
}
void TListItem::SetImageIndex(int v) {
    if (v == imageIndex_)
        return;
    imageIndex_ = v;
    Update();
}
void TListItem::SetChecked(bool v) {
    checked_ = v;
    Update();
}
bool TListItem::Selected() const {
    // The item keeps no selection flag of its own. The view answers by index, so index_ has to be
    // right.
    return ListView() && ListView()->IsItemSelected(index_);
}
void TListItem::SetSelected(bool v) {
    if (ListView())
        ListView()->SetItemSelected(index_, v);
}
bool TListItem::Focused() const {
    // The view uses -1 for no focus, and without the last test an item whose index is -1 would
    // match it.
    return ListView() && ListView()->FocusedIndex() == index_ && index_ >= 0;
}
void TListItem::SetFocused(bool v) {
    if (!ListView())
        return;
    // Switching the focus off works only on the item that has it, so another row does not lose its
    // focus.
    if (v)
        ListView()->SetFocusedIndex(index_);
    else if (Focused())
        ListView()->SetFocusedIndex(-1);
}
TRect TListItem::DisplayRect(TDisplayCode code) const {
    return ListView() ? ListView()->ItemRect(index_, code) : TRect();
}
void TListItem::MakeVisible(bool partialOk) {
    if (ListView())
        ListView()->MakeIndexVisible(index_, partialOk);
}
void TListItem::Update() {
    if (ListView() && index_ >= 0)
        ListView()->UpdateItems(index_, index_);
}
void TListItem::Delete() {
    // The collection destroys this object, so nothing may touch the item after the call. In
    // owner-data mode there is no row object to remove.
    if (owner_ && !owner_->Owner()->OwnerData())
        owner_->Delete(index_);
}

TListItems::~TListItems() = default;

int TListItems::Count() const {
    return view_->OwnerData() ? ownerCount_ : static_cast<int>(items_.size());
}

// In owner-data mode a result is good only until the next call: Item(3) and then Item(7) return
// the same object, now filled for row 7. Take what you need before asking for another row.
TListItem* TListItems::Item(int index) {
    if (index < 0 || index >= Count())
        return nullptr;
    if (!view_->OwnerData())
        return items_[index].get();
    // One item object stands for every row; it is filled afresh for the row asked for.
    if (!transient_)
        transient_.reset(view_->CreateListItem());
    // The index has to be set before the fetch, as it tells the OnData handler which row is
    // wanted. Nothing is cleared between rows, so a handler should set each field it uses.
    transient_->index_ = index;
    TItemRequest request;
    request << irText << irImage << irParam << irState;
    view_->OwnerDataFetch(transient_.get(), request);
    return transient_.get();
}

// Restores the rule that index_ equals the item's place in items_. Items before the changed place
// are still right and are skipped.
void TListItems::Renumber(int from) {
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < items_.size(); ++i)
        items_[i]->index_ = static_cast<int>(i);
}

TListItem* TListItems::Add() {
    return Insert(static_cast<int>(items_.size()));
}

// Returns null in owner-data mode, where rows come from the count alone. The item is in place and
// numbered before the view shifts its indices, and OnInsert comes last so that its handler finds a
// consistent list.
TListItem* TListItems::Insert(int index) {
    if (view_->OwnerData())
        return nullptr;
    // An index out of range is pulled to the nearer end: with 3 items, 10 becomes 3 and appends.
    index = std::clamp(index, 0, static_cast<int>(items_.size()));
    items_.insert(items_.begin() + index, std::unique_ptr<TListItem>(view_->CreateListItem()));
    Renumber(index);
    view_->ItemsInserted(index);
    TListItem* item = items_[index].get();
    if (view_->OnInsert)
        view_->OnInsert(view_, item);
    return item;
}

void TListItems::Delete(int index) {
    if (view_->OwnerData() || index < 0 || index >= static_cast<int>(items_.size()))
        return;
    // The view, and through it OnDeletion, is told while the item still exists and has its index.
    // After that the object goes, the rest are renumbered and the view moves its own indices.
    view_->Delete(items_[index].get());
    items_.erase(items_.begin() + index);
    Renumber(index);
    view_->ItemsRemoved(index);
}

void TListItems::Clear() {
    BeginUpdate();
    if (view_->OwnerData()) {
        view_->SetItemsCount(0);
    } else {
        // Working from the end leaves no later items to renumber, and each item still passes
        // through Delete and its notice.
        while (!items_.empty())
            Delete(static_cast<int>(items_.size()) - 1);
    }
    EndUpdate();
}

void TListItems::EndUpdate() {
    // Brackets may nest; only the outermost end does the work that was held back. An end without a
    // begin is ignored.
    if (updating_ > 0 && --updating_ == 0) {
        view_->ChangeScrollSize();
        view_->Invalidate();
    }
}

// ---- the view ----

TspSkinCustomListView::TspSkinCustomListView(TComponent* AOwner)
    : TspSkinCustomControl(AOwner), items_(std::make_unique<TListItems>(this)) {
    SetBounds(Left(), Top(), 250, 150);
    SetColor(clWindow);
    SetTabStop(true);
    TControlStyle style;
    style << csCaptureMouse << csClickEvents << csOpaque << csDoubleClicks;
    SetControlStyle(style);
    vScroll_ = new TspSkinScrollBar(this);
    vScroll_->SetKind(sbVertical);
    vScroll_->SetVisible(false);
    vScroll_->SetParent(this);
    // Painting reads the bar positions afresh, so a repaint is all that scrolling needs.
    vScroll_->OnChange = [this](TObject*) { Invalidate(); };
    hScroll_ = new TspSkinScrollBar(this);
    hScroll_->SetKind(sbHorizontal);
    hScroll_->SetVisible(false);
    hScroll_->SetParent(this);
    hScroll_->OnChange = [this](TObject*) { Invalidate(); };
    SetSkinDataName("listview");
}

TspSkinCustomListView::~TspSkinCustomListView() {
    // Items still in the list are dropped without OnDeletion, since the collection's destructor
    // does not go through Delete.
    items_.reset();
}

void TspSkinCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
    TspSkinCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // An image list can be destroyed before the view, and a pointer left behind would be used by
    // the next paint. One list may serve in several roles, so each pointer is tested on its own.
    if (AComponent == largeImages_)
        largeImages_ = nullptr;
    if (AComponent == smallImages_)
        smallImages_ = nullptr;
    if (AComponent == stateImages_)
        stateImages_ = nullptr;
}

TListItem* TspSkinCustomListView::CreateListItem() {
    // The collection wraps the result in a unique_ptr and so becomes its owner.
    return new TListItem(items_.get());
}

bool TspSkinCustomListView::OwnerDataFetch(TListItem* Item, TItemRequest) {
    if (OnData)
        OnData(this, Item);
    return true;
}

void TspSkinCustomListView::Delete(TListItem* Item) {
    if (OnDeletion)
        OnDeletion(this, Item);
}

bool TspSkinCustomListView::IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) {
    // With this answer DrawAll asks a handler once per item or column, before the default drawing.
    if (Stage != cdPrePaint)
        return false;
    return (Target == dtItem && OnCustomDrawItem) || (Target == dtSubItem && OnCustomDrawSubItem);
}

bool TspSkinCustomListView::CustomDrawItem(TListItem* Item, TCustomDrawState State,
                                           TCustomDrawStage) {
    // Starts as true, so the default drawing goes ahead unless the handler turns it off.
    bool draw = true;
    if (OnCustomDrawItem)
        OnCustomDrawItem(this, Item, State, draw);
    return draw;
}

bool TspSkinCustomListView::CustomDrawSubItem(TListItem* Item, int SubItem, TCustomDrawState State,
                                              TCustomDrawStage) {
    bool draw = true;
    if (OnCustomDrawSubItem)
        OnCustomDrawSubItem(this, Item, SubItem, State, draw);
    return draw;
}

// The generated setters bring the scroll ranges up to date before the repaint, because the view
// style and the header change the content size.
#define SP_LV_SETTER(Name, Type, field)                                                            \
    void TspSkinCustomListView::Set##Name(Type v) {                                                \
        if (v == field)                                                                            \
            return;                                                                                \
        field = v;                                                                                 \
        ChangeScrollSize();                                                                        \
        Invalidate();                                                                              \
    }
SP_LV_SETTER(ViewStyle, TViewStyle, viewStyle_)
SP_LV_SETTER(HideSelection, bool, hideSelection_)
SP_LV_SETTER(RowSelect, bool, rowSelect_)
SP_LV_SETTER(ShowColumnHeaders, bool, showColumnHeaders_)
#undef SP_LV_SETTER

void TspSkinCustomListView::SetLargeImagesBase(TCustomImageList* v) {
    if (largeImages_)
        largeImages_->RemoveFreeNotification(this);
    largeImages_ = v;
    if (v)
        v->FreeNotification(this);
    // The image size feeds into the cell or row size, so the scroll ranges have to be worked out
    // again.
    ChangeScrollSize();
    Invalidate();
}
void TspSkinCustomListView::SetSmallImagesBase(TCustomImageList* v) {
    if (smallImages_)
        smallImages_->RemoveFreeNotification(this);
    smallImages_ = v;
    if (v)
        v->FreeNotification(this);
    ChangeScrollSize();
    Invalidate();
}
void TspSkinCustomListView::SetStateImages(TCustomImageList* v) {
    if (stateImages_)
        stateImages_->RemoveFreeNotification(this);
    stateImages_ = v;
    if (v)
        v->FreeNotification(this);
    // State images take no part in the layout, so a repaint is enough.
    Invalidate();
}

void TspSkinCustomListView::SetOwnerData(bool v) {
    if (v == ownerData_)
        return;
    items_->BeginUpdate();
    // Has to come before the switch: Clear and Delete go by the current mode, and once ownerData_
    // is true Delete refuses to remove items.
    items_->Clear();
    ownerData_ = v;
    items_->ownerCount_ = 0;
    items_->transient_.reset();
    selection_.clear();
    focused_ = anchor_ = -1;
    items_->EndUpdate();
}

void TspSkinCustomListView::SetMultiSelect(bool v) {
    multiSelect_ = v;
    // Keeps the lowest selected index, so {2, 5, 9} becomes {2}. The dropped rows are not reported
    // to OnSelectItem or OnChange.
    if (!v && selection_.size() > 1) {
        const int keep = *selection_.begin();
        selection_ = {keep};
        Invalidate();
    }
}

void TspSkinCustomListView::ColumnsChanged() {
    ChangeScrollSize();
    Invalidate();
}

void TspSkinCustomListView::SetItemsCount(int count) {
    if (!ownerData_)
        return;
    count = std::max(count, 0);
    items_->ownerCount_ = count;
    // Indices past the new end have to go, or they would name rows that no longer exist. Going
    // from 10 rows to 4 turns {2, 5} into {2}.
    for (auto it = selection_.begin(); it != selection_.end();)
        it = *it >= count ? selection_.erase(it) : std::next(it);
    if (focused_ >= count)
        focused_ = -1;
    if (anchor_ >= count)
        anchor_ = -1;
    if (!items_->Updating()) {
        ChangeScrollSize();
        Invalidate();
    }
}

void TspSkinCustomListView::UpdateItems(int, int) {
    // The range is ignored and the whole control repainted.
    Invalidate();
}

void TspSkinCustomListView::ItemsInserted(int index) {
    std::set<int> moved;
    // Selected rows from the new place on move with their items: inserting at 2 turns {1, 2, 5}
    // into {1, 3, 6}. A second set is built because the keys of a set cannot be changed in place.
    for (int s : selection_)
        moved.insert(s >= index ? s + 1 : s);
    selection_ = moved;
    // The index is never negative here, as Insert clamps it, so a focus of -1 stays -1.
    if (focused_ >= index)
        ++focused_;
    if (!items_->Updating()) {
        ChangeScrollSize();
        Invalidate();
    }
}

void TspSkinCustomListView::ItemsRemoved(int index) {
    std::set<int> moved;
    // The removed row leaves the selection without an event and later rows move up: removing 2
    // turns {1, 2, 5} into {1, 4}.
    for (int s : selection_)
        if (s != index)
            moved.insert(s > index ? s - 1 : s);
    selection_ = moved;
    // Focus on the removed row is given up, not passed to a neighbour; the anchor is treated
    // alike.
    if (focused_ == index)
        focused_ = -1;
    else if (focused_ > index)
        --focused_;
    if (anchor_ == index)
        anchor_ = -1;
    else if (anchor_ > index)
        --anchor_;
    if (!items_->Updating()) {
        ChangeScrollSize();
        Invalidate();
    }
}

// ---- selection ----

void TspSkinCustomListView::SelectionChanged(int index, bool selected) {
    // Callers change selection_ first, so handlers see the new state. In owner-data mode the item
    // passed is the shared one.
    if (OnSelectItem)
        OnSelectItem(this, items_->Item(index), selected);
    if (OnChange)
        OnChange(this);
    Invalidate();
}

void TspSkinCustomListView::SetItemSelected(int index, bool v) {
    // Leaving on an unchanged state keeps the handlers from being called for nothing.
    if (index < 0 || index >= GetCount() || IsItemSelected(index) == v)
        return;
    if (v && !multiSelect_) {
        // The set is copied and emptied before any handler runs, so the loop does not walk a set
        // that a handler may change. Moving from row 3 to row 5 reports 3 off and then 5 on, each
        // with its own OnChange.
        std::set<int> old = selection_;
        selection_.clear();
        for (int s : old)
            SelectionChanged(s, false);
    }
    if (v)
        selection_.insert(index);
    else
        selection_.erase(index);
    SelectionChanged(index, v);
}

TListItem* TspSkinCustomListView::Selected() {
    // The set is ordered, so with several rows selected this is the one with the lowest index.
    return selection_.empty() ? nullptr : items_->Item(*selection_.begin());
}

// Null clears the selection. In multi-select mode the item is added to the selected rows,
// otherwise it replaces the selected one.
void TspSkinCustomListView::SetSelected(TListItem* item) {
    if (!item) {
        ClearSelection();
        return;
    }
    SetItemSelected(item->Index(), true);
}

void TspSkinCustomListView::SetItemIndex(int index) {
    // Clearing first drops the other rows even in multi-select mode. An index out of range, such
    // as -1, therefore just clears.
    ClearSelection();
    SetItemSelected(index, true);
}

void TspSkinCustomListView::SetFocusedIndex(int index) {
    // An index past the end means no focus. Moving the focus changes neither selection nor scroll
    // position.
    if (index >= GetCount())
        index = -1;
    if (index == focused_)
        return;
    focused_ = index;
    Invalidate();
}

TListItem* TspSkinCustomListView::ItemFocused() {
    return focused_ < 0 ? nullptr : items_->Item(focused_);
}

void TspSkinCustomListView::ClearSelection() {
    std::set<int> old;
    // The swap empties the selection before the first handler is called, for the same reason as in
    // SetItemSelected.
    old.swap(selection_);
    for (int s : old)
        SelectionChanged(s, false);
}

void TspSkinCustomListView::SelectAll() {
    if (!multiSelect_)
        return;
    // Goes row by row, so the events fire for each row that was not yet selected.
    for (int i = 0; i < GetCount(); ++i)
        SetItemSelected(i, true);
}

// ---- geometry ----

TspSkinColors TspSkinCustomListView::Colors() const {
    return spskin::ColorsOf(FSkinData && !FSkinData->Empty() ? FSkinData : nullptr);
}

TCanvas* TspSkinCustomListView::DrawCanvas() {
    // During DrawAll this is the canvas of its bitmap, so a custom draw handler paints into the
    // same picture as the default drawing.
    return drawCanvas_ ? drawCanvas_ : Canvas();
}

int TspSkinCustomListView::RowHeight() const {
    // A font height can be negative, hence abs. With a height of -13 and no images, text is 17 and
    // beats the 16 for the image, so a row is 19 high.
    const int text = std::max(1, std::abs(Font()->Height()));
    const int img = smallImages_ ? smallImages_->Height() : 16;
    return std::max(img, text + 4) + 2;
}

int TspSkinCustomListView::IconCellWidth() const {
    // Images narrower than 32 count as 32, so a cell is at least 76 wide; images 48 wide give 92.
    return std::max(largeImages_ ? largeImages_->Width() : 32, 32) + 44;
}

int TspSkinCustomListView::IconCellHeight() const {
    // Leaves room for two lines of label. Without images and with rows of 19 this is 32 + 2 + 4 +
    // 34 + 4 = 76. Keep it in step with the offsets ItemRect uses for icon and label.
    return (largeImages_ ? largeImages_->Height() : 32) + 2 + 4 + 2 * (RowHeight() - 2) + 4;
}

int TspSkinCustomListView::ListColumnWidth() const {
    return kSmallCellWidth;
}

int TspSkinCustomListView::HeaderHeight() const {
    // Zero means there is no header, and callers rely on that instead of testing the flags again.
    return viewStyle_ == vsReport && showColumnHeaders_ ? 20 : 0;
}

int TspSkinCustomListView::ColumnsWidth() const {
    int w = 0;
    for (const auto& c : columns_)
        w += c.Width;
    return w;
}

// The result is in control coordinates after scrolling, so a row off screen gets coordinates
// outside the view, and only an index outside the list is certain to give an empty rectangle. The
// layout arithmetic has to agree with TopIndex, VisibleRowCount and ChangeScrollSize.
TRect TspSkinCustomListView::ItemRect(int index, TDisplayCode code) const {
    if (index < 0 || index >= GetCount())
        return TRect();
    const int clientW = Width() - (vScroll_->Visible() ? vScroll_->Width() : 0);
    // A hidden bar may still hold a position, so it counts only while the bar shows.
    const int vpos = vScroll_->Visible() ? vScroll_->Position() : 0;
    const int hpos = hScroll_->Visible() ? hScroll_->Position() : 0;
    TRect b, icon, label;
    switch (viewStyle_) {
    case vsIcon: {
        const int cw = IconCellWidth(), ch = IconCellHeight();
        // At least one column even in a view narrower than a cell, which also rules out a division
        // by zero below.
        const int cols = std::max(1, clientW / cw);
        b = TRect(0, 0, cw, ch);
        // Cells fill from left to right: with 3 columns, index 7 lands in column 1 of row 2.
        OffsetRect(&b, (index % cols) * cw, (index / cols) * ch - vpos);
        const int ih = largeImages_ ? largeImages_->Height() : 32;
        icon = TRect(b.left, b.top + 2, b.right, b.top + 2 + ih);
        label = TRect(b.left + 2, icon.bottom + 4, b.right - 2, b.bottom - 2);
        break;
    }
    case vsSmallIcon:
    case vsList:
    case vsReport: {
        const int rh = RowHeight();
        if (viewStyle_ == vsSmallIcon) {
            const int cols = std::max(1, clientW / kSmallCellWidth);
            b = TRect(0, 0, kSmallCellWidth, rh);
            OffsetRect(&b, (index % cols) * kSmallCellWidth, (index / cols) * rh - vpos);
        } else if (viewStyle_ == vsList) {
            const int clientH = Height() - (hScroll_->Visible() ? hScroll_->Height() : 0);
            // The list layout fills downwards first: with 5 rows, index 7 lands in column 1, row
            // 2.
            const int rows = std::max(1, clientH / rh);
            b = TRect(0, 0, ListColumnWidth(), rh);
            OffsetRect(&b, (index / rows) * ListColumnWidth() - hpos, (index % rows) * rh);
        } else {
            const int w = std::max(ColumnsWidth(), 1);
            // Rows start below the header, which stays in place when the content scrolls
            // vertically.
            b = TRect(-hpos, HeaderHeight() + index * rh - vpos, w - hpos,
                      HeaderHeight() + (index + 1) * rh - vpos);
        }
        const int iw = smallImages_ ? smallImages_->Width() : 16;
        icon = TRect(b.left, b.top, b.left + iw, b.bottom);
        int labelRight = b.right;
        // In a report the label covers the first column only. The maximum below keeps its width
        // from going negative when that column is narrower than the image.
        if (viewStyle_ == vsReport && !columns_.empty())
            labelRight = b.left + columns_[0].Width;
        label = TRect(icon.right, b.top, std::max<int>(icon.right, labelRight), b.bottom);
        break;
    }
    }
    switch (code) {
    case drIcon:
        return icon;
    case drLabel:
        return label;
    default:
        return b;
    }
}

int TspSkinCustomListView::IndexAt(int x, int y) const {
    // A point on the header belongs to no row, even where a partly scrolled row lies beneath it.
    if (y < HeaderHeight())
        return -1;
    // Only the rows that can be on screen are tested.
    const int first = TopIndex();
    const int last = std::min(GetCount(), first + VisibleRowCount());
    for (int i = std::max(first, 0); i < last; ++i) {
        const TRect r = ItemRect(i, drBounds);
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return i;
    }
    return -1;
}

TListItem* TspSkinCustomListView::GetItemAt(int x, int y) {
    const int i = IndexAt(x, y);
    return i < 0 ? nullptr : items_->Item(i);
}

int TspSkinCustomListView::TopIndex() const {
    const int vpos = vScroll_->Visible() ? vScroll_->Position() : 0;
    const int hpos = hScroll_->Visible() ? hScroll_->Position() : 0;
    const int clientW = Width() - (vScroll_->Visible() ? vScroll_->Width() : 0);
    switch (viewStyle_) {
    case vsIcon:
        return (vpos / IconCellHeight()) * std::max(1, clientW / IconCellWidth());
    case vsSmallIcon:
        return (vpos / RowHeight()) * std::max(1, clientW / kSmallCellWidth);
    case vsList: {
        const int clientH = Height() - (hScroll_->Visible() ? hScroll_->Height() : 0);
        return (hpos / ListColumnWidth()) * std::max(1, clientH / RowHeight());
    }
    case vsReport:
        return vpos / RowHeight();
    }
    return 0;
}

// Adds two lines for those cut at the top and bottom, so the count can run past the end and
// callers have to cap it. A report 100 high with a header of 20 and rows of 19 gives 80 / 19 + 2 =
// 6.
int TspSkinCustomListView::VisibleRowCount() const {
    const int clientW = Width() - (vScroll_->Visible() ? vScroll_->Width() : 0);
    const int clientH = Height() - (hScroll_->Visible() ? hScroll_->Height() : 0);
    switch (viewStyle_) {
    case vsIcon:
        return (clientH / IconCellHeight() + 2) * std::max(1, clientW / IconCellWidth());
    case vsSmallIcon:
        return (clientH / RowHeight() + 2) * std::max(1, clientW / kSmallCellWidth);
    case vsList:
        return (clientW / ListColumnWidth() + 2) * std::max(1, clientH / RowHeight());
    case vsReport:
        return (clientH - HeaderHeight()) / RowHeight() + 2;
    }
    return 0;
}

void TspSkinCustomListView::ChangeScrollSize() {
    // Inside an update bracket nothing is measured; EndUpdate makes up for it.
    if (!vScroll_ || items_->Updating())
        return;
    const int n = GetCount();
    int contentH = 0, contentW = 0;
    const bool horizontal = viewStyle_ == vsList || viewStyle_ == vsReport;
    // Showing one bar takes room that may call for the other, hence two passes. In a report 200
    // high with content of 190, a horizontal bar found necessary in the first pass leaves 184, and
    // the second pass then shows the vertical one.
    for (int pass = 0; pass < 2; ++pass) {
        const int clientW = Width() - (vScroll_->Visible() ? kBarSize : 0);
        const int clientH = Height() - (hScroll_->Visible() ? kBarSize : 0);
        switch (viewStyle_) {
        case vsIcon: {
            const int cols = std::max(1, clientW / IconCellWidth());
            // Rounds up to whole rows: 7 items in 3 columns need (7 + 2) / 3 = 3.
            contentH = ((n + cols - 1) / cols) * IconCellHeight();
            contentW = 0;
            break;
        }
        case vsSmallIcon: {
            const int cols = std::max(1, clientW / kSmallCellWidth);
            contentH = ((n + cols - 1) / cols) * RowHeight();
            contentW = 0;
            break;
        }
        case vsList: {
            const int rows = std::max(1, clientH / RowHeight());
            contentW = ((n + rows - 1) / rows) * ListColumnWidth();
            contentH = 0;
            break;
        }
        case vsReport:
            contentH = HeaderHeight() + n * RowHeight();
            contentW = ColumnsWidth();
            break;
        }
        vScroll_->SetVisible(contentH > clientH);
        hScroll_->SetVisible(horizontal && contentW > clientW);
    }
    const int clientW = Width() - (vScroll_->Visible() ? kBarSize : 0);
    const int clientH = Height() - (hScroll_->Visible() ? kBarSize : 0);
    // Each bar ends where the other begins, so they do not overlap in the corner.
    vScroll_->SetBounds(Width() - kBarSize, 0, kBarSize, clientH);
    hScroll_->SetBounds(0, Height() - kBarSize, clientW, kBarSize);
    vScroll_->SetPageSize(clientH);
    // The range is the content size in pixels and the page its visible part, so a position is a
    // pixel offset that ItemRect can subtract directly.
    vScroll_->SetParams(vScroll_->Position(), 0, std::max(contentH, 0));
    vScroll_->SmallChange = viewStyle_ == vsIcon ? IconCellHeight() : RowHeight();
    vScroll_->LargeChange = std::max(clientH, 1);
    hScroll_->SetPageSize(clientW);
    hScroll_->SetParams(hScroll_->Position(), 0, std::max(contentW, 0));
    hScroll_->SmallChange = viewStyle_ == vsList ? ListColumnWidth() : 10;
    hScroll_->LargeChange = std::max(clientW, 1);
}

// Positive amounts move towards the end of the content. A hidden bar is left alone, as there is
// nothing to scroll in its direction.
void TspSkinCustomListView::ScrollBy(int dx, int dy) {
    if (dy && vScroll_->Visible())
        vScroll_->SetPosition(vScroll_->Position() + dy);
    if (dx && hScroll_->Visible())
        hScroll_->SetPosition(hScroll_->Position() + dx);
}

void TspSkinCustomListView::MakeIndexVisible(int index, bool partialOk) {
    // The rectangle already includes scrolling, so the distance by which it sticks out is the
    // amount to scroll.
    const TRect r = ItemRect(index, drBounds);
    if (r.IsEmpty())
        return;
    const int clientW = Width() - (vScroll_->Visible() ? vScroll_->Width() : 0);
    const int clientH = Height() - (hScroll_->Visible() ? hScroll_->Height() : 0);
    const int top = HeaderHeight();
    // With partialOk a single visible pixel is enough, and the view stays where it is.
    if (partialOk && r.bottom > top && r.top < clientH && r.right > 0 && r.left < clientW)
        return;
    if (viewStyle_ == vsList) {
        if (r.left < 0)
            ScrollBy(r.left, 0);
        else if (r.right > clientW)
            ScrollBy(r.right - clientW, 0);
    } else if (r.top < top) {
        // The row has to clear the header too: one starting at 10 under a header of 20 scrolls by
        // -10.
        ScrollBy(0, r.top - top);
    } else if (r.bottom > clientH) {
        // A row from 190 to 209 in a view 200 high scrolls by 9, just enough to show it whole.
        ScrollBy(0, r.bottom - clientH);
    }
}

void TspSkinCustomListView::BoundsChanged() {
    TspSkinCustomControl::BoundsChanged();
    // The constructor sets the bounds before it creates the bars, so null has to be expected here.
    if (vScroll_)
        ChangeScrollSize();
}

void TspSkinCustomListView::ChangeSkinData() {
    TspSkinCustomControl::ChangeSkinData();
    if (vScroll_) {
        // The bars are controls of their own and have to be handed the view's skin.
        vScroll_->SetSkinData(FSkinData);
        hScroll_->SetSkinData(FSkinData);
        ChangeScrollSize();
    }
    Invalidate();
}

// ---- input ----

void TspSkinCustomListView::MoveFocus(int index, TShiftState shift) {
    if (index < 0 || index >= GetCount())
        return;
    // The anchor stays put while Shift is held: from anchor 3, going to 7 selects 3 to 7, and
    // going on to 5 selects 3 to 5. Without an anchor the cases below apply.
    if (multiSelect_ && shift.Contains(ssShift) && anchor_ >= 0) {
        ClearSelection();
        for (int i = std::min(anchor_, index); i <= std::max(anchor_, index); ++i)
            SetItemSelected(i, true);
    } else if (multiSelect_ && shift.Contains(ssCtrl)) {
        // Ctrl flips this row alone. It becomes the anchor even when it has just been switched
        // off.
        SetItemSelected(index, !IsItemSelected(index));
        anchor_ = index;
    } else {
        // A row that is already the only one selected is left alone; otherwise handlers would hear
        // of it going off and on again.
        if (!(selection_.size() == 1 && IsItemSelected(index)))
            SetItemIndex(index);
        anchor_ = index;
    }
    SetFocusedIndex(index);
    MakeIndexVisible(index, false);
}

void TspSkinCustomListView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (CanFocus() && !Focused())
        SetFocus();
    const int i = IndexAt(X, Y);
    if (Y < HeaderHeight() && viewStyle_ == vsReport) {
        // Walks the right edges of the columns in control coordinates. With widths of 100 and 80
        // and a scroll offset of 30 the edges are 70 and 150, so X = 90 hits column 1.
        int right = -(hScroll_->Visible() ? hScroll_->Position() : 0);
        for (size_t c = 0; c < columns_.size(); ++c) {
            right += columns_[c].Width;
            if (X < right) {
                if (ColumnClick && OnColumnClick)
                    OnColumnClick(this, static_cast<int>(c));
                break;
            }
        }
    } else if (i >= 0) {
        // Another button on a selected row changes nothing, so a right click inside a multiple
        // selection does not collapse it.
        if (Button == mbLeft || !IsItemSelected(i))
            MoveFocus(i, Shift);
    } else if (Button == mbLeft && !Shift.Contains(ssCtrl) && !Shift.Contains(ssShift)) {
        // Reached by a plain left click on empty space; with Ctrl or Shift held, a click that
        // misses the rows keeps the selection.
        ClearSelection();
    }
    TspSkinCustomControl::MouseDown(Button, Shift, X, Y);
}

void TspSkinCustomListView::KeyDown(WORD& Key, TShiftState Shift) {
    const int n = GetCount();
    if (n > 0) {
        const int cur = focused_ >= 0 ? focused_ : ItemIndex();
        // How far Up and Down jump, and how far Left and Right jump in the list layout. With 4
        // icons per row, Down from 5 goes to 9; in a list with 10 rows per column, Right from 5
        // goes to 15.
        int perRow = 1, step = 1;
        const int clientW = Width() - (vScroll_->Visible() ? vScroll_->Width() : 0);
        const int clientH = Height() - (hScroll_->Visible() ? hScroll_->Height() : 0);
        if (viewStyle_ == vsIcon)
            perRow = std::max(1, clientW / IconCellWidth());
        else if (viewStyle_ == vsSmallIcon)
            perRow = std::max(1, clientW / kSmallCellWidth);
        if (viewStyle_ == vsList)
            step = std::max(1, clientH / RowHeight());
        int next = -2;
        switch (Key) {
        case VK_DOWN:
            next = cur < 0 ? 0 : cur + perRow;
            break;
        case VK_UP:
            next = cur < 0 ? 0 : cur - perRow;
            break;
        case VK_RIGHT:
            next = cur < 0 ? 0 : cur + (viewStyle_ == vsList ? step : 1);
            break;
        case VK_LEFT:
            next = cur < 0 ? 0 : cur - (viewStyle_ == vsList ? step : 1);
            break;
        case VK_HOME:
            next = 0;
            break;
        case VK_END:
            next = n - 1;
            break;
        case VK_NEXT:
            // In the report layout this takes off the two spare lines of VisibleRowCount, so a
            // page is the number of whole rows. The minimum of 1 keeps the key working in a very
            // low view.
            next = cur + std::max(1, VisibleRowCount() - 2);
            break;
        case VK_PRIOR:
            next = cur - std::max(1, VisibleRowCount() - 2);
            break;
        case 'A':
            if (Shift.Contains(ssCtrl))
                SelectAll();
            break;
        default:
            break;
        }
        if (next != -2) {
            MoveFocus(std::clamp(next, 0, n - 1), Shift);
            // Marks the key as used, so the base class below is handed 0.
            Key = 0;
        }
    }
    TspSkinCustomControl::KeyDown(Key, Shift);
}

bool TspSkinCustomListView::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    // Each call moves three rows, or about one and a half icon cells; the list layout moves one
    // column sideways instead. Only the sign of WheelDelta counts.
    const int lines = 3 * (viewStyle_ == vsIcon ? IconCellHeight() / 2 : RowHeight());
    if (viewStyle_ == vsList)
        ScrollBy(WheelDelta < 0 ? ListColumnWidth() : -ListColumnWidth(), 0);
    else
        ScrollBy(0, WheelDelta < 0 ? lines : -lines);
    return TspSkinCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
}

void TspSkinCustomListView::DoEnter() {
    TspSkinCustomControl::DoEnter();
    // The selection colour and the focus frame depend on the control's focus, so both entering and
    // leaving need a repaint.
    Invalidate();
}
void TspSkinCustomListView::DoExit() {
    TspSkinCustomControl::DoExit();
    Invalidate();
}

// ---- painting ----

void TspSkinCustomListView::DrawHeader(TCanvas* c) {
    const int h = HeaderHeight();
    if (h <= 0)
        return;
    auto* rec =
        FSkinData ? FSkinData->FindRecord<TspDataSkinButtonControl>(HeaderSkinDataName) : nullptr;
    const TspSkinColors colours = Colors();
    int x = -(hScroll_->Visible() ? hScroll_->Position() : 0);
    c->Font()->Assign(Font());
    // The extra pass past the last column fills the rest of the bar, without text: columns of 100
    // and 80 in an unscrolled view 250 wide leave 70.
    for (size_t i = 0; i <= columns_.size(); ++i) {
        const int w = i < columns_.size() ? columns_[i].Width : Width() - x;
        // Skips columns without width, and the rest when the columns already reach the right edge;
        // an image of such a size would be null.
        if (w < 1)
            continue;
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            // The inner block ends the painter, and with it the work on the image, before the
            // image is passed on.
            QPainter p(&img);
            if (!rec || !spskin::DrawRecordPiece(p, FSkinData, rec, rec->SkinRect, 0, 0, w, h))
                spskin::DrawDefaultFace(p, QRect(0, 0, w, h), FSkinData, true);
        }
        TBitmap b;
        b.SetImage(img);
        // Makes the drawing honour the alpha channel, so transparent places of the skin piece show
        // what lies beneath.
        b.SetAlphaFormat(afDefined);
        c->Draw(x, 0, &b);
        if (i < columns_.size()) {
            c->Brush()->SetStyle(bsClear);
            c->Font()->SetColor(rec ? rec->FontColor : colours.cBtnText);
            TRect r(x + 4, 0, x + w - 4, h);
            UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
            fmt |= columns_[i].Alignment == taRightJustify ? DT_RIGHT
                   : columns_[i].Alignment == taCenter     ? DT_CENTER
                                                           : DT_LEFT;
            c->TextRect(r, columns_[i].Caption, fmt);
        }
        x += w;
    }
}

void TspSkinCustomListView::DefaultDrawItem(TCanvas* c, TListItem* item, TCustomDrawState state) {
    const TspSkinColors colours = Colors();
    const int i = item->Index();
    const TRect b = ItemRect(i, drBounds);
    const TRect icon = ItemRect(i, drIcon);
    TRect label = ItemRect(i, drLabel);
    // Focused() is the control's focus here, not the item's. HideSelection takes the highlight
    // away only while the control is without it.
    const bool showSel = state.Contains(cdsSelected) && (!hideSelection_ || Focused());
    TCustomImageList* images = viewStyle_ == vsIcon ? largeImages_ : smallImages_;
    // An index outside the image list draws nothing, but the space stays reserved because ItemRect
    // does not look at the index.
    if (images && item->ImageIndex() >= 0 && item->ImageIndex() < images->Count()) {
        const int x =
            viewStyle_ == vsIcon ? (icon.left + icon.right - images->Width()) / 2 : icon.left;
        images->Draw(c, x, icon.top + (icon.Height() - images->Height()) / 2, item->ImageIndex());
    }
    // Highlight and focus frame then run across all columns. Subitems are drawn later and land on
    // top.
    if (viewStyle_ == vsReport && rowSelect_)
        label.right = b.right;
    if (showSel)
        Fill(c, label, Focused() ? colours.cHighLight : colours.cBtnShadow);
    // A clear brush keeps the text from painting a box over the highlight.
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(state.Contains(cdsSelected) ? colours.cHighLightText : colours.cWindowText);
    TRect tr(label.left + 2, label.top, label.right - 2, label.bottom);
    c->TextRect(tr, item->Caption(),
                viewStyle_ == vsIcon ? DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS
                                     : DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    if (state.Contains(cdsFocused) && Focused())
        c->DrawFocusRect(label);
}

void TspSkinCustomListView::DefaultDrawSubItem(TCanvas* c, TListItem* item, int sub) {
    // Subitems count from 1 because column 0 is the caption: sub 1 takes its width from
    // columns_[1] and its text from Strings(0). An item with fewer texts than columns leaves those
    // cells empty.
    if (sub < 1 || sub > item->SubItems()->Count() || sub >= static_cast<int>(columns_.size()))
        return;
    const TRect b = ItemRect(item->Index(), drBounds);
    int left = b.left;
    for (int k = 0; k < sub; ++k)
        left += columns_[k].Width;
    TRect r(left + 4, b.top, left + columns_[sub].Width - 4, b.bottom);
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(Colors().cWindowText);
    c->TextRect(r, item->SubItems()->Strings(sub - 1),
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void TspSkinCustomListView::DrawAll(TBitmap* B) {
    B->SetSize(std::max(Width(), 1), std::max(Height(), 1));
    TCanvas* c = B->Canvas();
    const TspSkinColors colours = Colors();
    const TColor bg = FSkinData && !FSkinData->Empty() ? colours.cWindow : Color();
    Fill(c, TRect(0, 0, Width(), Height()), bg);
    drawCanvas_ = c;
    // Only lines that can be on screen are visited, so owner-data mode fetches just those rows.
    const int first = std::max(TopIndex(), 0);
    const int last = std::min(GetCount(), first + VisibleRowCount());
    for (int i = first; i < last; ++i) {
        // In owner-data mode this is the shared object, so the loop body must be done with it
        // before another row is fetched.
        TListItem* item = items_->Item(i);
        if (!item)
            continue;
        TCustomDrawState state;
        if (IsItemSelected(i))
            state << cdsSelected;
        if (i == focused_)
            state << cdsFocused;
        // The brush and font as the list view prepares them for each item.
        c->Brush()->SetStyle(bsSolid);
        // Settings left by the previous row or its handlers must not carry over into this one.
        c->Brush()->SetColor(bg);
        c->Font()->Assign(Font());
        c->Font()->SetColor(colours.cWindowText);
        bool draw = true;
        if (IsCustomDrawn(dtItem, cdPrePaint))
            draw = CustomDrawItem(item, state, cdPrePaint);
        if (draw)
            DefaultDrawItem(c, item, state);
        // Subitems are handled on their own, whether or not the default drawing of the item took
        // place.
        if (viewStyle_ == vsReport)
            for (int s = 1; s < static_cast<int>(columns_.size()); ++s) {
                bool sub = true;
                if (IsCustomDrawn(dtSubItem, cdPrePaint))
                    sub = CustomDrawSubItem(item, s, state, cdPrePaint);
                if (sub)
                    DefaultDrawSubItem(c, item, s);
            }
        if (IsCustomDrawn(dtItem, cdPostPaint))
            CustomDrawItem(item, state, cdPostPaint);
        if (GridLines && viewStyle_ == vsReport) {
            const TRect r = ItemRect(i, drBounds);
            c->Pen()->SetColor(colours.cBtnFace);
            // The line takes the item's last pixel row, and is drawn after the content so that the
            // highlight does not cover it.
            c->MoveTo(r.left, r.bottom - 1);
            c->LineTo(r.right, r.bottom - 1);
        }
    }
    // The canvas belongs to the caller's bitmap, so the pointer must not outlast this call.
    drawCanvas_ = nullptr;
    // The header goes last because a partly scrolled row reaches up beneath it: at an offset of 45
    // with rows of 19, the first one starts 7 pixels above the header's lower edge.
    DrawHeader(c);
}
