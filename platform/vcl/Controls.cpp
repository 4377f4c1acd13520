/*
 * Gives controls the message-driven behaviour of Windows on top of Qt widgets. PeerBridge turns Qt
 * events into window messages; these reach a control's WindowProc, then WndProc and Dispatch,
 * which call the virtual handlers and through them the program's events. A windowed control owns a
 * Qt peer and a window handle. A graphic control has neither, so its parent paints it, finds it
 * under the mouse and passes it messages. Capture, hover, cursor and the last press are globals
 * shared by all controls, and the Windows-style functions near the end work on the same state.
 */
#include "platform/vcl/Controls.h"
#include "platform/vcl/Hooks.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <map>
#include <optional>

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/PeerWidget.h"

namespace vcl {
QCursor CursorFor(TCursor id); // Forms.cpp (Screen's cursor slots)
// ColorToRGB comes first because a TColor may name a system colour instead of holding channel
// values.
QColor QColorOf(TColor c) {
    TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

namespace {
// The control that gets the mouse messages wherever the pointer is. Not owned: ~TControl and
// RemoveControl clear it, so it does not point to a control that is gone.
TControl* g_capture = nullptr;
TControl* g_hover = nullptr; // graphic child under the mouse
// The window whose WM_SETCURSOR is in progress, and where the translated mouse was last.
HWND g_cursorWnd = nullptr;
// False until the first translated mouse event; until then MousePos asks GetCursorPos.
bool g_mouseKnown = false;
QPoint g_mousePos;
// The handle last given to SetCursor, kept for GetCursor and as the next call's return value; not
// owned.
HCURSOR g_cursorHandle = nullptr;
// The window the last press went to, and the time of the last press when it may not be the
// second half of a double click.
const QObject* g_pressWindow = nullptr;
std::optional<ulong> g_unpairedPress;

QPoint MousePos() {
    if (g_mouseKnown)
        return g_mousePos;
    POINT p;
    GetCursorPos(&p);
    return QPoint(p.x, p.y);
}
} // namespace
} // namespace vcl

using vcl::QColorOf;

// The part before the first bar: "Open|Opens a file" gives "Open". A hint without a bar serves as
// both the short and the long one.
std::string GetShortHint(const std::string& hint) {
    auto bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}
// The part after the first bar: "Open|Opens a file" gives "Opens a file". Later bars stay in the
// text.
std::string GetLongHint(const std::string& hint) {
    auto bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

// Turns the key flags of a mouse message into a shift state. These flags have no bit for Alt, so
// Alt is read from the key state.
TShiftState ShiftStateFromKeys(unsigned k) {
    TShiftState s;
    if (k & MK_SHIFT)
        s << ssShift;
    if (k & MK_CONTROL)
        s << ssCtrl;
    if (k & MK_LBUTTON)
        s << ssLeft;
    if (k & MK_RBUTTON)
        s << ssRight;
    if (k & MK_MBUTTON)
        s << ssMiddle;
    if (GetKeyState(VK_MENU) < 0)
        s << ssAlt;
    return s;
}

// The modifiers alone, for key messages, which carry no such flags. It reads what SyncModifiers
// stored for the event in progress.
TShiftState KeyboardShiftState() {
    TShiftState s;
    if (GetKeyState(VK_SHIFT) < 0)
        s << ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        s << ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        s << ssAlt;
    return s;
}

// Keys without a run of codes of their own.
constexpr std::pair<int, int> kQtKeys[] = {
    {Qt::Key_Backspace, VK_BACK},    {Qt::Key_Tab, VK_TAB},           {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},     {Qt::Key_Enter, VK_RETURN},      {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},   {Qt::Key_Alt, VK_MENU},          {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},  {Qt::Key_Escape, VK_ESCAPE},     {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},      {Qt::Key_PageDown, VK_NEXT},     {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},         {Qt::Key_Left, VK_LEFT},         {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},       {Qt::Key_Down, VK_DOWN},         {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Insert, VK_INSERT},     {Qt::Key_Delete, VK_DELETE},     {Qt::Key_Help, VK_HELP},
    {Qt::Key_Meta, VK_LWIN},         {Qt::Key_Menu, VK_APPS},         {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL}, {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},
    {Qt::Key_Minus, VK_SUBTRACT},    {Qt::Key_Slash, VK_DIVIDE},      {Qt::Key_Comma, 0xBC},
    {Qt::Key_Period, 0xBE},          {Qt::Key_Semicolon, 0xBA},       {Qt::Key_Equal, 0xBB},
    {Qt::Key_Question, 0xBF},        {Qt::Key_QuoteLeft, 0xC0},       {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC},       {Qt::Key_BracketRight, 0xDD},    {Qt::Key_Apostrophe, 0xDE},
};

// Peers are the class library's widgets; other widgets inside them are Qt's own.
static bool IsPeer(const QObject* o) {
    return o && o->property(kPeerProperty).toBool();
}

// Whether `w` is the first peer a key event reaches: no peer lies between the focus widget
// and `w` (the toolkit hands an unaccepted key to each parent in turn).
static bool FirstPeerToSee(QWidget* w) {
    // True when the focus is on w itself, or not below it at all. Otherwise the walk goes up from
    // the focus widget and answers false at the first peer met before w, because that peer has
    // seen the key already. Qt's own inner widgets are passed over.
    QWidget* f = QApplication::focusWidget();
    if (!f || f == w || !w->isAncestorOf(f))
        return true;
    for (QWidget* p = f; p && p != w; p = p->parentWidget())
        if (IsPeer(p))
            return false;
    return true;
}

static int VirtualKeyFromQt(int k, Qt::KeyboardModifiers mods) {
    // The numeric pad has codes of its own.
    if (mods & Qt::KeypadModifier) {
        // Only keypad digits and the decimal key differ from the main block: keypad 5 gives
        // VK_NUMPAD0 + 5. Other keypad keys use the common mapping below.
        if (k >= Qt::Key_0 && k <= Qt::Key_9)
            return VK_NUMPAD0 + (k - Qt::Key_0);
        if (k == Qt::Key_Period || k == Qt::Key_Comma)
            return VK_DECIMAL;
    }
    return VirtualKeyFromQt(k);
}

// Letters, digits and function keys are runs in both code sets, so an offset is enough: Key_C is
// Key_A + 2 and gives 'C'. The rest is looked up in kQtKeys, and 0 means the key has no
// counterpart, in which case no key message is sent.
int VirtualKeyFromQt(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return '0' + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return VK_F1 + (k - Qt::Key_F1);
    for (auto [qt, vk] : kQtKeys)
        if (qt == k)
            return vk;
    return 0;
}

// WM_SIZING's edge code for a drag of the bottom-right corner.
constexpr WPARAM kSizingBottomRight = 8;

// Packs two signed 16-bit coordinates, x in the low word. The casts keep the sign bits: x = -5 is
// stored as 0xFFFB, and PointX turns it back into -5. Values outside -32768 to 32767 do not
// survive.
static LPARAM PackPoint(int x, int y) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(static_cast<SHORT>(x)),
                                        static_cast<WORD>(static_cast<SHORT>(y))));
}
// The cast to SHORT brings the sign back; without it a point left of the control would look like
// one far to its right.
static int PointX(LPARAM l) {
    return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(l)));
}
static int PointY(LPARAM l) {
    return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(l)));
}

// TSizeConstraints

void TSizeConstraints::SetLimit(int& limit, int& paired, int v, bool isMax) {
    // Zero means no limit and negative values count as zero. With a maximum of 200, a new minimum
    // of 300 raises the maximum to 300; a maximum of 0 is left alone, since it limits nothing.
    // Change comes after both values are set, so a listener sees a consistent pair.
    v = std::max(v, 0);
    if (v == limit)
        return;
    limit = v;
    // The paired limit follows so that the maximum never stays below the minimum.
    if (isMax ? v > 0 && v < paired : paired > 0 && v > paired)
        paired = v;
    Change();
}
void TSizeConstraints::SetMinWidth(int v) {
    SetLimit(minWidth_, maxWidth_, v, false);
}
void TSizeConstraints::SetMinHeight(int v) {
    SetLimit(minHeight_, maxHeight_, v, false);
}
void TSizeConstraints::SetMaxWidth(int v) {
    SetLimit(maxWidth_, minWidth_, v, true);
}
void TSizeConstraints::SetMaxHeight(int v) {
    SetLimit(maxHeight_, minHeight_, v, true);
}
void TSizeConstraints::Assign(TPersistent* Source) {
    // The four limits are copied as they are and reported once, so no half-copied set is applied
    // to the control.
    if (auto* c = dynamic_cast<TSizeConstraints*>(Source)) {
        minWidth_ = c->minWidth_;
        minHeight_ = c->minHeight_;
        maxWidth_ = c->maxWidth_;
        maxHeight_ = c->maxHeight_;
        Change();
        return;
    }
    TPersistent::Assign(Source);
}
void TSizeConstraints::Change() {
    if (OnChange)
        OnChange(this);
}

// TControl

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), font_(std::make_unique<TFont>()),
      constraints_(std::make_unique<TSizeConstraints>()) {
    // WindowProc can be replaced by the program to see messages first. The default goes through
    // the virtual WndProc, so overrides in derived classes take part.
    WindowProc = [this](TMessage& m) { WndProc(m); };
    constraints_->OnChange = [this](TObject*) { ConstraintsChanged(); };
    // A change to the control's own font ends the link to the parent's font. SetParentFont takes
    // this handler out while it copies, for just that reason.
    font_->OnChange = [this](TGraphicsObject*) {
        parentFont_ = false;
        FontChanged();
    };
    controlStyle_ << csCaptureMouse << csClickEvents << csSetCaption << csDoubleClicks;
}

TControl::~TControl() {
    // The globals do not own the control, so they must let go of it before it disappears.
    if (vcl::g_capture == this)
        vcl::g_capture = nullptr;
    if (vcl::g_hover == this)
        vcl::g_hover = nullptr;
    // Takes the control off the parent's list, or the parent would later delete it a second time.
    if (parent_)
        parent_->RemoveControl(this);
}

