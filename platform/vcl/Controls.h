// Controls: TControl (bounds, alignment, input virtuals, message path), TWinControl (a QWidget
// peer and an HWND), TCustomControl and TGraphicControl (painted by their code).
//
// Message path: Qt events of a peer become TMessage records that go through the control's
// replaceable WindowProc, then WndProc, then Dispatch (message maps and the virtuals).
// Our objects own their peers; a peer never owns or deletes our objects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/DragTypes.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/graphics/Canvas.h"
#include "platform/vcl/graphics/Colors.h"
#include "platform/vcl/graphics/GraphicsObjects.h"

class QObject;
class QWidget;
class QPainter;
class QColor;
class TWinControl;
class TControl;

// Cursor ids (slots of Screen->Cursors).
inline constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                         crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9,
                         crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
                         crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17,
                         crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                         crSizeAll = -22;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta,
                                            TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TConstrainedResizeEvent = std::function<void(TObject* Sender, int& MinWidth, int& MinHeight,
                                                   int& MaxWidth, int& MaxHeight)>;

enum TControlStateE {
    csLButtonDown,
    csClicked,
    csPalette,
    csReadingState,
    csAlignmentNeeded,
    csFocusing,
    csCreating,
    csPaintCopy,
    csCustomPaint,
    csDestroyingHandle,
    csDocking
};
using TControlState = Set<TControlStateE, 16>;
enum TControlStyleE {
    csAcceptsControls,
    csCaptureMouse,
    csDesignInteractive,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents
};
using TControlStyle = Set<TControlStyleE, 32>;

// Keyboard and mouse state as a shift set (from Qt modifiers and buttons).
TShiftState ShiftStateFromKeys(unsigned keyFlags); // MK_* flags of a mouse message
TShiftState KeyboardShiftState();
// "short|long": the tooltip part and the status-line part of a hint.
std::string GetShortHint(const std::string& hint);
std::string GetLongHint(const std::string& hint);
// Qt key code to a virtual-key code (0 when none).
int VirtualKeyFromQt(int qtKey);

// CM_HINTSHOW's LParam: the hint about to show. The control may change it (text, place, the
// data a hint window reads); a non-zero Result shows no hint.
struct THintInfo {
    TControl* HintControl = nullptr;
    TPoint CursorPos; // in HintControl's client coordinates
    TPoint HintPos;   // on the screen
    std::string HintStr;
    void* HintData = nullptr;
};
using TShowHintEvent =
    std::function<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;
namespace vcl {
// Shows control's hint at a client point: CM_HINTSHOW to the control, then the application's
// OnShowHint; false when either refused or the text is empty. `peer` hosts the tooltip.
bool ShowControlHint(TControl* control, const TPoint& clientPos, const TPoint& screenPos,
                     QWidget* peer);
// Whether control's hint may show: the application's and the ShowHint chain of its parents.
bool HintAllowed(TControl* control);
} // namespace vcl

// Size limits of a control (0: no limit). A maximum below the minimum pulls the minimum down
// with it, and the other way round.
class TSizeConstraints : public TPersistent {
public:
    TSizeConstraints() = default;
    int MinWidth() const { return minWidth_; }
    int MinHeight() const { return minHeight_; }
    int MaxWidth() const { return maxWidth_; }
    int MaxHeight() const { return maxHeight_; }
    void SetMinWidth(int v);
    void SetMinHeight(int v);
    void SetMaxWidth(int v);
    void SetMaxHeight(int v);
    void Assign(TPersistent* Source) override;
    TNotifyEvent OnChange;

private:
    void SetLimit(int& limit, int& paired, int v, bool isMax);
    void Change();
    int minWidth_ = 0, minHeight_ = 0, maxWidth_ = 0, maxHeight_ = 0;
};

