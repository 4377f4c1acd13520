/*
 * Keeps one view of a collection in step with its container: it measures and draws in phases, maps
 * scroll bar positions to pixel offsets, and turns mouse and key input into selection, area
 * selection, drag and hints. Input enters through the Dispatch methods, which offer it to the item
 * view, the layouts and the view itself according to who holds the capture. Setters wrap their
 * changes in BeginUpdate and EndUpdate, and the outermost EndUpdate measures again if the viewport
 * was marked invalid. In mousePos_, the press points and dragPoint_, a negative x means that there
 * is no such point.
 */
#include "itemview/UcpView.h"

#include <QCursor>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "itemview/UcpContainer.h"
#include "itemview/UcpItemView.h"
#include "itemview/UcpScLayouts.h"
#include "platform/skin/SkinBars.h"
#include "platform/skin/SkinData.h"
#include "platform/vcl/DragDrop.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/OverlayWindow.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/graphics/Canvas.h"

namespace {

int Sign(double v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// The inner max calls keep the bounds in order, because std::clamp has undefined behaviour when
// its low bound exceeds its high one. An inverted rectangle therefore collapses to its left or top
// edge. The right and bottom edges themselves count as inside.
TPoint Clamp(const TPoint& p, const TRect& r) {
    return TPoint(std::clamp(p.x, r.left, std::max(r.left, r.right)),
                  std::clamp(p.y, r.top, std::max(r.top, r.bottom)));
}

bool Usable(TspSkinScrollBar* bar) {
    return bar && bar->Visible() && bar->Enabled();
}

} // namespace

// The skin prefix is set last because it needs both painters and ends in EndUpdate. The tick
// handlers capture this, so the animations have to be disconnected before the view is gone, as the
// destructor does.
UcpView::UcpView(TComponent* AOwner)
    : TComponent(AOwner), backgroundPainter_(std::make_unique<UcpSkinPainter>()),
      bordersPainter_(std::make_unique<UcpSkinPainter>()),
      connector_(std::make_unique<UcpAnimationConnector>()),
      layouts_(std::make_unique<UcpScLayouts>(this)) {
    backgroundPainter_->SetCachingEnabled(true);
    bordersPainter_->SetCachingEnabled(true);
    bordersPainter_->SetRgbaModeEnabled(true);
    // The borders are painted after the items, so this painter must not fill the client part or it
    // would cover them.
    bordersPainter_->SetDrawClientEnabled(false);
    // The entries follow the order of the animation constants. If vaCount grows without a new
    // entry here, the missing multipliers become zero.
    static constexpr int kMultipliers[vaCount] = {4, 4, 8, 8, 8, 2};
    for (int i = 0; i < vaCount; ++i) {
        animations_[i] = std::make_unique<UcpAnimation>();
        animations_[i]->SetIntervalMultiplier(kMultipliers[i]);
        animations_[i]->Connect(connector_.get());
    }
    animations_[vaAutoScroll]->OnTick = [this](UcpAnimation*) { OnAutoScroll(); };
    animations_[vaSoftScroll]->OnTick = [this](UcpAnimation*) { OnSoftScroll(); };
    animations_[vaIdle]->OnTick = [this](UcpAnimation*) { OnIdleTick(); };
    animations_[vaStartHint]->OnTick = [this](UcpAnimation*) { OnStartHintTimerTick(); };
    animations_[vaShowHint]->OnTick = [this](UcpAnimation*) { OnShowHintTimerTick(); };
    animations_[vaDragWindow]->OnTick = [this](UcpAnimation*) { OnDragWindowTimerTick(); };
    SetSkinPrefix(UcpDefaultSkinPrefix);
}

UcpView::~UcpView() {
    // Set before the container is released: SetContainer ends in a refresh, which this flag turns
    // into a no-op while the view is being taken apart.
    destroying_ = true;
    SetContainer(nullptr);
    HideHint();
    HideDragInfo();
    connector_->DetachManager();
    for (auto& a : animations_)
        a->Disconnect();
    // The selection and the layouts were both created with a pointer to this view, so they are
    // destroyed here, while its other members still exist.
    selected_.reset();
    layouts_.reset();
}

// ---- links ------------------------------------------------------------------------------------

UcpItemView* UcpView::ItemViewOf() const {
    return container_ ? container_->ItemView() : nullptr;
}

UcpCollection* UcpView::CollectionOf() const {
    return container_ ? container_->GetCollection() : nullptr;
}

bool UcpView::HasLayouts() const {
    return layouts_ && layouts_->GetCount() > 0;
}

bool UcpView::KeyIsDown(int VirtualKey) {
    return GetKeyState(VirtualKey) < 0;
}

UcpContainerLink* UcpView::GetContainerLink() const {
    return container_;
}

// The selection is created on first request and not in the constructor, so other methods must go
// through this getter instead of reading selected_, which may still be null.
UcpSelectedItems* UcpView::GetSelectedItems() {
    if (!selected_)
        selected_.reset(CreateSelectedItems());
    return selected_.get();
}

UcpSelectedItems* UcpView::CreateSelectedItems() {
    return new UcpSelectedItems(static_cast<UcpViewLink*>(this));
}

// Moves the view from one container to another, or to none when Value is null. Everything held on
// the old container (capture, update lock, free notification, back link) is given back before the
// new one is stored. Setting the same container again does nothing, which also ends any call back
// into this method from SetView.
void UcpView::SetContainer(UcpContainer* Value) {
    if (Value == container_)
        return;
    UcpContainer* old = container_;
    if (old && captureHolder_) {
        captureHolder_ = nullptr;
        captureCount_ = 0;
        old->SetMouseCapture(false);
    }
    container_ = nullptr;
    // Gives back the single lock taken for a collection that is in the middle of an update. If its
    // end call no longer reached this view, updateCount_ would stay above zero and Draw would
    // return early from then on. container_ is already null here, so the EndUpdate measures
    // nothing.
    if (collectionLock_) {
        collectionLock_ = false;
        EndUpdate();
    }
    if (old) {
        old->RemoveFreeNotification(this);
        // The back link is cleared only if it still points here, so a view that has since taken
        // this one's place in the container is not thrown out.
        if (old->View() == this)
            old->SetView(nullptr);
    }
    container_ = Value;
    if (container_) {
        container_->FreeNotification(this);
        container_->SetView(this);
    }
    OnContainerConnected();
}

// Answers the FreeNotification registered in SetContainer: when the container is being destroyed,
// the pointer is dropped before it can dangle.
void UcpView::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == container_)
        SetContainer(nullptr);
}

// Under an update lock the layout is only marked invalid, and the outermost EndUpdate does the
// measuring and repainting once for all the changes made meanwhile.
void UcpView::Refresh() {
    if (destroying_)
        return;
    if (IsUpdatingLocked()) {
        InvalidateViewportParams();
        return;
    }
    UpdateViewportParams();
    Invalidate();
}

void UcpView::OnContainerConnected() {
    if (container_) {
        // The animations need a manager to run, so the connector is attached before ResetIdle
        // starts the idle clock.
        connector_->AttachToManager(container_->AnimationManager());
        SetSkinData(container_->SkinData());
        ResetIdle();
    } else {
        connector_->DetachManager();
    }
    Refresh();
}

