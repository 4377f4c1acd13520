/*
 * Paints one item at a time into the descriptor's draw rectangle: first a plain selection and
 * focus look if the skin has no entry for the painter, then the skin background, then picture and
 * text. The layout painter divides the cell, and its latest rectangle is read back to place each
 * part. The parts take their area from the descriptor, so each is drawn between a push and a pop
 * of its state. Setters that change the look repaint the container.
 */
#include "itemview/UcpStandardListItemView.h"

#include <cmath>

#include <QImage>

#include "itemview/UcpContainer.h"
#include "itemview/UcpGraphicContainer.h"
#include "itemview/UcpStandardListCollection.h"
#include "itemview/UcpView.h"
#include "platform/skin/SkinData.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/graphics/Canvas.h"

namespace {

// Gives null for a foreign item type, a missing holder, an empty holder or a picture without size,
// so callers need only one test.
TGraphic* PictureOf(UcpItem* Item) {
    auto* item = dynamic_cast<UcpStandardListItem*>(Item);
    UcpGraphicContainer* holder = item ? item->GetGraphicContainer() : nullptr;
    TGraphic* g = holder ? holder->GetGraphic() : nullptr;
    return g && g->Width() > 0 && g->Height() > 0 ? g : nullptr;
}

bool IsUnavailable(UcpItem* Item) {
    auto* item = dynamic_cast<UcpStandardListItem*>(Item);
    return item && !item->IsAvailable();
}

// The picture of an entry that cannot be used: grey and half see-through, so that it recedes
// into whatever background is under it.
void DrawFaded(TCanvas* Canvas, const TRect& R, TGraphic* G) {
    // The fixed 32-bit format is what allows each scan line below to be read as an array of QRgb.
    QImage img = G->ToImage().convertToFormat(QImage::Format_ARGB32);
    // A bitmap's transparent colour is see-through before it is greyed.
    if (auto* bmp = dynamic_cast<TBitmap*>(G); bmp && bmp->Transparent()) {
        const auto key = static_cast<COLORREF>(ColorToRGB(bmp->TransparentColor()));
        // The alpha byte is masked off here and in the comparison, so pixels match by colour
        // alone; a match is set to 0, which is fully transparent.
        const QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key)) & 0xFFFFFFu;
        for (int y = 0; y < img.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((row[x] & 0xFFFFFFu) == keyRgb)
                    row[x] = 0;
        }
    }
    TBitmap picture;
    picture.SetImage(vcl::GreyedImage(img));
    Canvas->StretchDraw(R, &picture);
}

} // namespace

UcpStandardListItemView::UcpStandardListItemView(TComponent* AOwner)
    : UcpItemView(AOwner), painter_(std::make_unique<UcpLayoutSkinPainter>()) {}

UcpStandardListItemView::~UcpStandardListItemView() {
    // The container is left while painter_ still exists, because overrides such as ChangeSkinData
    // use it.
    SetContainer(nullptr);
    painter_.reset();
}

// An equal value costs no repaint, and without a container the value is just stored.
template <class T> void UcpStandardListItemView::SetProperty(T& Field, T Value) {
    if (Field == Value)
        return;
    Field = Value;
    if (Container())
        Container()->Invalidate();
}

void UcpStandardListItemView::SetLayout(UcpLayout Value) {
    SetProperty(layout_, Value);
}

void UcpStandardListItemView::SetThumbAlignment(UcpThumbAlignment Value) {
    SetProperty(thumbAlignment_, Value);
}

void UcpStandardListItemView::SetCaptionAlignment(TAlignment Value) {
    SetProperty(captionAlignment_, Value);
}

void UcpStandardListItemView::SetTextLayout(UcpTextLayout Value) {
    SetProperty(textLayout_, Value);
}

void UcpStandardListItemView::SetThumbSize(int Value) {
    // Positive sizes are pixels and -1 to -99 are percentages of the cell; 0 and anything below
    // -99 are ignored.
    if (Value != 0 && Value >= -99)
        SetProperty(thumbSize_, Value);
}

void UcpStandardListItemView::SetStretchSmallThumb(bool Value) {
    SetProperty(stretchSmallThumb_, Value);
}

