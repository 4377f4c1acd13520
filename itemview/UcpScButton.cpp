/*
 * Draws a push button and turns the mouse calls it gets into events for its host. It stores no
 * hover or press state: DrawState and MouseUp ask for it through IsActive, IsLeftDown and
 * IsRightDown, each time with the rectangle the button has in the current call. Drawing does the
 * background first, which narrows the content rectangle, then the icon and caption inside what is
 * left.
 */
#include "itemview/UcpScButton.h"

#include "itemview/UcpScLayouts.h"

#include "itemview/UcpUtils.h"

namespace {

using Ev = UcpScMouseEventDescription;

} // namespace

// Capturing both buttons brings the release back here even when the pointer has left, so MouseUp
// can end the press. With HandleDblClick off, the layouts turn the second press of a double click
// into an ordinary MouseDown, so quick clicks all count.
UcpScButton::UcpScButton() {
    CaptureOnLeftButton = true;
    CaptureOnRightButton = true;
    HandleDblClick = false;
    SetSkinPrefix(DefaultSkinPrefix);
    background_.SetRgbaModeEnabled(true);
    icon_.SetRgbaModeEnabled(true);
}

UcpScButton::~UcpScButton() {
    SetGraphicContainer(nullptr);
}

// The equality test also protects the reference: releasing and re-adding the same container could
// free it in between.
void UcpScButton::SetGraphicContainer(UcpGraphicContainer* Value) {
    if (Value == container_)
        return;
    if (container_)
        container_->Release();
    container_ = Value;
    if (container_)
        container_->AddRef();
}

void UcpScButton::SetEnabled(bool Value) {
    if (Value == enabled_)
        return;
    enabled_ = Value;
    Invalidate();
}

void UcpScButton::SetCaption(const std::string& Value) {
    if (Value == caption_)
        return;
    caption_ = Value;
    Invalidate();
}

void UcpScButton::SetSpacing(int Value) {
    if (Value == spacing_)
        return;
    spacing_ = Value;
    Invalidate();
}

void UcpScButton::SetAlignment(TAlignment Value) {
    if (Value == alignment_)
        return;
    alignment_ = Value;
    Invalidate();
}

void UcpScButton::SetIconName(const std::string& Value) {
    if (Value == iconName_)
        return;
    iconName_ = Value;
    Invalidate();
}

void UcpScButton::UpdateSkinData() {
    // Away from layouts the painters forget the skin, so a skin freed meanwhile is never
    // reached through them.
    UcpScLayouts* layouts = Layouts();
    for (UcpSkinPainter* p : {&background_, &icon_}) {
        p->SetSkinData(layouts ? layouts->SkinData() : nullptr);
        p->SetSkinDataName(layouts ? layouts->SkinDataName() : std::string());
        p->ChangeSkinData();
    }
}

// Pressed shows only together with activated: once a press is dragged off the button the result is
// 0, and the pressed look returns when the pointer comes back with the mouse button still held.
UcpStateFlags UcpScButton::DrawState(const TRect& R) const {
    if (!enabled_)
        return ucpsDisabled;
    if (IsActive(R))
        return IsLeftDown(R) || IsRightDown(R) ? ucpsActivated | ucpsPressed : ucpsActivated;
    return 0;
}

void UcpScButton::Draw(UcpDrawDescriptor* Desc) {
    if (!Desc || Desc->GetDrawRect().Width() <= 0 || Desc->GetDrawRect().Height() <= 0)
        return;
    const TRect r = GetControlRect(Desc->GetDrawRect());
    const UcpStateFlags state = DrawState(r);
    TRect content = r;
    Desc->PushState();
    Desc->GetDrawRect() = r;
    DrawBackground(Desc, state, content);
    Desc->PopState();
    Desc->PushState();
    Desc->GetDrawRect() = content;
    DrawContent(Desc, state);
    Desc->PopState();
}

void UcpScButton::DrawBackground(UcpDrawDescriptor* Desc, UcpStateFlags State, TRect& Content) {
    const TRect d = Desc->GetDrawRect();
    background_.SetRectName(std::string(UcpScLayouts::GlobalSkinPrefix) + "." + CommonSkinSection +
                            "." + SkinPrefix() + "." + UcpStateToNamePrefix(State) + "Solid");
    if (background_.DrawSkinRect(Desc, &Content))
        return;
    TCanvas* c = Desc->Canvas();
    if (!c || d.IsEmpty()) {
        Content = d;
        return;
    }
    // Plain face for when the painter draws nothing. The std::max below keeps the content from
    // inverting: a face from 5 to 6 gives 6 to 6, not 6 to 5.
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(0x808080);
    c->FillRect(d);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(d);
    // The content stays inside the outline.
    Content = TRect(d.left + 1, d.top + 1, std::max(d.left + 1, d.right - 1),
                    std::max(d.top + 1, d.bottom - 1));
}

