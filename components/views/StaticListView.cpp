/*
 * Paints list items itself and relays change notices from the view's two image lists to virtual
 * handlers. The setters swap a list in the base class and move a ChangeLink from the old list to
 * the new, so later changes in that list reach LargeImagesChange or SmallImagesChange. For
 * painting, IsCustomDrawn asks for the pre-paint stage, and CustomDrawItem then lays out
 * background, selection, icon, caption and focus mark, leaving the picture to the item's virtual
 * DrawIcon. CreateListItem matters to this path, because items of another class are handed back to
 * default drawing.
 */
#include "components/views/StaticListView.h"

#include "components/KivStrings.h"

// Carries an image list's change notices to the view's virtual handler.
class TStaticListView::ChangeLink : public TKivImageListFollower {
public:
    ChangeLink(TStaticListView* view, bool large) : view_(view), large_(large) {}
    ~ChangeLink() override { Follow(nullptr); }
    // Drops the old list before taking the new one, so a link is registered with at most one list;
    // null just detaches it.
    void Follow(TCustomImageList* list) {
        if (list_)
            kivimagelists::Unfollow(list_, this);
        list_ = list;
        if (list_)
            kivimagelists::Follow(list_, this);
    }
    void ImageListChanged(TCustomImageList* list) override {
        if (large_)
            view_->LargeImagesChange(list);
        else
            view_->SmallImagesChange(list);
    }
    // Forgetting the list here keeps a later Follow or the destructor from calling Unfollow with a
    // destroyed list.
    void ImageListDestroyed(TCustomImageList* list) override {
        if (list == list_)
            list_ = nullptr;
    }

private:
    // The view owns its links, so this pointer stays valid for as long as the link exists.
    TStaticListView* view_;
    bool large_;
    TCustomImageList* list_ = nullptr;
};

void TStaticListItem::DrawIcon(TCanvas* canvas, const TRect& rect) {
    auto* view = dynamic_cast<TStaticListView*>(ListView());
    if (!view)
        return;
    // Icon view takes its picture from the large list and the other styles from the small one.
    // Only indexes from 0 to Count() - 1 are drawn; with no list the item stays without a picture.
    TCustomImageList* images =
        view->ViewStyle() == vsIcon ? view->LargeImages() : view->SmallImages();
    // A negative index passes and the list draws nothing for it.
    if (images && ImageIndex() < images->Count() && ImageIndex() >= 0)
        images->Draw(canvas, rect.left, rect.top, ImageIndex(), true);
}

TStaticListView::TStaticListView(TComponent* AOwner)
    : TspSkinCustomListView(AOwner), largeLink_(std::make_unique<ChangeLink>(this, true)),
      smallLink_(std::make_unique<ChangeLink>(this, false)) {
    SetDoubleBuffered(true);
    OwnerDraw = true;
}

TStaticListView::~TStaticListView() {
    // The links detach while the view's base class is still whole, so no notice can arrive during
    // the rest of the destruction.
    largeLink_.reset();
    smallLink_.reset();
}

void TStaticListView::SetShowCaption(bool v) {
    if (v == showCaption_)
        return;
    showCaption_ = v;
    Invalidate();
}

void TStaticListView::SetIconBorder(bool v) {
    if (v == iconBorder_)
        return;
    iconBorder_ = v;
    Invalidate();
}

void TStaticListView::SetLargeImages(TCustomImageList* v) {
    if (v == LargeImages())
        return;
    // The link lets go of the old list before the base swaps it, and the handler runs last so that
    // it sees the new list in place. Setting the same list again sends no notice; setting null
    // sends one with a null sender.
    largeLink_->Follow(nullptr);
    SetLargeImagesBase(v);
    largeLink_->Follow(v);
    LargeImagesChange(v);
}

void TStaticListView::SetSmallImages(TCustomImageList* v) {
    if (v == SmallImages())
        return;
    smallLink_->Follow(nullptr);
    SetSmallImagesBase(v);
    smallLink_->Follow(v);
    SmallImagesChange(v);
}

int TStaticListView::GetCount() const {
    return Items()->Count();
}

TListItem* TStaticListView::GetItem(int index) {
    return Items()->Item(index);
}

TListItem* TStaticListView::CreateListItem() {
    return new TStaticListItem(Items());
}

TColor TStaticListView::TextColor() const {
    return SkinData() ? Colors().cWindowText : clWindowText;
}
TColor TStaticListView::FocusedSelectionColor() const {
    return SkinData() ? Colors().cHighLight : clHighlight;
}
TColor TStaticListView::SelectedTextColor() const {
    return SkinData() ? Colors().cHighLightText : clHighlightText;
}
TColor TStaticListView::UnfocusedSelectionColor() const {
    return SkinData() ? Colors().cBtnShadow : clBtnShadow;
}

// Items and sub-items are taken at the pre-paint stage only; other targets and stages are left to
// the base.
bool TStaticListView::IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) {
    return Stage == cdPrePaint && (Target == dtItem || Target == dtSubItem);
}

// Sub-items get no drawing here, and the result is the same false that CustomDrawItem gives once
// an item is finished.
bool TStaticListView::CustomDrawSubItem(TListItem*, int, TCustomDrawState, TCustomDrawStage) {
    return false;
}

