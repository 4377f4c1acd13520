/*
 * Connects group headers to their grouped view and to the sub-controls drawn in them. Mouse input
 * enters through the Do methods, which offer it to the layouts and, unless a sub-control holds the
 * capture, to the header view's own handlers. The layouts call back through the Sc methods for
 * capture, cursor, repaint and events, and most of these pass on to the view, doing nothing while
 * none is set. The standard header view puts one expand button in layout 0, and a click on it
 * toggles the group found at that point.
 */
#include "itemview/UcpGroupHeaderView.h"

#include "itemview/UcpGroupedView.h"
#include "itemview/UcpScButton.h"
#include "itemview/UcpScEventDescription.h"
#include "itemview/UcpScLayout.h"
#include "itemview/UcpScLayouts.h"
#include "itemview/UcpUtils.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/graphics/Canvas.h"

// ---- UcpGroupHeaderView -----------------------------------------------------------------------

UcpGroupHeaderView::UcpGroupHeaderView(TComponent* AOwner)
    : TComponent(AOwner), layouts_(std::make_unique<UcpScLayouts>(this)) {
    SetSkinPrefix(UcpDefaultSkinPrefix);
}

UcpGroupHeaderView::~UcpGroupHeaderView() {
    // Detaches from the view first, so that it does not keep a pointer to this object.
    SetView(nullptr);
    layouts_.reset();
}

bool UcpGroupHeaderView::HasLayouts() const {
    return layouts_ && layouts_->GetCount() > 0;
}

void UcpGroupHeaderView::SetView(UcpGroupedView* Value) {
    if (Value == view_)
        return;
    UcpGroupedView* old = view_;
    // Cleared before the old view is told, and set before the new one is: if either calls back
    // into SetView, the value already matches and the equality test above ends the recursion.
    view_ = nullptr;
    if (old) {
        old->RemoveFreeNotification(this);
        if (old->GroupHeaderView() == this)
            old->SetGroupHeaderView(nullptr);
    }
    view_ = Value;
    if (view_) {
        view_->FreeNotification(this);
        view_->SetGroupHeaderView(this);
    }
}

void UcpGroupHeaderView::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // SetView asked for this notice; dropping the view here keeps view_ from dangling once it is
    // destroyed.
    if (Operation == opRemove && AComponent == view_)
        SetView(nullptr);
}

bool UcpGroupHeaderView::GroupHitTest(int X, int Y, UcpGroup*, const TRect& Rect) {
    return UcpPointInRect(Rect, TPoint(X, Y));
}

TCursor UcpGroupHeaderView::GetCursorAt(int X, int Y, bool& Handled) {
    Handled = false;
    if (!view_)
        return crDefault;
    // Sub-controls come first, so a button can show a cursor of its own inside the header. Handled
    // stays false when the point is on neither, which leaves the choice to the caller.
    if (HasLayouts()) {
        const TCursor c = layouts_->GetCursorAt(X, Y, Handled);
        if (Handled)
            return c;
    }
    TRect r;
    if (view_->GetGroupAt(X, Y, true, r)) {
        Handled = true;
        return cursor_;
    }
    return crDefault;
}

void UcpGroupHeaderView::SetSkinData(TspSkinData* Value) {
    skinData_ = Value;
    layouts_->SetSkinData(Value);
    ChangeSkinData();
}

void UcpGroupHeaderView::SetSkinDataName(const std::string& Value) {
    skinDataName_ = Value;
    layouts_->SetSkinDataName(Value);
    ChangeSkinData();
}

void UcpGroupHeaderView::ChangeSkinData() {
    layouts_->ChangeSkinData();
}

void UcpGroupHeaderView::SetSkinPrefix(const std::string& Value) {
    // Blank prefixes are ignored, but an accepted one is stored untrimmed.
    if (Trim(Value).empty() || Value == skinPrefix_)
        return;
    skinPrefix_ = Value;
    Invalidate();
}

