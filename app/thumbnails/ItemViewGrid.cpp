/*
 * Implements a scrolling grid of cells with a picture and a caption. The collection owns the items
 * and reports changes to its containers; UcpWrappedLineView turns an index into a rectangle and a
 * point into an index; UcpContainer keeps the scroll position, takes the mouse and paints, using
 * the view for places and the item view for drawing. Rectangles are in content coordinates:
 * scrollTop_ is subtracted to paint and added to hit-test. Container and view point at each other
 * without owning, and each clears the other's pointer when it is destroyed.
 */
#include "app/thumbnails/ItemViewGrid.h"

#include <algorithm>

#include "platform/vcl/graphics/Canvas.h"

// ---- UcpStandardListItem ----------------------------------------------------------------------

UcpStandardListItem::~UcpStandardListItem() {
    // Gives back the reference taken in SetGraphicContainer.
    if (graphic_)
        graphic_->Release();
}

void UcpStandardListItem::SetCaption(const std::string& Value) {
    if (caption_ == Value)
        return;
    caption_ = Value;
    ItemChange(nullptr);
}

void UcpStandardListItem::SetGraphicContainer(UcpGraphicContainer* Value) {
    if (Value == graphic_)
        return;
    // The new container is held before the old one is released, and graphic_ already points to it
    // by then, so nothing that runs during Release finds the old pointer.
    if (Value)
        Value->AddRef();
    UcpGraphicContainer* old = graphic_;
    graphic_ = Value;
    if (old)
        old->Release();
    ItemChange(nullptr);
}

// ---- UcpStandardListCollection ----------------------------------------------------------------

UcpStandardListCollection::UcpStandardListCollection(TComponent* AOwner) : UcpCollection(AOwner) {}

UcpStandardListCollection::~UcpStandardListCollection() {
    // Containers go first so that none repaints from a half-emptied list.
    DetachAllContainers();
    std::vector<UcpItem*> items;
    // The list is emptied before the items are deleted, so a lookup made meanwhile finds nothing
    // rather than a dead item.
    items.swap(items_);
    for (UcpItem* item : items) {
        ClearItemCollection(item);
        delete item;
    }
}

// Takes ownership of the item and answers its index. When SetItemCollection refuses it, nothing is
// added or reported, and the answer is the index it already has here, or -1.
int UcpStandardListCollection::Add(UcpItem* Item) {
    if (!Item)
        return -1;
    if (!SetItemCollection(Item))
        return IndexOf(Item);
    items_.push_back(Item);
    const int index = GetCount() - 1;
    // The pair is the index before and after the change: -1 first for an added item, -1 last for a
    // removed one, as in Clear.
    UcpCollectionEventDesc desc(-1, index);
    CollectionChange(&desc);
    return index;
}

// Removes from the end, so the indexes of the remaining items never shift. Each item is out of the
// list before its removal is reported and deleted only afterwards. The update bracket keeps
// containers from repainting at each step, as OnCollectionChange ignores changes during an update.
void UcpStandardListCollection::Clear() {
    BeginUpdate();
    while (!items_.empty()) {
        const int index = GetCount() - 1;
        UcpItem* item = items_.back();
        items_.pop_back();
        ClearItemCollection(item);
        UcpCollectionEventDesc desc(index, -1);
        CollectionChange(&desc);
        delete item;
    }
    EndUpdate();
}

UcpItem* UcpStandardListCollection::GetFirstItem() {
    return items_.empty() ? nullptr : items_.front();
}

UcpItem* UcpStandardListCollection::GetNextItem(UcpItem* Item) {
    const int i = IndexOf(Item);
    // Without the test, an unknown item's -1 would lead to item 0. After the last item GetItem
    // answers null. Each call searches the list from the start, so long walks are cheaper by
    // index.
    return i < 0 ? nullptr : GetItem(i + 1);
}