void UcpView::OnCollectionConnected() {
    GetSelectedItems()->OnCollectionConnected();
    anchorIndex_ = -1;
    Refresh();
}

// A capture held by anything but the view itself, such as the previous item view, is dropped
// whole, nested counts included. Otherwise captureHolder_ would go on naming an object that no
// longer takes part and would block later captures.
void UcpView::OnItemViewConnected() {
    if (captureHolder_ && captureHolder_ != this) {
        captureHolder_ = nullptr;
        captureCount_ = 0;
        if (container_)
            container_->SetMouseCapture(false);
    }
    Refresh();
}

void UcpView::OnResize() {
    if (IsUpdatingLocked()) {
        InvalidateViewportParams();
        return;
    }
    ResetIdle();
    Refresh();
}

// However many begin calls arrive in a row, the view takes one update lock for them, and the first
// end call releases it. collectionLock_ keeps this lock apart from those taken by the view's own
// setters.
void UcpView::OnCollectionBeginUpdate() {
    GetSelectedItems()->OnCollectionBeginUpdate();
    if (!collectionLock_) {
        collectionLock_ = true;
        BeginUpdate();
    }
}

void UcpView::OnCollectionEndUpdate() {
    GetSelectedItems()->OnCollectionEndUpdate();
    if (collectionLock_) {
        collectionLock_ = false;
        EndUpdate();
    }
}

void UcpView::OnCollectionChange(UcpEventDescription* Desc) {
    GetSelectedItems()->OnCollectionChange(Desc);
    // An item that moved or went away no longer anchors a range.
    if (dynamic_cast<UcpCollectionEventDesc*>(Desc))
        anchorIndex_ = -1;
    Refresh();
}

// Scrolling to the focused item comes first, so the handlers that follow already see the new
// scroll state. Under a lock the repaint is left to EndUpdate.
void UcpView::OnSelectionChanged(UcpEventDescription* Desc) {
    if (allowMakeFocusedVisible_)
        MakeFocusedVisible(Desc);
    if (OnSelectionChange)
        OnSelectionChange(this, Desc);
    if (container_)
        container_->OnSelectionChanged(Desc);
    if (UcpItemView* iv = ItemViewOf())
        iv->OnSelectionChanged(Desc);
    if (!IsUpdatingLocked())
        Invalidate();
}

// Only a focus change scrolls the view. A negative index means that no item has the focus, so
// there is nothing to bring into sight.
void UcpView::MakeFocusedVisible(UcpEventDescription* Desc) {
    auto* d = dynamic_cast<UcpSelectionChangeEventDesc*>(Desc);
    if (d && d->Kind == ucpscFocusChanged && d->Index >= 0)
        MakeVisible(d->Index, true);
}

// ---- update lock and drawing ------------------------------------------------------------------

void UcpView::BeginUpdate() {
    ++updateCount_;
}

// Calls without a matching BeginUpdate are ignored, so the count cannot go below zero. Inner calls
// only lower the count; the last one measures if needed and repaints.
void UcpView::EndUpdate() {
    if (updateCount_ <= 0)
        return;
    if (--updateCount_ > 0)
        return;
    if (!viewportValid_)
        UpdateViewportParams();
    Invalidate();
}

void UcpView::Invalidate() {
    if (container_)
        container_->Invalidate();
}

void UcpView::PartialInvalidate(UcpInvalidateInfo* Info) {
    if (container_)
        container_->PartialInvalidate(Info);
}

// Showing or hiding a scroll bar changes the room for the items, which can in turn change the need
// for the other bar. The steps are therefore repeated until UpdateScrolls reports no visibility
// change, three times at most. If the third pass still changed a bar, the rectangles are measured
// once more without touching the bars, so the layout fits their final state and the loop cannot
// run on.
void UcpView::UpdateViewportParams() {
    // Without a container (and in the base constructor and destructor) there is nothing to
    // measure: the layout waits for the next connection.
    if (destroying_ || !container_) {
        viewportValid_ = false;
        return;
    }
    // Marked valid before the passes, so an EndUpdate reached from inside them does not start a
    // nested measurement unless something has invalidated the layout again.
    viewportValid_ = true;
    for (int pass = 0; pass < 3; ++pass) {
        UpdateBackgroundRect();
        UpdateVisibleArea();
        UpdateVisibleItemsRect();
        UpdateItemsBound();
        if (!UpdateScrolls())
            return;
    }
    UpdateBackgroundRect();
    UpdateVisibleArea();
    UpdateVisibleItemsRect();
    UpdateItemsBound();
}

// Fits both bars to the measured content and returns true only if a bar was shown or hidden, since
// only that calls for a new layout pass. A null bar is skipped.
bool UcpView::UpdateScrolls() {
    if (!container_)
        return false;
    TspSkinScrollBar* bars[2] = {container_->HorizontalScrollBar(),
                                 container_->VerticalScrollBar()};
    const int pages[2] = {visibleArea_.Width(), visibleArea_.Height()};
    const int bounds[2] = {itemsBound_.cx, itemsBound_.cy};
    bool changed = false;
    for (int axis = 0; axis < 2; ++axis) {
        TspSkinScrollBar* bar = bars[axis];
        if (!bar)
            continue;
        const int page = std::max(0, pages[axis]);
        const int range = std::max(bounds[axis], page);
        // With items 250 pixels high in a page of 100, range is 250, last is 151 and LargeChange
        // becomes 25; a bar standing at 200 is pulled back to 151. If the items fit, range equals
        // page and the offset is 0 whatever the bar held before.
        const int last = range - page + 1;
        const int offset = range > page ? std::min(last, bar->Position()) : 0;
        bar->SetParams(std::min(bar->Position(), last), 0, range);
        bar->SetPageSize(page);
        bar->LargeChange = std::max(1, range / 10);
        // SetScrollsPosHard takes the vertical position first, and -1 leaves that axis alone.
        if (axis == 0)
            SetScrollsPosHard(-1, offset);
        else
            SetScrollsPosHard(offset, -1);
        const bool needed = range > page;
        // In enable mode a bar keeps its visibility and is only switched on or off, so the space
        // for the items stays the same. In show mode it comes and goes, and the caller must
        // measure again. Any other mode leaves both properties untouched.
        if (updateScrollMode_ == ucpusmEnable) {
            bar->SetEnabled(needed);
        } else if (updateScrollMode_ == ucpusmShow) {
            bar->SetEnabled(true);
            if (bar->Visible() != needed) {
                bar->SetVisible(needed);
                changed = true;
            }
        }
    }
    return changed;
}