void UcpGroupHeaderView::Invalidate(UcpInvalidateInfo* Info) {
    if (view_)
        view_->PartialInvalidate(Info);
}

void UcpGroupHeaderView::ReapplyCursor() {
    // While something holds the capture the pointer is left alone; the new cursor_ is picked up by
    // a later GetCursorAt.
    if (view_ && view_->Container() && !view_->CaptureHolder())
        view_->CheckCursorPointer(view_->MousePos().x, view_->MousePos().y);
}

void UcpGroupHeaderView::SetCursor(TCursor Value) {
    cursor_ = Value;
    ReapplyCursor();
}

void UcpGroupHeaderView::SetFocused() {
    if (view_)
        view_->SetFocused(this);
}

void UcpGroupHeaderView::RestoreFocus() {
    if (view_)
        view_->SetFocused(view_);
}

void UcpGroupHeaderView::SetCapture() {
    if (view_)
        view_->SetCapture(this);
}

void UcpGroupHeaderView::ReleaseCapture() {
    if (view_ && view_->CaptureHolder() == this)
        view_->ReleaseCapture();
}

void UcpGroupHeaderView::DoShowHint(int X, int Y) {
    const std::string text = Trim(GetHintText(X, Y));
    if (view_ && !text.empty())
        view_->ShowHint(X, Y, text);
}

void UcpGroupHeaderView::DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The layouts go first because a pressed sub-control may take the capture during this call,
    // which sets scCapture_ and keeps the press from the header's own MouseDown.
    if (HasLayouts())
        layouts_->MouseDown(Button, Shift, X, Y);
    if (!scCapture_)
        MouseDown(Button, Shift, X, Y);
}

void UcpGroupHeaderView::DoMouseMove(TShiftState Shift, int X, int Y) {
    if (HasLayouts())
        layouts_->MouseMove(Shift, X, Y);
    if (!scCapture_)
        MouseMove(Shift, X, Y);
}

void UcpGroupHeaderView::DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Here the flag is tested before the layouts are called, unlike in the other handlers: their
    // MouseUp may release the capture and clear it, and a later test would then give the header a
    // release whose press it was not given.
    if (!scCapture_)
        MouseUp(Button, Shift, X, Y);
    else if (HasLayouts())
        layouts_->MouseUp(Button, Shift, X, Y);
}

void UcpGroupHeaderView::DoMouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (HasLayouts())
        layouts_->MouseDblClick(Button, Shift, X, Y);
    if (!scCapture_)
        MouseDblClick(Button, Shift, X, Y);
}

void UcpGroupHeaderView::DoMouseLeave() {
    // Both sides are told, whatever the capture, so that neither keeps a hover state.
    if (HasLayouts())
        layouts_->MouseLeave();
    MouseLeave();
}

int UcpGroupHeaderView::ScGetActiveLayoutAt(const TPoint& P, TRect& Rect) {
    return SubControlsGetActiveLayoutAt(P, Rect);
}

int UcpGroupHeaderView::SubControlsGetActiveLayoutAt(const TPoint&, TRect& Rect) {
    Rect = TRect();
    // No layout is active by default; a derived class with sub-controls overrides this to answer
    // an index and the rectangle they lie in.
    return -1;
}

void UcpGroupHeaderView::SubControlsSetCapture() {
    scCapture_ = true;
    SetCapture();
}

void UcpGroupHeaderView::SubControlsReleaseCapture() {
    // The view's capture is given up only if this header view holds it, but the flag is cleared
    // either way, so mouse input reaches the header's handlers again.
    ReleaseCapture();
    scCapture_ = false;
}

void UcpGroupHeaderView::SubControlsSetCursor() {
    ReapplyCursor();
}

void UcpGroupHeaderView::ScOnControlEvent(UcpScEventDescription* Event) {
    SubControlsOnEvent(Event);
}

// ---- UcpStandardGroupHeaderView ---------------------------------------------------------------

