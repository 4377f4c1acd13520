/*
 * Input, scrolling and painting of the window meet here. A change ends in Invalidate, which drops
 * the cached bitmap, or in PartialInvalidate, which keeps it and stores a record of the changed
 * part. The next Paint goes through RenderCache to DrawCache, where the view draws into the bitmap
 * again. The setters for view, item painter and collection share one pattern: clear the member,
 * unhook the old partner, then hook up the new one. Events go to the base control as well as to
 * the partners, and a partner that is not set is skipped.
 */
#include "itemview/UcpContainer.h"

#include <QApplication>
#include <algorithm>

#include "itemview/UcpAnimation.h"
#include "itemview/UcpItemView.h"
#include "itemview/UcpView.h"
#include "platform/skin/SkinBars.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/graphics/Canvas.h"

namespace {
constexpr int kScrollBarThickness = 16;
} // namespace

UcpContainer::UcpContainer(TComponent* AOwner) : TspSkinControl(AOwner) {
    // Taken once here and given back once by ReleaseShared in the destructor; the two calls must
    // stay paired.
    manager_ = UcpAnimationManager::AcquireShared();
    TControlStyle style = ControlStyle();
    style << csCaptureMouse << csClickEvents << csDoubleClicks;
    SetControlStyle(style);
    SetTabStop(true);
    SetSkinDataName("UcpItemView");
    // Both bars are owned and parented by the container and differ in kind, thickness and side.
    // They start hidden, because without a view there is nothing to scroll; SetView shows and
    // hides them.
    auto makeBar = [this](TScrollBarKind kind) {
        auto* bar = new TspSkinScrollBar(this);
        bar->SetKind(kind);
        bar->SetParent(this);
        if (kind == sbVertical) {
            bar->SetWidth(kScrollBarThickness);
            bar->SetAlign(alRight);
        } else {
            bar->SetHeight(kScrollBarThickness);
            bar->SetAlign(alBottom);
        }
        bar->SetVisible(false);
        // The callbacks capture this and go through the handler methods, so an override of a
        // handler in a derived class is reached too.
        bar->OnChange = [this](TObject* s) { OnScrollChange(s); };
        bar->OnDownButtonClick = [this](TObject* s) { OnScrollButtonDownClick(s); };
        bar->OnUpButtonClick = [this](TObject* s) { OnScrollButtonUpClick(s); };
        return bar;
    };
    vbar_ = makeBar(sbVertical);
    hbar_ = makeBar(sbHorizontal);
}

UcpContainer::~UcpContainer() {
    // A drag still open is ended first, while the view and the item painter are linked and the
    // members used by DoEndDrag exist.
    EndDrag(false);
    cache_.reset();
    pendingInfo_.reset();
    // The links are undone through the setters, so each partner loses its back pointer and its
    // free notification. SetView also works on both scroll bars, which therefore have to be alive
    // at this point.
    SetView(nullptr);
    SetItemView(nullptr);
    SetCollection(nullptr);
    // The bars go before the manager share; they hold nothing of it.
    vbar_->OnChange = nullptr;
    hbar_->OnChange = nullptr;
    UcpAnimationManager::ReleaseShared();
    manager_ = nullptr;
}

// ---- links ------------------------------------------------------------------------------------

void UcpContainer::SetView(UcpView* Value) {
    // The same view set again changes nothing; without this test the code below would unhook it
    // and reset its scroll position.
    if (Value == view_)
        return;
    // Both bars are shown but disabled while views change hands. With a new view they stay that
    // way until something else adjusts them; without one they are hidden again below.
    vbar_->SetVisible(true);
    vbar_->SetEnabled(false);
    hbar_->SetVisible(true);
    hbar_->SetEnabled(false);
    // The old view is scrolled back to 0, 0 while it is still linked, so the bars do not carry its
    // position over to the next view.
    UcpView* old = view_;
    if (old)
        old->SetScrollsPosHard(0, 0);
    // Cleared before the old view is told: if its SetContainer(nullptr) calls back into
    // SetView(nullptr), that call finds nothing to do and returns.
    view_ = nullptr;
    if (old) {
        old->RemoveFreeNotification(this);
        // The old view may already belong to another container; its link is cut only when it still
        // points here.
        if (old->Container() == this)
            old->SetContainer(nullptr);
    }
    view_ = Value;
    if (view_) {
        // The free notification makes Notification run when the view is destroyed first, so view_
        // does not dangle.
        view_->FreeNotification(this);
        view_->SetContainer(this);
        view_->SetSkinData(SkinData());
    } else {
        vbar_->SetVisible(false);
        hbar_->SetVisible(false);
        Invalidate();
    }
}