// Paints from back to front: background, items, area selection, borders. Each phase runs between
// PushState and PopState, so a draw rectangle or other descriptor state changed by one phase does
// not leak into the next. Nothing is painted under an update lock, because the layout may be half
// changed; EndUpdate asks for the repaint.
void UcpView::Draw(UcpDrawDescriptor* Desc) {
    if (IsUpdatingLocked() || !Desc)
        return;
    if (!viewportValid_)
        UpdateViewportParams();
    auto phase = [&](void (UcpView::*fn)(UcpDrawDescriptor*)) {
        Desc->PushState();
        (this->*fn)(Desc);
        Desc->PopState();
    };
    phase(&UcpView::DrawBackground);
    phase(&UcpView::DrawBeforeItems);
    phase(&UcpView::DrawItems);
    phase(&UcpView::DrawAfterItems);
    phase(&UcpView::DrawBorders);
}

void UcpView::DrawBackground(UcpDrawDescriptor* Desc) {
    Desc->GetDrawRect() = backgroundRect_;
    if (backgroundPainter_->DrawSkinRect(Desc))
        return;
    // No skin entry: the plain look a view has without a skin.
    TCanvas* c = Desc->Canvas();
    if (!c)
        return;
    const TRect r = Desc->GetDrawRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(RGB(255, 255, 255));
    c->FillRect(r);
}

void UcpView::DrawAfterItems(UcpDrawDescriptor* Desc) {
    if (areaRunning_)
        DrawAreaSelection(Desc);
}

void UcpView::DrawAreaSelection(UcpDrawDescriptor* Desc) {
    const TRect r = ComputeAreaSelectionBound();
    TCanvas* c = Desc->Canvas();
    if (!c || r.Width() <= 0 || r.Height() <= 0)
        return;
    // The fill goes through a bitmap so that it can be blended at 127 of 255, about half, leaving
    // the items visible beneath. The frame is then drawn directly and stays opaque. The size check
    // above keeps an empty bitmap from being created.
    TBitmap fill(r.Width(), r.Height());
    fill.Canvas()->Brush()->SetColor(RGB(143, 143, 143));
    fill.Canvas()->FillRect(TRect(0, 0, r.Width(), r.Height()));
    c->Draw(r.left, r.top, &fill, 127);
    c->Brush()->SetColor(RGB(207, 207, 207));
    c->FrameRect(r);
}

void UcpView::DrawBorders(UcpDrawDescriptor* Desc) {
    Desc->GetDrawRect() = backgroundRect_;
    bordersPainter_->DrawSkinRect(Desc);
}

// ---- skin -------------------------------------------------------------------------------------

void UcpView::SetSkinData(TspSkinData* Value) {
    skinData_ = Value;
    backgroundPainter_->SetSkinData(Value);
    bordersPainter_->SetSkinData(Value);
    layouts_->SetSkinData(Value);
    ChangeSkinData();
}

void UcpView::SetSkinDataName(const std::string& Value) {
    skinDataName_ = Value;
    backgroundPainter_->SetSkinDataName(Value);
    bordersPainter_->SetSkinDataName(Value);
    layouts_->SetSkinDataName(Value);
    ChangeSkinData();
}

// Looks up the skin entry again and lets the painters and layouts do the same before the lock
// ends, so the measuring in EndUpdate already works with the new skin. Without skin data the index
// is -1.
void UcpView::ChangeSkinData() {
    BeginUpdate();
    skinIndex_ = skinData_ ? skinData_->GetControlIndex(skinDataName_) : -1;
    backgroundPainter_->ChangeSkinData();
    bordersPainter_->ChangeSkinData();
    layouts_->ChangeSkinData();
    InvalidateViewportParams();
    EndUpdate();
}

// The prefix is the middle part of the skin entry names for background and borders. A blank or
// unchanged value is ignored, which saves a full layout.
void UcpView::SetSkinPrefix(const std::string& Value) {
    if (Trim(Value).empty() || Value == skinPrefix_)
        return;
    BeginUpdate();
    skinPrefix_ = Value;
    backgroundPainter_->SetRectName(UcpJoinSkinName({UcpSkinSectionViews, Value, "Background"}));
    bordersPainter_->SetRectName(UcpJoinSkinName({UcpSkinSectionViews, Value, "Borders"}));
    InvalidateViewportParams();
    EndUpdate();
}

void UcpView::SetItemsOffsets(const UcpItemsOffsets& Value) {
    const UcpItemsOffsets& o = itemsOffsets_;
    if (o.Left == Value.Left && o.Top == Value.Top && o.Right == Value.Right &&
        o.Bottom == Value.Bottom)
        return;
    BeginUpdate();
    itemsOffsets_ = Value;
    InvalidateViewportParams();
    EndUpdate();
}

void UcpView::SetCursor(TCursor Value) {
    cursor_ = Value;
    // The new cursor is applied at once at the last known mouse position, except during a capture,
    // when the pointer is left as it is until the capture ends.
    if (!captureHolder_ && container_)
        CheckCursorPointer(mousePos_.x, mousePos_.y);
}

// OnSoftScroll divides by this value, so zero and negative numbers are refused. A value of 1 is
// accepted but turns soft scrolling off, because OnScrollChange asks for at least 2.
void UcpView::SetSoftScrollInertion(int v) {
    if (v > 0)
        softScrollInertion_ = v;
}

void UcpView::SetIdleInterval(int v) {
    if (v >= 0)
        idleInterval_ = v;
}

// ---- scrolling --------------------------------------------------------------------------------

TPoint UcpView::ScrollToGlobal(const TPoint& P) const {
    TPoint r = P;
    if (container_ && container_->HorzScrollBarVisible())
        r.x += scrollX_;
    if (container_ && container_->VertScrollBarVisible())
        r.y += scrollY_;
    return r;
}

TPoint UcpView::GlobalToScroll(const TPoint& P) const {
    TPoint r = P;
    if (container_ && container_->HorzScrollBarVisible())
        r.x -= scrollX_;
    if (container_ && container_->VertScrollBarVisible())
        r.y -= scrollY_;
    return r;
}

// Moves to a position without animation; a negative argument leaves its axis alone. The offset is
// set before the bar, so if the bar reports the move through OnScrollChange, the offset on that
// axis has already been updated. The bar receives the raw position, the offset its aligned form.
void UcpView::SetScrollsPosHard(int VertPos, int HorzPos) {
    if (VertPos >= 0) {
        SetScrollOffsetY(ComputeAlignedScrollOffsetY(VertPos));
        if (container_)
            container_->VerticalScrollBar()->SetPosition(VertPos);
    }
    if (HorzPos >= 0) {
        SetScrollOffsetX(ComputeAlignedScrollOffsetX(HorzPos));
        if (container_)
            container_->HorizontalScrollBar()->SetPosition(HorzPos);
    }
}

void UcpView::SetScrollOffsetX(int Value) {
    if (Value == scrollX_)
        return;
    // The area is kept in view coordinates, so its start must move with the content to stay on the
    // same item. Scrolling from 10 to 30 turns a start at 50 into 30, while the end stays with the
    // mouse.
    if (areaRunning_)
        areaStart_.x += scrollX_ - Value;
    scrollX_ = Value;
    ResetIdle();
    if (container_ && OnScrollOffsetsChanged)
        OnScrollOffsetsChanged(container_, scrollX_, scrollY_);
}

