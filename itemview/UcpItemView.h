// The painter and input handler of single items: the view asks it to draw each visible item,
// to hit-test points inside an item, for the cursor and hint over an item and for the picture
// that follows a drag; it owns the sub-control layouts of its items.
#pragma once

#include <memory>
#include <string>

#include "itemview/UcpAnimation.h"
#include "itemview/UcpCollection.h"
#include "itemview/UcpDrawDescriptor.h"
#include "itemview/UcpSubControlsOwner.h"
#include "itemview/UcpUtils.h"
#include "platform/vcl/Controls.h"

// Declares an abstract component that derived classes complete with DrawItem, and the repaint
// record used to invalidate one item. Mouse events enter through the Do methods, which offer them
// to the layouts and, unless a sub-control holds the mouse, to the plain-named handlers, empty
// here and meant for overriding. The sub-control interface runs the other way: layouts call it to
// repaint, capture or recheck the cursor, and those calls end at the view reached through the
// container.
class TspSkinData;
class TDragObject;
class UcpContainer;
class UcpScLayouts;
class UcpView;

// The repaint record of one item: its rectangle and its index.
class UcpInvalidateInfoItem : public UcpInvalidateInfo {
public:
    // Null for a negative index or a rectangle without area.
    static UcpInvalidateInfoItem* Create(int Index, const TRect& Rect);
    // Returns a new record with the same region and index; the caller receives a separate object.
    UcpInvalidateInfo* Clone() const override;
    int Index = -1;

private:
    // Private, so records come from Create, which checks its input, or from Clone, which starts
    // from an existing record.
    UcpInvalidateInfoItem(HRGN Region, int Index);
};

class UcpItemView : public TComponent, public UcpSubControlsOwner {
public:
    explicit UcpItemView(TComponent* AOwner);
    ~UcpItemView() override;

    virtual void DrawItem(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State) = 0;
    // Right and bottom edges excluded.
    virtual bool ItemHitTest(int X, int Y, const TRect& ItemRect, UcpItem* Item);
    // Handled is written on each path; false tells the caller that neither a sub-control nor an
    // item claimed the point.
    virtual TCursor GetCursorAt(int X, int Y, bool& Handled);
    virtual void SetSkinData(TspSkinData* Value);
    virtual void SetSkinDataName(const std::string& Value);
    virtual void ChangeSkinData();
    // Links both sides: the container is told of this item view, and null detaches from it and
    // from its animation manager.
    virtual void SetContainer(UcpContainer* Value);
    virtual void SetSkinPrefix(const std::string& Value);
    virtual void SetCursor(TCursor Value);
    virtual void SetFocused();
    virtual void RestoreFocus();
    // False without a view, otherwise the view's own answer.
    virtual bool SetCapture();
    virtual void ReleaseCapture();
    virtual void Invalidate(UcpInvalidateInfo* Info = nullptr);

    virtual void DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoMouseMove(TShiftState Shift, int X, int Y);
    virtual void DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoMouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoMouseLeave();
    virtual void MouseDown(TMouseButton, TShiftState, int, int) {}
    virtual void MouseMove(TShiftState, int, int) {}
    virtual void MouseUp(TMouseButton, TShiftState, int, int) {}
    virtual void MouseClick(TMouseButton, TShiftState, int, int) {}
    virtual void MouseDblClick(TMouseButton, TShiftState, int, int) {}
    virtual void MouseEnter(int, int) {}
    virtual void MouseLeave() {}
    virtual void KeyDown(WORD&, bool&) {}
    virtual void KeyUp(WORD&, bool&) {}
    virtual void KeyPress(char16_t&, bool&) {}
    virtual void OnKillFocus() {}
    virtual void OnSelectionChanged(UcpEventDescription*) {}
    virtual void OnViewIdle() {}
    virtual void OnViewIdleReset() {}
    virtual void OnStartDrag(TDragObject*) {}
    virtual void OnEndDrag(TObject*, int, int) {}
    virtual void OnDragOver(TObject*, int, int, TDragState, bool&) {}
    virtual void OnDragDrop(TObject*, int, int) {}
    // The base returns no text, so DoShowHint stays silent until a derived class overrides this.
    virtual std::string GetHintText(int X, int Y);
    virtual void DoShowHint(int X, int Y);
    virtual void DoHideHint();
    // The base size is 0 by 0 and DrawDragInfo is empty, so a class with a drag picture overrides
    // both.
    virtual TSize GetDraggedItemsWindowSize(int Index);
    virtual void DrawDragInfo(UcpDrawDescriptor*, bool, BYTE&, const TRect&, int) {}

    // UcpSubControlsOwner
    void ScInvalidate() override { Invalidate(nullptr); }
    // The base reports no active layout: -1 and an empty rectangle.
    int ScGetActiveLayoutAt(const TPoint&, TRect& Rect) override;
    void ScSetCapture() override;
    void ScReleaseCapture() override;
    void ScOnControlEvent(UcpScEventDescription*) override {}
    void ScSetCursor() override;

    TspSkinData* SkinData() const { return skinData_; }
    const std::string& SkinDataName() const { return skinDataName_; }
    const std::string& SkinPrefix() const { return skinPrefix_; }
    TCursor Cursor() const { return cursor_; }
    UcpContainer* Container() const { return container_; }
    UcpView* View() const;
    UcpScLayouts* Layouts() const { return layouts_.get(); }
    bool SubControlsCaptured() const { return scCapture_; }
    UcpAnimationConnector* Connector() const { return connector_.get(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool HasLayouts() const;

private:
    TspSkinData* skinData_ = nullptr;
    std::string skinDataName_;
    // SetSkinPrefix refuses blank values, so a prefix once set can be replaced but not cleared.
    std::string skinPrefix_;
    TCursor cursor_ = crDefault;
    // Not owned. A free notification resets it to null when the container is destroyed.
    UcpContainer* container_ = nullptr;
    // True from ScSetCapture to ScReleaseCapture, even if the view refused the capture or there
    // was no view.
    bool scCapture_ = false;
    std::unique_ptr<UcpAnimationConnector> connector_;
    std::unique_ptr<UcpScLayouts> layouts_;
};