void UcpContainer::SetItemView(UcpItemView* Value) {
    if (Value == itemView_)
        return;
    UcpItemView* old = itemView_;
    // As in SetView, the member is empty before the old painter is unhooked, which stops a call
    // back from running this twice.
    itemView_ = nullptr;
    if (old) {
        old->RemoveFreeNotification(this);
        if (old->Container() == this)
            old->SetContainer(nullptr);
    }
    itemView_ = Value;
    if (itemView_) {
        itemView_->FreeNotification(this);
        itemView_->SetContainer(this);
        itemView_->SetSkinData(SkinData());
    }
    // With a view, the view decides what the new painter means for its layout and repaint; without
    // one the window only has to be redrawn.
    if (view_)
        view_->OnItemViewConnected();
    else
        Invalidate();
}

void UcpContainer::SetCollection(UcpCollection* Value) {
    if (Value == collection_)
        return;
    UcpCollection* old = collection_;
    // Emptied before DetachContainer, so a query made from there sees no collection instead of the
    // one being left.
    collection_ = nullptr;
    if (old) {
        old->RemoveFreeNotification(this);
        old->DetachContainer(this);
    }
    collection_ = Value;
    if (collection_) {
        collection_->FreeNotification(this);
        // A collection keeps a list of containers, so this attaches one more instead of replacing
        // a single back pointer as the view and the painter do.
        collection_->AttachContainer(this);
    }
    if (view_)
        view_->OnCollectionConnected();
    else
        Invalidate();
}

UcpViewLink* UcpContainer::GetViewLink() const {
    // Defined here and not in the header because the conversion to the base class needs the full
    // definition of UcpView, which the header only declares.
    return view_;
}

void UcpContainer::Notification(TComponent* AComponent, TOperation Operation) {
    TspSkinControl::Notification(AComponent, Operation);
    // Only removal matters. The setters do the unhooking, so a partner that is destroyed leaves by
    // the same path as one that is replaced.
    if (Operation != opRemove)
        return;
    if (AComponent == view_)
        SetView(nullptr);
    else if (AComponent == itemView_)
        SetItemView(nullptr);
    else if (AComponent == collection_)
        SetCollection(nullptr);
}

void UcpContainer::OnCollectionBeginUpdate() {
    if (view_)
        view_->OnCollectionBeginUpdate();
}

void UcpContainer::OnCollectionEndUpdate() {
    if (view_)
        view_->OnCollectionEndUpdate();
}

void UcpContainer::OnCollectionChange(UcpEventDescription* Desc) {
    if (view_)
        view_->OnCollectionChange(Desc);
    else
        Invalidate();
}

// ---- skin -------------------------------------------------------------------------------------

void UcpContainer::SetSkinData(TspSkinData* Value) {
    // The bars and partners get the new skin before the base class does, so whatever the base call
    // triggers finds them already switched.
    vbar_->SetSkinData(Value);
    hbar_->SetSkinData(Value);
    if (view_)
        view_->SetSkinData(Value);
    if (itemView_)
        itemView_->SetSkinData(Value);
    TspSkinControl::SetSkinData(Value);
}

void UcpContainer::ChangeSkinData() {
    TspSkinControl::ChangeSkinData();
    if (view_)
        view_->ChangeSkinData();
    if (itemView_)
        itemView_->ChangeSkinData();
    Invalidate();
}

// ---- painting ---------------------------------------------------------------------------------

bool UcpContainer::VertScrollBarVisible() const {
    // The bar pointers are null until the constructor has made the bars; a query in that span
    // answers false.
    return vbar_ && vbar_->Visible();
}

bool UcpContainer::HorzScrollBarVisible() const {
    return hbar_ && hbar_->Visible();
}

int UcpContainer::VertScrollBarWidth() const {
    return vbar_ ? vbar_->Width() : 0;
}

void UcpContainer::Invalidate() {
    // Requests made by the drawing code itself (a painter switching a button's icon) belong
    // to the paint under way: the cache it draws into must stay.
    if (painting_)
        return;
    // The base call asks for the repaint; the lines after it drop the pending record and the
    // bitmap, so the next RenderCache finds no cache and draws anew.
    TspSkinControl::Invalidate();
    partialPending_ = false;
    pendingInfo_.reset();
    InvalidateCache();
}

void UcpContainer::InvalidateCache() {
    cache_.reset();
}