void UcpView::SetScrollOffsetY(int Value) {
    if (Value == scrollY_)
        return;
    if (areaRunning_)
        areaStart_.y += scrollY_ - Value;
    scrollY_ = Value;
    ResetIdle();
    if (container_ && OnScrollOffsetsChanged)
        OnScrollOffsetsChanged(container_, scrollX_, scrollY_);
}

// The position argument is ignored here, so every step has the bar's SmallChange. The aligned
// offset code passes the position along for versions whose steps depend on it. Going back gives a
// negative step.
int UcpView::GetScrollIncrementSizeX(bool Forward, int) {
    const int step = container_ ? container_->HorizontalScrollBar()->SmallChange : 1;
    return Forward ? step : -step;
}

int UcpView::GetScrollIncrementSizeY(bool Forward, int) {
    const int step = container_ ? container_->VerticalScrollBar()->SmallChange : 1;
    return Forward ? step : -step;
}

namespace {

// The last item boundary that does not pass beyond the target, stepping from `current`.
template <class Step> int AlignedOffset(int current, int target, int max, int page, Step step) {
    if (target < 0)
        target = 0;
    // Targets at the end of the range are not searched for but pushed one step further. With max
    // 250, page 100 and steps of 20, a target of 151 gives 171.
    if (target >= max - page + 1)
        return target + step(true, target);
    int pos = current;
    if (target > pos) {
        for (;;) {
            const int d = step(true, pos);
            if (d == 0 || pos + d > target)
                return pos;
            pos += d;
        }
    }
    for (;;) {
        if (pos <= target)
            return pos;
        const int d = step(false, pos);
        if (d == 0)
            return pos;
        pos += d;
    }
}

} // namespace

int UcpView::ComputeAlignedScrollOffsetX(int Target) {
    if (!container_)
        return scrollX_;
    if (Target < 0)
        Target = 0;
    if (!allowScrollAlignment_)
        return Target;
    TspSkinScrollBar* bar = container_->HorizontalScrollBar();
    return AlignedOffset(scrollX_, Target, bar->Max(), bar->PageSize(),
                         [this](bool f, int p) { return GetScrollIncrementSizeX(f, p); });
}

int UcpView::ComputeAlignedScrollOffsetY(int Target) {
    if (!container_)
        return scrollY_;
    if (Target < 0)
        Target = 0;
    if (!allowScrollAlignment_)
        return Target;
    TspSkinScrollBar* bar = container_->VerticalScrollBar();
    return AlignedOffset(scrollY_, Target, bar->Max(), bar->PageSize(),
                         [this](bool f, int p) { return GetScrollIncrementSizeY(f, p); });
}

void UcpView::SetUpdateScrollMode(int Mode) {
    if (Mode == updateScrollMode_)
        return;
    BeginUpdate();
    updateScrollMode_ = Mode;
    InvalidateViewportParams();
    EndUpdate();
}

// Takes over a new bar position, either at once or by starting the soft scroll animation. The jump
// is used when soft scrolling is off, when alignment is on (the intermediate offsets of an
// animation are not aligned), when the inertion is too small to divide the way, or when the
// offsets already match the bars.
void UcpView::OnScrollChange() {
    if (!container_)
        return;
    const int hx = container_->HorizontalScrollBar()->Position();
    const int vy = container_->VerticalScrollBar()->Position();
    if (!allowSoftScroll_ || allowScrollAlignment_ || softScrollInertion_ < 2 ||
        (hx == scrollX_ && vy == scrollY_)) {
        StopSoftScrollAnimation();
        SetScrollOffsetX(ComputeAlignedScrollOffsetX(hx));
        SetScrollOffsetY(ComputeAlignedScrollOffsetY(vy));
        Invalidate();
        return;
    }
    animations_[vaSoftScroll]->Play();
    // Without a running clock (no manager) the view goes there at once.
    if (animations_[vaSoftScroll]->State() != ucpasPlaying) {
        SetScrollOffsetX(hx);
        SetScrollOffsetY(vy);
        Invalidate();
    }
}

// Each tick covers one n-th of the remaining way, so the movement slows down towards the end. With
// an inertion of 4 and 100 pixels to go, the steps are 25, 19 and 14, leaving 42. Rounding up
// makes a step at least one pixel on an axis that still has a way to go, so it cannot stall.
void UcpView::OnSoftScroll() {
    if (!container_) {
        StopSoftScrollAnimation();
        return;
    }
    const double n = softScrollInertion_;
    const double dx = (container_->HorizontalScrollBar()->Position() - scrollX_) / n;
    const double dy = (container_->VerticalScrollBar()->Position() - scrollY_) / n;
    // Both sides are divided by n, so this is true once no axis is more than one pixel from its
    // target. The stop method then covers that last pixel.
    if (std::abs(dx) <= 1 / n && std::abs(dy) <= 1 / n) {
        StopSoftScrollAnimation();
        return;
    }
    SetScrollOffsetX(scrollX_ + Sign(dx) * static_cast<int>(std::ceil(std::abs(dx))));
    SetScrollOffsetY(scrollY_ + Sign(dy) * static_cast<int>(std::ceil(std::abs(dy))));
    Invalidate();
}

// Stopping also means arriving: both offsets jump to the bar positions, so a cancelled animation
// does not leave the view between two places.
void UcpView::StopSoftScrollAnimation() {
    animations_[vaSoftScroll]->Stop();
    if (container_) {
        SetScrollOffsetX(container_->HorizontalScrollBar()->Position());
        SetScrollOffsetY(container_->VerticalScrollBar()->Position());
    }
    Invalidate();
}

// Derives a scroll speed per axis from how far the mouse is beyond the visible area, and runs the
// timer only while one of them is not zero. The zone begins 5 pixels inside the edge. A bar that
// is hidden, disabled or already at its end in that direction gives no speed.
void UcpView::UpdateAutoScrollState(int X, int Y) {
    autoScrollX_ = autoScrollY_ = 0;
    if (container_) {
        const TRect inner(visibleArea_.left + 5, visibleArea_.top + 5, visibleArea_.right - 5,
                          visibleArea_.bottom - 5);
        auto speed = [](TspSkinScrollBar* bar, int d) {
            const float max = static_cast<float>(std::max(1, bar->Max()));
            const float span = static_cast<float>(bar->Max() - bar->Min() - bar->PageSize());
            // The speed grows exponentially with the distance. For a bar from 0 to 1000 with a
            // page of 100, a distance of 30 gives about 7.96, cut to 7 per tick, and a distance of
            // 300 gives 1350. Values below one are cut to zero, so short ranges may not scroll
            // near the edge. The max call above prevents a division by zero.
            const float v = static_cast<float>(Sign(d)) * std::pow(300.0f, std::abs(d) / 300.0f) *
                            0.05f * span * static_cast<float>(bar->PageSize()) / max;
            return static_cast<int>(v);
        };
        TspSkinScrollBar* v = container_->VerticalScrollBar();
        if (Usable(v)) {
            if (Y < inner.top && v->Position() > v->Min())
                autoScrollY_ = speed(v, Y - inner.top);
            else if (Y > inner.bottom && v->Position() < v->Max() - v->PageSize())
                autoScrollY_ = speed(v, Y - inner.bottom);
        }
        TspSkinScrollBar* h = container_->HorizontalScrollBar();
        if (Usable(h)) {
            if (X < inner.left && h->Position() > h->Min())
                autoScrollX_ = speed(h, X - inner.left);
            else if (X > inner.right && h->Position() < h->Max() - h->PageSize())
                autoScrollX_ = speed(h, X - inner.right);
        }
    }
    if (autoScrollX_ || autoScrollY_)
        animations_[vaAutoScroll]->Play();
    else
        animations_[vaAutoScroll]->Stop();
}