void UcpStandardListItemView::SetSkinData(TspSkinData* Value) {
    // The painter gets the skin before the base class does, so whatever the base triggers already
    // finds it there.
    painter_->SetSkinData(Value);
    UcpItemView::SetSkinData(Value);
}

void UcpStandardListItemView::SetSkinDataName(const std::string& Value) {
    UcpItemView::SetSkinDataName(Value);
    painter_->SetSkinDataName(Value);
}

void UcpStandardListItemView::ChangeSkinData() {
    UcpItemView::ChangeSkinData();
    painter_->ChangeSkinData();
}

// Falls back to the whole last rectangle when the skin element reports no usable client area, so
// content still has a place.
TRect UcpStandardListItemView::GetClientArea() const {
    const TRect& c = painter_->LastClientRect();
    return c.Width() > 0 && c.Height() > 0 ? c : painter_->LastRect();
}

// Negative sizes are a share of the extent, cut to whole pixels: -25 of 110 gives 27. Positive
// ones are capped, so 48 in a cell of 30 gives 30.
int UcpStandardListItemView::ThumbExtent(int Extent) const {
    if (thumbSize_ < 0)
        return static_cast<int>(std::trunc(std::abs(thumbSize_) * Extent * 0.01));
    return std::min(thumbSize_, Extent);
}

// The item state ends the name after a dot, which lets the skin supply a different background for
// each state.
std::string UcpStandardListItemView::BuildBackgroundRectNamePrefix(UcpItem*, UcpDrawDescriptor*,
                                                                   UcpItemStateFlags State) {
    return UcpJoinSkinName({UcpSkinSectionItemViews, SkinPrefix(), "Background"}) + "." +
           ItemStateToNamePrefix(State);
}

void UcpStandardListItemView::DrawItem(UcpItem* Item, UcpDrawDescriptor* Desc,
                                       UcpItemStateFlags State) {
    if (!Item || !Desc || !Desc->Bitmap())
        return;
    const TRect r = Desc->GetDrawRect();
    // The built-in look, also for a skin that lacks this painter's entry, so that selection
    // and focus always show.
    TspSkinData* sd = painter_->SkinData();
    if (!sd || painter_->SkinDataName().empty() ||
        sd->GetControlIndex(painter_->SkinDataName()) < 0) {
        TCanvas* c = Desc->Canvas();
        if (State & ucpisSelected) {
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(static_cast<TColor>(0x8F8F8F));
            c->FillRect(r);
        }
        if (State & ucpisFocused) {
            c->Brush()->SetStyle(bsClear);
            c->Pen()->SetColor(clBlack);
            c->Pen()->SetWidth(1);
            c->Pen()->SetStyle(psSolid);
            // The frame lies 2 pixels outside the item's rectangle, so it needs room in the
            // spacing around the item.
            c->Rectangle(r.left - 2, r.top - 2, r.right + 2, r.bottom + 2);
        }
    }
    const std::string prefix = BuildBackgroundRectNamePrefix(Item, Desc, State);
    // Both drawing methods read their area from the descriptor; push and pop restore the item's
    // full rectangle for the next part.
    auto drawPart = [&](const TRect& area, bool thumb) {
        Desc->PushState();
        Desc->GetDrawRect() = area;
        if (thumb)
            DrawThumb(Item, Desc, State);
        else
            DrawTextA(Item, Desc, State);
        Desc->PopState();
    };
    switch (layout_) {
    case lThumb:
    case lText:
        // The layout is closed at once because nothing is split: the one part fills the client
        // area that remains readable afterwards.
        painter_->BeginLayout(prefix, Desc);
        painter_->EndLayout();
        drawPart(GetClientArea(), layout_ == lThumb);
        break;
    case lThumbText: {
        painter_->BeginLayout(prefix, Desc);
        const bool across = thumbAlignment_ == taThumbLeft || thumbAlignment_ == taThumbRight;
        // A percentage refers to the direction of the split: the width for left and right, the
        // height for top and bottom.
        const int t = ThumbExtent(across ? r.Width() : r.Height());
        if (across)
            painter_->BeginRowAbs(0);
        else
            painter_->BeginColumnAbs(0);
        painter_->SplitAbs(t);
        // The area must be read before the row or column is closed; after that, the same call
        // returns the other part.
        const TRect first = GetClientArea();
        if (across)
            painter_->EndRow();
        else
            painter_->EndColumn();
        const TRect second = GetClientArea();
        const bool thumbFirst = thumbAlignment_ == taThumbLeft || thumbAlignment_ == taThumbTop;
        drawPart(thumbFirst ? first : second, true);
        drawPart(thumbFirst ? second : first, false);
        painter_->EndLayout();
        break;
    }
    case lColumns:
        DrawColumns(Item, Desc, State);
        break;
    }
}