bool UcpContainer::PartialInvalidate(UcpInvalidateInfo* Info) {
    // During a paint the cache and the pending record are in use by DrawCache, so the request is
    // refused and nothing is changed.
    if (painting_)
        return false;
    pendingInfo_.reset();
    // A partial repaint needs a record and an existing bitmap to draw over. One record can be
    // pending at a time: a second request before the paint would lose the first one's part, so it
    // becomes a full repaint.
    if (!Info || !cache_ || partialPending_) {
        Invalidate();
        return false;
    }
    // The base version is called on purpose: the container's own Invalidate would throw away the
    // cache that the partial repaint builds on.
    TspSkinControl::Invalidate();
    partialPending_ = true;
    // The record is cloned, so the caller keeps and frees its own, whatever happens before the
    // next paint.
    pendingInfo_.reset(Info->Clone());
    return true;
}

void UcpContainer::DrawCache() {
    if (!cache_) {
        // The bitmap is at least 1 by 1, since RenderCache can be called for a window without any
        // size, where Paint would have returned.
        cache_ = std::make_unique<TBitmap>(std::max(1, Width()), std::max(1, Height()));
        cache_->Canvas()->Font()->Assign(Font());
    }
    // From here on Invalidate and PartialInvalidate do nothing. Without that, a request from the
    // drawing code would free the bitmap and the record that the descriptor points to.
    painting_ = true;
    // Clears the flag on leaving the function, also by an exception; a flag left set would block
    // every later repaint.
    struct PaintEnd {
        bool& flag;
        ~PaintEnd() { flag = false; }
    } paintEnd{painting_};
    if (view_) {
        // The descriptor borrows the bitmap and the record, so pendingInfo_ may be reset only
        // after the view has drawn. A null record means a full repaint.
        UcpDrawDescriptor desc(cache_.get(), TRect(0, 0, Width(), Height()), pendingInfo_.get());
        // The state is saved before the clip region is selected, so PopState also takes the
        // clipping off the cache's canvas.
        desc.PushState();
        if (pendingInfo_ && pendingInfo_->Region())
            SelectClipRgn(cache_->Canvas()->Handle(), pendingInfo_->Region());
        view_->Draw(&desc);
        desc.PopState();
    } else {
        // Without a view the window shows a plain grey area with a black frame.
        TCanvas* c = cache_->Canvas();
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(RGB(127, 127, 127));
        c->FillRect(TRect(0, 0, Width(), Height()));
        c->Brush()->SetColor(clBlack);
        c->FrameRect(TRect(0, 0, Width(), Height()));
    }
    // Cleared after the drawing, so RenderCache answers the same bitmap until the next
    // invalidation.
    partialPending_ = false;
    pendingInfo_.reset();
}

TBitmap* UcpContainer::RenderCache() {
    // Draws only when something is pending or no cache exists. The bitmap stays the container's
    // and is valid until the next Invalidate or InvalidateCache.
    if (partialPending_ || !cache_)
        DrawCache();
    return cache_.get();
}

void UcpContainer::Paint() {
    if (Width() <= 0 || Height() <= 0)
        return;
    Canvas()->Draw(0, 0, RenderCache());
}

void UcpContainer::WndProc(TMessage& Message) {
    // The whole window comes from the cache: nothing is erased first.
    if (Message.Msg == WM_ERASEBKGND) {
        // A non-zero result tells the system that the background is dealt with, which avoids
        // flicker before Paint copies the bitmap.
        Message.Result = 1;
        return;
    }
    TspSkinControl::WndProc(Message);
}

void UcpContainer::ShowContextMenu(const TPoint& P) {
    bool handled = false;
    // The handler gets the point in client coordinates and can set handled to keep the popup menu
    // from opening.
    if (OnContextPopup)
        OnContextPopup(this, P, handled);
    if (handled)
        return;
    auto* menu = dynamic_cast<TPopupMenu*>(PopupMenu());
    if (!menu || !menu->AutoPopup)
        return;
    // The hint is hidden before the menu opens, so it does not stay on screen beside it.
    if (itemView_)
        itemView_->DoHideHint();
    menu->PopupComponent = this;
    // Popup takes screen coordinates, while P is relative to the window.
    const TPoint s = ClientToScreen(P);
    menu->Popup(s.x, s.y);
}

// ---- scroll bars ------------------------------------------------------------------------------

void UcpContainer::OnScrollChange(TObject*) {
    if (view_)
        view_->OnScrollChange();
}

void UcpContainer::OnScrollButtonDownClick(TObject* Sender) {
    auto* bar = dynamic_cast<TspSkinScrollBar*>(Sender);
    if (!view_ || !bar)
        return;
    // The view is asked for the distance at the bar's present position, so the step can vary from
    // place to place. The same handler serves both bars, and the sender picks the axis.
    const int step = bar == vbar_ ? view_->GetScrollIncrementSizeY(false, bar->Position())
                                  : view_->GetScrollIncrementSizeX(false, bar->Position());
    bar->SetPosition(bar->Position() + step);
}