void TControl::WndProc(TMessage& Message) {
    Dispatch(&Message);
}

// Sends a message at once and returns its result. While hooks are active it passes through them on
// its way to WindowProc; a graphic control shows up there with a null handle.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage m{Msg, WParam, LParam, 0};
    if (vcl::WindowHooksActive()) {
        auto* w = dynamic_cast<TWinControl*>(this);
        vcl::CallHooked(w ? w->Handle() : nullptr, m, WindowProc);
    } else {
        WindowProc(m);
    }
    return m.Result;
}

// Turns mouse messages into the handler calls. A click is put together from two messages: the left
// press sets csClicked, and the release calls Click only if the flag is still there and the
// pointer is inside.
void TControl::MouseMessage(TMessage& m) {
    TShiftState shift = ShiftStateFromKeys(static_cast<unsigned>(m.WParam));
    int x = PointX(m.LParam), y = PointY(m.LParam);
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        TMouseButton b = (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK)   ? mbLeft
                         : (m.Msg == WM_RBUTTONDOWN || m.Msg == WM_RBUTTONDBLCLK) ? mbRight
                                                                                  : mbMiddle;
        bool dbl =
            m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK;
        if (dbl)
            shift << ssDouble;
        // State and capture are set before DblClick and MouseDown, so a handler sees the button as
        // pressed and may give the capture up again.
        if (b == mbLeft) {
            // As with the system's sequence, the release after a double click is no click.
            controlState_ << csLButtonDown;
            if (!dbl)
                controlState_ << csClicked;
            if (controlStyle_.Contains(csCaptureMouse))
                SetMouseCapture(true);
        }
        if (dbl && b == mbLeft)
            DblClick();
        MouseDown(b, shift, x, y);
        break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        TMouseButton b = m.Msg == WM_LBUTTONUP   ? mbLeft
                         : m.Msg == WM_RBUTTONUP ? mbRight
                                                 : mbMiddle;
        bool click = false;
        if (b == mbLeft) {
            // The coordinates are the control's own and, under capture, may lie outside it. In a
            // control 80 wide a release at x = 80 is already outside and gives no click.
            click =
                controlState_.Contains(csClicked) && x >= 0 && y >= 0 && x < width_ && y < height_;
            // Flags and capture go before Click runs, so a handler that opens a window does not
            // leave the mouse held by this control.
            controlState_ >> csLButtonDown >> csClicked;
            if (MouseCapture())
                SetMouseCapture(false);
        }
        if (click && controlStyle_.Contains(csClickEvents))
            Click();
        MouseUp(b, shift, x, y);
        break;
    }
    case WM_MOUSEMOVE:
        MouseMove(shift, x, y);
        break;
    }
}

// Maps messages to virtual handlers. Unknown ones go on to TComponent; derived classes take theirs
// first and pass the rest here.
void TControl::Dispatch(void* Message) {
    TMessage& m = *static_cast<TMessage*>(Message);
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
        // A disabled control swallows mouse messages: they do not reach the base class either.
        if (enabled_)
            MouseMessage(m);
        return;
    case WM_MOUSEWHEEL:
    case CM_MOUSEWHEEL: {
        TShiftState shift = ShiftStateFromKeys(LOWORD(m.WParam));
        // The wheel movement is the signed high word, so a turn towards the user comes out
        // negative.
        int delta = static_cast<SHORT>(HIWORD(m.WParam));
        TPoint pos(PointX(m.LParam), PointY(m.LParam));
        m.Result = DoMouseWheel(shift, delta, pos) ? 1 : 0;
        return;
    }
    case CM_MOUSEENTER:
        MouseEnter();
        return;
    case CM_MOUSELEAVE:
        MouseLeave();
        return;
    case WM_SIZE:
        Resize();
        return;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
        // The press that set the capture will see no release: no click follows it.
        controlState_ >> csLButtonDown >> csClicked;
        if (MouseCapture())
            SetMouseCapture(false);
        return;
    case WM_CONTEXTMENU: {
        bool handled = false;
        if (OnContextPopup)
            OnContextPopup(this, TPoint(PointX(m.LParam), PointY(m.LParam)), handled);
        // A nonzero result tells the sender that the handler dealt with the request.
        m.Result = handled ? 1 : 0;
        return;
    }
    case WM_NCHITTEST:
        m.Result = HTCLIENT;
        return;
    default:
        TComponent::Dispatch(Message);
    }
}

// A handler in OnClick takes the place of the action; the action runs only when there is none.
void TControl::Click() {
    if (OnClick)
        OnClick(this);
    else if (auto* a = dynamic_cast<TBasicAction*>(action_))
        a->Execute();
}
void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}
void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseDown)
        OnMouseDown(this, b, s, x, y);
}
void TControl::MouseMove(TShiftState s, int x, int y) {
    if (OnMouseMove)
        OnMouseMove(this, s, x, y);
}
void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseUp)
        OnMouseUp(this, b, s, x, y);
}
void TControl::MouseEnter() {
    if (OnMouseEnter)
        OnMouseEnter(this);
}
void TControl::MouseLeave() {
    if (OnMouseLeave)
        OnMouseLeave(this);
}
void TControl::Resize() {
    if (OnResize)
        OnResize(this);
}

void TControl::ConstrainedResize(int& minW, int& minH, int& maxW, int& maxH) {
    if (OnConstrainedResize)
        OnConstrainedResize(this, minW, minH, maxW, maxH);
}
// Collects the limits in force: the fixed constraints first, then OnConstrainedResize may change
// them for this one call without storing anything.
void TControl::SizeLimits(int& minW, int& minH, int& maxW, int& maxH) {
    minW = constraints_->MinWidth();
    minH = constraints_->MinHeight();
    maxW = constraints_->MaxWidth();
    maxH = constraints_->MaxHeight();
    ConstrainedResize(minW, minH, maxW, maxH);
}
// Zero limits are skipped. The minimum is tested first and wins if a handler returns limits that
// contradict each other: with minimum 100 and maximum 50, a width of 80 becomes 100.
void TControl::ConstrainSize(int& w, int& h) {
    int minW, minH, maxW, maxH;
    SizeLimits(minW, minH, maxW, maxH);
    if (minW > 0 && w < minW)
        w = minW;
    else if (maxW > 0 && w > maxW)
        w = maxW;
    if (minH > 0 && h < minH)
        h = minH;
    else if (maxH > 0 && h > maxH)
        h = maxH;
}
void TControl::ConstraintsChanged() {
    // Setting the same bounds again applies the new limits; if the size fits already, SetBounds
    // returns early.
    SetBounds(left_, top_, width_, height_);
}

// Fine-grained wheels send small deltas: the steps fire each time a whole notch adds up.
bool TControl::DoMouseWheel(TShiftState shift, int delta, TPoint pos) {
    // A true result from OnMouseWheel replaces the step events, and the movement is not added up
    // then.
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, shift, delta, pos, handled);
    if (handled)
        return true;
    // Three deltas of 40 make one step up at the third. A delta of -300 makes two steps down and
    // leaves -60 for the next call. The result is that of the last step, or false when no whole
    // notch was reached.
    wheelAccumulator_ += delta;
    while (std::abs(wheelAccumulator_) >= WHEEL_DELTA) {
        bool down = wheelAccumulator_ < 0;
        wheelAccumulator_ += down ? WHEEL_DELTA : -WHEEL_DELTA;
        handled = down ? DoMouseWheelDown(shift, pos) : DoMouseWheelUp(shift, pos);
    }
    return handled;
}
bool TControl::DoMouseWheelDown(TShiftState s, TPoint p) {
    bool h = false;
    if (OnMouseWheelDown)
        OnMouseWheelDown(this, s, p, h);
    return h;
}
bool TControl::DoMouseWheelUp(TShiftState s, TPoint p) {
    bool h = false;
    if (OnMouseWheelUp)
        OnMouseWheelUp(this, s, p, h);
    return h;
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == parent_)
        return;
    if (AParent == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    // Leaving the old parent comes first, so the control is on one list of children at a time;
    // InsertControl then sets parent_.
    if (parent_)
        parent_->RemoveControl(this);
    if (AParent)
        AParent->InsertControl(this);
}

void TControl::SetBounds(int l, int t, int w, int h) {
    // The limits apply to program calls and to alignment alike, so the size stored can differ from
    // the one asked for. Code that lays out controls has to read it back.
    ConstrainSize(w, h);
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (l == left_ && t == top_ && w == width_ && h == height_)
        return;
    bool sized = w != width_ || h != height_;
    TRect old = BoundsRect();
    left_ = l, top_ = t, width_ = w, height_ = h;
    // The new bounds are stored before this hook runs, because overrides read them to place the
    // peer and the children.
    BoundsChanged();
    if (parent_) {
        TRect u;
        UnionRect(&u, &old, static_cast<const RECT*>(&static_cast<const TRect&>(BoundsRect())));
        // A graphic control has no window of its own, so the parent must repaint both the place it
        // left and the new one.
        if (!dynamic_cast<TWinControl*>(this))
            parent_->Invalidate();
        // A control with the default left and top anchors and no alignment does not affect its
        // siblings. Others make the parent lay out again, except when the parent is just doing
        // that and has called SetBounds itself.
        if (align_ != alNone || !anchors_.Contains(akLeft) || !anchors_.Contains(akTop)) {
            if (!parent_->realigning_)
                parent_->Realign();
        }
    }
    // One message only: a change of both size and place is reported as WM_SIZE.
    if (sized)
        Perform(WM_SIZE, SIZE_RESTORED, PackPoint(width_, height_));
    else
        Perform(WM_MOVE, 0, PackPoint(left_, top_));
}

