// The engine between a container, its item painter and its collection: scroll state and layout
// rectangles, the container's scroll bars kept in step with the content, soft and aligned
// scrolling, presses, clicks and rubber-band areas turned into selection changes, each item's
// drawing state, the timed activities (idle, hints, auto-scroll, drag window), capture, focus
// and the routing of input. Concrete views supply the geometry.
#pragma once

#include <memory>
#include <string>

#include "itemview/UcpAnimation.h"
#include "itemview/UcpCollection.h"
#include "itemview/UcpDrawDescriptor.h"
#include "itemview/UcpSelectedItems.h"
#include "itemview/UcpSkinPainter.h"
#include "itemview/UcpSubControlsOwner.h"
#include "itemview/UcpUtils.h"
#include "platform/vcl/Controls.h"

class TOverlayWindow;
class TDragObject;
class TspSkinData;
class UcpContainer;
class UcpItemView;
class UcpScLayouts;
class UcpView;

// Margins around the items. The wrapped view adds Top and Bottom to the content height, and takes
// Top off the scroll offset when it picks the first row to paint.
struct UcpItemsOffsets {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

enum UcpDragWindowPositionKind { dwpkCenter, dwpkCustom };

using UcpViewMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using UcpScrollOffsetsEvent = std::function<void(TObject* Sender, int X, int Y)>;

// Of its own methods a concrete view must supply GetItemAt, GetItemRect, MakeVisible, DrawItems
// and the four Compute functions for the rectangles and the content size. The base stores the
// results of those four and hands them out through const accessors, so geometry code reads values
// that are only as fresh as the last Update call.
class UcpView : public TComponent, public UcpViewLink, public UcpSubControlsOwner {
public:
    static constexpr int kDragThreshold = 5;
    // 0: leave the bars alone; 1: enable a bar when its content exceeds its page; 2: show it.
    enum { ucpusmNone = 0, ucpusmEnable = 1, ucpusmShow = 2 };

    explicit UcpView(TComponent* AOwner);
    ~UcpView() override;

    // ---- update lock
    virtual void BeginUpdate();
    virtual void EndUpdate();
    // A count instead of a flag, so that update pairs can nest: with a count of 2, one release
    // still leaves the view locked. A BeginUpdate without its own EndUpdate keeps it locked.
    virtual bool IsUpdatingLocked() const { return updateCount_ > 0; }

    // ---- geometry supplied by concrete views (client coordinates)
    virtual UcpItem* GetItemAt(int X, int Y, TRect* Rect = nullptr) = 0;
    // The rectangle is in client coordinates, so it moves with the scroll offset and must not be
    // kept across a scroll. The wrapped view returns an empty one for a negative index, without a
    // container and while grouped.
    virtual TRect GetItemRect(int Index) = 0;
    virtual void MakeVisible(int Index, bool Soft) = 0;
    virtual int GetActiveItemIndex(TRect* Rect = nullptr);
    virtual bool IsItemActive(int Index, const TRect& ItemRect);

    // ---- scrolling
    virtual TPoint ScrollToGlobal(const TPoint& P) const;
    virtual TPoint GlobalToScroll(const TPoint& P) const;
    virtual void SetScrollsPosHard(int VertPos, int HorzPos);
    virtual int GetScrollIncrementSizeX(bool Forward, int Position);
    // Gives a signed distance from Position, not a new position. The wrapped view with rows 85
    // pixels apart, asked to go back from 100, answers -15, which leads to the row at 85.
    virtual int GetScrollIncrementSizeY(bool Forward, int Position);
    virtual int ComputeAlignedScrollOffsetX(int Target);
    virtual int ComputeAlignedScrollOffsetY(int Target);
    virtual void SetScrollOffsetX(int Value);
    virtual void SetScrollOffsetY(int Value);
    virtual void SetUpdateScrollMode(int Mode);
    virtual void StopSoftScrollAnimation();
    virtual void StopAutoScroll();
    virtual void UpdateAutoScrollState(int X, int Y);