void UcpScButton::DrawContent(UcpDrawDescriptor* Desc, UcpStateFlags State) {
    TCanvas* c = Desc->Canvas();
    const TRect d = Desc->GetDrawRect();
    if (!c || d.Width() <= 0 || d.Height() <= 0)
        return;
    // A container wins over an icon name. One without a graphic counts as an icon of size 0, so
    // spacing_ still goes before the caption.
    const bool hasIcon = container_ != nullptr || !iconName_.empty();
    TSize iconSize(0, 0);
    TGraphic* graphic = container_ ? container_->GetGraphic() : nullptr;
    if (container_) {
        if (graphic)
            iconSize = TSize(graphic->Width(), graphic->Height());
    } else if (hasIcon) {
        icon_.SetRectName(std::string(UcpScLayouts::GlobalSkinPrefix) + "." +
                          UcpScLayouts::IconsSkinPrefix + "." + iconName_ + "." +
                          UcpStateToNamePrefix(State) + "Solid");
        iconSize = icon_.GetSkinRectBounds();
    }
    const int textWidth = caption_.empty() ? 0 : c->TextWidth(caption_);
    int w = textWidth;
    if (hasIcon)
        w += spacing_ + iconSize.cx;
    int x = 0;
    // x is the offset inside d. With d 100 wide, an icon of 16, spacing 3 and text of 40, w is 59:
    // centred gives x = 20, right-justified 41, and the caption starts 19 further on. Content too
    // wide for d starts at 0 in every alignment, so it is the end of the caption that gives way.
    if (w < d.Width()) {
        if (alignment_ == taCenter)
            x = (d.Width() - w) / 2;
        else if (alignment_ == taRightJustify)
            x = d.Width() - w;
    }
    if (hasIcon) {
        const int left = d.left + x, top = d.top + (d.Height() - iconSize.cy) / 2;
        if (graphic) {
            if (!graphic->Empty())
                c->Draw(left, top, graphic);
        } else if (iconSize.cx > 0 && iconSize.cy > 0) {
            Desc->PushState();
            Desc->GetDrawRect() = TRect(left, top, left + iconSize.cx, top + iconSize.cy);
            icon_.DrawSkinRect(Desc);
            Desc->PopState();
        }
        x += spacing_ + iconSize.cx;
    }
    if (x >= d.Width() || caption_.empty())
        return;
    std::string text = caption_;
    // At width 50 in that example the caption starts at 19 and has 31 left for its 40, so it is
    // shortened.
    if (d.Width() - x < textWidth)
        text = UcpClipToWidth(caption_, c, d.Width() - x);
    c->Brush()->SetStyle(bsClear);
    c->TextRect(d, d.left + x, d.top + (d.Height() - c->TextHeight(text)) / 2, text);
}

// The event lives on the stack for this one call, so a host must copy what it wants to keep.
void UcpScButton::Raise(Ev::EventKind Kind, TMouseButton Button, TShiftState Shift, int X, int Y) {
    Ev e(this, Kind, Button, Shift, X, Y);
    HandleEvent(&e);
}

void UcpScButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    Raise(Ev::ekMouseDown, Button, Shift, X, Y);
    Invalidate();
}

// No repaint here: crossing the button's edge comes as MouseEnter and MouseLeave, which do
// repaint. mbLeft only fills the field.
void UcpScButton::MouseMove(TShiftState Shift, int X, int Y) {
    Raise(Ev::ekMouseMove, mbLeft, Shift, X, Y);
}

void UcpScButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    Raise(Ev::ekMouseUp, Button, Shift, X, Y);
    // A click is a release over the button of a press that started on it; the layouts call
    // us before they end the capture, so the press is still visible.
    // A disabled button is not clickable.
    UcpScLayouts* layouts = Layouts();
    // The active layout and rectangle hold values only while the layouts handle a mouse call;
    // EndCall resets them to -1 and empty. A MouseUp that comes outside such a call therefore
    // raises no click.
    if (enabled_ && layouts && layouts->ActiveLayout() >= 0 && layouts->ActiveRect().Width() > 0 &&
        layouts->ActiveRect().Height() > 0 &&
        layouts->GetLayout(layouts->ActiveLayout()) == Owner()) {
        const TRect r = GetControlRect(layouts->ActiveRect());
        if (IsActive(r) && (IsLeftDown(r) || IsRightDown(r)))
            Raise(Ev::ekClick, Button, Shift, X, Y);
    }
    Invalidate();
}

void UcpScButton::MouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y) {
    Raise(Ev::ekDblClick, Button, Shift, X, Y);
    Invalidate();
}

void UcpScButton::MouseEnter(int X, int Y) {
    Raise(Ev::ekMouseEnter, mbLeft, TShiftState(), X, Y);
    Invalidate();
}

void UcpScButton::MouseLeave() {
    Ev e(this, Ev::ekMouseLeave);
    HandleEvent(&e);
    Invalidate();
}