// Window size limits (WM_GETMINMAXINFO, lParam); sizes are outer sizes.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
using TWMGetMinMaxInfo = TMessage;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // The replaceable first stop of every message; chain to the previous value.
    TWndMethod WindowProc;
    virtual void WndProc(TMessage& Message);
    void Dispatch(void* Message) override;
    LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* AParent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    // Limits every SetBounds (the layout's too) and, for a form, the user's resizing.
    TSizeConstraints* Constraints() const { return constraints_.get(); }
    void SetConstraints(const TSizeConstraints* c) {
        constraints_->Assign(const_cast<TSizeConstraints*>(c));
    }
    void SetBoundsRect(const TRect& r) { SetBounds(r.left, r.top, r.Width(), r.Height()); }
    virtual TRect ClientRect() const { return TRect(0, 0, width_, height_); }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    void SetClientWidth(int w) { SetWidth(width_ - ClientWidth() + w); }
    void SetClientHeight(int h) { SetHeight(height_ - ClientHeight() + h); }
    TPoint ClientOrigin() const;
    TPoint ClientToScreen(const TPoint& p) const;
    TPoint ScreenToClient(const TPoint& p) const;
    TPoint ClientToParent(const TPoint& p, TWinControl* AParent = nullptr) const;

    TAlign Align() const { return align_; }
    void SetAlign(TAlign a);
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors a) { anchors_ = a; }

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible with every parent visible.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool v);
    TColor Color() const { return color_; }
    virtual void SetColor(TColor c);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);
    TCursor Cursor() const { return cursor_; }
    virtual void SetCursor(TCursor c);
    TFont* Font() const { return font_.get(); }
    void SetFont(const TFont* f) { font_->Assign(f); }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& h) { hint_ = h; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool v) { parentShowHint_ = v; }
    // Caption and Text are one string, as in the class library.
    std::string Caption() const { return GetText(); }
    void SetCaption(const std::string& s) { SetText(s); }
    std::string Text() const { return GetText(); }
    void SetText(const std::string& s);
    TControlState ControlState() const { return controlState_; }
    TControlStyle ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle s) { controlStyle_ = s; }
    bool MouseCapture() const;
    void SetMouseCapture(bool v);
    TObject* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TObject* m) { popupMenu_ = m; }
    TObject* Action() const { return action_; }
    void SetAction(TObject* a);

    virtual void Invalidate();
    virtual void Repaint();
    virtual void Update();
    void Refresh() { Repaint(); }
    virtual void BringToFront();
    virtual void SendToBack();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TNotifyEvent OnResize;
    TContextPopupEvent OnContextPopup;
    TConstrainedResizeEvent OnConstrainedResize;

    // Drag and drop between controls (DragDrop.cpp): a drag starts at once or after the mouse
    // moves past the threshold (-1: the system's), the target under the mouse is asked with
    // DragOver and gets DragDrop; the source hears DoEndDrag.
    void BeginDrag(bool Immediate, int Threshold = -1);
    void EndDrag(bool Drop);
    bool Dragging() const;
    virtual void DoStartDrag(TDragObject*& DragObject);
    virtual void DoEndDrag(TObject* Target, int X, int Y);
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DragDrop(TObject* Source, int X, int Y);
    TCursor DragCursor = crDrag;
    TStartDragEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

    // The painter of the paint in progress (null outside painting).
    QPainter* PaintPainter() const { return paintPainter_; }
    void SetPaintPainter(QPainter* p) { paintPainter_ = p; }

protected:
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
    virtual void Resize();
    // The limits SetBounds applies; the default asks OnConstrainedResize.
    virtual void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight);
    virtual void ConstraintsChanged();
    // The alignment changed: the parent lays its children out again.
    virtual void RequestAlign();
    // Clamps a new size to the constraints.
    void ConstrainSize(int& w, int& h);
    // The constraints as ConstrainedResize leaves them.
    void SizeLimits(int& minW, int& minH, int& maxW, int& maxH);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual std::string GetText() const { return text_; }
    virtual void TextChanged() {}
    virtual void BoundsChanged() {}
    virtual void VisibleChanged() {}
    virtual void FontChanged();
    void SetControlState(TControlStateE s, bool on);
    void InitVisible(bool v) { visible_ = v; }
    void Notification(TComponent* AComponent, TOperation Operation) override;

    std::string text_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TControlStyle controlStyle_;
    TControlState controlState_;
    QPainter* paintPainter_ = nullptr;
    TColor color_ = clBtnFace;

private:
    void MouseMessage(TMessage& m);
    TWinControl* parent_ = nullptr;
    TAlign align_ = alNone;
    TAnchors anchors_{akLeft, akTop};
    bool visible_ = true;
    bool enabled_ = true;
    bool parentColor_ = false;
    bool parentFont_ = true;
    std::unique_ptr<TFont> font_;
    std::unique_ptr<TSizeConstraints> constraints_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    TCursor cursor_ = crDefault;
    std::string hint_;
    int wheelAccumulator_ = 0;
    TObject* popupMenu_ = nullptr;
    TObject* action_ = nullptr;
    friend class TWinControl;
};

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    HWND Handle() const { return handle_; }
    // A new window handle: WM_DESTROY reaches the old one, then WM_CREATE the new one.
    void RecreateWnd();
    bool HandleAllocated() const { return handle_ != nullptr; }
    // The Qt widget standing for the control.
    QWidget* Peer() const { return peer_; }
    // Where the children's peers go (the viewport of scrolling controls).
    virtual QWidget* ChildHost() const { return peer_; }
    // Where the client area starts in the peer (below a form's menu bar).
    virtual TPoint ClientOffset() const { return TPoint(); }

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int i) const { return controls_.at(i); }
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    // The topmost visible child at a client point (graphic controls included).
    TControl* ControlAtPos(const TPoint& p, bool allowDisabled = false) const;
    bool ContainsControl(const TControl* c) const;

    void Dispatch(void* Message) override;
    void SetParent(TWinControl* AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool v) override;
    void SetEnabled(bool v) override;
    void SetColor(TColor c) override;
    void SetCursor(TCursor c) override;
    void FontChanged() override;
    void Invalidate() override;
    void Repaint() override;
    void Update() override;
    void BringToFront() override;
    void SendToBack() override;

    virtual bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v);
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int v) { tabOrder_ = v; }
    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool v) { doubleBuffered_ = v; }
    // Lays the aligned and anchored children out again.
    void Realign();
    void DisableAlign() { ++alignDisabled_; }
    void EnableAlign();

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // Paints the graphic children onto the painter in progress (the parent's paint does it).
    void PaintControls(QPainter* painter);