int UcpStandardListCollection::IndexOf(const UcpItem* Item) const {
    auto it = std::find(items_.begin(), items_.end(), Item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

UcpItem* UcpStandardListCollection::GetItem(int Index) const {
    return Index >= 0 && Index < GetCount() ? items_[static_cast<size_t>(Index)] : nullptr;
}

// ---- UcpStandardListItemView ------------------------------------------------------------------

UcpStandardListItemView::UcpStandardListItemView() : painter_(std::make_unique<UcpSkinPainter>()) {}

UcpStandardListItemView::~UcpStandardListItemView() = default;

void UcpStandardListItemView::SetSkinData(TspSkinData* Value) {
    painter_->SetSkinData(Value);
}

void UcpStandardListItemView::SetSkinDataName(const std::string& Value) {
    painter_->SetSkinDataName(Value);
}

void UcpStandardListItemView::ChangeSkinData() {
    painter_->ChangeSkinData();
}

void UcpStandardListItemView::DrawItem(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemState State) {
    if (!Item || !Desc || !Desc->Bitmap())
        return;
    const TRect r = Desc->GetDrawRect();
    // In a cell lower than kCaptionHeight the caption takes it all, and the thumb gets no height,
    // which DrawThumb skips.
    const int captionTop = std::max(r.top, r.bottom - kCaptionHeight);
    {
        UcpDrawDescriptor thumb(Desc);
        thumb.GetDrawRect() = TRect(r.left, r.top, r.right, captionTop);
        DrawThumb(Item, &thumb, State);
    }
    UcpDrawDescriptor text(Desc);
    text.GetDrawRect() = TRect(r.left, captionTop, r.right, r.bottom);
    DrawTextA(Item, &text);
}

void UcpStandardListItemView::DrawThumb(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemState) {
    auto* item = dynamic_cast<UcpStandardListItem*>(Item);
    UcpGraphicContainer* holder = item ? item->GetGraphicContainer() : nullptr;
    TGraphic* g = holder ? holder->GetGraphic() : nullptr;
    const TRect r = Desc->GetDrawRect();
    if (!g || g->Width() <= 0 || g->Height() <= 0 || r.Width() < 1 || r.Height() < 1)
        return;
    // Fitted with its proportions, centred.
    const double scale = std::min(1.0, std::min(static_cast<double>(r.Width()) / g->Width(),
                                                static_cast<double>(r.Height()) / g->Height()));
    // The cap of 1.0 keeps small pictures at their own size. A 400 by 200 picture in a 100 by 100
    // area gets 0.25 and is drawn 100 by 50, starting 25 pixels down.
    const int w = std::max(1, static_cast<int>(g->Width() * scale));
    const int h = std::max(1, static_cast<int>(g->Height() * scale));
    const int x = r.left + (r.Width() - w) / 2, y = r.top + (r.Height() - h) / 2;
    Desc->Canvas()->StretchDraw(TRect(x, y, x + w, y + h), g);
}

void UcpStandardListItemView::DrawTextA(UcpItem* Item, UcpDrawDescriptor* Desc) {
    auto* item = dynamic_cast<UcpStandardListItem*>(Item);
    if (!item || item->GetCaption().empty())
        return;
    TCanvas* c = Desc->Canvas();
    TRect r = Desc->GetDrawRect();
    c->Brush()->SetStyle(bsClear);
    c->TextRect(r, item->GetCaption(),
                tfCenter | tfVerticalCenter | tfSingleLine | tfEndEllipsis | tfNoPrefix);
}

// ---- UcpWrappedLineView -----------------------------------------------------------------------

UcpWrappedLineView::UcpWrappedLineView(TComponent* AOwner)
    : TComponent(AOwner), selected_(std::make_unique<UcpSelectedItems>(this)) {
    selected_->SetGlobal(true);
}

UcpWrappedLineView::~UcpWrappedLineView() {
    if (container_ && container_->View() == this)
        container_->SetView(nullptr);
}

void UcpWrappedLineView::SetItemWidth(int Value) {
    // At least 1, because ColumnCount and ItemAtPos divide by the item size plus a spacing that
    // may be 0.
    Value = std::max(1, Value);
    if (Value == itemWidth_)
        return;
    itemWidth_ = Value;
    Changed();
}

void UcpWrappedLineView::SetItemHeight(int Value) {
    Value = std::max(1, Value);
    if (Value == itemHeight_)
        return;
    itemHeight_ = Value;
    Changed();
}

void UcpWrappedLineView::SetItemSpacing(int Value) {
    Value = std::max(0, Value);
    if (Value == itemSpacing_)
        return;
    itemSpacing_ = Value;
    Changed();
}

void UcpWrappedLineView::SetItemsLeftOffset(int Value) {
    if (Value == leftOffset_)
        return;
    leftOffset_ = Value;
    Changed();
}

void UcpWrappedLineView::Changed() {
    if (container_) {
        container_->SetScrollTop(container_->ScrollTop()); // clamps to the new content
        container_->Invalidate();
    }
}

int UcpWrappedLineView::ColumnCount() const {
    const int width = container_ ? container_->ClientWidth() : 0;
    // The last column needs no spacing after it, hence the one item taken off and added back. With
    // width 500, offset 10, items 100 wide and spacing 10: 390 / 110 + 1 = 4 columns.
    const int n = (width - leftOffset_ - itemWidth_) / (itemWidth_ + itemSpacing_) + 1;
    // Callers divide by the result, so it is 1 even without a container or in a window narrower
    // than an item.
    return std::max(1, n);
}

// With 4 columns, offset 10, spacing 10 and items 100 by 120, index 5 is column 1, row 1, and
// starts at 120,140. The result ignores the scroll position.
TRect UcpWrappedLineView::ItemRect(int Index) const {
    const int n = ColumnCount();
    const int col = Index % n, row = Index / n;
    const int x = leftOffset_ + col * (itemWidth_ + itemSpacing_);
    const int y = itemSpacing_ + row * (itemHeight_ + itemSpacing_);
    return TRect(x, y, x + itemWidth_, y + itemHeight_);
}

int UcpWrappedLineView::ContentHeight() const {
    UcpCollection* c = container_ ? container_->GetCollection() : nullptr;
    const int count = c ? c->GetCount() : 0;
    if (count == 0)
        return 0;
    // Rounds up, so a part-filled row counts: 9 items in 4 columns make 3 rows.
    const int rows = (count + ColumnCount() - 1) / ColumnCount();
    return itemSpacing_ + rows * (itemHeight_ + itemSpacing_);
}

// The inverse of ItemRect, for a point in the container's client area; -1 means no item is there.
int UcpWrappedLineView::ItemAtPos(int X, int Y) const {
    UcpCollection* c = container_ ? container_->GetCollection() : nullptr;
    if (!c)
        return -1;
    const int y = Y + container_->ScrollTop();
    const int n = ColumnCount();
    // Tested before dividing, since integer division rounds towards zero and a point just outside
    // the left or top edge would count as column or row 0.
    if (X < leftOffset_ || y < itemSpacing_)
        return -1;
    const int col = (X - leftOffset_) / (itemWidth_ + itemSpacing_);
    const int row = (y - itemSpacing_) / (itemHeight_ + itemSpacing_);
    if (col >= n)
        return -1;
    const int index = row * n + col;
    if (index >= c->GetCount())
        return -1;
    // The divisions count the spacing after an item as part of its cell, so the item's own
    // rectangle decides: a point in the gap gives -1.
    const TRect r = ItemRect(index);
    return X < r.right && y < r.bottom ? index : -1;
}

void UcpWrappedLineView::MakeVisible(int Index, bool Partial) {
    UcpCollection* c = container_ ? container_->GetCollection() : nullptr;
    if (!c || Index < 0 || Index >= c->GetCount())
        return;
    const TRect r = ItemRect(Index);
    const int top = container_->ScrollTop(), height = container_->ClientHeight();
    // With Partial, an item that shows at all is left where it is.
    if (Partial && r.bottom > top && r.top < top + height)
        return;
    // Scrolls just far enough, with one spacing of margin. In a window 300 high at scroll 0, an
    // item from 270 to 390 gives 390 + 10 - 300 = 100.
    if (r.top < top)
        container_->SetScrollTop(r.top - itemSpacing_);
    else if (r.bottom > top + height)
        container_->SetScrollTop(r.bottom + itemSpacing_ - height);
}

UcpContainerLink* UcpWrappedLineView::GetContainerLink() const {
    return container_;
}

UcpSelectedItems* UcpWrappedLineView::GetSelectedItems() {
    return selected_.get();
}

void UcpWrappedLineView::OnSelectionChanged(UcpEventDescription* Desc) {
    if (container_)
        container_->Invalidate();
    auto* d = dynamic_cast<UcpSelectionChangeEventDesc*>(Desc);
    if (!d || !OnSelectionChange)
        return;
    // Any selection change repaints, but only the selecting or deselecting of a single index
    // raises the event; its last argument is true for a deselection.
    if (d->Kind == ucpscSelected || d->Kind == ucpscDeselected)
        OnSelectionChange(this, d->Index, d->Kind == ucpscDeselected);
}

// ---- UcpContainer -----------------------------------------------------------------------------

UcpContainer::UcpContainer(TComponent* AOwner) : TCustomControl(AOwner) {
    SetColor(clWhite);
}

UcpContainer::~UcpContainer() {
    // The view may have been given to another container since; then its link is not this one's to
    // clear.
    if (view_ && view_->Container() == this)
        view_->SetContainer(nullptr);
    if (collection_)
        collection_->DetachContainer(this);
}

void UcpContainer::SetItemView(UcpStandardListItemView* Value) {
    itemView_ = Value;
    Invalidate();
}

void UcpContainer::SetView(UcpWrappedLineView* Value) {
    if (view_ == Value)
        return;
    if (view_ && view_->Container() == this)
        view_->SetContainer(nullptr);
    view_ = Value;
    if (view_)
        view_->SetContainer(this);
    Invalidate();
}

void UcpContainer::SetCollection(UcpCollection* Collection) {
    if (collection_ == Collection)
        return;
    UcpCollection* old = collection_;
    // Null while the old collection detaches, so a change it reports meanwhile is ignored by
    // OnCollectionChange.
    collection_ = nullptr;
    if (old)
        old->DetachContainer(this);
    collection_ = Collection;
    if (collection_)
        collection_->AttachContainer(this);
    scrollTop_ = 0;
    Invalidate();
}

void UcpContainer::OnCollectionChange(UcpEventDescription*) {
    if (collection_ && !collection_->IsCollectionUpdating()) {
        // A shorter list can leave the position past the end; setting it again clamps it.
        SetScrollTop(scrollTop_);
        Invalidate();
    }
}

void UcpContainer::SetScrollTop(int Value) {
    const int content = view_ ? view_->ContentHeight() : 0;
    // Content 400 high in a window of 300 allows 0 to 100. Content that fits allows only 0; the
    // inner max also keeps the upper bound from going below the lower, which std::clamp requires.
    Value = std::clamp(Value, 0, std::max(0, content - ClientHeight()));
    if (Value == scrollTop_)
        return;
    scrollTop_ = Value;
    Invalidate();
}

void UcpContainer::Paint() {
    TCanvas* canvas = Canvas();
    const TRect client = ClientRect();
    if (client.Width() <= 0 || client.Height() <= 0)
        return;
    // The whole picture is built off screen and copied at the end, so the cleared background never
    // shows as flicker.
    TBitmap buffer(client.Width(), client.Height());
    buffer.Canvas()->Brush()->SetColor(Color());
    buffer.Canvas()->FillRect(client);
    if (view_ && itemView_ && collection_) {
        UcpSelectedItems* sel = view_->GetSelectedItems();
        const int count = collection_->GetCount();
        for (int i = 0; i < count; ++i) {
            TRect r = view_->ItemRect(i);
            r.top -= scrollTop_;
            r.bottom -= scrollTop_;
            // Skips cells wholly outside the window; one that is partly in view is still drawn.
            if (r.bottom <= 0 || r.top >= client.bottom || r.left >= client.right)
                continue;
            UcpItemState state = 0;
            if (sel->IsSelected(i))
                state |= ucpisSelected;
            if (sel->SharedSet() && sel->SharedSet()->FocusedItemIndex() == i)
                state |= ucpisFocused;
            UcpDrawDescriptor desc(&buffer, r, nullptr);
            desc.PushState();
            itemView_->DrawItem(collection_->GetItem(i), &desc, state);
        }
    }
    canvas->Draw(0, 0, &buffer);
}

// A press of any button takes the focus, but only the left one selects. A click in a gap or past
// the last item leaves the selection as it was.
void UcpContainer::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (CanFocus())
        SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (!view_ || Button != mbLeft)
        return;
    const int index = view_->ItemAtPos(X, Y);
    if (index >= 0)
        view_->GetSelectedItems()->Select(index);
}

void UcpContainer::DblClick() {
    TCustomControl::DblClick();
    if (view_ && view_->OnDblClick)
        view_->OnDblClick(view_);
}

bool UcpContainer::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos))
        return true;
    const int step = view_ ? view_->ItemHeight() / 2 : 40;
    // One wheel notch is 120 and moves half an item: with items 120 high, a notch up goes from 100
    // to 40. The whole-number division means a delta under 120 moves nothing.
    SetScrollTop(scrollTop_ - WheelDelta / 120 * step);
    return true;
}

void UcpContainer::Resize() {
    TCustomControl::Resize();
    // A new size can change the column count and so the content height, so the position is clamped
    // again.
    SetScrollTop(scrollTop_);
}
