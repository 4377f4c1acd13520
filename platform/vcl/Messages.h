// The window-message model: a handle table of HWND ids, one message queue per thread,
// PostMessage / SendMessage across threads, message-only windows and window properties.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/Types.h"

struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
    WORD WParamLo() const { return LOWORD(WParam); }
    WORD WParamHi() const { return HIWORD(WParam); }
    WORD LParamLo() const { return LOWORD(static_cast<uintptr_t>(LParam)); }
    WORD LParamHi() const { return HIWORD(static_cast<uintptr_t>(LParam)); }
};

// Views of TMessage that the handlers of the Parts take by name.
using TWMPaint = TMessage;
using TWMSize = TMessage;
using TWMMouse = TMessage;
using TWMKey = TMessage;
using TWMSetFocus = TMessage;
using TWMKillFocus = TMessage;
using TWMEraseBkgnd = TMessage;
using TWMMouseWheel = TMessage;
using TWMDropFiles = TMessage;
using TWMSysCommand = TMessage;
using TWMSetCursor = TMessage;
using TWMMove = TMessage;
using TWMNCHitTest = TMessage;
using TWMWindowPosChanged = TMessage;
using TCMMouseWheel = TMessage;

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    TPoint pt;
};
using TMsg = MSG;

using TWndMethod = std::function<void(TMessage&)>;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// clang-format off
inline constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
    WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
    WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
    WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014,
    WM_SHOWWINDOW = 0x0018, WM_ACTIVATEAPP = 0x001C, WM_CANCELMODE = 0x001F, WM_SETCURSOR = 0x0020,
    WM_GETMINMAXINFO = 0x0024, WM_WINDOWPOSCHANGING = 0x0046, WM_WINDOWPOSCHANGED = 0x0047,
    WM_NOTIFY = 0x004E, WM_CONTEXTMENU = 0x007B, WM_NCHITTEST = 0x0084, WM_NCACTIVATE = 0x0086,
    WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONUP = 0x00A2, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106,
    WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114,
    WM_VSCROLL = 0x0115, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A, WM_MOUSEHWHEEL = 0x020E,
    WM_SIZING = 0x0214, WM_CAPTURECHANGED = 0x0215, WM_MOVING = 0x0216,
    WM_ENTERSIZEMOVE = 0x0231, WM_EXITSIZEMOVE = 0x0232, WM_DROPFILES = 0x0233,
    WM_MOUSEHOVER = 0x02A1, WM_MOUSELEAVE = 0x02A3, WM_CUT = 0x0300, WM_COPY = 0x0301,
    WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_PRINT = 0x0317, WM_PRINTCLIENT = 0x0318,
    WM_APP = 0x8000, WM_USER = 0x0400;

// Class-library notifications (CM_*) and reflected control notifications (CN_*).
inline constexpr UINT CM_BASE = 0xB000, CM_ACTIVATE = CM_BASE + 0, CM_DEACTIVATE = CM_BASE + 1,
    CM_ENABLEDCHANGED = CM_BASE + 11, CM_COLORCHANGED = CM_BASE + 12, CM_FONTCHANGED = CM_BASE + 13,
    CM_CURSORCHANGED = CM_BASE + 15, CM_PARENTCOLORCHANGED = CM_BASE + 16,
    CM_PARENTFONTCHANGED = CM_BASE + 18, CM_MOUSEENTER = CM_BASE + 19, CM_MOUSELEAVE = CM_BASE + 20,
    CM_VISIBLECHANGED = CM_BASE + 22, CM_TEXTCHANGED = CM_BASE + 24, CM_ENTER = CM_BASE + 28,
    CM_EXIT = CM_BASE + 29, CM_CANCELMODE = CM_BASE + 4, CM_SHOWHINTCHANGED = CM_BASE + 36,
    CM_HINTSHOW = CM_BASE + 48, CM_MOUSEWHEEL = CM_BASE + 67, CM_RELEASE = CM_BASE + 33;
inline constexpr UINT CN_BASE = 0xBC00, CN_COMMAND = CN_BASE + WM_COMMAND,
    CN_KEYDOWN = CN_BASE + WM_KEYDOWN, CN_KEYUP = CN_BASE + WM_KEYUP, CN_CHAR = CN_BASE + WM_CHAR,
    CN_NOTIFY = CN_BASE + WM_NOTIFY;

// Mouse-message key flags (wParam).
inline constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010;
inline constexpr int WHEEL_DELTA = 120;

inline constexpr WPARAM SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120;
inline constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
inline constexpr LRESULT HTCLIENT = 1, HTCAPTION = 2, HTTRANSPARENT = -1, HTNOWHERE = 0;

// WM_WINDOWPOSCHANGED / WM_WINDOWPOSCHANGING carry a WINDOWPOS in lParam.
struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0, y = 0, cx = 0, cy = 0;
    UINT flags = 0;
};
inline constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004,
                      SWP_NOACTIVATE = 0x0010, SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080;
inline constexpr WPARAM WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;

// Virtual-key codes.
inline constexpr int VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04,
    VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
    VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
    VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F, VK_LWIN = 0x5B, VK_RWIN = 0x5C,
    VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C,
    VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71,
    VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77,
    VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B, VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4, VK_RMENU = 0xA5;
