// A host's layouts of sub-controls: hit testing, mouse routing with capture, and the hover
// and press state the controls draw from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "itemview/UcpScLayout.h"
#include "itemview/UcpSubControlsOwner.h"

class TspSkinData;

class UcpScLayouts {
public:
    static constexpr const char* GlobalSkinPrefix = "SubControls";
    static constexpr const char* IconsSkinPrefix = "Icons";

    // The host is not owned and must outlive the layouts.
    explicit UcpScLayouts(UcpSubControlsOwner* Host);
    virtual ~UcpScLayouts();
    UcpScLayouts(const UcpScLayouts&) = delete;
    UcpScLayouts& operator=(const UcpScLayouts&) = delete;

    virtual int Add(UcpScLayout* Layout);
    virtual void Insert(int Index, UcpScLayout* Layout);
    virtual UcpScLayout* Extract(int Index);
    virtual void Delete(int Index);
    virtual void Clear();
    virtual void Move(int CurIndex, int NewIndex);
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseLeave();
    // The first control of the layout whose rectangle in Outer holds the point (edges
    // included); null when none does.
    virtual UcpSubControl* GetSubControlAt(int X, int Y, int LayoutIndex, const TRect& Outer) const;
    virtual TCursor GetCursorAt(int X, int Y, bool& Handled);
    virtual void ChangeSkinData();
    virtual void SetSkinData(TspSkinData* Value);
    virtual void SetSkinDataName(const std::string& Value);
    virtual UcpScLayout* GetLayout(int Index) const;
    virtual int GetCount() const;

    // State queries for drawing, given a control's current rectangle.
    bool IsActive(const TRect& R) const;
    bool IsLeftDown(const TRect& R) const;
    bool IsRightDown(const TRect& R) const;

    UcpSubControlsOwner* Host() const { return host_; }
    TspSkinData* SkinData() const { return skinData_; }
    const std::string& SkinDataName() const { return skinDataName_; }
    bool LeftDown() const { return leftDown_; }
    TPoint LeftDownPoint() const { return leftDownPoint_; }
    bool RightDown() const { return rightDown_; }
    TPoint RightDownPoint() const { return rightDownPoint_; }
    TPoint MousePoint() const { return mousePoint_; }
    bool Captured() const { return captured_; }
    TMouseButton CaptureButton() const { return captureButton_; }
    TPoint CapturePoint() const { return capturePoint_; }
    // In force only during one mouse call.
    int ActiveLayout() const { return activeLayout_; }
    TRect ActiveRect() const { return activeRect_; }

private:
    bool InRange(int Index) const { return Index >= 0 && Index < GetCount(); }
    // Asks the host for the layout at P (into ActiveLayout and ActiveRect) and hit-tests it.
    UcpSubControl* TargetAt(const TPoint& P);
    void EndCall();
    void SetDown(TMouseButton Button, bool Down, const TPoint& P);

    UcpSubControlsOwner* host_;
    std::vector<std::unique_ptr<UcpScLayout>> layouts_;
    bool leftDown_ = false;
    TPoint leftDownPoint_{0, 0};
    bool rightDown_ = false;
    TPoint rightDownPoint_{0, 0};
    TPoint mousePoint_{-1, -1};
    bool captured_ = false;
    TMouseButton captureButton_ = mbLeft;
    TPoint capturePoint_{-1, -1};
    int activeLayout_ = -1;
    TRect activeRect_{0, 0, 0, 0};
    TspSkinData* skinData_ = nullptr;
    std::string skinDataName_;
};