    // ---- properties
    bool AllowAreaSelection() const { return allowAreaSelection_; }
    bool AllowDragDrop() const { return allowDragDrop_; }
    bool AllowSoftScroll() const { return allowSoftScroll_; }
    bool AllowSelectionClear() const { return allowSelectionClear_; }
    bool AllowScrollAlignment() const { return allowScrollAlignment_; }
    bool AllowShowDragInfo() const { return allowShowDragInfo_; }
    bool AllowMakeFocusedVisible() const { return allowMakeFocusedVisible_; }
    bool AllowActivatedItemState() const { return allowActivatedItemState_; }
    // The eight setters of these flags only store the value: they neither repaint nor lay out
    // again here. An override has to do that if its view needs it.
    virtual void SetAllowAreaSelection(bool v) { allowAreaSelection_ = v; }
    virtual void SetAllowDragDrop(bool v) { allowDragDrop_ = v; }
    virtual void SetAllowSoftScroll(bool v) { allowSoftScroll_ = v; }
    virtual void SetAllowSelectionClear(bool v) { allowSelectionClear_ = v; }
    virtual void SetAllowScrollAlignment(bool v) { allowScrollAlignment_ = v; }
    virtual void SetAllowShowDragInfo(bool v) { allowShowDragInfo_ = v; }
    virtual void SetAllowMakeFocusedVisible(bool v) { allowMakeFocusedVisible_ = v; }
    virtual void SetAllowActivatedItemState(bool v) { allowActivatedItemState_ = v; }
    int SoftScrollInertion() const { return softScrollInertion_; }
    virtual void SetSoftScrollInertion(int v);
    int WheelStepSize = 0;
    int IdleInterval() const { return idleInterval_; }
    virtual void SetIdleInterval(int v);
    const std::string& SkinPrefix() const { return skinPrefix_; }
    virtual void SetSkinPrefix(const std::string& Value);
    const std::string& SkinDataName() const { return skinDataName_; }
    virtual void SetSkinDataName(const std::string& Value);
    TspSkinData* SkinData() const { return skinData_; }
    virtual void SetSkinData(TspSkinData* Value);
    virtual void ChangeSkinData();
    int SkinControlIndex() const { return skinIndex_; }
    UcpContainer* Container() const { return container_; }
    virtual void SetContainer(UcpContainer* Value);
    const UcpItemsOffsets& ItemsOffsets() const { return itemsOffsets_; }
    // Stores the margins and lays the items out again.
    virtual void SetItemsOffsets(const UcpItemsOffsets& Value);
    TCursor Cursor() const { return cursor_; }
    virtual void SetCursor(TCursor Value);
    UcpDragWindowPositionKind DragWindowPosition = dwpkCenter;
    int DragWindowOffsetX = 0, DragWindowOffsetY = 0;

    // ---- selection
    UcpSelectedItems* GetSelectedItems() override;
    UcpContainerLink* GetContainerLink() const override;
    void OnSelectionChanged(UcpEventDescription* Desc) override;
    virtual UcpItemStateFlags GetItemState(int Index, const TRect& ItemRect);
    int AnchorIndex() const { return anchorIndex_; }
    void SetAnchorIndex(int v) { anchorIndex_ = v; }

    // ---- drawing
    virtual void Draw(UcpDrawDescriptor* Desc);
    virtual void Invalidate();
    virtual void PartialInvalidate(UcpInvalidateInfo* Info);
    // Only marks the layout as stale; the stored rectangles keep their old values until they are
    // computed again. Call it before EndUpdate, as ChangeLayout does, so that the mark is in place
    // when the lock opens.
    virtual void InvalidateViewportParams() { viewportValid_ = false; }
    virtual void UpdateViewportParams();