TRect UcpStandardListItemView::ComputeThumbRect(UcpItem* Item, const TRect& Area) {
    TGraphic* g = PictureOf(Item);
    if (!g || Area.Width() <= 0 || Area.Height() <= 0)
        return TRect();
    // One side too long is enough: a 64 by 40 picture in a 48 by 48 area is fitted. A 16 by 16 one
    // gets ucpstNone unless stretchSmallThumb_ is set.
    const bool larger = g->Width() > Area.Width() || g->Height() > Area.Height();
    return UcpStratchRect(Area, TSize(g->Width(), g->Height()),
                          larger || stretchSmallThumb_ ? ucpstFit : ucpstNone);
}

void UcpStandardListItemView::DrawThumb(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags) {
    TGraphic* g = PictureOf(Item);
    if (!g || !Desc || !Desc->Canvas())
        return;
    const TRect r = ComputeThumbRect(Item, Desc->GetDrawRect());
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    // ComputeThumbRect has already returned an empty rectangle for a missing picture or area, so
    // both ways of drawing get a real one.
    if (IsUnavailable(Item))
        DrawFaded(Desc->Canvas(), r, g);
    else
        Desc->Canvas()->StretchDraw(r, g);
}

TColor UcpStandardListItemView::UnavailableTextColor() const {
    TspSkinData* sd = painter_->SkinData();
    // The skin's own grey is preferred, so that it suits the skin's background; the system colour
    // serves when there is no skin.
    return sd ? sd->SkinColors.cGrayText : clGrayText;
}

void UcpStandardListItemView::DrawTextA(UcpItem* Item, UcpDrawDescriptor* Desc,
                                        UcpItemStateFlags State) {
    auto* item = dynamic_cast<UcpStandardListItem*>(Item);
    if (!item || item->GetCaption().empty() || !Desc || !Desc->Canvas())
        return;
    TCanvas* c = Desc->Canvas();
    TRect r = Desc->GetDrawRect();
    // A selected caption stays white so that it reads on the selection.
    c->Font()->SetColor((State & ucpisSelected) ? static_cast<TColor>(0xFFFFFF)
                        : !item->IsAvailable()  ? UnavailableTextColor()
                                                : clBlack);
    c->Brush()->SetStyle(bsClear);
    std::string text = item->GetCaption();
    int tw = c->TextWidth(text);
    int x = r.left;
    // A caption that is too wide is shortened and starts at the left whatever the alignment.
    // Otherwise, a 60 wide text in 100 starts at 40 when right-aligned and at 20 when centred.
    if (tw > r.Width()) {
        text = UcpClipToWidth(text, c, r.Width());
    } else if (captionAlignment_ == taRightJustify) {
        x = r.left + r.Width() - tw;
    } else if (captionAlignment_ == taCenter) {
        x = r.left + (r.Width() - tw) / 2;
    }
    // Centres the line vertically: a text 13 high in a rectangle of 20 starts 3 below its top.
    const int y = r.top + (r.Height() - c->TextHeight(text)) / 2;
    c->TextRect(r, x, y, text);
}

// The view does the hit testing, so hints follow its current geometry; no view, no item or another
// item type gives an empty text.
std::string UcpStandardListItemView::GetHintText(int X, int Y) {
    UcpView* view = View();
    auto* item = view ? dynamic_cast<UcpStandardListItem*>(view->GetItemAt(X, Y)) : nullptr;
    return item ? item->GetHint() : std::string();
}