// The screen position of the client area's corner. A peer knows it from Qt; a control without one
// adds its offset to its parent's origin, level by level.
TPoint TControl::ClientOrigin() const {
    if (auto* w = dynamic_cast<const TWinControl*>(this)) {
        if (w->Peer()) {
            QPoint p = w->Peer()->mapToGlobal(QPoint(0, 0));
            return TPoint(p.x(), p.y());
        }
    }
    if (!parent_)
        return TPoint(left_, top_);
    TPoint o = parent_->ClientOrigin();
    return TPoint(o.x + left_, o.y + top_);
}
TPoint TControl::ClientToScreen(const TPoint& p) const {
    TPoint o = ClientOrigin();
    return TPoint(p.x + o.x, p.y + o.y);
}
TPoint TControl::ScreenToClient(const TPoint& p) const {
    TPoint o = ClientOrigin();
    return TPoint(p.x - o.x, p.y - o.y);
}
// Adds up the offsets from this control to AParent, or to its own parent when AParent is null. A
// control at (10, 5) inside a panel at (100, 50) turns (1, 1) into (111, 56) for the panel's
// parent. If AParent is not above it, the sum runs to the top.
TPoint TControl::ClientToParent(const TPoint& p, TWinControl* AParent) const {
    TPoint r = p;
    const TControl* c = this;
    if (!AParent)
        AParent = parent_;
    while (c && c != AParent) {
        r.x += c->left_;
        r.y += c->top_;
        c = c->parent_;
    }
    return r;
}

void TControl::SetAlign(TAlign a) {
    if (a == align_)
        return;
    align_ = a;
    // Anchors count only while the alignment is alNone, so this takes effect when the alignment is
    // removed: the control then keeps to the right edge.
    if (a == alRight)
        anchors_ = TAnchors{akRight, akTop};
    RequestAlign();
}
void TControl::RequestAlign() {
    if (parent_)
        parent_->Realign();
}

// Visible itself and in a chain of visible parents; whether the window is on the screen is not
// asked.
bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_)
            return false;
    return true;
}

void TControl::SetVisible(bool v) {
    if (v == visible_)
        return;
    visible_ = v;
    VisibleChanged();
    if (parent_) {
        parent_->Invalidate();
        // Hidden controls take no room in an alignment, so the neighbours move when an aligned one
        // comes or goes.
        if (align_ != alNone)
            parent_->Realign();
    }
    Perform(CM_VISIBLECHANGED, v);
}
void TControl::SetEnabled(bool v) {
    if (v == enabled_)
        return;
    enabled_ = v;
    Invalidate();
    Perform(CM_ENABLEDCHANGED);
}
void TControl::SetColor(TColor c) {
    // Ends the inheritance even when the colour stays the same, so that a later change of the
    // parent's colour passes this control by.
    parentColor_ = false;
    if (c == color_)
        return;
    color_ = c;
    Invalidate();
    Perform(CM_COLORCHANGED);
}
void TControl::SetParentColor(bool v) {
    parentColor_ = v;
    if (v && parent_) {
        // The colour is copied directly, since SetColor would clear parentColor_ again.
        color_ = parent_->Color();
        Invalidate();
    }
}
void TControl::FontChanged() {
    Invalidate();
    Perform(CM_FONTCHANGED);
}
void TControl::SetParentFont(bool v) {
    parentFont_ = v;
    if (v && parent_) {
        // The font's own handler would clear parentFont_ as soon as the copy changes the font. It
        // is taken out for the copy and put back, and FontChanged is called by hand instead.
        auto handler = std::move(font_->OnChange);
        font_->Assign(parent_->Font());
        font_->OnChange = std::move(handler);
        FontChanged();
    }
}
void TControl::SetCursor(TCursor c) {
    if (c == cursor_)
        return;
    cursor_ = c;
    Perform(CM_CURSORCHANGED);
    // A graphic control's cursor shows through its parent's window.
    if (!dynamic_cast<TWinControl*>(this) && parent_)
        parent_->AskCursor();
}
void TControl::SetShowHint(bool v) {
    // Setting the value makes it the control's own, even if it is unchanged; HintAllowed then
    // stops asking the parents.
    parentShowHint_ = false;
    if (v == showHint_)
        return;
    showHint_ = v;
    Perform(CM_SHOWHINTCHANGED);
}
void TControl::SetText(const std::string& s) {
    if (s == GetText())
        return;
    text_ = s;
    TextChanged();
    Perform(CM_TEXTCHANGED);
}
bool TControl::MouseCapture() const {
    return vcl::g_capture == this;
}
// Releasing works only for the holder, so one control cannot end another's capture.
void TControl::SetMouseCapture(bool v) {
    if (v)
        vcl::g_capture = this;
    else if (vcl::g_capture == this)
        vcl::g_capture = nullptr;
}
void TControl::SetAction(TObject* a) {
    if (a == action_)
        return;
    // The old action has to forget this control before the new one is linked, or its later changes
    // would still be applied here.
    if (auto* old = dynamic_cast<TAction*>(action_))
        old->RemoveClient(this);
    action_ = a;
    if (auto* act = dynamic_cast<TAction*>(a))
        LinkControlToAction(this, act);
}
void TControl::SetControlState(TControlStateE s, bool on) {
    if (on)
        controlState_ << s;
    else
        controlState_ >> s;
}
// Keeps popupMenu_ and action_ from pointing to a component that is being destroyed.
void TControl::Notification(TComponent* c, TOperation op) {
    TComponent::Notification(c, op);
    if (op == opRemove) {
        if (c == popupMenu_)
            popupMenu_ = nullptr;
        if (c == action_)
            action_ = nullptr;
    }
}

void TControl::Invalidate() {
    // Marks just this control's rectangle on the widget that hosts the parent's children; the
    // parent then paints whatever lies there.
    if (parent_ && visible_) {
        // Graphic controls live on the parent's surface.
        if (QWidget* w = parent_->ChildHost())
            w->update(QRect(left_, top_, width_, height_));
    }
}
void TControl::Repaint() {
    if (parent_ && visible_) {
        if (QWidget* w = parent_->ChildHost())
            w->repaint(QRect(left_, top_, width_, height_));
    }
}
void TControl::Update() {
    if (parent_)
        parent_->Update();
}
void TControl::BringToFront() {
    if (!parent_)
        return;
    // The list is the stacking order: PaintControls draws from front to back of the list, so the
    // last one lies on top, and ControlAtPos searches from the end.
    auto& v = parent_->controls_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    v.push_back(this);
    Invalidate();
}
void TControl::SendToBack() {
    if (!parent_)
        return;
    auto& v = parent_->controls_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    v.insert(v.begin(), this);
    Invalidate();
}

// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
    // Messages sent to the handle take the same way as Perform: hooks, then WindowProc. The
    // property stored next lets FindControl get from a handle back to the control.
    handle_ = AllocateHWnd([this](TMessage& m) { vcl::CallHooked(handle_, m, WindowProc); });
    SetProp(handle_, "folioport.control", this);
}

// Replaces the handle, while the Qt peer stays. WM_DESTROY goes out while the old handle is still
// valid and WM_CREATE once the new one can be looked up, so handlers can use Handle() in both. A
// handle copied earlier is no longer valid afterwards.
void TWinControl::RecreateWnd() {
    if (handle_) {
        Perform(WM_DESTROY);
        RemoveProp(handle_, "folioport.control");
        DestroyWindow(handle_);
    }
    handle_ = AllocateHWnd([this](TMessage& m) { vcl::CallHooked(handle_, m, WindowProc); });
    SetProp(handle_, "folioport.control", this);
    CREATESTRUCT create{};
    Perform(WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
}

TWinControl::~TWinControl() {
    // The derived parts are gone: the peer's signals must not reach their handlers.
    if (peer_)
        peer_->blockSignals(true);
    // Marks the control as being destroyed, which keeps RemoveControl from laying out the
    // remaining children each time.
    Destroying();
    // Children go first: their peers are Qt children of ours.
    while (!controls_.empty()) {
        // Taking the child off the list before deleting it leaves its parent_ null, so its
        // destructor does not come back to this list.
        TControl* c = controls_.back();
        RemoveControl(c);
        delete c;
    }
    if (handle_)
        DestroyWindow(handle_);
    handle_ = nullptr;
    if (peer_) {
        if (auto* pw = dynamic_cast<PeerWidget<QWidget>*>(peer_))
            pw->Detach();
        // peer_ is cleared before the widget is hidden and deleted, so calls that arrive meanwhile
        // find no peer.
        QWidget* p = peer_;
        peer_ = nullptr;
        p->hide();
        delete p;
    }
}

// Takes ownership of the widget and brings it in line with the control's state. A derived
// constructor may call this again with a widget of its own; the earlier one is deleted.
void TWinControl::InitPeer(QWidget* peer) {
    if (peer_) {
        QWidget* old = peer_;
        peer_ = nullptr;
        delete old;
    }
    peer_ = peer;
    peer_->setAutoFillBackground(false);
    peer_->setEnabled(Enabled());
    if (!peerDrivesBounds_)
        peer_->setGeometry(left_, top_, std::max(width_, 0), std::max(height_, 0));
    // Remembers the shape the widget class chose for itself, such as a text editor's, or the
    // arrow. crDefault later goes back to it.
    classCursor_ =
        peer_->testAttribute(Qt::WA_SetCursor) ? peer_->cursor().shape() : Qt::ArrowCursor;
    peer_->setCursor(Cursor() == crDefault ? QCursor(static_cast<Qt::CursorShape>(classCursor_))
                                           : vcl::CursorFor(Cursor()));
    // A Qt widget without a parent is a window of its own, so it stays hidden until the control
    // gets a parent or is shown as a window.
    if (!Parent())
        peer_->hide();
}

void TWinControl::InsertControl(TControl* c) {
    if (!c || c->parent_ == this)
        return;
    // List and parent_ are set first, because the steps below ask the child for its parent.
    controls_.push_back(c);
    c->parent_ = this;
    // Inherited colour and font are brought up to date before the child appears. The colour is
    // written directly, as the child's SetColor would end the inheritance.
    if (c->parentColor_)
        c->color_ = Color();
    if (c->parentFont_)
        c->SetParentFont(true);
    // PlaceChildPeer is virtual: a page control makes a page of a sheet here.
    if (auto* w = dynamic_cast<TWinControl*>(c))
        PlaceChildPeer(w);
    else
        Invalidate();
    if (c->Align() != alNone)
        Realign();
}

// Detaches the child without deleting it; afterwards the caller or the child's owner is
// responsible for it.
void TWinControl::RemoveControl(TControl* c) {
    auto it = std::find(controls_.begin(), controls_.end(), c);
    if (it == controls_.end())
        return;
    controls_.erase(it);
    c->parent_ = nullptr;
    if (vcl::g_capture == c)
        vcl::g_capture = nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
        if (w->peer_) {
            w->peer_->hide();
            // Unhooks the peer from its Qt parent, which would otherwise delete it along with its
            // own children.
            w->peer_->setParent(nullptr);
        }
    } else {
        Invalidate();
    }
    if (c->Align() != alNone && !ComponentState().Contains(csDestroying))
        Realign();
}