// clang-format on

// Handle table and window procedures.
// A window belongs to the thread that allocated it; its messages run on that thread.
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND wnd);
BOOL IsWindow(HWND wnd);
BOOL DestroyWindow(HWND wnd);
DWORD GetWindowThreadProcessId(HWND wnd, DWORD* processId = nullptr);
// Replaces the method that receives the window's messages (for subclassing).
void SetWindowMethod(HWND wnd, TWndMethod method);
LRESULT DefWindowProc(HWND wnd, UINT msg, WPARAM w, LPARAM l);

// Window classes and raw window procedures, for code written against the Win32 calls.
using ATOM = WORD;
struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    void* hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};
using WNDCLASSA = WNDCLASS;
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<intptr_t>(-3));
inline constexpr int GWLP_WNDPROC = -4, GWLP_USERDATA = -21, GWL_USERDATA = -21;
struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0, cx = 0, y = 0, x = 0;
    LONG style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
// 0 when the name is taken (case-insensitive) or has no procedure.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* wc);
// Every window made here is a message-only window of the calling thread; WM_CREATE (with a
// CREATESTRUCT in lParam) runs before it returns, and -1 from it fails the creation.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* param);
HWND FindWindow(const char* className, const char* windowName);
LONG_PTR SetWindowLongPtr(HWND wnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtr(HWND wnd, int index);
LRESULT CallWindowProc(WNDPROC proc, HWND wnd, UINT msg, WPARAM w, LPARAM l);

// Posts to the queue of the window's thread; FALSE for a dead handle. A message whose window
// dies before it is dispatched is dropped. Messages from one sender keep their order.
BOOL PostMessage(HWND wnd, UINT msg, WPARAM w, LPARAM l);
// Same thread: a direct call. Another thread: blocks until that thread has handled it (its
// main loop, a modal loop or any wait that serves sent messages); the caller keeps serving
// messages sent to itself meanwhile. Answers 0 when the window is or becomes dead.
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM w, LPARAM l);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM w, LPARAM l);
// One id per name (case-insensitive) from 0xC000 up, the same for the whole process.
UINT RegisterWindowMessage(const char* name);

// Window properties.
BOOL SetProp(HWND wnd, const char* name, HANDLE data);
HANDLE GetProp(HWND wnd, const char* name);
HANDLE RemoveProp(HWND wnd, const char* name);

// Message loop pieces for threads that keep their own loop.
inline constexpr UINT PM_NOREMOVE = 0, PM_REMOVE = 1;
// Serves sent messages, then takes the first posted message (any window of this thread).
BOOL PeekMessage(MSG* msg, HWND wnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Blocks until a message arrives; FALSE for WM_QUIT.
BOOL GetMessage(MSG* msg, HWND wnd, UINT filterMin, UINT filterMax);
LRESULT DispatchMessage(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);
void PostQuitMessage(int exitCode);

DWORD GetCurrentThreadId();
// The thread that runs the user interface (the one that loaded the library, or the one that
// created the application object).
DWORD MainThreadID();
bool IsMainThread();

// Keyboard state as the translated input events left it (high bit: down; low bit: toggled).
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
DWORD GetTickCount();
BOOL GetCursorPos(POINT* point);

namespace vcl {

// The per-thread queue machinery the class library builds its loops on.
namespace msgq {
// Runs everything queued for the calling thread: sent messages, synchronised calls, posted
// messages (through the UI hook on the main thread), and the thread's apartment calls.
// Answers whether anything ran.
bool PumpThread();
// Runs only sent messages and synchronised calls (what a blocking wait keeps serving).
bool PumpUrgent();
// Waits until something is queued for the calling thread, `done` answers true (checked under
// the queue's lock, so WakeThread never gets lost) or `ms` passes (-1: no limit).
void WaitForWork(int ms, const std::function<bool()>& done = {});
// Wakes the thread's waits (for example when a thread it waits for ended).
void WakeThread(DWORD threadId);
// Runs `call` on `threadId` and waits for it, serving the caller's own urgent work meanwhile.
// Runs directly when `threadId` is the caller's. Answers false when that thread is gone.
bool CallOnThread(DWORD threadId, const std::function<void()>& call);
// Queues `call` for `threadId` without waiting; false when that thread is gone.
bool QueueOnThread(DWORD threadId, std::function<void()> call);
// The main thread's hook for posted messages (Application->OnMessage): answers true when the
// message was handled and must not be dispatched.
void SetMainMessageHook(std::function<bool(MSG&)> hook);
// Shows input the window system delivers straight to a window (keys, characters, dropped
// files) to that hook, as if it had been posted; true when the hook handled it.
bool PreTranslateInput(MSG& msg);
// Called (from any thread) when the main thread's queue receives work; the application wakes
// its Qt loop with it.
void SetMainWakeHandler(std::function<void()> wake);
// Pumps the calling thread's COM apartment queue, installed by the COM binding when present.
void SetApartmentPump(std::function<bool()> pump);
// Translated input keeps GetKeyState current.
void SetKeyDown(int virtualKey, bool down);
void MarkMainThread();
} // namespace msgq

} // namespace vcl