void UcpView::StopAutoScroll() {
    autoScrollX_ = autoScrollY_ = 0;
    animations_[vaAutoScroll]->Stop();
}

// Moves only the bars, by the speeds left by UpdateAutoScrollState, so scrolling goes on while the
// mouse rests outside the area. The lock keeps Draw from painting between the horizontal and the
// vertical move.
void UcpView::OnAutoScroll() {
    if (!container_)
        return;
    BeginUpdate();
    TspSkinScrollBar* h = container_->HorizontalScrollBar();
    TspSkinScrollBar* v = container_->VerticalScrollBar();
    if (autoScrollX_)
        h->SetPosition(h->Position() + autoScrollX_);
    if (autoScrollY_)
        v->SetPosition(v->Position() + autoScrollY_);
    EndUpdate();
}

// ---- idle and hints ---------------------------------------------------------------------------

void UcpView::RestartAnimation(UcpViewAnimation Which) {
    animations_[Which]->Stop();
    animations_[Which]->Play();
}

// Called for activity such as scrolling or resizing: the view counts as busy again and the idle
// clock starts over.
void UcpView::ResetIdle() {
    idle_ = false;
    RestartAnimation(vaIdle);
    DoOnIdleReset();
}

void UcpView::DoOnIdleReset() {
    if (container_)
        container_->OnViewIdleReset();
}

void UcpView::OnIdleTick() {
    if (animations_[vaIdle]->GetTime() < idleInterval_)
        return;
    // The clock is stopped before the handlers run, so idle is reported once per quiet period, and
    // a handler that calls ResetIdle can start the next one.
    animations_[vaIdle]->Stop();
    idle_ = true;
    DoOnIdle();
}

void UcpView::DoOnIdle() {
    if (container_)
        container_->OnViewIdle();
    if (OnIdle)
        OnIdle(this);
}

void UcpView::ShowHint(int X, int Y, const std::string& Text) {
    if (!container_)
        return;
    hintText_ = Text;
    hintShown_ = true;
    const TPoint p = container_->ClientToScreen(TPoint(X, Y));
    QToolTip::showText(QPoint(p.x, p.y), QString::fromStdString(Text));
}

void UcpView::HideHint() {
    animations_[vaStartHint]->Stop();
    animations_[vaShowHint]->Stop();
    // Qt has a single tooltip for the whole application, so it is hidden only if this view showed
    // it; otherwise another widget's tooltip could vanish.
    if (hintShown_)
        QToolTip::hideText();
    hintShown_ = false;
    hintText_.clear();
}

// First of two stages: the mouse has to rest for HintPause before the hint is requested, then the
// second timer is started, which takes it away after HintHidePause. DispatchMouseMove restarts
// this first stage whenever the position changes.
void UcpView::OnStartHintTimerTick() {
    if (animations_[vaStartHint]->GetTime() < Application->HintPause())
        return;
    animations_[vaStartHint]->Stop();
    if (!container_)
        return;
    DispatchShowHint(mousePos_.x, mousePos_.y);
    RestartAnimation(vaShowHint);
}

void UcpView::OnShowHintTimerTick() {
    if (animations_[vaShowHint]->GetTime() < Application->HintHidePause())
        return;
    if (UcpItemView* iv = ItemViewOf())
        iv->DoHideHint();
    else
        HideHint();
}

// ---- capture, focus and cursor ----------------------------------------------------------------

bool UcpView::SetCapture(TObject* Holder) {
    if (!container_ || (captureHolder_ && captureHolder_ != Holder))
        return false;
    captureHolder_ = Holder;
    if (++captureCount_ == 1)
        container_->SetMouseCapture(true);
    return true;
}

void UcpView::ReleaseCapture() {
    if (captureCount_ <= 0)
        return;
    if (--captureCount_ == 0) {
        captureHolder_ = nullptr;
        if (container_)
            container_->SetMouseCapture(false);
    }
}

// The previous object loses its focus first, then the container takes the window focus if it can,
// and only then is the new object recorded. Only an item view is told that it lost the focus.
void UcpView::SetFocused(TObject* Object) {
    if (Object == focused_)
        return;
    DispatchKillFocus();
    if (container_ && container_->CanFocus() && !container_->Focused())
        container_->SetFocus();
    focused_ = Object;
}

void UcpView::DispatchKillFocus() {
    if (auto* iv = dynamic_cast<UcpItemView*>(focused_))
        iv->OnKillFocus();
    focused_ = nullptr;
}

// Asks the item view first, then the layouts, and uses the view's own cursor over the background
// only if neither claimed the point. With an item view present, Handled always comes back true, so
// CheckCursorPointer applies whatever cursor was found last.
TCursor UcpView::GetCursorAt(int X, int Y, bool& Handled) {
    Handled = false;
    UcpItemView* iv = ItemViewOf();
    if (!iv)
        return crDefault;
    TCursor c = iv->GetCursorAt(X, Y, Handled);
    if (!Handled && HasLayouts())
        c = layouts_->GetCursorAt(X, Y, Handled);
    if (!Handled && UcpPointInRect(backgroundRect_, TPoint(X, Y)))
        c = cursor_;
    Handled = true;
    return c;
}

void UcpView::CheckCursorPointer(int X, int Y) {
    if (!ItemViewOf())
        return;
    bool handled = false;
    const TCursor c = GetCursorAt(X, Y, handled);
    if (handled && c != container_->Cursor())
        container_->SetCursor(c);
}

// The basic answer is that no layout is active: -1 and an empty rectangle.
int UcpView::ScGetActiveLayoutAt(const TPoint&, TRect& Rect) {
    Rect = TRect();
    return -1;
}

// Layouts capture the mouse in the view's name, so captureHolder_ alone cannot tell their capture
// from the view's own. scCapture_ marks the difference, and the Dispatch methods use it to keep
// the view's own press, move and release handling out of the way.
void UcpView::ScSetCapture() {
    scCapture_ = true;
    SetCapture(this);
}

void UcpView::ScReleaseCapture() {
    ReleaseCapture();
    scCapture_ = false;
}

void UcpView::ScSetCursor() {
    if (!captureHolder_)
        CheckCursorPointer(mousePos_.x, mousePos_.y);
}

// ---- item state -------------------------------------------------------------------------------

int UcpView::GetActiveItemIndex(TRect* Rect) {
    UcpItemView* iv = ItemViewOf();
    UcpCollection* c = CollectionOf();
    if (!iv || !c || mousePos_.x < 0 || leftPress_.x >= 0 || rightPress_.x >= 0)
        return -1;
    TRect r;
    UcpItem* item = GetItemAt(mousePos_.x, mousePos_.y, &r);
    if (!item || !iv->ItemHitTest(mousePos_.x, mousePos_.y, r, item))
        return -1;
    if (Rect)
        *Rect = r;
    return c->IndexOf(item);
}