// Moves the child's peer to the widget that hosts children. Without a peer or a host nothing
// happens.
void TWinControl::PlaceChildPeer(TWinControl* child) {
    if (!child->peer_ || !ChildHost())
        return;
    child->peer_->setParent(ChildHost());
    child->ApplyPeerGeometry();
    // Qt hides a widget when its parent changes, so visibility has to be set again at the end.
    child->peer_->setVisible(child->Visible());
}

void TWinControl::ApplyPeerGeometry() {
    if (!peer_ || peerDrivesBounds_)
        return;
    // The children's coordinates start at the parent's client area, which may begin lower in the
    // widget. With an offset of (0, 22) a child at top 10 is placed at 32.
    TPoint o = Parent() ? Parent()->ClientOffset() : TPoint();
    peer_->setGeometry(left_ + o.x, top_ + o.y, width_, height_);
}

// Searches from the end, so the topmost control wins. Without allowDisabled a disabled control is
// passed over and the one beneath it is found. The right and bottom edges do not belong to a
// control.
TControl* TWinControl::ControlAtPos(const TPoint& p, bool allowDisabled) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (!c->Visible() || (!allowDisabled && !c->Enabled()))
            continue;
        if (PtInRect(static_cast<const RECT*>(&static_cast<const TRect&>(c->BoundsRect())), p))
            return c;
    }
    return nullptr;
}

bool TWinControl::ContainsControl(const TControl* c) const {
    for (; c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

void TWinControl::SetParent(TWinControl* AParent) {
    TControl::SetParent(AParent);
    // Out of a parent the peer would count as a window of its own, so it is hidden.
    if (!AParent && peer_)
        peer_->hide();
}

void TWinControl::SetBounds(int l, int t, int w, int h) {
    TControl::SetBounds(l, t, w, h);
}

void TWinControl::BoundsChanged() {
    ApplyPeerGeometry();
    // Compared with the client size of the last layout, so a mere move does not lay out the
    // children again.
    int cw = ClientWidth(), ch = ClientHeight();
    if (cw != lastClientW_ || ch != lastClientH_)
        Realign();
}

void TWinControl::SetVisible(bool v) {
    TControl::SetVisible(v);
    // Only for a child: the peer of a control without a parent is not shown or hidden here.
    if (peer_ && Parent())
        peer_->setVisible(v);
}
void TWinControl::SetEnabled(bool v) {
    TControl::SetEnabled(v);
    if (peer_)
        peer_->setEnabled(v);
}
void TWinControl::SetColor(TColor c) {
    TControl::SetColor(c);
    for (auto* child : controls_)
        if (child->ParentColor()) {
            // Written directly, since the child's SetColor would clear the flag that made it
            // follow.
            child->color_ = c;
            child->Invalidate();
        }
    Invalidate();
}
void TWinControl::FontChanged() {
    if (peer_)
        peer_->setFont(font_->ToQFont());
    // Children that follow the font copy it again, and their own FontChanged carries it on to the
    // next level.
    for (auto* child : controls_)
        if (child->ParentFont())
            child->SetParentFont(true);
    TControl::FontChanged();
}
void TWinControl::SetCursor(TCursor c) {
    TControl::SetCursor(c);
    if (!peer_)
        return;
    peer_->setCursor(c == crDefault ? QCursor(static_cast<Qt::CursorShape>(classCursor_))
                                    : vcl::CursorFor(c));
    AskCursor();
}
// With the mouse over the window, WM_SETCURSOR chooses again (a handler may differ).
void TWinControl::AskCursor() {
    // Acts as if the mouse had moved. Without the mouse over the peer nothing is needed, as the
    // next real move asks anyway.
    if (peer_ && peer_->underMouse())
        Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(handle_),
                MAKELONG(static_cast<WORD>(HTCLIENT), static_cast<WORD>(WM_MOUSEMOVE)));
}

// As the class library: the graphic child under the mouse, else the control's own cursor;
// crDefault leaves the choice to the parents and then to the peer's own class.
void TWinControl::WMSetCursor(TMessage& m) {
    HWND wnd = reinterpret_cast<HWND>(m.WParam);
    // Only the window the message names chooses here, and only for its client area. For a parent
    // that got the message from a child, wnd is a different handle and this block is skipped.
    if (wnd == handle_ && peer_ && static_cast<SHORT>(LOWORD(m.LParam)) == HTCLIENT) {
        // A cursor set for the whole screen goes before the child's and the control's own.
        TCursor cur = Screen ? Screen->Cursor() : crDefault;
        if (cur == crDefault) {
            QPoint local = peer_->mapFromGlobal(vcl::MousePos());
            TPoint p(local.x() - ClientOffset().x, local.y() - ClientOffset().y);
            TControl* child = ControlAtPos(p, false);
            if (child && !dynamic_cast<TWinControl*>(child))
                cur = child->Cursor();
            if (cur == crDefault)
                cur = Cursor();
        }
        if (cur != crDefault) {
            peer_->setCursor(vcl::CursorFor(cur));
            m.Result = 1;
            return;
        }
    }
    if (Parent()) {
        // The parents have no choice of their own in this method, but a handler on one of them may
        // answer with a nonzero result, and that ends the search.
        m.Result = Parent()->Perform(WM_SETCURSOR, m.WParam, m.LParam);
        if (m.Result)
            return;
    }
    // Nobody chose, so the widget gets back the shape its class came with.
    if (wnd == handle_ && peer_)
        peer_->setCursor(QCursor(static_cast<Qt::CursorShape>(classCursor_)));
}

// The constraints answer for the window; fields without a limit keep what the system put there.
void TWinControl::WMGetMinMaxInfo(TMessage& m) {
    auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
    if (!info)
        return;
    int minW, minH, maxW, maxH;
    SizeLimits(minW, minH, maxW, maxH);
    if (minW > 0)
        info->ptMinTrackSize.x = minW;
    if (minH > 0)
        info->ptMinTrackSize.y = minH;
    if (maxW > 0)
        info->ptMaxTrackSize.x = maxW;
    if (maxH > 0)
        info->ptMaxTrackSize.y = maxH;
}
void TWinControl::TextChanged() {
    // Only a top-level peer has a title bar; other controls show their text in their own way.
    if (peer_ && peer_->isWindow())
        peer_->setWindowTitle(QString::fromStdString(text_));
}
void TWinControl::Invalidate() {
    if (peer_)
        peer_->update();
}
void TWinControl::Repaint() {
    if (peer_)
        peer_->repaint();
}
void TWinControl::Update() {
    // Paints at once instead of waiting for the event loop, and only when there is something to
    // see.
    if (peer_ && peer_->isVisible())
        peer_->repaint(peer_->rect());
}
void TWinControl::BringToFront() {
    TControl::BringToFront();
    if (!peer_)
        return;
    // The offscreen platform has no window stacking (and says so on every call).
    if (peer_->isWindow() && QGuiApplication::platformName() == "offscreen")
        return;
    peer_->raise();
    if (peer_->isWindow())
        peer_->activateWindow();
}
void TWinControl::SendToBack() {
    TControl::SendToBack();
    if (peer_)
        peer_->lower();
}
bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}
bool TWinControl::Focused() const {
    return peer_ && peer_->hasFocus();
}
void TWinControl::SetFocus() {
    // One disabled or hidden parent is enough to refuse, so callers that are not sure ask CanFocus
    // first.
    if (!CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    if (peer_) {
        if (peer_->focusPolicy() == Qt::NoFocus)
            peer_->setFocusPolicy(Qt::StrongFocus);
        peer_->setFocus(Qt::OtherFocusReason);
    }
}
void TWinControl::SetTabStop(bool v) {
    tabStop_ = v;
    // Without a tab stop the Tab key passes the peer by, while Qt may still focus it on a click.
    if (peer_)
        peer_->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}
void TWinControl::EnableAlign() {
    // Calls are counted: the layout is done once, when the last hold is lifted, and surplus calls
    // have no effect.
    if (alignDisabled_ > 0 && --alignDisabled_ == 0)
        Realign();
}

void TWinControl::Realign() {
    // realigning_ breaks the circle in which a child's SetBounds asks the parent to lay out again.
    // A held-back layout loses nothing, because the recorded client size stays old until
    // AlignControls runs.
    if (alignDisabled_ > 0 || realigning_)
        return;
    realigning_ = true;
    TRect r = ClientRect();
    AlignControls(nullptr, r);
    realigning_ = false;
}

// Lays out the children in two passes: anchored ones move with the change in client size, then
// aligned ones take strips off rect.
void TWinControl::AlignControls(TControl*, TRect& rect) {
    const int cw = ClientWidth(), ch = ClientHeight();
    // The change since the last layout. In the first one the recorded size is 0, so the children
    // stay where the program put them.
    const int dw = lastClientW_ ? cw - lastClientW_ : 0;
    const int dh = lastClientH_ ? ch - lastClientH_ : 0;
    lastClientW_ = cw;
    lastClientH_ = ch;
    // Anchored controls keep their distances to the anchored sides.
    if (dw || dh) {
        for (auto* c : controls_) {
            if (c->Align() != alNone)
                continue;
            TAnchors a = c->Anchors();
            int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
            // Anchored to neither side: the centre keeps its share of the parent's size.
            auto share = [](int pos, int size, int oldParent, int newParent) {
                if (oldParent <= 0)
                    return pos;
                // Works with twice the centre to avoid halves. A control at 150, 100 wide, in a
                // parent growing from 400 to 500: 400 * 500 / 400 = 500, less 100 is 400, half of
                // it 200, so the centre moves from 200 to 250.
                const long centre2 = 2L * pos + size;
                return static_cast<int>((centre2 * newParent / oldParent - size) / 2);
            };
            // With both sides anchored the control stretches, with only the right one it moves.
            // For a parent 100 wider, left 20 and width 80 become width 180 or left 120.
            if (a.Contains(akRight)) {
                if (a.Contains(akLeft))
                    w += dw;
                else
                    l += dw;
            } else if (!a.Contains(akLeft)) {
                l = share(l, w, cw - dw, cw);
            }
            if (a.Contains(akBottom)) {
                if (a.Contains(akTop))
                    h += dh;
                else
                    t += dh;
            } else if (!a.Contains(akTop)) {
                t = share(t, h, ch - dh, ch);
            }
            c->SetBounds(l, t, w, h);
        }
    }
    // Places the visible controls of one alignment. Each edge control gets the full length of what
    // is left and takes its own thickness off rect.
    auto place = [&](TAlign which) {
        std::vector<TControl*> list;
        for (auto* c : controls_)
            if (c->Align() == which && c->Visible())
                list.push_back(c);
        // Orders by distance from the edge in question, so several controls on one side keep their
        // visible order. For alBottom and alRight the values are negated to put the outermost
        // first.
        auto key = [which](TControl* c) {
            return which == alTop      ? c->Top()
                   : which == alBottom ? -(c->Top() + c->Height())
                   : which == alLeft   ? c->Left()
                   : which == alRight  ? -c->Left() - c->Width()
                                       : 0;
        };
        // The sort is stable, so controls at equal positions stay in list order and do not swap
        // places at every layout.
        std::stable_sort(list.begin(), list.end(),
                         [&](TControl* a, TControl* b) { return key(a) < key(b); });
        for (auto* c : list) {
            switch (which) {
            case alTop:
                c->SetBounds(rect.left, rect.top, rect.Width(), c->Height());
                // The height is read after SetBounds, because the control's limits may have
                // changed it.
                rect.top += c->Height();
                break;
            case alBottom:
                c->SetBounds(rect.left, rect.bottom - c->Height(), rect.Width(), c->Height());
                rect.bottom -= c->Height();
                break;
            case alLeft:
                c->SetBounds(rect.left, rect.top, c->Width(), rect.Height());
                rect.left += c->Width();
                break;
            case alRight:
                c->SetBounds(rect.right - c->Width(), rect.top, c->Width(), rect.Height());
                rect.right -= c->Width();
                break;
            case alClient:
                // rect is not reduced, so several alClient controls all cover the same area.
                c->SetBounds(rect.left, rect.top, rect.Width(), rect.Height());
                break;
            default:
                break;
            }
        }
    };
    // The order decides who gets the corners: top and bottom span the full width, left and right
    // fit between them. In 400 by 300 with a top of 30, a bottom of 20 and a left of 100, alClient
    // gets (100, 30, 400, 280).
    place(alTop);
    place(alBottom);
    place(alLeft);
    place(alRight);
    place(alClient);
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char16_t& Key) {
    if (OnKeyPress)
        OnKeyPress(this, Key);
}
void TWinControl::DoEnter() {
    if (OnEnter)
        OnEnter(this);
}
void TWinControl::DoExit() {
    if (OnExit)
        OnExit(this);
}

void TWinControl::PaintWindow(QPainter* painter) {
    PaintControls(painter);
}

TWinControl* TWinControl::PreviewForm() const {
    // Null when the form does not preview keys, and also when this control is the form, which
    // would otherwise see each key twice.
    TForm* form = GetParentForm(const_cast<TWinControl*>(this));
    return form && form != this && form->KeyPreview() ? form : nullptr;
}

// Draws the graphic children on this control's surface, in list order, so later ones cover earlier
// ones. Windowed children have peers that paint themselves.
void TWinControl::PaintControls(QPainter* painter) {
    if (!painter)
        return;
    // Copy: a paint handler may reorder the children.
    std::vector<TControl*> list = controls_;
    for (auto* c : list) {
        if (dynamic_cast<TWinControl*>(c) || !c->Visible() || c->Width() <= 0 || c->Height() <= 0)
            continue;
        // Each child draws from its own (0, 0) and cannot draw outside its rectangle.
        // IntersectClip keeps the area the caller had already limited; save and restore keep the
        // settings from reaching the next child.
        painter->save();
        painter->translate(c->Left() + ClientOffset().x, c->Top() + ClientOffset().y);
        painter->setClipRect(0, 0, c->Width(), c->Height(), Qt::IntersectClip);
        // The painter is lent for the length of the message; the old value comes back afterwards,
        // as paints may nest.
        QPainter* old = c->paintPainter_;
        c->paintPainter_ = painter;
        c->Perform(WM_PAINT);
        c->paintPainter_ = old;
        painter->restore();
    }
}

void TWinControl::Dispatch(void* Message) {
    TMessage& m = *static_cast<TMessage*>(Message);
    switch (m.Msg) {
    case WM_PAINT:
        // paintPainter_ is set only while a paint is running; a WM_PAINT sent by other code draws
        // nothing.
        if (paintPainter_)
            PaintWindow(paintPainter_);
        return;
    case WM_ERASEBKGND:
        if (paintPainter_ && Color() != clNone) {
            QRect r(0, 0, width_, height_);
            paintPainter_->fillRect(r, vcl::QColorOf(Color()));
        }
        m.Result = 1;
        return;
    // A form that previews keys sees them first; a key it zeroes goes no further.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN;
        WORD key = static_cast<WORD>(m.WParam);
        TShiftState shift = KeyboardShiftState();
        // The preview form comes first, then the control. Both work on the same key variable, so a
        // form that sets it to 0 keeps it from the control.
        for (TWinControl* c : {PreviewForm(), this})
            if (c && key)
                down ? c->KeyDown(key, shift) : c->KeyUp(key, shift);
        // The result travels back in WParam: 0 tells PeerBridge that the key was used up, and a
        // changed code replaces the old one.
        m.WParam = key;
        return;
    }
    case WM_CHAR: {
        char16_t ch = static_cast<char16_t>(m.WParam);
        // The same order and the same rule for 0 as with the key messages.
        for (TWinControl* c : {PreviewForm(), this})
            if (c && ch)
                c->KeyPress(ch);
        m.WParam = ch;
        return;
    }
    case CM_ENTER:
        DoEnter();
        return;
    case CM_EXIT:
        DoExit();
        return;
    case WM_SETCURSOR:
        WMSetCursor(m);
        return;
    case WM_GETMINMAXINFO:
        WMGetMinMaxInfo(m);
        return;
    default:
        TControl::Dispatch(Message);
    }
}

