// A light control without a window of its own, laid out by offsets, sizes and anchors inside
// whatever outer rectangle its host gives at the moment of use.
#pragma once

#include <string>

#include "itemview/UcpDrawDescriptor.h"
#include "itemview/UcpScEventDescription.h"
#include "platform/vcl/Types.h"

class UcpScLayout;
class UcpScLayouts;
class UcpSubControlsOwner;

class UcpSubControl {
public:
    UcpSubControl() = default;
    virtual ~UcpSubControl() = default;
    UcpSubControl(const UcpSubControl&) = delete;
    UcpSubControl& operator=(const UcpSubControl&) = delete;

    // The control's rectangle inside Outer; (0,0,0,0) for an empty outer rectangle.
    virtual TRect GetControlRect(const TRect& Outer) const;
    // Draws into the descriptor's draw rectangle (the outer rectangle).
    virtual void Draw(UcpDrawDescriptor* Desc);
    virtual void Invalidate();
    // Hover and press state of the control's rectangle R, read from its layouts.
    virtual bool IsActive(const TRect& R) const;
    virtual bool IsLeftDown(const TRect& R) const;
    virtual bool IsRightDown(const TRect& R) const;
    // A negative measure -p is p percent of the outer width (or height). Stored only.
    virtual void SetLeftOffset(int Value) { leftOffset_ = Value; }
    virtual void SetTopOffset(int Value) { topOffset_ = Value; }
    virtual void SetRightOffset(int Value) { rightOffset_ = Value; }
    virtual void SetBottomOffset(int Value) { bottomOffset_ = Value; }
    virtual void SetWidth(int Value) { width_ = Value; }
    virtual void SetHeight(int Value) { height_ = Value; }
    virtual void SetOwner(UcpScLayout* Value) { owner_ = Value; }
    virtual void SetSkinPrefix(const std::string& Value) { skinPrefix_ = Value; }
    virtual void SetCursor(TCursor Value);
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseEnter(int X, int Y);
    virtual void MouseLeave();
    // Passes the event to the host; nothing when a link to it is missing.
    virtual void HandleEvent(UcpScEventDescription* Event);
    // Called whenever the control's layout or its layouts' skin changes.
    virtual void UpdateSkinData() {}

    bool CaptureOnLeftButton = false;
    bool CaptureOnRightButton = false;
    // When false, a double click arrives as a second press.
    bool HandleDblClick = true;
    TAnchors Anchors;

    int LeftOffset() const { return leftOffset_; }
    int TopOffset() const { return topOffset_; }
    int RightOffset() const { return rightOffset_; }
    int BottomOffset() const { return bottomOffset_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    UcpScLayout* Owner() const { return owner_; }
    const std::string& SkinPrefix() const { return skinPrefix_; }
    TCursor Cursor() const { return cursor_; }

protected:
    // The layouts above the owner layout; null when a link is missing.
    UcpScLayouts* Layouts() const;
    UcpSubControlsOwner* Host() const;

private:
    int leftOffset_ = 0;
    int topOffset_ = 0;
    int rightOffset_ = 0;
    int bottomOffset_ = 0;
    int width_ = 20;
    int height_ = 20;
    UcpScLayout* owner_ = nullptr;
    std::string skinPrefix_;
    TCursor cursor_ = 0;
};