// Unlike GetActiveItemIndex, this allows a pressed button: the item stays active as long as the
// press began inside it too. Dragging from one item onto another therefore activates neither, and
// during an area selection no item is active.
bool UcpView::IsItemActive(int Index, const TRect& ItemRect) {
    UcpItemView* iv = ItemViewOf();
    UcpCollection* c = CollectionOf();
    if (!iv || !c || areaRunning_ || mousePos_.x < 0)
        return false;
    if (!UcpPointInRectStrict(ItemRect, mousePos_))
        return false;
    if (leftPress_.x >= 0 && !UcpPointInRectStrict(ItemRect, leftPress_))
        return false;
    if (rightPress_.x >= 0 && !UcpPointInRectStrict(ItemRect, rightPress_))
        return false;
    return iv->ItemHitTest(mousePos_.x, mousePos_.y, ItemRect, c->GetItem(Index));
}

// Compares the item under the recorded mouse position with the one under the new point, so it must
// run before mousePos_ is updated. A point outside the view counts as no item.
bool UcpView::IsActiveItemChanged(int X, int Y) {
    UcpItemView* iv = ItemViewOf();
    if (!iv)
        return false;
    auto at = [&](int x, int y) -> UcpItem* {
        if (x < 0)
            return nullptr;
        TRect r;
        UcpItem* item = GetItemAt(x, y, &r);
        return item && iv->ItemHitTest(x, y, r, item) ? item : nullptr;
    };
    return at(mousePos_.x, mousePos_.y) != at(X, Y);
}

UcpItemStateFlags UcpView::GetItemState(int Index, const TRect& ItemRect) {
    if (container_ && !container_->Enabled())
        return ucpisDisabled;
    UcpItemStateFlags state = 0;
    UcpSelectedItems* sel = GetSelectedItems();
    if (sel->FocusedItemIndex() == Index)
        state |= ucpisFocused;
    const bool selected = sel->IsSelected(Index);
    if (!areaRunning_) {
        if (selected)
            state |= ucpisSelected;
    } else {
        // While the area is open, the state is a preview that is not yet stored in the selection.
        // Outside the area, selected items keep their look only if Shift or Ctrl was held at the
        // press. Inside it, items look selected, except that with Ctrl an already selected item
        // looks deselected.
        const bool ctrl = pressShift_.Contains(ssCtrl);
        if (!UcpIsRectsIntersect(ItemRect, ComputeAreaSelectionBound())) {
            if (selected && (pressShift_.Contains(ssShift) || ctrl))
                state |= ucpisSelected;
        } else if (!ctrl || !selected) {
            state |= ucpisSelected;
        }
    }
    if (allowActivatedItemState_ && IsItemActive(Index, ItemRect))
        state |= ucpisActivated;
    return state;
}

// ---- area selection ---------------------------------------------------------------------------

TRect UcpView::ComputeAreaSelectionBound() const {
    return TRect(std::min(areaStart_.x, areaEnd_.x), std::min(areaStart_.y, areaEnd_.y),
                 std::max(areaStart_.x, areaEnd_.x), std::max(areaStart_.y, areaEnd_.y));
}

// Does nothing if the capture belongs to someone else. Marking the press as handled keeps the
// click that follows the release from clearing what the area has selected.
void UcpView::StartAreaSelection(int X, int Y) {
    if (areaRunning_ || !allowAreaSelection_ || !SetCapture(this))
        return;
    areaRunning_ = true;
    pressHandled_ = true;
    areaStart_ = areaEnd_ = Clamp(TPoint(X, Y), visibleArea_);
    Invalidate();
}

void UcpView::UpdateAreaSelection(int X, int Y) {
    if (!areaRunning_)
        return;
    // The auto scroll gets the raw point, because its speed depends on the distance outside; the
    // end of the area is clamped afterwards.
    UpdateAutoScrollState(X, Y);
    areaEnd_ = Clamp(TPoint(X, Y), visibleArea_);
    Invalidate();
}

void UcpView::EndAreaSelection() {
    if (!areaRunning_)
        return;
    GetSelectedItems()->BeginChange();
    // The items are chosen while the area is still marked as running and its corners are valid.
    // The flag falls before EndChange, so anything that change triggers reads the stored selection
    // and no longer the preview.
    AreaSelectionSelectItems();
    areaRunning_ = false;
    GetSelectedItems()->EndChange();
    areaStart_ = areaEnd_ = TPoint(-1, -1);
    StopAutoScroll();
    ReleaseCapture();
    Invalidate();
}

// ---- the view's own mouse handling ------------------------------------------------------------

void UcpView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!SetCapture(this))
        return;
    pressHandled_ = Shift.Contains(ssShift) || Shift.Contains(ssCtrl);
    pressShift_ = Shift;
    if (Button == mbLeft)
        leftPress_ = TPoint(X, Y);
    else if (Button == mbRight)
        rightPress_ = TPoint(X, Y);
    if (areaRunning_ && areaButton_ != static_cast<int>(Button))
        EndAreaSelection();
    AfterMouseDown(Button, Shift, X, Y);
}

void UcpView::AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    UcpItemView* iv = ItemViewOf();
    UcpCollection* c = CollectionOf();
    if (!iv || !c)
        return;
    TRect r;
    UcpItem* item = GetItemAt(X, Y, &r);
    if (!item || !iv->ItemHitTest(X, Y, r, item))
        return;
    const int index = c->IndexOf(item);
    UcpSelectedItems* sel = GetSelectedItems();
    const bool multi = sel->GetMultiSelect();
    const bool ctrl = Shift.Contains(ssCtrl);
    anchorIndex_ = index;
    sel->SetFocusedItemIndex(index);
    // An unselected item is selected at once, added to the rest only with Ctrl in multi-select.
    // Ctrl on a selected item deselects it if clearing or multi-select is allowed. A plain left
    // press on one of several selected items changes nothing and leaves pressHandled_ false: the
    // whole group can then be dragged, and if no drag follows, MouseClick reduces the selection to
    // that item.
    if (!sel->IsSelected(index)) {
        if (!(ctrl && multi))
            sel->Clear();
        sel->Select(index);
        pressHandled_ = true;
    } else if (ctrl && (allowSelectionClear_ || multi)) {
        sel->Deselect(index);
    } else if (sel->GetCount() == 1 || Button == mbRight) {
        pressHandled_ = true;
    }
}

// A press becomes a drag once the mouse is more than kDragThreshold away on either axis while
// inside the visible area. If both buttons are down, only the left press is considered. A running
// area goes on following the mouse outside the visible area.
void UcpView::MouseMove(TShiftState Shift, int X, int Y) {
    if (!areaRunning_ && UcpPointInRect(visibleArea_, TPoint(X, Y))) {
        for (TMouseButton b : {mbLeft, mbRight}) {
            const TPoint p = b == mbLeft ? leftPress_ : rightPress_;
            if (p.x < 0)
                continue;
            if (std::abs(X - p.x) > kDragThreshold || std::abs(Y - p.y) > kDragThreshold) {
                areaButton_ = static_cast<int>(b);
                MouseDrag(b, Shift, X, Y);
            }
            break;
        }
    } else if (areaRunning_) {
        UpdateAreaSelection(X, Y);
    }
    if (allowActivatedItemState_ && leftPress_.x < 0 && rightPress_.x < 0 &&
        IsActiveItemChanged(X, Y))
        Invalidate();
}

