/*
 * Connects an item painter to its container and view, and shares mouse input between the items and
 * the sub-control layouts. The view is looked up through the container on each call, so without a
 * container the calls that need one do nothing or return a default. Layouts see presses, moves and
 * double clicks first; once one of them captures the mouse through ScSetCapture, scCapture_ keeps
 * those events from the item handlers. Skin settings are stored here and passed on to the layouts.
 */
#include "itemview/UcpItemView.h"

#include "itemview/UcpContainer.h"
#include "itemview/UcpScLayouts.h"
#include "itemview/UcpView.h"
#include "platform/vcl/SysUtils.h"

// ---- UcpInvalidateInfoItem --------------------------------------------------------------------

UcpInvalidateInfoItem::UcpInvalidateInfoItem(HRGN Region, int AIndex)
    : UcpInvalidateInfo(Region), Index(AIndex) {}

UcpInvalidateInfoItem* UcpInvalidateInfoItem::Create(int Index, const TRect& Rect) {
    // A negative index or a rectangle without area yields null, so callers must test the result
    // before using it.
    if (Index < 0 || Rect.Width() <= 0 || Rect.Height() <= 0)
        return nullptr;
    HRGN rgn = CreateRectRgn(Rect.left, Rect.top, Rect.right, Rect.bottom);
    auto* info = new UcpInvalidateInfoItem(rgn, Index);
    // The local region serves only to build the record and is deleted here, so no GDI handle is
    // left behind by this function.
    DeleteObject(rgn);
    return info;
}

UcpInvalidateInfo* UcpInvalidateInfoItem::Clone() const {
    return new UcpInvalidateInfoItem(Region(), Index);
}

// ---- UcpItemView ------------------------------------------------------------------------------

UcpItemView::UcpItemView(TComponent* AOwner)
    : TComponent(AOwner), connector_(std::make_unique<UcpAnimationConnector>()),
      layouts_(std::make_unique<UcpScLayouts>(this)) {
    // No container is set yet, so the Invalidate inside this call finds no view and does nothing.
    SetSkinPrefix(UcpDefaultSkinPrefix);
}

UcpItemView::~UcpItemView() {
    // Detach first: SetContainer still uses connector_ to leave the animation manager, so the
    // connector must outlive this call.
    SetContainer(nullptr);
    layouts_.reset();
    connector_.reset();
}

UcpView* UcpItemView::View() const {
    return container_ ? container_->View() : nullptr;
}

bool UcpItemView::HasLayouts() const {
    return layouts_ && layouts_->GetCount() > 0;
}

bool UcpItemView::ItemHitTest(int X, int Y, const TRect& ItemRect, UcpItem*) {
    return UcpPointInRectStrict(ItemRect, TPoint(X, Y));
}

TCursor UcpItemView::GetCursorAt(int X, int Y, bool& Handled) {
    Handled = false;
    UcpView* view = View();
    if (!view)
        return crDefault;
    TCursor c = crDefault;
    if (HasLayouts()) {
        c = layouts_->GetCursorAt(X, Y, Handled);
        if (Handled)
            return c;
    }
    TRect r;
    UcpItem* item = view->GetItemAt(X, Y, &r);
    if (item && ItemHitTest(X, Y, r, item)) {
        Handled = true;
        return cursor_;
    }
    // On a miss the layouts' cursor is returned, or crDefault without layouts, with Handled still
    // false.
    return c;
}

void UcpItemView::SetSkinData(TspSkinData* Value) {
    skinData_ = Value;
    // The layouts receive the new data before ChangeSkinData asks them to refresh, otherwise they
    // would refresh from the old one.
    layouts_->SetSkinData(Value);
    ChangeSkinData();
}

void UcpItemView::SetSkinDataName(const std::string& Value) {
    skinDataName_ = Value;
    layouts_->SetSkinDataName(Value);
    ChangeSkinData();
}

void UcpItemView::ChangeSkinData() {
    layouts_->ChangeSkinData();
}