void UcpContainer::OnScrollButtonUpClick(TObject* Sender) {
    auto* bar = dynamic_cast<TspSkinScrollBar*>(Sender);
    if (!view_ || !bar)
        return;
    const int step = bar == vbar_ ? view_->GetScrollIncrementSizeY(true, bar->Position())
                                  : view_->GetScrollIncrementSizeX(true, bar->Position());
    bar->SetPosition(bar->Position() + step);
}

void UcpContainer::OnViewIdle() {
    // The collection hears of the idle view first; a file collection uses the call to hand over
    // its next waiting thumbnail task.
    if (collection_)
        collection_->OnViewIdle(this);
    if (itemView_)
        itemView_->OnViewIdle();
}

void UcpContainer::OnViewIdleReset() {
    if (collection_)
        collection_->OnViewIdleReset(this);
    if (itemView_)
        itemView_->OnViewIdleReset();
}

// ---- input ------------------------------------------------------------------------------------

void UcpContainer::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The press is remembered with its button and shift state so that SetEnabled can close it with
    // a matching mouse-up.
    buttonDown_ = true;
    lastButton_ = Button;
    lastShift_ = Shift;
    TspSkinControl::MouseDown(Button, Shift, X, Y);
    if (!view_)
        return;
    view_->DispatchMouseDown(Button, Shift, X, Y);
    // Qt sends the second press of a double click as the double click itself: the view
    // hears the press first, then the double click, as with the system's own sequence.
    if (Button == mbLeft && Shift.Contains(ssDouble))
        view_->DispatchMouseDblClick(Button, Shift, X, Y);
    // The view takes the focus after it has handled the press.
    if (!view_->Focused())
        view_->SetFocused(view_);
}

void UcpContainer::MouseMove(TShiftState Shift, int X, int Y) {
    TspSkinControl::MouseMove(Shift, X, Y);
    if (!view_)
        return;
    // There is no separate enter event: the first move after a MouseLeave stands for it, and the
    // view gets the enter before the move.
    if (!mouseInside_) {
        mouseInside_ = true;
        view_->DispatchMouseEnter(X, Y);
    }
    view_->DispatchMouseMove(Shift, X, Y);
}

void UcpContainer::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    buttonDown_ = false;
    TspSkinControl::MouseUp(Button, Shift, X, Y);
    if (view_)
        view_->DispatchMouseUp(Button, Shift, X, Y);
}

void UcpContainer::MouseLeave() {
    TspSkinControl::MouseLeave();
    mouseInside_ = false;
    if (view_)
        view_->DispatchMouseLeave();
}

void UcpContainer::DblClick() {
    TspSkinControl::DblClick();
}

int UcpContainer::WheelScrollLines() {
    // A system setting of zero or less would make the wheel do nothing, so 3 lines are used
    // instead.
    const int lines = QApplication::wheelScrollLines();
    return lines > 0 ? lines : 3;
}

void UcpContainer::WheelNotch(bool Down) {
    // The vertical bar is preferred; the horizontal one is used when the vertical bar is hidden or
    // disabled. The caller must have checked that a view is set.
    TspSkinScrollBar* bar = nullptr;
    if (vbar_->Visible() && vbar_->Enabled())
        bar = vbar_;
    else if (hbar_->Visible() && hbar_->Enabled())
        bar = hbar_;
    if (!bar)
        return;
    const int step = view_->WheelStepSize;
    // A positive step size is a fixed distance for the whole notch. A negative one is a count of
    // increments, so -2 means two, and 0 leaves the count to the system setting.
    if (step > 0) {
        bar->SetPosition(bar->Position() + (Down ? step : -step));
        return;
    }
    const int n = step < 0 ? -step : WheelScrollLines();
    for (int i = 0; i < n; ++i) {
        // Asked again in each round, because the increment depends on the position that the round
        // before has changed.
        const int d = bar == vbar_ ? view_->GetScrollIncrementSizeY(Down, bar->Position())
                                   : view_->GetScrollIncrementSizeX(Down, bar->Position());
        bar->SetPosition(bar->Position() + d);
    }
}

