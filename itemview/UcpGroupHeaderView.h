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
    virtual void Invalidate();

    virtual void DoMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoMouseMove(TShiftState Shift, int X, int Y);
    virtual void DoMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoMouseLeave();
    virtual void MouseDown(TMouseButton, TShiftState, int, int) {}
    virtual void MouseMove(TShiftState, int, int) {}
    virtual void MouseUp(TMouseButton, TShiftState, int, int) {}
    virtual void MouseLeave() {}

    // UcpSubControlsOwner
    void ScInvalidate() override { Invalidate(); }
    int ScGetActiveLayoutAt(const TPoint& P, TRect& Rect) override;
    void ScSetCapture() override;
    void ScReleaseCapture() override;
    void ScOnControlEvent(UcpScEventDescription* Event) override;
    void ScSetCursor() override {}

    UcpScLayouts* Layouts() const { return layouts_.get(); }
    bool SubControlsCaptured() const { return scCapture_; }
    TCursor Cursor = crDefault;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual int SubControlsGetActiveLayoutAt(const TPoint&, TRect& Rect);
    virtual void SubControlsOnEvent(UcpScEventDescription*) {}
    bool HasLayouts() const;

    TspSkinData* skinData_ = nullptr;
    std::string skinDataName_;

private:
    UcpGroupedView* view_ = nullptr;
    std::string skinPrefix_;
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