void UcpView::MouseDrag(TMouseButton Button, TShiftState, int X, int Y) {
    const TPoint p = Button == mbLeft ? leftPress_ : rightPress_;
    UcpCollection* c = CollectionOf();
    TRect r;
    // The item is looked up at the press point, because the mouse has already moved past the
    // threshold and may be over a neighbour.
    UcpItem* item = GetItemAt(p.x, p.y, &r);
    if (Button == mbLeft && allowDragDrop_ && item && c &&
        GetSelectedItems()->IsSelected(c->IndexOf(item))) {
        pressHandled_ = true;
        // ShowDragInfo needs this point after leftPress_ is gone, so it is stored before the drag
        // begins. Clearing leftPress_ keeps a later release from counting as a click, and every
        // nested capture is released before the container starts the drag.
        dragPoint_ = p;
        leftPress_ = TPoint(-1, -1);
        while (captureCount_ > 0)
            ReleaseCapture();
        if (container_)
            container_->BeginDrag(true);
        return;
    }
    if (GetSelectedItems()->GetMultiSelect()) {
        StartAreaSelection(p.x, p.y);
        UpdateAreaSelection(X, Y);
    }
}

// The area is completed first, then the click is handled, and only then is the press point
// cleared, because MouseClick compares it with the release point. A press that became a drag has
// no point any more and gives no click. The capture taken by MouseDown goes last.
void UcpView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (areaRunning_ && areaButton_ == static_cast<int>(Button))
        EndAreaSelection();
    if (Button == mbLeft && leftPress_.x >= 0) {
        MouseClick(Button, Shift, X, Y);
    } else if (Button == mbRight && rightPress_.x >= 0) {
        MouseClick(Button, Shift, X, Y);
        if (container_)
            container_->ShowContextMenu(TPoint(X, Y));
    }
    if (Button == mbLeft)
        leftPress_ = TPoint(-1, -1);
    else if (Button == mbRight)
        rightPress_ = TPoint(-1, -1);
    if (areaButton_ == static_cast<int>(Button))
        areaButton_ = 255;
    if (captureHolder_ == this)
        ReleaseCapture();
    Invalidate();
}

void UcpView::MouseClick(TMouseButton Button, TShiftState Shift, int X, int Y) {
    UcpItemView* iv = ItemViewOf();
    UcpCollection* c = CollectionOf();
    UcpSelectedItems* sel = GetSelectedItems();
    // Completes what the press left open: the selection is reduced to the item under the mouse, or
    // emptied by a click on free space.
    if ((allowSelectionClear_ || sel->GetMultiSelect()) && !pressHandled_ && iv && c) {
        TRect r;
        UcpItem* item = GetItemAt(X, Y, &r);
        sel->Clear();
        if (item && iv->ItemHitTest(X, Y, r, item))
            sel->Select(c->IndexOf(item));
    }
    if (iv) {
        const TPoint p = Button == mbLeft ? leftPress_ : rightPress_;
        TRect r, rp;
        UcpItem* item = GetItemAt(X, Y, &r);
        UcpItem* pressed = GetItemAt(p.x, p.y, &rp);
        // The item view gets a click only if the button went down and up on the same item, whereas
        // OnClick below is raised in any case.
        if (item && item == pressed && iv->ItemHitTest(p.x, p.y, rp, pressed))
            DoItemMouseClick(Button, Shift, X, Y);
    }
    if (OnClick)
        OnClick(this, Button, Shift, X, Y);
}

void UcpView::MouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnDblClick)
        OnDblClick(this, Button, Shift, X, Y);
}

// The active item has to be checked before mousePos_ is cleared, since afterwards none would be
// found and its highlight would not be repainted.
void UcpView::MouseLeave() {
    if (allowActivatedItemState_ && leftPress_.x < 0 && rightPress_.x < 0 &&
        GetActiveItemIndex() >= 0)
        Invalidate();
    mousePos_ = TPoint(-1, -1);
}

void UcpView::DoItemMouseClick(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (UcpItemView* iv = ItemViewOf())
        iv->MouseClick(Button, Shift, X, Y);
}

void UcpView::DoItemMouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (UcpItemView* iv = ItemViewOf())
        iv->DoMouseDblClick(Button, Shift, X, Y);
}

// ---- routing ----------------------------------------------------------------------------------

void UcpView::DispatchMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    UcpItemView* iv = ItemViewOf();
    if (!iv || !CollectionOf())
        return;
    iv->DoMouseDown(Button, Shift, X, Y);
    if (captureHolder_ == iv)
        return;
    if (HasLayouts())
        layouts_->MouseDown(Button, Shift, X, Y);
    if (!scCapture_)
        MouseDown(Button, Shift, X, Y);
}

// Without a capture the move goes to the item view, the layouts and the view in turn. Otherwise
// the item view gets it only as the holder, and then alone, while a capture by the layouts keeps
// it from the view.
void UcpView::DispatchMouseMove(TShiftState Shift, int X, int Y) {
    UcpItemView* iv = ItemViewOf();
    if (!iv || !CollectionOf())
        return;
    if (!captureHolder_)
        CheckCursorPointer(X, Y);
    if (!captureHolder_ || captureHolder_ == iv)
        iv->DoMouseMove(Shift, X, Y);
    if (captureHolder_ && captureHolder_ != this)
        return;
    if (HasLayouts())
        layouts_->MouseMove(Shift, X, Y);
    if (scCapture_)
        return;
    MouseMove(Shift, X, Y);
    // The position is stored after MouseMove, which still needs the old one to notice a change of
    // the active item. Repeated events at the same point leave the hint alone, as otherwise they
    // would keep restarting its delay.
    if (TPoint(X, Y) != mousePos_) {
        iv->DoHideHint();
        RestartAnimation(vaStartHint);
        mousePos_ = TPoint(X, Y);
    }
}

void UcpView::DispatchMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    UcpItemView* iv = ItemViewOf();
    if (!iv || !CollectionOf())
        return;
    if (captureHolder_ == iv) {
        iv->DoMouseUp(Button, Shift, X, Y);
        return;
    }
    if (scCapture_) {
        if (HasLayouts())
            layouts_->MouseUp(Button, Shift, X, Y);
    } else {
        MouseUp(Button, Shift, X, Y);
    }
    // Cursor changes were held back during the capture, so the pointer is brought up to date once
    // the last capture is gone.
    if (!captureHolder_)
        CheckCursorPointer(X, Y);
}

