/*
 * Paints thumbnail items in layers: a selection rectangle, a framed picture and a framed caption.
 * The skin setters pass each value to both the base class and skinPainter_, so the base look and
 * the frames drawn here follow the same skin. Around works out how large a frame is for a given
 * content, and DrawRect paints one; one painter serves all the rectangle names, so the name is set
 * before each use.
 */
#include "app/thumbnails/CustomItemView.h"

#include <algorithm>

#include "platform/vcl/graphics/Canvas.h"

namespace {

constexpr const char* kSelected = "Thumb.Selected.Solid";
constexpr const char* kNormal = "Thumb.Normal.Solid";
constexpr const char* kCaption = "Caption.Normal.Solid";

// Space below the picture area that a selected frame reaches into.
constexpr int kSelectedReach = 8;

// Borrowed from the item, not owned; null for another item type, an item without a container or a
// container without a graphic.
TGraphic* PictureOf(UcpItem* Item) {
    auto* item = dynamic_cast<UcpStandardListItem*>(Item);
    UcpGraphicContainer* holder = item ? item->GetGraphicContainer() : nullptr;
    return holder ? holder->GetGraphic() : nullptr;
}

TRect CentredIn(const TRect& inner, const TRect& outer) {
    const int x = outer.left + (outer.Width() - inner.Width()) / 2;
    const int y = outer.top + (outer.Height() - inner.Height()) / 2;
    return TRect(x, y, x + inner.Width(), y + inner.Height());
}

} // namespace

CCustomItemView::CCustomItemView(TComponent* AOwner)
    : UcpStandardListItemView(AOwner), skinPainter_(std::make_unique<UcpSkinPainter>()) {
    skinPainter_->SetRgbaModeEnabled(true);
}

CCustomItemView::~CCustomItemView() = default;

void CCustomItemView::SetSkinData(TspSkinData* Value) {
    UcpStandardListItemView::SetSkinData(Value);
    skinPainter_->SetSkinData(Value);
}

void CCustomItemView::SetSkinDataName(const std::string& Value) {
    UcpStandardListItemView::SetSkinDataName(Value);
    skinPainter_->SetSkinDataName(Value);
}

void CCustomItemView::ChangeSkinData() {
    UcpStandardListItemView::ChangeSkinData();
    skinPainter_->ChangeSkinData();
}

TRect CCustomItemView::Around(const char* RectName, const TRect& Content) {
    skinPainter_->SetRectName(RectName);
    if (!skinPainter_->Record() || skinPainter_->GetSkinRect().Width() <= 0 ||
        skinPainter_->GetSkinRect().Height() <= 0)
        return Content;
    return skinPainter_->ClientToDrawRect(Content);
}

void CCustomItemView::DrawRect(const char* RectName, UcpDrawDescriptor* Desc, TRect* Client,
                               TColor Fallback, bool Fill) {
    skinPainter_->SetRectName(RectName);
    TRect client;
    if (skinPainter_->DrawSkinRect(Desc, &client)) {
        if (Client)
            *Client = client;
        return;
    }
    // No skin rectangle: a plain frame (or fill) of the same place, the client area inside it.
    // A fill only where the entry exists: without it the built-in look marks the selection.
    const TRect r = Desc->GetDrawRect();
    TCanvas* c = Desc->Canvas();
    // This return leaves Client unwritten, so a caller that fills must not count on it; DrawItem
    // passes null.
    if (Fill && !skinPainter_->Record())
        return;
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Fallback);
    if (Fill)
        c->FillRect(r);
    else
        c->FrameRect(r);
    // The plain frame is one pixel thick: a rectangle 0,0,50,40 gives the client area 1,1,49,39.
    if (Client)
        *Client = Fill ? r : TRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
}

void CCustomItemView::DrawItem(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State) {
    if (!Item || !Desc || !Desc->Bitmap())
        return;
    if (State & ucpisSelected) {
        UcpDrawDescriptor back(Desc);
        // Only the copy is made taller; Desc keeps its rectangle for the base drawing below.
        back.GetDrawRect().bottom += kSelectedReach;
        DrawRect(kSelected, &back, nullptr, kFallbackSelected, true);
    }
    UcpStandardListItemView::DrawItem(Item, Desc, State);
}

void CCustomItemView::DrawThumb(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State) {
    TGraphic* g = PictureOf(Item);
    if (!g || !Desc || !Desc->Bitmap() || g->Width() <= 0 || g->Height() <= 0)
        return;
    const TRect item = Desc->GetDrawRect();
    if (item.Width() < 1 || item.Height() < 1)
        return;

    const TRect probe(0, 0, 100, 100);
    // The border is measured on a probe: if the skin answers 112 by 108 for 100 by 100, bx is 6
    // and by is 4. It is measured for unselected items too, so the thumb area stays the same when
    // the selection changes. Without the skin rectangle both are 0.
    const TRect border = Around(kSelected, probe);
    const int bx = (border.Width() - probe.Width()) / 2;
    const int by = (border.Height() - probe.Height()) / 2;
    TRect thumb(item.left + bx, item.top + by, item.right - bx, item.bottom - by);

    int w = g->Width(), h = g->Height();
    if (!(State & ucpisSelected)) {
        // An unselected picture is taken 8 pixels narrower, with the height in proportion: 208 by
        // 104 becomes 200 by 100. The product is made in long long so that large pictures don't
        // overflow int.
        w = std::max(1, w - 8);
        h = static_cast<int>(static_cast<long long>(w) * g->Height() / g->Width());
    }
    const TRect outer =
        Around(kNormal, TRect(thumb.left, thumb.top, thumb.left + w, thumb.top + h));
    // The frame shrinks to the picture, centred, only when it is smaller in both directions;
    // otherwise it takes the whole thumb area.
    if (outer.Width() < thumb.Width() && outer.Height() < thumb.Height())
        thumb = CentredIn(outer, thumb);

    UcpDrawDescriptor frame(Desc);
    frame.GetDrawRect() = thumb;
    TRect client;
    DrawRect(kNormal, &frame, &client, kFallbackFrame, false);
    // A frame two pixels wide or less leaves no client area, and then no picture is drawn.
    if (client.Width() > 0 && client.Height() > 0)
        Desc->Canvas()->StretchDraw(client, g);
}

void CCustomItemView::DrawTextA(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags) {
    auto* item = dynamic_cast<UcpStandardListItem*>(Item);
    if (!item || !Desc || !Desc->Bitmap() || item->GetCaption().empty())
        return;
    const TRect r = Desc->GetDrawRect();
    // The caption's content is 30 pixels wide. Without the skin rectangle, a caption area
    // 0,0,100,20 gives a 30 by 18 box at 35,1.
    const TRect box =
        CentredIn(Around(kCaption, TRect(r.left, r.top + 2, r.left + 30, r.bottom)), r);
    UcpDrawDescriptor frame(Desc);
    frame.GetDrawRect() = box;
    TRect client = box;
    // DrawSkinRect is called directly rather than through DrawRect, so a skin without this
    // rectangle gets bare text and no fallback frame. tfNoClip lets a caption wider than the box
    // run past it.
    skinPainter_->SetRectName(kCaption);
    if (!skinPainter_->DrawSkinRect(&frame, &client))
        client = box;
    TCanvas* c = Desc->Canvas();
    c->Brush()->SetStyle(bsClear);
    c->TextRect(client, item->GetCaption(),
                tfCenter | tfVerticalCenter | tfSingleLine | tfNoPrefix | tfNoClip);
}