bool TStaticListView::CustomDrawItem(TListItem* Item, TCustomDrawState State,
                                     TCustomDrawStage Stage) {
    if (Stage != cdPrePaint)
        return true;
    const TRect bounds = Item->DisplayRect(drBounds);
    // Skips items lying more than 20 pixels above the top edge: a bottom of -21 is skipped, one of
    // -20 is still painted.
    if (bounds.bottom < -20)
        return false;
    if (OnCustomDrawItem) {
        bool draw = true;
        // The handler runs before anything is painted; by clearing draw it takes over the whole
        // item.
        OnCustomDrawItem(this, Item, State, draw);
        if (!draw)
            return false;
    }
    auto* item = dynamic_cast<TStaticListItem*>(Item);
    if (!item)
        return true;
    TCanvas* c = DrawCanvas();
    TRect icon = Item->DisplayRect(drIcon);
    TRect label = Item->DisplayRect(drLabel);
    // Clears the item with the brush the canvas arrived with, so this has to come before the brush
    // colour is changed below.
    c->FillRect(bounds);
    const bool selected = Item->Selected();
    // With HideSelection set, a selected item shows its highlight only while the view has the
    // focus.
    const bool showSelection = selected && (!HideSelection() || Focused());
    const TColor selColour = Focused() ? FocusedSelectionColor() : UnfocusedSelectionColor();
    if (selected) {
        c->Brush()->SetColor(selColour);
        c->Font()->SetColor(SelectedTextColor());
    } else {
        c->Font()->SetColor(TextColor());
    }
    const bool focusMark = Item->Focused() && Focused();
    switch (ViewStyle()) {
    case vsIcon: {
        if (TCustomImageList* large = LargeImages()) {
            const TRect r = icon;
            // Centres a rectangle of the image size in the icon area: for an area from 0 to 100
            // and a width of 32, left is 34 and right is 66.
            icon = TRect(
                (r.left + r.right - large->Width()) / 2, (r.top + r.bottom - large->Height()) / 2,
                (r.left + r.right + large->Width()) / 2, (r.top + r.bottom + large->Height()) / 2);
        }
        if (showSelection) {
            TRect grown = icon;
            // The grown rectangle is filled whole and its middle is painted over below, which
            // leaves a selection frame two pixels wide around the icon.
            InflateRect(&grown, 2, 2);
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(selColour);
            c->FillRect(grown);
        } else if (iconBorder_) {
            TRect frame = icon;
            // Growing by one pixel puts the frame just outside the picture, where the fill below
            // does not cover it.
            InflateRect(&frame, 1, 1);
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(FocusedSelectionColor());
            c->FrameRect(frame);
        }
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(Color());
        c->FillRect(icon);
        item->DrawIcon(c, icon);
        if (showCaption_) {
            if (showSelection) {
                c->Brush()->SetStyle(bsSolid);
                c->Brush()->SetColor(selColour);
                c->FillRect(label);
            }
            // The minimum of 1 guards the division below against a zero text height. A label 40
            // high with lines of 13 has room for 3 lines.
            const int lineH = std::max(1, c->TextHeight("Height"));
            const int lines = label.Height() / lineH;
            std::string text;
            if (lines > 1) {
                TStringList list;
                KIVUTILS::ClipString(&list, Item->Caption(), c, label.Width(), lines);
                for (int i = 0; i < list.Count(); ++i)
                    text += (i ? "\n" : "") + list.Strings(i);
            } else {
                text = KIVUTILS::ClipString(Item->Caption(), c, label.Width());
            }
            // A clear brush lets the text go over the highlight without painting its own
            // background.
            c->Brush()->SetStyle(bsClear);
            TRect r = label;
            c->TextRect(r, text, DT_CENTER | DT_WORDBREAK);
            if (focusMark)
                c->DrawFocusRect(label);
        }
        break;
    }
    case vsList:
    case vsReport: {
        // An icon reaching past the right edge of the item ends the painting, caption included.
        if (icon.right > bounds.right)
            break;
        item->DrawIcon(c, icon);
        if (!showCaption_)
            break;
        // The highlight hugs a short caption. With a label from 0 to 100 the text area runs from 4
        // to 98, and a caption 40 wide gives a highlight from 2 to 46. Captions that fill the text
        // area, and report rows with RowSelect, keep the label's full right edge.
        TRect highlight = label;
        highlight.left += 2;
        TRect textRect = label;
        textRect.left += 4;
        textRect.right -= 2;
        const int tw = c->TextWidth(Item->Caption());
        if (!(ViewStyle() == vsReport && RowSelect()) && tw < textRect.Width())
            highlight.right = textRect.left + tw + 2;
        // A label too narrow to hold any highlight gets no text either.
        if (highlight.right <= highlight.left)
            break;
        if (showSelection) {
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(selColour);
            c->FillRect(highlight);
        }
        const std::string text = KIVUTILS::ClipString(Item->Caption(), c, textRect.Width());
        c->Brush()->SetStyle(bsClear);
        c->TextRect(textRect, text, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
        if (focusMark)
            c->DrawFocusRect(highlight);
        break;
    }
    case vsSmallIcon:
        break;
    }
    return false;
}