// Paint of a custom peer: erase, then WM_PAINT through the message path.
void PeerBridge::Paint(TWinControl* c, QWidget* w, QPaintEvent* e) {
    // The painter lives only for this event. It is limited to the region Qt wants drawn, and
    // handed to the message handlers through paintPainter_.
    QPainter painter(w);
    painter.setClipRegion(e->region());
    QPainter* old = c->paintPainter_;
    c->paintPainter_ = &painter;
    TMessage erase{WM_ERASEBKGND, 0, 0, 0};
    c->WindowProc(erase);
    c->Perform(WM_PAINT);
    c->paintPainter_ = old;
}

void PeerBridge::PaintChildren(TWinControl* c, QWidget* w) {
    // Looks for a visible graphic child first, so that no painter is opened on the widget for
    // nothing.
    bool any = false;
    for (auto* child : c->controls_)
        if (!dynamic_cast<TWinControl*>(child) && child->Visible())
            any = true;
    if (!any)
        return;
    QPainter painter(w);
    c->PaintControls(&painter);
}

namespace {
// The content behind an HDROP: paths of local files and the drop point. Made by Events::Drop and
// deleted by DragFinish.
struct DropData {
    std::vector<std::string> files;
    TPoint point;
};

void SendMouse(TControl* target, UINT msg, WPARAM keys, int x, int y) {
    target->Perform(msg, keys, PackPoint(x, y));
}

// Before a mouse message the window under the mouse chooses its cursor (not while captured).
void SendSetCursor(TWinControl* c, UINT mouseMsg) {
    // While the mouse is captured the cursor stays as it is, wherever the pointer goes.
    if (GetCaptureControl())
        return;
    // A handler may call SetCursor, which names no window; g_cursorWnd tells it which one is
    // meant. The old value is put back even when a handler throws, so that nested calls work and
    // no stale window remains.
    HWND old = vcl::g_cursorWnd;
    vcl::g_cursorWnd = c->Handle();
    TMessage m{
        WM_SETCURSOR, reinterpret_cast<WPARAM>(c->Handle()),
        static_cast<LPARAM>(MAKELONG(static_cast<WORD>(HTCLIENT), static_cast<WORD>(mouseMsg))), 0};
    try {
        c->WindowProc(m);
    } catch (...) {
        vcl::g_cursorWnd = old;
        throw;
    }
    vcl::g_cursorWnd = old;
}

// The counterpart of ShiftStateFromKeys. Alt has no flag here; it travels through SyncModifiers
// and the key state.
WPARAM KeysOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    WPARAM k = 0;
    if (buttons & Qt::LeftButton)
        k |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        k |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        k |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        k |= MK_CONTROL;
    return k;
}

// Each input event carries the modifiers held at it; GetKeyState answers those.
void SyncModifiers(Qt::KeyboardModifiers mods) {
    vcl::msgq::SetKeyDown(VK_SHIFT, mods & Qt::ShiftModifier);
    vcl::msgq::SetKeyDown(VK_CONTROL, mods & Qt::ControlModifier);
    vcl::msgq::SetKeyDown(VK_MENU, mods & Qt::AltModifier);
}

void SetHover(TControl* c) {
    using vcl::g_hover;
    if (c == g_hover)
        return;
    // g_hover is changed before the messages go out, so handlers see the new state, and the old
    // control hears of the leaving before the new one hears of the entering.
    TControl* old = g_hover;
    g_hover = c;
    if (old)
        old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(old));
    if (c)
        c->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(c));
}
} // namespace

