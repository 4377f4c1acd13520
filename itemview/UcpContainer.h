// The window of the item-view framework: a skinned control joined to one view, one item
// painter and one collection. It owns two skinned scroll bars, paints through an off-screen
// cache the view draws into (one item alone on a partial repaint), passes mouse, wheel, key
// and focus input to the view, and holds a share of the process's animation manager.
#pragma once

#include <memory>

#include "itemview/UcpCollection.h"
#include "itemview/UcpDrawDescriptor.h"
#include "platform/skin/SkinControl.h"

class TspSkinScrollBar;

// The drag object of a container: the last answer of the drop target, recorded each time
// the drag asks for its cursor.
class UcpDragControlObject : public TDragControlObject {
public:
    using TDragControlObject::TDragControlObject;
    TCursor GetDragCursor(bool Accepted, int X, int Y) override;
    bool Accepted = false;
};
class UcpAnimationManager;
class UcpItemView;
class UcpView;

class UcpContainer : public TspSkinControl, public UcpContainerLink {
public:
    explicit UcpContainer(TComponent* AOwner);
    ~UcpContainer() override;

    virtual void SetView(UcpView* Value);
    UcpView* View() const { return view_; }
    virtual void SetItemView(UcpItemView* Value);
    UcpItemView* ItemView() const { return itemView_; }

    TspSkinScrollBar* VerticalScrollBar() const { return vbar_; }
    TspSkinScrollBar* HorizontalScrollBar() const { return hbar_; }
    bool VertScrollBarVisible() const;
    bool HorzScrollBarVisible() const;
    int VertScrollBarWidth() const;
    UcpAnimationManager* AnimationManager() const { return manager_; }

    void Invalidate() override;
    // True when a repaint of only the record's part was arranged; otherwise a full repaint.
    virtual bool PartialInvalidate(UcpInvalidateInfo* Info);
    virtual void InvalidateCache();
    TBitmap* CacheBitmap() const { return cache_.get(); }
    // Paints what the window would show now into the cache (as Paint does) and answers it.
    TBitmap* RenderCache();
    virtual void ShowContextMenu(const TPoint& P);

    void SetSkinData(TspSkinData* Value) override;
    void ChangeSkinData() override;
    // A press open when the control goes disabled is ended at the cursor's place.
    void SetEnabled(bool Value) override;

    // The drag of items: the container's drag object, and the view and the item painter told
    // of its start, its end and of drags over them.
    void DoStartDrag(TDragObject*& DragObject) override;
    void DoEndDrag(TObject* Target, int X, int Y) override;
    void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
    void DragDrop(TObject* Source, int X, int Y) override;
    UcpDragControlObject* DragObject() const { return drag_.get(); }

    virtual void OnScrollChange(TObject* Sender);
    virtual void OnScrollButtonDownClick(TObject* Sender);
    virtual void OnScrollButtonUpClick(TObject* Sender);
    virtual void OnViewIdle();
    virtual void OnViewIdleReset();

    // UcpContainerLink
    void SetCollection(UcpCollection* Value) override;
    UcpCollection* GetCollection() const override { return collection_; }
    UcpViewLink* GetViewLink() const override;
    void OnCollectionBeginUpdate() override;
    void OnCollectionEndUpdate() override;
    void OnCollectionChange(UcpEventDescription* Desc) override;
    virtual void OnSelectionChanged(UcpEventDescription*) {}

    // Steps a wheel of the system takes for one notch when the view's step is 0.
    static int WheelScrollLines();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    void WndProc(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseLeave() override;
    void DblClick() override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;
    void KeyPress(char16_t& Key) override;
    void DoEnter() override;
    void DoExit() override;
    void Resize() override;

private:
    void WheelNotch(bool Down);
    void DrawCache();

    UcpView* view_ = nullptr;
    UcpItemView* itemView_ = nullptr;
    UcpCollection* collection_ = nullptr;
    TspSkinScrollBar* vbar_ = nullptr;
    TspSkinScrollBar* hbar_ = nullptr;
    std::unique_ptr<TBitmap> cache_;
    bool partialPending_ = false;
    bool painting_ = false;
    std::unique_ptr<UcpInvalidateInfo> pendingInfo_;
    UcpAnimationManager* manager_ = nullptr;
    bool mouseInside_ = false;
    bool buttonDown_ = false;
    TMouseButton lastButton_ = mbLeft;
    TShiftState lastShift_;
    int wheelRest_ = 0;
    std::unique_ptr<UcpDragControlObject> drag_;
};