// The item view is told only about double clicks that hit an item. Layouts and view get the event
// wherever it falls, unless the item view holds the capture.
void UcpView::DispatchMouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y) {
    UcpItemView* iv = ItemViewOf();
    if (!iv || !CollectionOf())
        return;
    TRect r;
    UcpItem* item = GetItemAt(X, Y, &r);
    if (item && iv->ItemHitTest(X, Y, r, item))
        DoItemMouseDblClick(Button, Shift, X, Y);
    if (captureHolder_ == iv)
        return;
    if (HasLayouts())
        layouts_->MouseDblClick(Button, Shift, X, Y);
    if (!scCapture_)
        MouseDblClick(Button, Shift, X, Y);
}

void UcpView::DispatchMouseEnter(int X, int Y) {
    UcpItemView* iv = ItemViewOf();
    if (!iv)
        return;
    iv->MouseEnter(X, Y);
    MouseEnter(X, Y);
}

void UcpView::DispatchMouseLeave() {
    UcpItemView* iv = ItemViewOf();
    if (!iv)
        return;
    iv->DoMouseLeave();
    if (HasLayouts())
        layouts_->MouseLeave();
    MouseLeave();
}

void UcpView::DispatchShowHint(int X, int Y) {
    if (UcpItemView* iv = ItemViewOf())
        iv->DoShowHint(X, Y);
}

// If the view itself has the focus, it handles the key first and passes it to the item view when
// it is left unhandled. Key up and key press have no such second step and go only to the focused
// object.
void UcpView::DispatchKeyDown(WORD& Key, bool& Handled) {
    UcpItemView* iv = ItemViewOf();
    if (!iv)
        return;
    if (focused_ == iv) {
        iv->KeyDown(Key, Handled);
    } else if (focused_ == this) {
        KeyDown(Key, Handled);
        if (!Handled)
            iv->KeyDown(Key, Handled);
    }
}

void UcpView::DispatchKeyUp(WORD& Key, bool& Handled) {
    UcpItemView* iv = ItemViewOf();
    if (iv && focused_ == iv)
        iv->KeyUp(Key, Handled);
    else if (iv && focused_ == this)
        KeyUp(Key, Handled);
}

void UcpView::DispatchKeyPress(char16_t& Key, bool& Handled) {
    UcpItemView* iv = ItemViewOf();
    if (iv && focused_ == iv)
        iv->KeyPress(Key, Handled);
    else if (iv && focused_ == this)
        KeyPress(Key, Handled);
}

// ---- drag -------------------------------------------------------------------------------------

void UcpView::OnStartDrag(TDragObject*) {
    if (allowShowDragInfo_)
        ShowDragInfo();
}

void UcpView::OnEndDrag(TObject*, int, int) {
    if (allowShowDragInfo_)
        HideDragInfo();
}

TPoint UcpView::GetDragWindowOffsets(const TSize& WindowSize) const {
    if (DragWindowPosition == dwpkCustom)
        return TPoint(DragWindowOffsetX, DragWindowOffsetY);
    return TPoint(WindowSize.cx / 2, WindowSize.cy / 2);
}

// Opens the floating picture of the dragged item. It needs the point stored by MouseDrag; without
// an item there, or if the item view gives an empty size, no window appears. A second call during
// the same drag does nothing.
void UcpView::ShowDragInfo() {
    UcpItemView* iv = ItemViewOf();
    if (dragWindow_ || !container_ || !iv)
        return;
    draggedIndex_ = -1;
    TSize size(0, 0);
    TRect r;
    UcpCollection* c = CollectionOf();
    if (UcpItem* item = GetItemAt(dragPoint_.x, dragPoint_.y, &r); item && c) {
        draggedIndex_ = c->IndexOf(item);
        size = iv->GetDraggedItemsWindowSize(draggedIndex_);
    }
    if (size.cx < 1 || size.cy < 1)
        return;
    // Places the item so that the grabbed point falls on the middle of the window. In a window of
    // 200 by 60, an item with its corner at (20, 40) grabbed at (50, 45) starts at (70, 25), which
    // puts the grabbed point at (100, 30). With the default offsets the middle is also where the
    // cursor is.
    const int left = size.cx / 2 + r.left - dragPoint_.x;
    const int top = size.cy / 2 + r.top - dragPoint_.y;
    draggedRect_ = TRect(left, top, left + r.Width(), top + r.Height());
    const QPoint cursor = QCursor::pos();
    const TPoint off = GetDragWindowOffsets(size);
    dragWindow_ = std::make_unique<TOverlayWindow>();
    // The size must be set before the picture is made, because UpdateDraggedItemsWindow reads it
    // from the window.
    dragWindow_->setGeometry(cursor.x() - off.x, cursor.y() - off.y, size.cx, size.cy);
    UpdateDraggedItemsWindow();
    dragWindow_->ShowAt(TRect(cursor.x() - off.x, cursor.y() - off.y, cursor.x() - off.x + size.cx,
                              cursor.y() - off.y + size.cy));
    RestartAnimation(vaDragWindow);
}

void UcpView::UpdateDraggedItemsWindow() {
    UcpItemView* iv = ItemViewOf();
    if (!dragWindow_ || !iv)
        return;
    const int w = std::max(1, dragWindow_->width()), h = std::max(1, dragWindow_->height());
    TBitmap bmp(w, h);
    bmp.Canvas()->Brush()->SetColor(clBlack);
    bmp.Canvas()->FillRect(TRect(0, 0, w, h));
    BYTE opacity = 255;
    {
        // The inner scope ends the descriptor before the bitmap it draws on is turned into an
        // image.
        UcpDrawDescriptor dd(&bmp, TRect(0, 0, w, h), nullptr);
        dd.PushState();
        iv->DrawDragInfo(&dd, dragAccepted_, opacity, draggedRect_, draggedIndex_);
        dd.PopState();
    }
    dragWindow_->SetPicture(bmp.ToImage());
    dragWindow_->SetOpacity(opacity);
}

// Follows the cursor by polling it on each tick and moves the window only if the place has
// changed. The costlier new picture is made only when the target's answer differs from the one
// last drawn.
void UcpView::OnDragWindowTimerTick() {
    if (!dragWindow_)
        return;
    const QPoint cursor = QCursor::pos();
    const TPoint off = GetDragWindowOffsets(TSize(dragWindow_->width(), dragWindow_->height()));
    const int x = cursor.x() - off.x, y = cursor.y() - off.y;
    if (x != dragWindow_->x() || y != dragWindow_->y())
        dragWindow_->move(x, y);
    // The target's answer changes the picture (accepted or refused).
    auto* drag = dynamic_cast<UcpDragControlObject*>(vcl::drag::Current());
    if (drag && drag->Accepted != dragAccepted_) {
        dragAccepted_ = drag->Accepted;
        UpdateDraggedItemsWindow();
    }
}

void UcpView::HideDragInfo() {
    animations_[vaDragWindow]->Stop();
    dragWindow_.reset();
    // The next drag starts out as accepted until a target says otherwise. The other fields return
    // to their empty values, so nothing of this drag shows up in the next; calling this without an
    // open window is harmless.
    dragAccepted_ = true;
    draggedIndex_ = -1;
    draggedRect_ = TRect();
    dragPoint_ = TPoint(-1, -1);
}