// The handlers of Event, one per family of events; members, so they reach the controls' insides.
struct PeerBridge::Events {
    static bool Mouse(TWinControl* c, QWidget* w, QEvent* e, bool custom);
    static bool Wheel(TWinControl* c, QEvent* e, bool custom);
    static bool Key(TWinControl* c, QWidget* w, QEvent* e, bool custom);
    static bool Focus(TWinControl* c, QEvent* e);
    static bool EnterLeave(TWinControl* c, QEvent* e);
    static bool Resize(TWinControl* c, QWidget* w, QEvent* e);
    static bool Move(TWinControl* c, QWidget* w);
    static bool ShowHide(TWinControl* c, QEvent* e);
    static bool Activation(TWinControl* c, QWidget* w, QEvent* e);
    static bool DragEnter(QEvent* e);
    static bool Drop(TWinControl* c, QEvent* e);
    static bool ToolTip(TWinControl* c, QWidget* w, QEvent* e);
    static bool WindowState(TWinControl* c, QWidget* w, QEvent* e);
    static bool Close(TWinControl* c, QEvent* e);
};

// Sends each Qt event to its handler. True means the event is dealt with; false leaves it to the
// widget's own handling. custom marks peers that the library draws and handles itself, so their
// mouse and key events mostly end here.
bool PeerBridge::Event(TWinControl* c, QWidget* w, QEvent* e, bool custom) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return Events::Mouse(c, w, e, custom);
    case QEvent::Wheel:
        return Events::Wheel(c, e, custom);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return Events::Key(c, w, e, custom);
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        return Events::Focus(c, e);
    case QEvent::Enter:
    case QEvent::Leave:
        return Events::EnterLeave(c, e);
    case QEvent::Resize:
        return Events::Resize(c, w, e);
    case QEvent::Move:
        return Events::Move(c, w);
    case QEvent::Show:
    case QEvent::Hide:
        return Events::ShowHide(c, e);
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        return Events::Activation(c, w, e);
    case QEvent::DragEnter:
        return Events::DragEnter(e);
    case QEvent::Drop:
        return Events::Drop(c, e);
    case QEvent::ToolTip:
        return Events::ToolTip(c, w, e);
    case QEvent::ContextMenu:
        // A custom peer sent WM_CONTEXTMENU on the right button's release already.
        return custom;
    case QEvent::WindowStateChange:
        return Events::WindowState(c, w, e);
    case QEvent::Close:
        return Events::Close(c, e);
    default:
        return false;
    }
}

// Finds the control an event belongs to, then sends the cursor message and the mouse message in
// its own coordinates. The widget is always c's; the target may be a graphic child or the control
// holding the capture.
bool PeerBridge::Events::Mouse(TWinControl* c, QWidget* w, QEvent* e, bool custom) {
    auto* me = static_cast<QMouseEvent*>(e);
    SyncModifiers(me->modifiers());
    QPoint local = me->position().toPoint();
    QPoint global = me->globalPosition().toPoint();
    vcl::g_mouseKnown = true;
    vcl::g_mousePos = global;
    TControl* target = c;
    TPoint p(local.x() - c->ClientOffset().x, local.y() - c->ClientOffset().y);
    // A capturing control gets everything, with coordinates from its own corner, which become
    // negative to the left of it or above it.
    if (TControl* cap = GetCaptureControl()) {
        target = cap;
        TPoint o = cap->ClientOrigin();
        p = TPoint(global.x() - o.x, global.y() - o.y);
        if (!cap->Parent() && !dynamic_cast<TWinControl*>(cap))
            target = c;
    } else if (TControl* child = c->ControlAtPos(p)) {
        // A windowed child has a peer that gets its own events, so only a graphic child is taken
        // as the target.
        if (!dynamic_cast<TWinControl*>(child)) {
            target = child;
            p = TPoint(p.x - child->Left(), p.y - child->Top());
        }
    }
    if (e->type() == QEvent::MouseMove) {
        // During capture the hover is frozen: controls under the pointer get no enter and leave
        // messages while another one is dragging.
        if (!GetCaptureControl())
            SetHover(target == c ? nullptr : target);
        SendSetCursor(c, WM_MOUSEMOVE);
        SendMouse(target, WM_MOUSEMOVE, KeysOf(me->buttons(), me->modifiers()), p.x, p.y);
        return custom;
    }
    UINT msg = 0;
    Qt::MouseButton b = me->button();
    // Both a press and a double click count as down, since Qt sends the second press of a pair as
    // a double click instead.
    bool down = e->type() != QEvent::MouseButtonRelease;
    // The double click comes with its press's time.
    bool dbl = e->type() == QEvent::MouseButtonDblClick && vcl::g_unpairedPress != me->timestamp();
    if (b == Qt::LeftButton)
        msg = dbl ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    else if (b == Qt::RightButton)
        msg = dbl ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    else if (b == Qt::MiddleButton)
        msg = dbl ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    // Other buttons have no message here and are left to Qt.
    if (!msg)
        return false;
    int vk = b == Qt::LeftButton ? VK_LBUTTON : b == Qt::RightButton ? VK_RBUTTON : VK_MBUTTON;
    vcl::msgq::SetKeyDown(vk, down);
    // The focus moves before the press is sent, so the control already has it when its MouseDown
    // runs. Qt's own widgets take care of this themselves.
    if (down && custom && c->TabStop() && w->focusPolicy() != Qt::NoFocus)
        w->setFocus(Qt::MouseFocusReason);
    if (down)
        SendSetCursor(c, msg);
    // The button pressed is put into the flags explicitly; at a release it must be missing from
    // them.
    SendMouse(target, msg, KeysOf(me->buttons() | (down ? b : Qt::NoButton), me->modifiers()), p.x,
              p.y);
    // As on Windows, the menu request follows the release of the right button and carries screen
    // coordinates, unlike the mouse messages.
    if (!down && b == Qt::RightButton) {
        TPoint sp(global.x(), global.y());
        target->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c->Handle()),
                        PackPoint(sp.x, sp.y));
    }
    return custom;
}

// Qt may pair presses on two different windows into a double click. A press at time 1200 on
// another window than the one before is recorded here; when the double click stamped 1200 arrives,
// Events::Mouse sends a plain press instead. A press on the same window clears the record.
void PeerBridge::WindowPressed(const QObject* window, ulong timestamp) {
    vcl::g_unpairedPress =
        window != vcl::g_pressWindow ? std::optional<ulong>(timestamp) : std::nullopt;
    vcl::g_pressWindow = window;
}

void PeerBridge::ForgetPress() {
    // The next press then counts as the first on its window and is not the second half of a double
    // click.
    vcl::g_pressWindow = nullptr;
}

bool PeerBridge::Events::Wheel(TWinControl* c, QEvent* e, bool custom) {
    auto* we = static_cast<QWheelEvent*>(e);
    SyncModifiers(we->modifiers());
    QPoint d = we->angleDelta();
    // Vertical movement goes first; the sideways one is used only when there is none, and it is
    // sent as WM_MOUSEHWHEEL. An event without either sends no message.
    int delta = d.y() != 0 ? d.y() : d.x();
    if (delta == 0)
        return custom;
    QPoint g = we->globalPosition().toPoint();
    WPARAM keys = KeysOf(we->buttons(), we->modifiers());
    // The flags sit in the low word and the signed movement in the high one, as Dispatch unpacks
    // them; the point is in screen coordinates.
    TMessage m{static_cast<UINT>(d.y() != 0 ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL),
               static_cast<WPARAM>(
                   MAKELONG(static_cast<WORD>(keys), static_cast<WORD>(static_cast<SHORT>(delta)))),
               PackPoint(g.x(), g.y()), 0};
    c->WindowProc(m);
    if (m.Result)
        return true;
    e->ignore(); // unhandled: the parent gets it
    return false;
}

namespace {
bool Pressable(TControl* c, const TWinControl* form) {
    // Every level below the form must be visible and enabled. The last line fails for a control
    // that does not belong to this form; the form's own state is not tested.
    for (; c && c != form; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return c == form;
}

// The first showing, enabled button of the form, in the order the children were added, that
// answers the key.
vcl::DialogButton* FindDialogButton(TWinControl* parent, const TWinControl* form, bool cancel) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* child = parent->Controls(i);
        if (auto* b = dynamic_cast<vcl::DialogButton*>(child))
            if ((cancel ? b->Cancel() : b->Default()) && Pressable(child, form))
                return b;
        if (auto* w = dynamic_cast<TWinControl*>(child))
            if (vcl::DialogButton* found = FindDialogButton(w, form, cancel))
                return found;
    }
    return nullptr;
}
} // namespace

bool vcl::PressDialogButton(TWinControl* focused, WORD key, TShiftState shift) {
    // Only a plain Return or Escape counts, and a control can claim the key for itself through
    // WantsDialogKey.
    if ((key != VK_RETURN && key != VK_ESCAPE) || !focused || shift.Contains(ssShift) ||
        shift.Contains(ssCtrl) || shift.Contains(ssAlt) || focused->WantsDialogKey(key))
        return false;
    TForm* form = GetParentForm(focused);
    if (!form)
        return false;
    vcl::DialogButton* button = nullptr;
    // On Return a focused button presses itself, Default or not. If it is disabled nothing is
    // pressed, and the form's Default button is not tried instead.
    if (auto* self = dynamic_cast<vcl::DialogButton*>(focused); self && key == VK_RETURN)
        button = focused->Enabled() ? self : nullptr;
    else
        button = FindDialogButton(form, form, key == VK_ESCAPE);
    if (!button)
        return false;
    button->Click();
    return true;
}