void UcpItemView::SetContainer(UcpContainer* Value) {
    if (Value == container_)
        return;
    UcpContainer* old = container_;
    // The field is cleared before the old container is told, so a nested SetContainer(nullptr)
    // stops at the equality test above. For the same reason the new container is stored before its
    // SetItemView is called.
    container_ = nullptr;
    if (old) {
        old->RemoveFreeNotification(this);
        // The old container is left alone if it already holds another item view.
        if (old->ItemView() == this)
            old->SetItemView(nullptr);
    }
    container_ = Value;
    if (!container_) {
        connector_->DetachManager();
        return;
    }
    container_->FreeNotification(this);
    container_->SetItemView(this);
    connector_->AttachToManager(container_->AnimationManager());
}

void UcpItemView::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == container_)
        SetContainer(nullptr);
}

void UcpItemView::SetSkinPrefix(const std::string& Value) {
    // The blank test works on a trimmed copy, but the value is stored with its spaces.
    if (Trim(Value).empty() || Value == skinPrefix_)
        return;
    skinPrefix_ = Value;
    Invalidate(nullptr);
}

void UcpItemView::SetCursor(TCursor Value) {
    cursor_ = Value;
    UcpView* view = View();
    // Rechecks the cursor at the present mouse position, so the change shows without a mouse move;
    // while the mouse is captured this is skipped.
    if (view && !view->CaptureHolder())
        view->CheckCursorPointer(view->MousePos().x, view->MousePos().y);
}

void UcpItemView::SetFocused() {
    if (UcpView* view = View())
        view->SetFocused(this);
}

void UcpItemView::RestoreFocus() {
    if (UcpView* view = View())
        view->SetFocused(view);
}

bool UcpItemView::SetCapture() {
    UcpView* view = View();
    return view && view->SetCapture(this);
}

void UcpItemView::ReleaseCapture() {
    UcpView* view = View();
    // Only the holder releases, so a capture taken by another object survives this call.
    if (view && view->CaptureHolder() == this)
        view->ReleaseCapture();
}

void UcpItemView::Invalidate(UcpInvalidateInfo* Info) {
    if (UcpView* view = View())
        view->PartialInvalidate(Info);
}

void UcpItemView::DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (HasLayouts())
        layouts_->MouseDown(Button, Shift, X, Y);
    // Tested after the layouts have run: a sub-control that captured during this very press
    // already keeps it from the item.
    if (!scCapture_)
        MouseDown(Button, Shift, X, Y);
}

void UcpItemView::DoMouseMove(TShiftState Shift, int X, int Y) {
    if (HasLayouts())
        layouts_->MouseMove(Shift, X, Y);
    if (!scCapture_)
        MouseMove(Shift, X, Y);
}

void UcpItemView::DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Here the flag is tested first, since the layouts may end the capture while handling the
    // release. Testing afterwards would hand the item a button-up whose press it did not get.
    if (!scCapture_)
        MouseUp(Button, Shift, X, Y);
    else if (HasLayouts())
        layouts_->MouseUp(Button, Shift, X, Y);
}

void UcpItemView::DoMouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (HasLayouts())
        layouts_->MouseDblClick(Button, Shift, X, Y);
    if (!scCapture_)
        MouseDblClick(Button, Shift, X, Y);
}

void UcpItemView::DoMouseLeave() {
    if (HasLayouts())
        layouts_->MouseLeave();
    MouseLeave();
}

std::string UcpItemView::GetHintText(int, int) {
    return std::string();
}

void UcpItemView::DoShowHint(int X, int Y) {
    UcpView* view = View();
    if (!view)
        return;
    const std::string text = Trim(GetHintText(X, Y));
    // Text of blanks alone shows nothing, and the hint stands 20 units below the point.
    if (!text.empty())
        view->ShowHint(X, Y + 20, text);
}

void UcpItemView::DoHideHint() {
    if (UcpView* view = View())
        view->HideHint();
}

TSize UcpItemView::GetDraggedItemsWindowSize(int) {
    return TSize(0, 0);
}

int UcpItemView::ScGetActiveLayoutAt(const TPoint&, TRect& Rect) {
    Rect = TRect();
    return -1;
}

void UcpItemView::ScSetCapture() {
    scCapture_ = true;
    SetCapture();
}

void UcpItemView::ScReleaseCapture() {
    // scCapture_ stays true until the view has let go, so code run during the release still sees
    // the sub-controls as captured.
    ReleaseCapture();
    scCapture_ = false;
}

void UcpItemView::ScSetCursor() {
    UcpView* view = View();
    if (view && !view->CaptureHolder())
        view->CheckCursorPointer(view->MousePos().x, view->MousePos().y);
}
