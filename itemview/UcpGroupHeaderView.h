// The painters of group headers: the abstract header view the grouped view consults for
// drawing, hit tests, cursors and input over a header, and the standard one that draws the
// caption, a separator line and an expand button that collapses and expands its group.
#pragma once

#include <memory>
#include <string>

#include "itemview/UcpDrawDescriptor.h"
#include "itemview/UcpGroups.h"
#include "itemview/UcpSubControlsOwner.h"
#include "platform/vcl/Controls.h"

class TspSkinData;
class UcpGroupedView;
class UcpScButton;
class UcpScLayouts;

class UcpGroupHeaderView : public TComponent, public UcpSubControlsOwner {
public:
    explicit UcpGroupHeaderView(TComponent* AOwner);
    ~UcpGroupHeaderView() override;

    virtual void DrawGroupHeader(UcpGroup* Group, UcpDrawDescriptor* Desc) = 0;
    // Edges included.
    virtual bool GroupHitTest(int X, int Y, UcpGroup* Group, const TRect& Rect);
    virtual TCursor GetCursorAt(int X, int Y, bool& Handled);
    virtual void SetView(UcpGroupedView* Value);
    UcpGroupedView* View() const { return view_; }
    virtual void SetSkinData(TspSkinData* Value);
    virtual void SetSkinDataName(const std::string& Value);
    virtual void ChangeSkinData();
    virtual void SetSkinPrefix(const std::string& Value);
    const std::string& SkinPrefix() const { return skinPrefix_; }
    TCursor Cursor() const { return cursor_; }
    // Shows at once when nothing holds the view's capture.
    virtual void SetCursor(TCursor Value);
    // The view's key focus goes to this header view, or back to the view.
    virtual void SetFocused();
    virtual void RestoreFocus();
    virtual void SetCapture();
    // Only while this header view holds the capture.
    virtual void ReleaseCapture();
    // A partial repaint with Info, a full one without.
    virtual void Invalidate(UcpInvalidateInfo* Info = nullptr);

    virtual void DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoMouseMove(TShiftState Shift, int X, int Y);
    virtual void DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoMouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoMouseLeave();
    // Derived header views take the input they need.
    virtual void MouseDown(TMouseButton, TShiftState, int, int) {}
    virtual void MouseMove(TShiftState, int, int) {}
    virtual void MouseUp(TMouseButton, TShiftState, int, int) {}
    virtual void MouseDblClick(TMouseButton, TShiftState, int, int) {}
    virtual void MouseEnter(int, int) {}
    virtual void MouseLeave() {}
    virtual void KeyDown(WORD&, bool&) {}
    virtual void KeyUp(WORD&, bool&) {}
    virtual void KeyPress(char16_t&, bool&) {}
    virtual void OnKillFocus() {}
    virtual std::string GetHintText(int, int) { return {}; }
    // Shows the trimmed hint text at the point, when there is any.
    virtual void DoShowHint(int X, int Y);

    // UcpSubControlsOwner
    void ScInvalidate() override { SubControlsInvalidate(); }
    int ScGetActiveLayoutAt(const TPoint& P, TRect& Rect) override;
    void ScSetCapture() override { SubControlsSetCapture(); }
    void ScReleaseCapture() override { SubControlsReleaseCapture(); }
    void ScOnControlEvent(UcpScEventDescription* Event) override;
    void ScSetCursor() override { SubControlsSetCursor(); }

    UcpScLayouts* Layouts() const { return layouts_.get(); }
    bool SubControlsCaptured() const { return scCapture_; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void SubControlsInvalidate() { Invalidate(nullptr); }
    virtual int SubControlsGetActiveLayoutAt(const TPoint&, TRect& Rect);
    virtual void SubControlsSetCapture();
    virtual void SubControlsReleaseCapture();
    virtual void SubControlsOnEvent(UcpScEventDescription*) {}
    virtual void SubControlsSetCursor();
    bool HasLayouts() const;

    TspSkinData* skinData_ = nullptr;
    std::string skinDataName_;

private:
    // The cursor at the mouse position again, unless something holds the capture.
    void ReapplyCursor();

    UcpGroupedView* view_ = nullptr;
    std::string skinPrefix_;
    TCursor cursor_ = crDefault;
    bool scCapture_ = false;
    std::unique_ptr<UcpScLayouts> layouts_;
};

class UcpStandardGroupHeaderView : public UcpGroupHeaderView {
public:
    explicit UcpStandardGroupHeaderView(TComponent* AOwner);
    void DrawGroupHeader(UcpGroup* Group, UcpDrawDescriptor* Desc) override;
    void SetExpandButtonAtLeft(bool Value);
    bool ExpandButtonAtLeft() const { return atLeft_; }
    UcpScButton* GetExpandButton() const;

protected:
    int SubControlsGetActiveLayoutAt(const TPoint& P, TRect& Rect) override;
    // A click on the expand button toggles the group under it.
    void SubControlsOnEvent(UcpScEventDescription* Event) override;

private:
    bool atLeft_ = false;
};