// Offers a key in a fixed order: message hook, shortcuts, the control, the dialog buttons, and
// last the characters it produces. The first to use it ends the sequence with true, so a shortcut
// is not also typed into the control.
bool PeerBridge::Events::Key(TWinControl* c, QWidget* w, QEvent* e, bool custom) {
    auto* ke = static_cast<QKeyEvent*>(e);
    int vk = VirtualKeyFromQt(ke->key(), ke->modifiers());
    bool down = e->type() == QEvent::KeyPress;
    bool alt = ke->modifiers() & Qt::AltModifier;
    // A key an inner peer left unhandled climbs to its parents: the hook and the
    // shortcuts see it once, at the first peer.
    const bool first = FirstPeerToSee(w);
    // The modifiers first: a modifier key's own event then sets its key as it goes.
    SyncModifiers(ke->modifiers());
    if (vk && first)
        vcl::msgq::SetKeyDown(vk, down);
    // The layout of a Windows key message: repeat count 1, bit 30 when the key was down before,
    // and bits 30 and 31 both set for a release.
    LPARAM l = 1 | (ke->isAutoRepeat() ? (1 << 30) : 0) | (down ? 0 : (3u << 30));
    // With Alt held the key goes out as a system key, which Dispatch treats like the ordinary one.
    UINT msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    // The application's message hook comes first, as for a message taken off the queue.
    if (vk && first) {
        MSG hooked{c->Handle(), msg, static_cast<WPARAM>(vk), l, GetTickCount(), {}};
        if (vcl::msgq::PreTranslateInput(hooked))
            return true;
    }
    TShiftState shift;
    if (ke->modifiers() & Qt::ShiftModifier)
        shift << ssShift;
    if (ke->modifiers() & Qt::ControlModifier)
        shift << ssCtrl;
    if (alt)
        shift << ssAlt;
    // Then the form's menus and action lists, the main form's and the data modules'.
    if (down && vk && first && vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU) {
        // Modifier keys alone form no shortcut. The control's own form is asked first and then the
        // application, which is told the form as well.
        const TShortCut sc = ShortCut(static_cast<WORD>(vk), shift);
        TForm* form = GetParentForm(c);
        if (form && vcl::DispatchShortCut(form, sc))
            return true;
        if (Application->IsShortCut(sc, form))
            return true;
    }
    if (vk) {
        // Sent straight to WindowProc, because the handlers answer by changing WParam in this very
        // message.
        TMessage m{msg, static_cast<WPARAM>(vk), l, 0};
        c->WindowProc(m);
        if (m.WParam == 0)
            return true; // a handler ate the key
        // Return and Escape the control left go to the form's Default and Cancel buttons.
        if (down && first && vcl::PressDialogButton(c, static_cast<WORD>(m.WParam), shift))
            return true;
    }
    // Text made with Ctrl held is not sent as characters; such keys are commands and have been
    // offered above.
    if (down && !ke->text().isEmpty() && !(ke->modifiers() & Qt::ControlModifier)) {
        // Characters go out as UTF-16 units, so one outside the basic plane arrives as two WM_CHAR
        // messages.
        std::u16string t = ke->text().toStdU16String();
        bool eaten = false;
        for (char16_t ch : t) {
            // Apart from the four listed codes, control characters produce no WM_CHAR.
            if (ch < 0x20 && ch != 8 && ch != 9 && ch != 13 && ch != 27)
                continue;
            MSG hooked{c->Handle(), WM_CHAR, ch, l, GetTickCount(), {}};
            if (first && vcl::msgq::PreTranslateInput(hooked)) {
                // One eaten unit is enough to stop the event, but the remaining ones are still
                // sent.
                eaten = true;
                continue;
            }
            TMessage m{WM_CHAR, ch, l, 0};
            c->WindowProc(m);
            if (m.WParam == 0)
                eaten = true;
        }
        if (eaten)
            return true;
    }
    return custom;
}

bool PeerBridge::Events::Focus(TWinControl* c, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        // The plain window message goes before the library's own CM_ENTER or CM_EXIT. The result
        // is false, so the Qt widget handles the focus change too.
        c->Perform(WM_SETFOCUS);
        c->Perform(CM_ENTER);
    } else {
        c->Perform(WM_KILLFOCUS);
        c->Perform(CM_EXIT);
    }
    return false;
}

bool PeerBridge::Events::EnterLeave(TWinControl* c, QEvent* e) {
    if (e->type() == QEvent::Enter) {
        c->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(c));
    } else {
        // The graphic child under the mouse is left first, then the control itself. A move would
        // not report it, as no more moves arrive here.
        SetHover(nullptr);
        c->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(c));
        c->Perform(WM_MOUSELEAVE);
    }
    return false;
}

// Takes over a size that came from outside. When the program sets the bounds, the control has
// stored them before the peer changes; the sizes then agree and nothing is sent a second time.
bool PeerBridge::Events::Resize(TWinControl* c, QWidget* w, QEvent* e) {
    auto* re = static_cast<QResizeEvent*>(e);
    if (re->size().width() != c->width_ || re->size().height() != c->height_) {
        // The window system resized us (a user drag, a maximise).
        QSize size = re->size();
        if (w->isWindow() && !w->isMinimized() && !w->isMaximized()) {
            // A hook may still change the size a user's drag proposes (snapping windows).
            const QRect g = w->geometry();
            // right and bottom lie one past the last pixel. A handler may edit the rectangle; it
            // is compared with the copy, and the window is set again only if something changed.
            RECT r{};
            r.left = g.left(), r.top = g.top();
            r.right = g.left() + size.width(), r.bottom = g.top() + size.height();
            const RECT proposed = r;
            c->Perform(WM_SIZING, kSizingBottomRight, reinterpret_cast<LPARAM>(&r));
            if (r.left != proposed.left || r.top != proposed.top || r.right != proposed.right ||
                r.bottom != proposed.bottom) {
                size = QSize(r.right - r.left, r.bottom - r.top);
                w->setGeometry(QRect(r.left, r.top, size.width(), size.height()));
            }
        }
        // The fields are set directly, because SetBounds would apply the size to the peer again.
        // The layout comes before the messages, so handlers find the children in their new places.
        c->width_ = size.width();
        c->height_ = size.height();
        c->Realign();
        WINDOWPOS pos{c->Handle(), nullptr, c->left_, c->top_, c->width_, c->height_, SWP_NOMOVE};
        c->Perform(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
        WPARAM kind = w->isMinimized()   ? SIZE_MINIMIZED
                      : w->isMaximized() ? SIZE_MAXIMIZED
                                         : SIZE_RESTORED;
        c->Perform(WM_SIZE, kind, PackPoint(c->width_, c->height_));
        if (w->isWindow())
            SizeMoved(c);
    }
    return false;
}

bool PeerBridge::Events::Move(TWinControl* c, QWidget* w) {
    // The place of a child is decided by the program, so only windows report moves.
    if (!w->isWindow())
        return false;
    QPoint p = w->geometry().topLeft();
    // If the place is already the one the control has stored, the program made the move and there
    // is nothing to tell.
    if (p.x() != c->left_ || p.y() != c->top_) {
        // The window system moved us (a user's drag, the window manager): a hook may still
        // change the place, as it may for a move the program makes (snapping windows).
        WINDOWPOS asked{
            c->Handle(), nullptr, p.x(), p.y(), c->width_, c->height_, SWP_NOSIZE | SWP_NOZORDER};
        c->Perform(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&asked));
        // The handler's changed place is applied to the window first; only then is it stored and
        // reported as final.
        if (asked.x != p.x() || asked.y != p.y()) {
            p = QPoint(asked.x, asked.y);
            w->setGeometry(QRect(p, w->geometry().size()));
        }
        c->left_ = p.x();
        c->top_ = p.y();
        WINDOWPOS pos{c->Handle(), nullptr, c->left_, c->top_, c->width_, c->height_, SWP_NOSIZE};
        c->Perform(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
        c->Perform(WM_MOVE, 0, PackPoint(p.x(), p.y()));
        SizeMoved(c);
    }
    return false;
}

bool PeerBridge::Events::ShowHide(TWinControl* c, QEvent* e) {
    // Spontaneous events come from the window system, for instance when a window is minimised;
    // only showing and hiding by the program is reported.
    if (!e->spontaneous())
        c->Perform(WM_SHOWWINDOW, e->type() == QEvent::Show ? TRUE : FALSE, 0);
    return false;
}

bool PeerBridge::Events::Activation(TWinControl* c, QWidget* w, QEvent* e) {
    // Qt sends activation to the widgets inside a window as well; the messages are meant for the
    // window alone.
    if (w->isWindow()) {
        bool active = e->type() == QEvent::WindowActivate;
        c->Perform(WM_NCACTIVATE, active);
        c->Perform(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE);
    }
    return false;
}

bool PeerBridge::Events::DragEnter(QEvent* e) {
    auto* de = static_cast<QDragEnterEvent*>(e);
    // Must accept here, or Qt delivers no drop. Whether the URLs are local files is sorted out in
    // Drop.
    if (de->mimeData()->hasUrls()) {
        de->acceptProposedAction();
        return true;
    }
    return false;
}

bool PeerBridge::Events::Drop(TWinControl* c, QEvent* e) {
    auto* de = static_cast<QDropEvent*>(e);
    if (!de->mimeData()->hasUrls())
        return false;
    // Freed by DragFinish once the data has been passed on, and right here when no local file was
    // in it.
    auto* drop = new DropData;
    for (const QUrl& u : de->mimeData()->urls())
        if (u.isLocalFile())
            drop->files.push_back(u.toLocalFile().toStdString());
    QPoint p = de->position().toPoint();
    drop->point = TPoint(p.x(), p.y());
    de->acceptProposedAction();
    // URLs that name no local file were left out. If none remains, the drop is finished without a
    // message.
    if (drop->files.empty()) {
        delete drop;
        return true;
    }
    // Posted on the system this comes from: the application's hook sees it first.
    MSG hooked{c->Handle(), WM_DROPFILES,   reinterpret_cast<WPARAM>(drop),
               0,           GetTickCount(), drop->point};
    if (vcl::msgq::PreTranslateInput(hooked))
        return true;
    // The receiver calls DragFinish; a window that ignores the message leaks nothing.
    TMessage m{WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0, 0};
    c->WindowProc(m);
    return true;
}

bool PeerBridge::Events::ToolTip(TWinControl* c, QWidget* w, QEvent* e) {
    auto* he = static_cast<QHelpEvent*>(e);
    TPoint p(he->pos().x() - c->ClientOffset().x, he->pos().y() - c->ClientOffset().y);
    TControl* target = c;
    // Disabled controls are included, so they can still explain themselves with a hint.
    if (TControl* child = c->ControlAtPos(p, true); child && !dynamic_cast<TWinControl*>(child))
        target = child;
    if (target != c)
        p = TPoint(p.x - target->Left(), p.y - target->Top());
    // A refused hint also removes the one still showing, which may belong to a neighbour on the
    // same widget.
    if (!vcl::HintAllowed(target)) {
        QToolTip::hideText();
        e->ignore();
    } else if (!vcl::ShowControlHint(target, p, TPoint(he->globalPos().x(), he->globalPos().y()),
                                     w)) {
        e->ignore();
    }
    return true;
}

bool PeerBridge::Events::WindowState(TWinControl* c, QWidget* w, QEvent* e) {
    // Minimised, maximised or restored by the window manager.
    if (!w->isWindow() || !e->spontaneous())
        return false;
    // The states are compared so that only a real change sends a command. Minimising is tested
    // first, because a minimised window can carry the maximised flag at the same time.
    const auto old = static_cast<QWindowStateChangeEvent*>(e)->oldState();
    const Qt::WindowStates now = w->windowState();
    WPARAM cmd = 0;
    if ((now & Qt::WindowMinimized) && !(old & Qt::WindowMinimized))
        cmd = SC_MINIMIZE;
    else if ((now & Qt::WindowMaximized) && !(old & Qt::WindowMaximized))
        cmd = SC_MAXIMIZE;
    else if (!(now & (Qt::WindowMinimized | Qt::WindowMaximized)) &&
             (old & (Qt::WindowMinimized | Qt::WindowMaximized)))
        cmd = SC_RESTORE;
    if (cmd)
        c->Perform(WM_SYSCOMMAND, cmd, 0);
    return false;
}

bool PeerBridge::Events::Close(TWinControl* c, QEvent* e) {
    // True means the control deals with the request itself; Qt must then not close the widget on
    // its own.
    if (c->PeerCloseRequested()) {
        e->ignore();
        return true;
    }
    return false;
}

// TCustomControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
    InitPeer(new VclWidget(this, true));
}
TCustomControl::~TCustomControl() = default;
TCanvas* TCustomControl::Canvas() {
    // Made on first use, so a control that does not draw has no canvas.
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>();
    return canvas_.get();
}