    // ---- capture, focus, hints, drag information
    virtual bool SetCapture(TObject* Holder);
    virtual void ReleaseCapture();
    TObject* CaptureHolder() const { return captureHolder_; }
    int CaptureCount() const { return captureCount_; }
    virtual void SetFocused(TObject* Object);
    TObject* Focused() const { return focused_; }
    virtual void ResetIdle();
    bool Idle() const { return idle_; }
    virtual void ShowHint(int X, int Y, const std::string& Text);
    virtual void HideHint();
    const std::string& HintText() const { return hintText_; }
    bool HintShown() const { return hintShown_; }
    virtual TCursor GetCursorAt(int X, int Y, bool& Handled);
    virtual void CheckCursorPointer(int X, int Y);
    virtual void ShowDragInfo();
    virtual void HideDragInfo();
    TOverlayWindow* DragWindow() const { return dragWindow_.get(); }
    virtual TPoint GetDragWindowOffsets(const TSize& WindowSize) const;

    // ---- input from the container (client coordinates)
    virtual void DispatchMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DispatchMouseMove(TShiftState Shift, int X, int Y);
    virtual void DispatchMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DispatchMouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DispatchMouseEnter(int X, int Y);
    virtual void DispatchMouseLeave();
    virtual void DispatchShowHint(int X, int Y);
    virtual void DispatchKeyDown(WORD& Key, bool& Handled);
    virtual void DispatchKeyUp(WORD& Key, bool& Handled);
    virtual void DispatchKeyPress(char16_t& Key, bool& Handled);
    virtual void DispatchKillFocus();

    // ---- notices
    void OnCollectionBeginUpdate();
    void OnCollectionEndUpdate();
    virtual void OnCollectionChange(UcpEventDescription* Desc);
    virtual void OnCollectionConnected();
    virtual void OnItemViewConnected();
    virtual void OnContainerConnected();
    virtual void OnScrollChange();
    virtual void OnResize();
    virtual void OnStartDrag(TDragObject* Drag);
    virtual void OnEndDrag(TObject* Target, int X, int Y);
    // The two drag hooks are empty, and the accept flag keeps the value the caller gave it. A view
    // that takes drops overrides both.
    virtual void OnDragOver(TObject*, int, int, TDragState, bool&) {}
    virtual void OnDragDrop(TObject*, int, int) {}

    // ---- the timed activities; each runs on one animation tick (public for a manual clock)
    virtual void OnAutoScroll();
    virtual void OnSoftScroll();
    virtual void OnIdleTick();
    virtual void OnStartHintTimerTick();
    virtual void OnShowHintTimerTick();
    virtual void OnDragWindowTimerTick();
    // The values index animations_, and vaCount gives that array its size. Put a new activity
    // before vaCount; passing vaCount itself to Animation would read past the end.
    enum UcpViewAnimation {
        vaAutoScroll,
        vaSoftScroll,
        vaIdle,
        vaStartHint,
        vaShowHint,
        vaDragWindow,
        vaCount
    };
    UcpAnimation* Animation(UcpViewAnimation Which) const { return animations_[Which].get(); }
    UcpAnimationConnector* Connector() const { return connector_.get(); }

    // ---- state read by concrete views and tests
    int ScrollOffsetX() const { return scrollX_; }
    // How far the content has moved up. The wrapped view subtracts it to place a row and adds it
    // to turn a client Y back into a content position.
    int ScrollOffsetY() const { return scrollY_; }
    const TRect& BackgroundRect() const { return backgroundRect_; }
    // The clip for hits and painting: the wrapped view finds no item for a point outside it and
    // stops painting at the first row whose top reaches its bottom.
    const TRect& VisibleArea() const { return visibleArea_; }
    // The origin and width of the cells. The wrapped view takes its column count and its automatic
    // cell sizes from this width, so a change here can move items to other rows.
    const TRect& VisibleItemsRect() const { return visibleItemsRect_; }
    const TSize& ItemsBound() const { return itemsBound_; }
    bool AreaSelectionRunning() const { return areaRunning_; }
    TRect ComputeAreaSelectionBound() const;
    TPoint MousePos() const { return mousePos_; }
    int AutoScrollSpeedX() const { return autoScrollX_; }
    int AutoScrollSpeedY() const { return autoScrollY_; }