bool UcpContainer::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    if (view_) {
        // Fine wheels and touchpads send parts of a notch: they add up to whole notches, so
        // none is lost and a notch never scrolls twice.
        wheelRest_ += WheelDelta;
        // With a notch of 120, three deltas of 50 add up to 150: one notch up is scrolled and 30
        // is kept for later. A delta of -240 gives two notches down and leaves no rest.
        while (std::abs(wheelRest_) >= WHEEL_DELTA) {
            const bool down = wheelRest_ < 0;
            wheelRest_ += down ? WHEEL_DELTA : -WHEEL_DELTA;
            WheelNotch(down);
        }
    }
    TspSkinControl::DoMouseWheel(Shift, WheelDelta, MousePos);
    return view_ != nullptr;
}

void UcpContainer::KeyDown(WORD& Key, TShiftState Shift) {
    bool handled = false;
    if (view_)
        view_->DispatchKeyDown(Key, handled);
    if (!handled)
        TspSkinControl::KeyDown(Key, Shift);
}

void UcpContainer::KeyUp(WORD& Key, TShiftState Shift) {
    bool handled = false;
    if (view_)
        view_->DispatchKeyUp(Key, handled);
    if (!handled)
        TspSkinControl::KeyUp(Key, Shift);
}

void UcpContainer::KeyPress(char16_t& Key) {
    bool handled = false;
    if (view_)
        view_->DispatchKeyPress(Key, handled);
    if (!handled)
        TspSkinControl::KeyPress(Key);
}

void UcpContainer::DoEnter() {
    TspSkinControl::DoEnter();
    // Keyboard focus on the window is carried on to the view, unless a part of it already reports
    // focus.
    if (view_ && !view_->Focused())
        view_->SetFocused(view_);
}

void UcpContainer::DoExit() {
    // The hint goes before the view loses its focus.
    if (itemView_)
        itemView_->DoHideHint();
    if (view_)
        view_->DispatchKillFocus();
    TspSkinControl::DoExit();
}

void UcpContainer::Resize() {
    // With a view, the relayout is left to it. Without one the old bitmap has the wrong size, and
    // Invalidate drops it so that DrawCache makes a new one.
    if (view_)
        view_->OnResize();
    else
        Invalidate();
    TspSkinControl::Resize();
}

void UcpContainer::SetEnabled(bool Value) {
    // Read before the base call, which changes the value it is compared with.
    const bool changed = Value != Enabled();
    TspSkinControl::SetEnabled(Value);
    if (!changed)
        return;
    // A press never stays open when the control goes disabled under it.
    if (view_ && buttonDown_) {
        // The flag is cleared before the dispatch, so a nested SetEnabled does not end the same
        // press twice.
        buttonDown_ = false;
        POINT cursor{};
        GetCursorPos(&cursor);
        const TPoint p = ScreenToClient(TPoint(cursor.x, cursor.y));
        view_->DispatchMouseUp(lastButton_, lastShift_, p.x, p.y);
    }
    Invalidate();
}

// ---- drag and drop ----------------------------------------------------------------------------

TCursor UcpDragControlObject::GetDragCursor(bool AAccepted, int X, int Y) {
    // Kept before the base class picks the cursor, so the object holds the latest answer for as
    // long as it lives.
    Accepted = AAccepted;
    return TDragControlObject::GetDragCursor(AAccepted, X, Y);
}

void UcpContainer::DoStartDrag(TDragObject*& DragObject) {
    // The container owns the drag object from here until DoEndDrag. The base call may put another
    // object into the reference, and the view and the painter are told of whichever one it holds
    // then.
    drag_ = std::make_unique<UcpDragControlObject>(this);
    DragObject = drag_.get();
    TspSkinControl::DoStartDrag(DragObject);
    if (view_)
        view_->OnStartDrag(DragObject);
    if (itemView_)
        itemView_->OnStartDrag(DragObject);
}

void UcpContainer::DoEndDrag(TObject* Target, int X, int Y) {
    TspSkinControl::DoEndDrag(Target, X, Y);
    // The object is freed before the partners hear of the end, so DragObject() answers null inside
    // their OnEndDrag.
    drag_.reset();
    if (view_)
        view_->OnEndDrag(Target, X, Y);
    if (itemView_)
        itemView_->OnEndDrag(Target, X, Y);
}

void UcpContainer::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    // The base control answers first; the view and then the painter get the same Accept by
    // reference, so the last one to write it decides.
    TspSkinControl::DragOver(Source, X, Y, State, Accept);
    if (view_)
        view_->OnDragOver(Source, X, Y, State, Accept);
    if (itemView_)
        itemView_->OnDragOver(Source, X, Y, State, Accept);
}

void UcpContainer::DragDrop(TObject* Source, int X, int Y) {
    TspSkinControl::DragDrop(Source, X, Y);
    if (view_)
        view_->OnDragDrop(Source, X, Y);
    if (itemView_)
        itemView_->OnDragDrop(Source, X, Y);
}