namespace {
// Binds the control's canvas to the painter for the length of Paint.
struct CanvasPaint {
    TCanvas* canvas;
    // Font and brush colour start from the control's properties at every paint, whatever the last
    // one left in the canvas.
    CanvasPaint(TCanvas* c, TControl* control, QPainter* painter) : canvas(c) {
        canvas->Font()->Assign(control->Font());
        canvas->Brush()->SetColor(control->Color());
        canvas->BindPainter(painter);
    }
    // The painter is gone after the paint, so the canvas must let go of it, also when Paint
    // throws.
    ~CanvasPaint() { canvas->Unbind(); }
};
} // namespace

void TCustomControl::PaintWindow(QPainter* painter) {
    {
        // The inner block ends the binding before the graphic children are painted; they come
        // after Paint and so lie on top.
        CanvasPaint bound(Canvas(), this, painter);
        Paint();
    }
    PaintControls(painter);
}

// TGraphicControl

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}
TGraphicControl::~TGraphicControl() = default;
TCanvas* TGraphicControl::Canvas() {
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>();
    return canvas_.get();
}
void TGraphicControl::Dispatch(void* Message) {
    TMessage& m = *static_cast<TMessage*>(Message);
    if (m.Msg == WM_PAINT) {
        // PaintControls lends the painter, already moved and clipped to this control; without it
        // there is nothing to draw on.
        if (!paintPainter_)
            return;
        CanvasPaint bound(Canvas(), this, paintPainter_);
        Paint();
        return;
    }
    TControl::Dispatch(Message);
}

// Cursor of the window under the mouse

HCURSOR SetCursor(HCURSOR cursor) {
    // Sets the cursor on the window whose WM_SETCURSOR is running. Outside of one it takes the
    // widget under the mouse.
    HCURSOR old = vcl::g_cursorHandle;
    vcl::g_cursorHandle = cursor;
    QWidget* w = nullptr;
    if (TWinControl* c = FindControl(vcl::g_cursorWnd))
        w = c->Peer();
    if (!w && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QPoint p = vcl::MousePos();
        w = QApplication::widgetAt(p);
    }
    // A null handle hides the pointer, for which Qt needs a blank cursor.
    if (w)
        w->setCursor(cursor ? *static_cast<QCursor*>(cursor) : QCursor(Qt::BlankCursor));
    return old;
}
HCURSOR GetCursor() {
    return vcl::g_cursorHandle;
}

// Capture and lookups

HWND SetCapture(HWND wnd) {
    // A null or unknown handle ends the capture. The previous holder is returned as a handle,
    // which is null if it was a graphic control.
    TControl* old = vcl::g_capture;
    vcl::g_capture = FindControl(wnd);
    auto* w = dynamic_cast<TWinControl*>(old);
    return w ? w->Handle() : nullptr;
}
BOOL ReleaseCapture() {
    TControl* old = vcl::g_capture;
    // Cleared before the message goes out, so a handler of WM_CAPTURECHANGED finds the capture
    // already gone.
    vcl::g_capture = nullptr;
    if (old)
        old->Perform(WM_CAPTURECHANGED);
    return TRUE;
}
HWND GetCapture() {
    auto* w = dynamic_cast<TWinControl*>(vcl::g_capture);
    if (w)
        return w->Handle();
    // A graphic control has no handle, so its parent's stands in for it.
    return vcl::g_capture && vcl::g_capture->Parent() ? vcl::g_capture->Parent()->Handle()
                                                      : nullptr;
}
TControl* GetCaptureControl() {
    return vcl::g_capture;
}
void SetCaptureControl(TControl* c) {
    vcl::g_capture = c;
}
TWinControl* FindControl(HWND wnd) {
    // Null for a null handle and for windows without the property, which the TWinControl
    // constructor and RecreateWnd set.
    return wnd ? static_cast<TWinControl*>(GetProp(wnd, "folioport.control")) : nullptr;
}
namespace vcl {

// The application must allow hints and the control must have one. Then the first control on the
// way up that does not follow its parent decides, or the topmost one if they all follow.
bool HintAllowed(TControl* control) {
    bool show = control && Application->ShowHint() && !control->Hint().empty();
    for (TControl* k = control; show && k; k = k->Parent()) {
        if (!k->ParentShowHint() || !k->Parent()) {
            show = k->ShowHint();
            break;
        }
    }
    return show;
}

bool ShowControlHint(TControl* control, const TPoint& clientPos, const TPoint& screenPos,
                     QWidget* peer) {
    THintInfo info;
    info.HintControl = control;
    info.CursorPos = clientPos;
    info.HintPos = screenPos;
    info.HintStr = GetShortHint(control->Hint());
    const std::string longHint = GetLongHint(control->Hint());
    // Zero, the result of an unhandled message, permits the hint. The control is asked first and
    // the application's handler second; both may change text and position through info, and an
    // empty text cancels it.
    bool canShow = control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
    if (canShow && Application->OnShowHint)
        Application->OnShowHint(info.HintStr, canShow, info);
    if (!canShow || info.HintStr.empty()) {
        QToolTip::hideText();
        return false;
    }
    // The long part goes to the application; it was cut from the control's hint before the
    // handlers ran, so their changes to the short text do not affect it.
    Application->SetHint(longHint);
    QToolTip::showText(QPoint(info.HintPos.x, info.HintPos.y), QString::fromStdString(info.HintStr),
                       peer);
    return true;
}

} // namespace vcl

// Climbs from Qt's innermost widget to the nearest VclWidget, then looks for a graphic child at
// that point. A widget that no longer has a control gives null, as does a point outside the
// program's windows.
TControl* FindDragTarget(const TPoint& screenPos, bool allowDisabled) {
    QWidget* w = QApplication::widgetAt(screenPos.x, screenPos.y);
    while (w) {
        if (auto* pw = dynamic_cast<VclWidget*>(w)) {
            TWinControl* c = pw->Control();
            if (!c)
                return nullptr;
            TPoint p = c->ScreenToClient(screenPos);
            TControl* child = c->ControlAtPos(p, allowDisabled);
            return child && !dynamic_cast<TWinControl*>(child) ? child : c;
        }
        w = w->parentWidget();
    }
    return nullptr;
}

void DragAcceptFiles(HWND wnd, BOOL accept) {
    // Unknown handles and controls without a peer are ignored.
    if (TWinControl* c = FindControl(wnd))
        if (c->Peer())
            c->Peer()->setAcceptDrops(accept != FALSE);
}
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
    auto* d = static_cast<DropData*>(drop);
    if (!d)
        return 0;
    // This index asks for the number of files.
    if (index == 0xFFFFFFFF)
        return static_cast<UINT>(d->files.size());
    if (index >= d->files.size())
        return 0;
    const std::string& f = d->files[index];
    // Cuts the name to fit and ends it with a zero: "abcdef" with size 4 stores "abc" and returns
    // 3. Without a buffer the full length comes back, so a caller needs one more byte than that.
    if (buffer && size > 0) {
        size_t n = std::min<size_t>(f.size(), size - 1);
        std::copy_n(f.data(), n, buffer);
        buffer[n] = 0;
        return static_cast<UINT>(n);
    }
    return static_cast<UINT>(f.size());
}
// The whole name without a buffer; a null drop or an index past the end gives an empty string.
std::string DragQueryFileName(HDROP drop, UINT index) {
    auto* d = static_cast<DropData*>(drop);
    return d && index < d->files.size() ? d->files[index] : std::string();
}
// The point is in the coordinates of the widget that took the drop.
BOOL DragQueryPoint(HDROP drop, POINT* pt) {
    auto* d = static_cast<DropData*>(drop);
    if (!d || !pt)
        return FALSE;
    *pt = d->point;
    return TRUE;
}
// Ends the life of the handle: no query may use it afterwards. Null is allowed.
void DragFinish(HDROP drop) {
    delete static_cast<DropData*>(drop);
}