    UcpScLayouts* Layouts() const { return layouts_.get(); }

    // UcpSubControlsOwner
    void ScInvalidate() override { Invalidate(); }
    int ScGetActiveLayoutAt(const TPoint&, TRect& Rect) override;
    void ScSetCapture() override;
    void ScReleaseCapture() override;
    void ScOnControlEvent(UcpScEventDescription*) override {}
    void ScSetCursor() override;

    // This event and those typed UcpViewMouseEvent and UcpScrollOffsetsEvent are std::function
    // members that start empty. Calling an empty one throws std::bad_function_call, so test it
    // before raising it.
    std::function<void(TObject* Sender, UcpEventDescription* Desc)> OnSelectionChange;
    UcpViewMouseEvent OnClick;
    UcpViewMouseEvent OnDblClick;
    TNotifyEvent OnIdle;
    UcpScrollOffsetsEvent OnScrollOffsetsChanged;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // This and CollectionOf can yield null; the wrapped view tests both before it draws, and a new
    // caller has to do the same.
    UcpItemView* ItemViewOf() const;
    UcpCollection* CollectionOf() const;
    // Keyboard state at this moment (the injectable class-library state).
    static bool KeyIsDown(int VirtualKey);

    // Factory for the selection object. Grouped code asks for UcpSelectedItemsGrouped with
    // dynamic_cast and falls back to the flat index or does nothing when the cast fails, so the
    // type made here decides which of those paths runs.
    virtual UcpSelectedItems* CreateSelectedItems();
    virtual void DrawBackground(UcpDrawDescriptor* Desc);
    virtual void DrawBeforeItems(UcpDrawDescriptor*) {}
    virtual void DrawItems(UcpDrawDescriptor* Desc) = 0;
    virtual void DrawAfterItems(UcpDrawDescriptor* Desc);
    virtual void DrawBorders(UcpDrawDescriptor* Desc);
    virtual void DrawAreaSelection(UcpDrawDescriptor* Desc);
    // Each of these Update functions stores what its Compute twin works out. The split lets an
    // override act right after the store: the wrapped view overrides UpdateVisibleItemsRect to
    // derive its cell sizes from the new width.
    virtual void UpdateBackgroundRect() { backgroundRect_ = ComputeBackgroundRect(); }
    virtual void UpdateVisibleArea() { visibleArea_ = ComputeVisibleArea(); }
    virtual void UpdateVisibleItemsRect() { visibleItemsRect_ = ComputeVisibleItemsRect(); }
    virtual void UpdateItemsBound() { itemsBound_ = ComputeItemsBound(); }
    virtual bool UpdateScrolls();
    virtual TRect ComputeBackgroundRect() = 0;
    virtual TRect ComputeVisibleArea() = 0;
    virtual TRect ComputeVisibleItemsRect() = 0;
    virtual TSize ComputeItemsBound() = 0;
    virtual void StartAreaSelection(int X, int Y);
    virtual void UpdateAreaSelection(int X, int Y);
    virtual void EndAreaSelection();
    virtual void AreaSelectionSelectItems() {}
    virtual void MakeFocusedVisible(UcpEventDescription* Desc);
    virtual bool IsActiveItemChanged(int X, int Y);
    virtual void AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseDrag(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseClick(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseEnter(int, int) {}
    virtual void MouseLeave();
    virtual void KeyDown(WORD&, bool&) {}
    virtual void KeyUp(WORD&, bool&) {}
    virtual void KeyPress(char16_t&, bool&) {}
    virtual void DoItemMouseClick(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoItemMouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoOnIdle();
    virtual void DoOnIdleReset();
    void Refresh();
    void RestartAnimation(UcpViewAnimation Which);
    // Sets a field the layout depends on in one update (AlsoDo runs inside it); nothing when
    // the field already holds Value.
    template <class T, class F> void ChangeLayout(T& Field, T Value, F AlsoDo) {
        // An equal value costs nothing: no lock, no layout, and AlsoDo does not run.
        if (Field == Value)
            return;
        // The order matters. The field is written before AlsoDo, which can then read the new
        // value, and the layout is marked stale before EndUpdate, so work done as the lock opens
        // does not rely on the old rectangles.
        BeginUpdate();
        Field = Value;
        AlsoDo();
        InvalidateViewportParams();
        EndUpdate();
    }
    // T is deduced from both arguments, so they must have exactly the same type: a bool field with
    // the literal 1 does not compile.
    template <class T> void ChangeLayout(T& Field, T Value) {
        ChangeLayout(Field, Value, [] {});
    }
    bool HasLayouts() const;

    bool pressHandled_ = false;
    // The modifiers the rubber band works with, in place of the live keyboard: with neither Shift
    // nor Ctrl in it the wrapped view clears the old selection first, and Ctrl asks for toggling.
    TShiftState pressShift_;
    TPoint leftPress_{-1, -1}, rightPress_{-1, -1};
    // The ucprows helpers are given this field itself as an argument by the wrapped view; -1 is
    // the starting value and names no item.
    int anchorIndex_ = -1;
    TPoint areaStart_{-1, -1}, areaEnd_{-1, -1};
    bool areaRunning_ = false;
    int areaButton_ = 255;
    TObject* captureHolder_ = nullptr;
    int captureCount_ = 0;

private:
    void UpdateDraggedItemsWindow();

    int updateCount_ = 0;
    // Set by the destructor: the geometry of the concrete view is gone.
    bool destroying_ = false;
    bool viewportValid_ = true;
    bool collectionLock_ = false;
    int updateScrollMode_ = ucpusmShow;
    int scrollX_ = 0, scrollY_ = 0;
    TRect backgroundRect_, visibleArea_, visibleItemsRect_;
    TSize itemsBound_;
    TPoint mousePos_{-1, -1};
    bool allowAreaSelection_ = true, allowDragDrop_ = true, allowSoftScroll_ = true,
         allowSelectionClear_ = true, allowScrollAlignment_ = false, allowShowDragInfo_ = false,
         allowMakeFocusedVisible_ = true, allowActivatedItemState_ = false;
    int softScrollInertion_ = 5;
    int idleInterval_ = 500;
    std::string skinPrefix_;
    std::string skinDataName_;
    TspSkinData* skinData_ = nullptr;
    int skinIndex_ = -1;
    // A plain pointer. The wrapped view detaches in its own destructor with SetContainer(nullptr),
    // while its geometry can still be called.
    UcpContainer* container_ = nullptr;
    UcpItemsOffsets itemsOffsets_;
    TCursor cursor_ = crDefault;
    std::unique_ptr<UcpSelectedItems> selected_;
    std::unique_ptr<UcpSkinPainter> backgroundPainter_, bordersPainter_;
    // Declared before animations_, and members are destroyed in reverse order, so the connector
    // outlives the animations unless the destructor resets it sooner. Keep that order if you move
    // fields.
    std::unique_ptr<UcpAnimationConnector> connector_;
    std::unique_ptr<UcpAnimation> animations_[vaCount];
    std::unique_ptr<UcpScLayouts> layouts_;
    bool scCapture_ = false;
    TObject* focused_ = nullptr;
    bool idle_ = true;
    int autoScrollX_ = 0, autoScrollY_ = 0;
    std::string hintText_;
    bool hintShown_ = false;
    std::unique_ptr<TOverlayWindow> dragWindow_;
    bool dragAccepted_ = true;
    int draggedIndex_ = -1;
    TRect draggedRect_;
    TPoint dragPoint_{-1, -1};
};