protected:
    // The peer for this control; standard controls return their Qt widget. Called once from
    // the constructor path of each class through InitPeer.
    void InitPeer(QWidget* peer);
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    virtual void KeyPress(char16_t& Key);
    virtual void DoEnter();
    virtual void DoExit();
    // Paint message: the background then Paint and the graphic children.
    virtual void PaintWindow(QPainter* painter);
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    void BoundsChanged() override;
    void TextChanged() override;
    // Where a child's peer goes and how its bounds map there.
    virtual void PlaceChildPeer(TWinControl* child);
    // Called by the peer's Qt events after the message path (standard widgets).
    virtual void PeerChanged() {}

public:
    // The window system asked to close the peer; answers true when handled here.
    virtual bool PeerCloseRequested() { return false; }
    // Return or Escape that the control uses itself, so the form's Default or Cancel button
    // does not get it (a memo's Return starts a line).
    virtual bool WantsDialogKey(WORD /*key*/) const { return false; }

protected:
    bool peerDrivesBounds_ = false;

private:
    void ApplyPeerGeometry();
    void WMSetCursor(TMessage& m);
    void AskCursor();
    // The form that sees this control's keys first (KeyPreview), if any.
    TWinControl* PreviewForm() const;
    void WMGetMinMaxInfo(TMessage& m);
    // The shape the peer's own class shows for crDefault (an edit's I-beam).
    int classCursor_ = 0;
    HWND handle_ = nullptr;
    QWidget* peer_ = nullptr;
    QObject* filter_ = nullptr;
    std::vector<TControl*> controls_;
    bool tabStop_ = false;
    int tabOrder_ = 0;
    bool doubleBuffered_ = false;
    int alignDisabled_ = 0;
    int lastClientW_ = 0, lastClientH_ = 0;
    bool realigning_ = false;
    friend class TControl;
    friend class PeerEventFilter;
    friend struct PeerBridge;
};

namespace vcl {
// A push button that Return (Default) or Escape (Cancel) presses from anywhere in its form.
class DialogButton {
public:
    virtual bool Default() const = 0;
    virtual bool Cancel() const = 0;
    // The button's own Click (the control's, overridden with it).
    virtual void Click() = 0;

protected:
    ~DialogButton() = default;
};

// Return or Escape, without modifiers, that the focused control left unused: Return on a
// button presses that button, otherwise the form's showing, enabled Default (Return) or Cancel
// (Escape) button is clicked. True when a button was pressed.
bool PressDialogButton(TWinControl* focused, WORD key, TShiftState shift);
} // namespace vcl

// A windowed control painted by its own code.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    // Bound to the paint in progress; between paints it only measures.
    TCanvas* Canvas();

protected:
    virtual void Paint() {}
    void PaintWindow(QPainter* painter) override;

private:
    std::unique_ptr<TCanvas> canvas_;
};

// A control without a window: its parent paints it and routes mouse input to it.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    TCanvas* Canvas();

protected:
    virtual void Paint() {}
    void Dispatch(void* Message) override;

private:
    std::unique_ptr<TCanvas> canvas_;
};

namespace vcl {
// A control built in code: `owner` frees it, `name` finds it (and its language texts),
// `parent` shows it. The control is not placed; the overload below also sets its bounds.
template <class C> C* MakeChild(TComponent* owner, TWinControl* parent, const std::string& name) {
    auto* c = new C(owner);
    c->SetName(name);
    c->SetParent(parent);
    return c;
}
template <class C>
C* MakeChild(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top,
             int width, int height) {
    C* c = MakeChild<C>(owner, parent, name);
    c->SetBounds(left, top, width, height);
    return c;
}
} // namespace vcl

// The cursor of the window under the mouse: during WM_SETCURSOR the window the message is for,
// otherwise the window under the mouse. Answers the cursor set before.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Capture by handle (the class-library controls and the Parts' own code).
HWND SetCapture(HWND wnd);
BOOL ReleaseCapture();
HWND GetCapture();
TControl* GetCaptureControl();
void SetCaptureControl(TControl* c);
// The control that owns a handle (null for other windows).
TWinControl* FindControl(HWND wnd);
TControl* FindDragTarget(const TPoint& screenPos, bool allowDisabled);

// File drops: WM_DROPFILES carries an HDROP in WParam.
using HDROP = void*;
void DragAcceptFiles(HWND wnd, BOOL accept);
// Index 0xFFFFFFFF answers the count; otherwise copies the UTF-8 name (answers its length).
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
std::string DragQueryFileName(HDROP drop, UINT index);
BOOL DragQueryPoint(HDROP drop, POINT* pt);
void DragFinish(HDROP drop);

namespace vcl {
// Qt colour of a TColor (system colours resolved).
QColor QColorOf(TColor c);
} // namespace vcl