UcpStandardGroupHeaderView::UcpStandardGroupHeaderView(TComponent* AOwner)
    : UcpGroupHeaderView(AOwner) {
    auto* layout = new UcpScLayout();
    auto* button = new UcpScButton();
    button->SetLeftOffset(5);
    button->SetTopOffset(0);
    button->SetRightOffset(5);
    button->SetBottomOffset(0);
    button->SetWidth(20);
    button->SetHeight(20);
    button->Anchors = TAnchors{akRight};
    layout->Add(button);
    // Becomes layout 0, the index that GetExpandButton and SubControlsGetActiveLayoutAt rely on.
    Layouts()->Add(layout);
}

UcpScButton* UcpStandardGroupHeaderView::GetExpandButton() const {
    UcpScLayout* layout = Layouts()->GetLayout(0);
    // Null when layout 0 is gone or its first sub-control is of another type; callers test for it.
    return layout ? dynamic_cast<UcpScButton*>(layout->GetSubControl(0)) : nullptr;
}

void UcpStandardGroupHeaderView::SetExpandButtonAtLeft(bool Value) {
    if (Value == atLeft_)
        return;
    atLeft_ = Value;
    if (UcpScButton* b = GetExpandButton())
        b->Anchors = Value ? TAnchors{akLeft} : TAnchors{akRight};
}

int UcpStandardGroupHeaderView::SubControlsGetActiveLayoutAt(const TPoint& P, TRect& Rect) {
    Rect = TRect();
    // One layout serves all the groups, so it is placed by the header rectangle under the point;
    // Rect stays empty when no header is there.
    if (View())
        View()->GetGroupAt(P.x, P.y, true, Rect);
    return 0;
}

void UcpStandardGroupHeaderView::SubControlsOnEvent(UcpScEventDescription* Event) {
    auto* e = dynamic_cast<UcpScMouseEventDescription*>(Event);
    if (!e || e->Kind() != UcpScMouseEventDescription::ekClick || !View())
        return;
    TRect r;
    // The button does not know its group, so the group is looked up again from the click's
    // position.
    if (UcpGroup* g = View()->GetGroupAt(e->X(), e->Y(), true, r))
        g->SetExpanded(!g->Expanded());
}

void UcpStandardGroupHeaderView::DrawGroupHeader(UcpGroup* Group, UcpDrawDescriptor* Desc) {
    if (!Group || !Desc || !Desc->Canvas())
        return;
    TCanvas* c = Desc->Canvas();
    const TRect R = Desc->GetDrawRect();
    const TColor grey = RGB(175, 175, 175);
    c->Pen()->SetColor(grey);
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    // The bottom edge is exclusive, so the separator lies on the last row inside the rectangle.
    c->MoveTo(R.left, R.bottom - 1);
    c->LineTo(R.right, R.bottom - 1);
    UcpScButton* button = GetExpandButton();
    if (!button)
        return;
    const TRect B = button->GetControlRect(R);
    // The caption gets what the button leaves, with a gap of 3 and clear of the separator row. A
    // button whose left edge is at 175 ends the text at 172.
    TRect text(R.left, R.top, R.right - 1, R.bottom - 1);
    if (atLeft_)
        text.left = B.right + 3;
    else
        text.right = B.left - 3;
    auto* standard = dynamic_cast<UcpStandardGroup*>(Group);
    if (standard && !standard->Caption().empty() && text.Width() > 0) {
        c->Brush()->SetStyle(bsClear);
        c->Font()->SetColor(grey);
        // Centred vertically: in a header 24 high the text area is 23, so text 13 high starts (23
        // - 13) / 2 = 5 below the top. "Ag" gives captions with and without descenders the same
        // baseline.
        c->TextRect(text, text.left, text.top + (text.Height() - c->TextHeight("Ag")) / 2,
                    standard->Caption());
    }
    // The same button is drawn for each group, so its icon must be set from this group's state
    // before drawing.
    button->SetIconName(Group->Expanded() ? "IconExpanded" : "IconCollapsed");
    Desc->PushState();
    Desc->GetDrawRect() = R;
    button->Draw(Desc);
    Desc->PopState();
}
