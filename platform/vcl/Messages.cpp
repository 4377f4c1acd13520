/*
 * Implements Win32-style windows, messages and thread queues on standard C++ threads. A handle
 * maps to a WindowEntry that names its owning thread, and PostMessage, cross-thread SendMessage
 * and CallOnThread put a QueueItem into that thread's ThreadQueue. The owner takes items out with
 * PumpThread, PumpUrgent or PeekMessage and runs the window's method on its own thread. A blocked
 * sender waits on its own queue, so it can serve sends aimed at it until Complete marks its
 * SendState done. Queue, table, hook and key state have separate mutexes, and handlers and hooks
 * run with none of these held.
 */
#include "platform/vcl/Messages.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <QCursor>
#include <QGuiApplication>

#include "platform/text/Text.h"

namespace {

struct SendState;
struct ThreadQueue;

// Posted items wait for an ordinary pump. Sent and Call items are urgent: they overtake posted
// ones and also run while their target thread is itself blocked in a send.
enum class ItemKind { Posted, Sent, Call };

struct QueueItem {
    ItemKind kind = ItemKind::Posted;
    MSG msg;
    // Used by Call items only; Posted and Sent items carry their work in msg.
    std::function<void()> call;
    std::shared_ptr<SendState> send; // Sent and Call items: the waiting sender
};

struct ThreadQueue {
    DWORD tid = 0;
    std::mutex m;
    std::condition_variable cv;
    std::deque<QueueItem> items;
    // Cleared under m when the thread ends. Enqueue tests it under the same lock, so no item can
    // slip in after the final release and leave its sender waiting.
    bool alive = true;
    // A flag rather than a queued item, so PeekMessage can report it ahead of posted messages.
    bool quit = false;
};

// What a blocked sender waits for; completion is signalled through the sender's own queue so
// that the sender can serve its own incoming sends in the same wait.
struct SendState {
    // Shared ownership keeps the mutex and condition variable valid for whichever thread completes
    // the send.
    std::shared_ptr<ThreadQueue> sender;
    bool done = false; // guarded by sender->m
    LRESULT result = 0;
};

void Complete(const std::shared_ptr<SendState>& s, LRESULT result) {
    // Posted items and calls from QueueOnThread have no waiting sender.
    if (!s)
        return;
    // The result is stored before done, under the mutex the sender tests done with, so the sender
    // can neither miss the notification nor read a result that is not yet set.
    std::lock_guard lock(s->sender->m);
    s->result = result;
    s->done = true;
    s->sender->cv.notify_all();
}

// Held by shared_ptr, so a message in progress keeps its entry alive even when the handler
// destroys the window.
struct WindowEntry {
    DWORD tid = 0;
    TWndMethod method;
    std::string className; // lower case; empty for AllocateHWnd windows
    std::string name;
    // Null for AllocateHWnd windows. DestroyWindow sends WM_DESTROY, and SetWindowLongPtr swaps
    // procedures, only where this is set.
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    std::map<std::string, HANDLE> props; // lower-case names
};

// Ids start at 1, which leaves 0 free to mean "no thread" in GetWindowThreadProcessId.
std::atomic<DWORD> g_nextThreadId{1};
std::atomic<DWORD> g_mainThreadId{0};

// Guards the window, queue, class and registered-message tables and the handle counter. It is not
// recursive: call Lookup or QueueOf before locking it, never while holding it.
std::mutex g_tableMutex;
std::unordered_map<uintptr_t, std::shared_ptr<WindowEntry>> g_windows;
// Never destroyed: a thread that frees itself may still be leaving (and erasing its queue)
// while the process runs its exit-time destructors.
std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>& g_queues =
    *new std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>();
// Handles go 0x1000, 0x1004, 0x1008 and so on, so a lower value means an older window.
uintptr_t g_nextHandle = 0x1000;
std::map<std::string, UINT> g_registeredMessages;
std::map<std::string, WNDCLASS> g_classes; // lower-case names; the name pointer is not kept

// Guards the three hooks below. Callers copy a hook under this lock and run the copy after
// releasing it, so a hook may call the setters itself.
std::mutex g_hookMutex;
std::function<bool(MSG&)> g_mainHook;
std::function<void()> g_mainWake;
std::function<bool()> g_apartmentPump;

std::mutex g_keyMutex;
uint8_t g_keyDown[256] = {};
uint8_t g_keyToggled[256] = {};

void ReleasePendingSends(ThreadQueue& q, HWND only);

// Owns the calling thread's queue; at thread exit the queue dies and its waiting senders go.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> q;
    QueueHolder() {
        q = std::make_shared<ThreadQueue>();
        q->tid = g_nextThreadId.fetch_add(1);
        std::lock_guard lock(g_tableMutex);
        g_queues[q->tid] = q;
    }
    ~QueueHolder() {
        {
            // Leaves the table first, so new lookups fail. A thread that already holds the queue
            // pointer then finds alive false, or its item is among those released below.
            std::lock_guard lock(g_tableMutex);
            g_queues.erase(q->tid);
        }
        ReleasePendingSends(*q, nullptr);
    }
};

// The first call on a thread creates its queue and id, so any thread that asks for its id can also
// receive messages.
ThreadQueue& CurrentQueue() {
    thread_local QueueHolder holder;
    return *holder.q;
}
std::shared_ptr<ThreadQueue> CurrentQueuePtr() {
    CurrentQueue();
    thread_local std::shared_ptr<ThreadQueue> self;
    // Cached per thread, so the table lock is taken for this only once.
    if (!self) {
        std::lock_guard lock(g_tableMutex);
        self = g_queues[CurrentQueue().tid];
    }
    return self;
}

// Captures the loading thread as the main thread.
struct MainThreadInit {
    // Runs during static initialization and needs the tables and counters above it to be
    // constructed already; keep this object below them.
    MainThreadInit() { g_mainThreadId = CurrentQueue().tid; }
} g_mainInit;

// Returns shared ownership, so the queue outlives a thread that exits just after the lookup.
std::shared_ptr<ThreadQueue> QueueOf(DWORD tid) {
    std::lock_guard lock(g_tableMutex);
    auto it = g_queues.find(tid);
    return it == g_queues.end() ? nullptr : it->second;
}

std::shared_ptr<WindowEntry> Lookup(HWND wnd) {
    std::lock_guard lock(g_tableMutex);
    auto it = g_windows.find(reinterpret_cast<uintptr_t>(wnd));
    return it == g_windows.end() ? nullptr : it->second;
}

// With a window, removes its posted and sent items and leaves calls and other windows' messages
// alone. With null, empties the queue and marks it dead. Each removed item's waiting sender is
// released with result 0.
void ReleasePendingSends(ThreadQueue& q, HWND only) {
    std::deque<QueueItem> released;
    {
        std::lock_guard lock(q.m);
        if (!only)
            q.alive = false;
        for (auto it = q.items.begin(); it != q.items.end();) {
            bool match = only ? (it->kind != ItemKind::Call && it->msg.hwnd == only) : true;
            if (match) {
                released.push_back(std::move(*it));
                it = q.items.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Done after q.m is released, because Complete locks the sender's queue. Holding both would
    // let two threads that release each other's sends deadlock.
    for (auto& item : released)
        Complete(item.send, 0);
}

void WakeMain() {
    std::function<void()> wake;
    {
        std::lock_guard lock(g_hookMutex);
        wake = g_mainWake;
    }
    if (wake)
        wake();
}

// Returns false when the target thread has no live queue; the item is then dropped and no sender
// may wait on it.
bool Enqueue(DWORD tid, QueueItem item) {
    auto q = QueueOf(tid);
    if (!q)
        return false;
    {
        std::lock_guard lock(q->m);
        if (!q->alive)
            return false;
        q->items.push_back(std::move(item));
        q->cv.notify_all();
    }
    // The condition variable reaches the main thread only if it waits there; the wake handler
    // covers other ways of waiting. It runs on the enqueuing thread, after the queue lock is
    // released.
    if (tid == g_mainThreadId)
        WakeMain();
    return true;
}

LRESULT CallWindow(const std::shared_ptr<WindowEntry>& entry, HWND wnd, UINT msg, WPARAM w,
                   LPARAM l) {
    TMessage m{msg, w, l, 0};
    TWndMethod method = entry->method; // survives a handler that replaces or frees it
    // A window without a method gets the default handling.
    if (method)
        method(m);
    else
        m.Result = DefWindowProc(wnd, msg, w, l);
    return m.Result;
}

// Runs on the queue's own thread with no lock held, so the handler may post, send or pump again.
void RunItem(QueueItem& item, bool viaHook) {
    switch (item.kind) {
    case ItemKind::Call:
        item.call();
        Complete(item.send, 0);
        return;
    case ItemKind::Sent: {
        // Looked up again because the window may have been destroyed since the send was queued;
        // the sender then gets 0.
        auto entry = Lookup(item.msg.hwnd);
        LRESULT r = entry ? CallWindow(entry, item.msg.hwnd, item.msg.message, item.msg.wParam,
                                       item.msg.lParam)
                          : 0;
        Complete(item.send, r);
        return;
    }
    case ItemKind::Posted:
        // Only PumpThread asks for the hook. A hook that returns true has consumed the message,
        // and the window does not see it.
        if (viaHook && GetCurrentThreadId() == g_mainThreadId) {
            std::function<bool(MSG&)> hook;
            {
                std::lock_guard lock(g_hookMutex);
                hook = g_mainHook;
            }
            if (hook && hook(item.msg))
                return;
        }
        DispatchMessage(&item.msg);
        return;
    }
}

// Takes the first item; `urgentOnly` skips posted messages.
bool TakeItem(ThreadQueue& q, bool urgentOnly, QueueItem& out) {
    std::lock_guard lock(q.m);
    for (auto it = q.items.begin(); it != q.items.end(); ++it) {
        // Skipped messages keep their place, so posted order is unchanged.
        if (urgentOnly && it->kind == ItemKind::Posted)
            continue;
        out = std::move(*it);
        q.items.erase(it);
        return true;
    }
    return false;
}

// Blocks until `state` is done, serving the caller's urgent work meanwhile.
void WaitForSend(ThreadQueue& self, const std::shared_ptr<SendState>& state) {
    for (;;) {
        QueueItem item;
        bool have = false;
        {
            std::unique_lock lock(self.m);
            for (;;) {
                // done is guarded by the sender's mutex, which is self.m here, so testing it and
                // starting to wait are one step for Complete.
                if (state->done)
                    return;
                // Without this, two threads could block each other for good: A sends to B, and B's
                // handler sends back to A. A finds that item here, runs it, and B can then finish
                // and complete A's send.
                for (auto it = self.items.begin(); it != self.items.end(); ++it) {
                    if (it->kind == ItemKind::Posted)
                        continue;
                    item = std::move(*it);
                    self.items.erase(it);
                    have = true;
                    break;
                }
                if (have)
                    break;
                self.cv.wait(lock);
            }
        }
        // Outside the lock, since the handler may use this queue.
        RunItem(item, false);
    }
}

} // namespace

// The window belongs to the calling thread, and its messages run there. The method may be null, as
// when CreateWindowEx fills it in afterwards.
HWND AllocateHWnd(TWndMethod method) {
    auto entry = std::make_shared<WindowEntry>();
    entry->tid = GetCurrentThreadId();
    entry->method = std::move(method);
    std::lock_guard lock(g_tableMutex);
    uintptr_t id = g_nextHandle;
    g_nextHandle += 4; // handles are never reused
    g_windows[id] = entry;
    return reinterpret_cast<HWND>(id);
}

void DeallocateHWnd(HWND wnd) {
    DestroyWindow(wnd);
}

BOOL DestroyWindow(HWND wnd) {
    // Class windows hear of their end, as their procedures expect.
    if (auto e = Lookup(wnd); e && e->proc && e->tid == GetCurrentThreadId())
        CallWindow(e, wnd, WM_DESTROY, 0, 0);
    std::shared_ptr<WindowEntry> entry;
    {
        std::lock_guard lock(g_tableMutex);
        // Searched again because the WM_DESTROY handler may have destroyed the window itself; this
        // outer call then returns FALSE.
        auto it = g_windows.find(reinterpret_cast<uintptr_t>(wnd));
        if (it == g_windows.end())
            return FALSE;
        entry = it->second;
        g_windows.erase(it);
    }
    // Comes after the erase: a SendMessage that enqueues later sees that the window is gone and
    // releases its own item.
    if (auto q = QueueOf(entry->tid))
        ReleasePendingSends(*q, wnd);
    return TRUE;
}

BOOL IsWindow(HWND wnd) {
    return Lookup(wnd) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND wnd, DWORD* processId) {
    if (processId)
        *processId = 1;
    auto e = Lookup(wnd);
    return e ? e->tid : 0;
}

void SetWindowMethod(HWND wnd, TWndMethod method) {
    if (auto e = Lookup(wnd))
        e->method = std::move(method);
}

// Returns 0 for an incomplete class or a name already taken, ignoring ASCII case. The first class
// registered gets 0xC001, as the size is read after the insertion.
ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    std::lock_guard lock(g_tableMutex);
    auto key = text::AsciiLower(wc->lpszClassName);
    if (g_classes.count(key))
        return 0;
    WNDCLASS copy = *wc;
    // The caller's strings may not outlive this call, so the stored copy keeps neither pointer.
    // GetClassInfo therefore hands back null names.
    copy.lpszClassName = nullptr;
    copy.lpszMenuName = nullptr;
    g_classes[key] = copy;
    return static_cast<ATOM>(0xC000 + g_classes.size());
}

BOOL UnregisterClass(const char* className, HINSTANCE) {
    if (!className)
        return FALSE;
    std::lock_guard lock(g_tableMutex);
    return g_classes.erase(text::AsciiLower(className)) ? TRUE : FALSE;
}

BOOL GetClassInfo(HINSTANCE, const char* className, WNDCLASS* wc) {
    if (!className || !wc)
        return FALSE;
    std::lock_guard lock(g_tableMutex);
    auto it = g_classes.find(text::AsciiLower(className));
    if (it == g_classes.end())
        return FALSE;
    *wc = it->second;
    return TRUE;
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* param) {
    WNDCLASS wc;
    if (!GetClassInfo(instance, className, &wc))
        return nullptr;
    WNDPROC proc = wc.lpfnWndProc;
    // Created without a method, since the lambda below needs the handle and the entry.
    HWND wnd = AllocateHWnd(nullptr);
    auto entry = Lookup(wnd);
    entry->className = text::AsciiLower(className);
    entry->name = windowName ? windowName : "";
    entry->proc = proc;
    // The procedure is read at each message so that SetWindowLongPtr(GWLP_WNDPROC) subclasses.
    std::weak_ptr<WindowEntry> weak = entry;
    // Captures a weak pointer because the entry owns this lambda; a shared one would form a cycle
    // and the entry would never be freed.
    entry->method = [wnd, weak](TMessage& m) {
        auto e = weak.lock();
        WNDPROC p = e ? e->proc : nullptr;
        m.Result =
            p ? p(wnd, m.Msg, m.WParam, m.LParam) : DefWindowProc(wnd, m.Msg, m.WParam, m.LParam);
    };
    // Lives on this stack frame, so a WM_CREATE handler may use it only during the call.
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width, cs.cy = height, cs.x = x, cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // The window belongs to this thread, so this is a direct call. An answer of -1 cancels the
    // creation, and DestroyWindow then also sends WM_DESTROY to the procedure.
    if (SendMessage(wnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(wnd);
        return nullptr;
    }
    return wnd;
}

// A null argument matches anything. Class names ignore ASCII case; window names must match
// exactly.
HWND FindWindow(const char* className, const char* windowName) {
    std::lock_guard lock(g_tableMutex);
    std::string cls = className ? text::AsciiLower(className) : std::string();
    uintptr_t best = 0;
    for (auto& [id, e] : g_windows) {
        if (className && e->className != cls)
            continue;
        if (windowName && e->name != windowName)
            continue;
        // With no criteria at all, AllocateHWnd windows are left out.
        if (e->className.empty() && !className && !windowName)
            continue;
        // The hash table has no useful order, so the lowest handle, the oldest match, is chosen to
        // keep the answer stable.
        if (!best || id < best)
            best = id;
    }
    return reinterpret_cast<HWND>(best);
}

LONG_PTR SetWindowLongPtr(HWND wnd, int index, LONG_PTR value) {
    auto e = Lookup(wnd);
    if (!e)
        return 0;
    // Locked only after Lookup, which takes the same mutex.
    std::lock_guard lock(g_tableMutex);
    LONG_PTR old = 0;
    if (index == GWLP_USERDATA) {
        old = e->userData;
        e->userData = value;
    } else if (index == GWLP_WNDPROC && e->proc) {
        // The old procedure is returned so that a subclass can pass messages on through
        // CallWindowProc. Windows without a procedure stay unchanged and give 0.
        old = reinterpret_cast<LONG_PTR>(e->proc);
        e->proc = reinterpret_cast<WNDPROC>(value);
    }
    return old;
}

LONG_PTR GetWindowLongPtr(HWND wnd, int index) {
    auto e = Lookup(wnd);
    if (!e)
        return 0;
    std::lock_guard lock(g_tableMutex);
    if (index == GWLP_USERDATA)
        return e->userData;
    if (index == GWLP_WNDPROC)
        return reinterpret_cast<LONG_PTR>(e->proc);
    return 0;
}

LRESULT CallWindowProc(WNDPROC proc, HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    return proc ? proc(wnd, msg, w, l) : DefWindowProc(wnd, msg, w, l);
}

LRESULT DefWindowProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_NCHITTEST ? HTCLIENT : 0;
}

// TRUE means queued, not handled: the message is dropped if the window is destroyed first.
BOOL PostMessage(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    auto e = Lookup(wnd);
    if (!e)
        return FALSE;
    QueueItem item;
    item.msg = MSG{wnd, msg, w, l, GetTickCount(), {}};
    return Enqueue(e->tid, std::move(item)) ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM w, LPARAM l) {
    QueueItem item;
    // With no window, the message reaches the main hook or a PeekMessage caller; DispatchMessage
    // ignores it.
    item.msg = MSG{nullptr, msg, w, l, GetTickCount(), {}};
    return Enqueue(threadId, std::move(item)) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    auto e = Lookup(wnd);
    if (!e)
        return 0;
    // Same-thread sends call the window directly and so run before anything already queued.
    if (e->tid == GetCurrentThreadId())
        return CallWindow(e, wnd, msg, w, l);
    auto state = std::make_shared<SendState>();
    state->sender = CurrentQueuePtr();
    QueueItem item;
    item.kind = ItemKind::Sent;
    item.msg = MSG{wnd, msg, w, l, GetTickCount(), {}};
    item.send = state;
    if (!Enqueue(e->tid, std::move(item)))
        return 0;
    // The window may have died between the lookup and the enqueue.
    if (!IsWindow(wnd)) {
        // DestroyWindow may have released the queue before this item arrived. Releasing again
        // completes the send with 0, so the wait below ends.
        if (auto q = QueueOf(e->tid))
            ReleasePendingSends(*q, wnd);
    }
    WaitForSend(CurrentQueue(), state);
    return state->result;
}

UINT RegisterWindowMessage(const char* name) {
    if (!name || !*name)
        return 0;
    std::lock_guard lock(g_tableMutex);
    auto key = text::AsciiLower(name);
    auto it = g_registeredMessages.find(key);
    if (it != g_registeredMessages.end())
        return it->second;
    // The size is read before the insertion, so the first name gets 0xC000 and the second 0xC001.
    // Names are never removed, which keeps the ids distinct.
    UINT id = 0xC000 + static_cast<UINT>(g_registeredMessages.size());
    g_registeredMessages[key] = id;
    return id;
}

BOOL SetProp(HWND wnd, const char* name, HANDLE data) {
    if (!name)
        return FALSE;
    std::lock_guard lock(g_tableMutex);
    auto it = g_windows.find(reinterpret_cast<uintptr_t>(wnd));
    if (it == g_windows.end())
        return FALSE;
    // Names ignore ASCII case, and setting a name again replaces its value.
    it->second->props[text::AsciiLower(name)] = data;
    return TRUE;
}

HANDLE GetProp(HWND wnd, const char* name) {
    if (!name)
        return nullptr;
    std::lock_guard lock(g_tableMutex);
    auto it = g_windows.find(reinterpret_cast<uintptr_t>(wnd));
    if (it == g_windows.end())
        return nullptr;
    auto p = it->second->props.find(text::AsciiLower(name));
    return p == it->second->props.end() ? nullptr : p->second;
}

HANDLE RemoveProp(HWND wnd, const char* name) {
    if (!name)
        return nullptr;
    std::lock_guard lock(g_tableMutex);
    auto it = g_windows.find(reinterpret_cast<uintptr_t>(wnd));
    if (it == g_windows.end())
        return nullptr;
    auto p = it->second->props.find(text::AsciiLower(name));
    if (p == it->second->props.end())
        return nullptr;
    // Only the table entry goes; the handle itself is returned to the caller untouched.
    HANDLE h = p->second;
    it->second->props.erase(p);
    return h;
}

BOOL PeekMessage(MSG* msg, HWND wnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    // Serves waiting senders before looking at posted messages. It must come before the lock
    // below, since it takes the same mutex.
    vcl::msgq::PumpUrgent();
    ThreadQueue& q = CurrentQueue();
    std::lock_guard lock(q.m);
    // Quit ignores the window and message filters. Peeking without PM_REMOVE leaves it pending.
    if (q.quit) {
        if (removeFlags & PM_REMOVE)
            q.quit = false;
        *msg = MSG{nullptr, WM_QUIT, 0, 0, GetTickCount(), {}};
        return TRUE;
    }
    for (auto it = q.items.begin(); it != q.items.end(); ++it) {
        if (it->kind != ItemKind::Posted)
            continue;
        if (wnd && it->msg.hwnd != wnd)
            continue;
        // Two zeros mean no filter. Otherwise both ends are included: with 5 and 10, messages 5
        // and 10 pass and 11 is skipped.
        if ((filterMin || filterMax) &&
            (it->msg.message < filterMin || it->msg.message > filterMax))
            continue;
        *msg = it->msg;
        if (removeFlags & PM_REMOVE)
            q.items.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessage(MSG* msg, HWND wnd, UINT filterMin, UINT filterMax) {
    for (;;) {
        if (PeekMessage(msg, wnd, filterMin, filterMax, PM_REMOVE))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        // A wake-up does not promise a matching message, so the loop peeks again.
        vcl::msgq::WaitForWork(-1);
    }
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd)
        return 0;
    auto e = Lookup(msg->hwnd);
    if (!e || e->tid != GetCurrentThreadId())
        return 0; // dead window: dropped
    return CallWindow(e, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

// Affects the calling thread only. Repeated calls before the flag is read yield a single WM_QUIT.
void PostQuitMessage(int) {
    ThreadQueue& q = CurrentQueue();
    std::lock_guard lock(q.m);
    q.quit = true;
    q.cv.notify_all();
}

DWORD GetCurrentThreadId() {
    return CurrentQueue().tid;
}
DWORD MainThreadID() {
    return g_mainThreadId;
}
bool IsMainThread() {
    return GetCurrentThreadId() == g_mainThreadId;
}

// The state as the translated input events (and SetKeyDown) left it: what a handler reads is
// the keyboard at its event, not at the moment it asks.
SHORT GetKeyState(int vk) {
    if (vk < 0 || vk > 255)
        return 0;
    std::lock_guard lock(g_keyMutex);
    // Bit 0x8000 means down and bit 1 means toggled, so a key that is both gives 0x8001, which is
    // negative as a SHORT.
    return static_cast<SHORT>((g_keyDown[vk] ? 0x8000 : 0) | (g_keyToggled[vk] ? 1 : 0));
}

// The keyboard now: the modifiers also as the window system reports them at this moment.
SHORT GetAsyncKeyState(int vk) {
    SHORT state = GetKeyState(vk);
    // Without a QGuiApplication there is no window system to ask, so the stored state is the
    // answer.
    if ((state & 0x8000) || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return state;
    const auto mods = QGuiApplication::queryKeyboardModifiers();
    bool down = false;
    if (vk == VK_SHIFT || vk == VK_LSHIFT)
        down = mods & Qt::ShiftModifier;
    else if (vk == VK_CONTROL || vk == VK_LCONTROL)
        down = mods & Qt::ControlModifier;
    else if (vk == VK_MENU || vk == VK_LMENU)
        down = mods & Qt::AltModifier;
    // Adds only the down bit, so the toggle bit from GetKeyState is kept.
    return static_cast<SHORT>(state | (down ? 0x8000 : 0));
}

DWORD GetTickCount() {
    using namespace std::chrono;
    // Keeps the low bits of a monotonic clock, so the count wraps. Unsigned subtraction still
    // gives the elapsed time: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

BOOL GetCursorPos(POINT* point) {
    if (!point)
        return FALSE;
    QPoint p = QCursor::pos();
    point->x = p.x();
    point->y = p.y();
    return TRUE;
}

namespace vcl::msgq {

bool PumpThread() {
    ThreadQueue& q = CurrentQueue();
    bool any = false;
    // Only what is queued now: work queued by the handlers waits for the next pump.
    size_t budget;
    {
        // With three items queued, a handler that posts a fourth leaves it for the next pump, so a
        // handler that reposts itself cannot hold the caller here.
        std::lock_guard lock(q.m);
        budget = q.items.size();
    }
    QueueItem item;
    while (budget-- > 0 && TakeItem(q, false, item)) {
        RunItem(item, true);
        any = true;
    }
    std::function<bool()> pump;
    {
        std::lock_guard lock(g_hookMutex);
        pump = g_apartmentPump;
    }
    // The apartment pump runs on each call, even with an empty queue, and its work counts in the
    // result.
    if (pump && pump())
        any = true;
    return any;
}

// Has no budget: it also runs urgent items that arrive while it works, and stops when only posted
// ones remain.
bool PumpUrgent() {
    ThreadQueue& q = CurrentQueue();
    bool any = false;
    QueueItem item;
    while (TakeItem(q, true, item)) {
        RunItem(item, false);
        any = true;
    }
    return any;
}

// Returns at once if there is work, quit is set or done() holds. Otherwise it sleeps until one
// notification or the timeout, so callers must check their condition again. A negative ms sets no
// time limit.
void WaitForWork(int ms, const std::function<bool()>& done) {
    ThreadQueue& q = CurrentQueue();
    std::unique_lock lock(q.m);
    // done() runs with this queue's mutex held, so it must not post to or pump this thread.
    if (!q.items.empty() || q.quit || (done && done()))
        return;
    if (ms < 0)
        q.cv.wait(lock);
    else
        q.cv.wait_for(lock, std::chrono::milliseconds(ms));
}

void WakeThread(DWORD threadId) {
    if (auto q = QueueOf(threadId)) {
        // Taking the lock keeps the notification from falling between a waiter's done() test and
        // its sleep. Change the awaited state before calling WakeThread.
        std::lock_guard lock(q->m);
        q->cv.notify_all();
    }
    if (threadId == g_mainThreadId)
        WakeMain();
}

// Blocks until the call has been dealt with, serving the caller's own urgent items meanwhile.
// Returns false if the target thread has no live queue.
bool CallOnThread(DWORD threadId, const std::function<void()>& call) {
    if (threadId == GetCurrentThreadId()) {
        call();
        return true;
    }
    auto state = std::make_shared<SendState>();
    state->sender = CurrentQueuePtr();
    QueueItem item;
    item.kind = ItemKind::Call;
    item.call = call;
    item.send = state;
    if (!Enqueue(threadId, std::move(item)))
        return false;
    WaitForSend(CurrentQueue(), state);
    return true;
}

// Does not wait, so the call must own or outlive whatever it captures. It runs as an urgent item,
// ahead of posted messages.
bool QueueOnThread(DWORD threadId, std::function<void()> call) {
    QueueItem item;
    item.kind = ItemKind::Call;
    item.call = std::move(call);
    return Enqueue(threadId, std::move(item));
}

void SetMainMessageHook(std::function<bool(MSG&)> hook) {
    std::lock_guard lock(g_hookMutex);
    g_mainHook = std::move(hook);
}

// The handler may run on any thread that queues work for or wakes the main thread.
void SetMainWakeHandler(std::function<void()> wake) {
    std::lock_guard lock(g_hookMutex);
    g_mainWake = std::move(wake);
}

void SetApartmentPump(std::function<bool()> pump) {
    std::lock_guard lock(g_hookMutex);
    g_apartmentPump = std::move(pump);
}

void SetKeyDown(int vk, bool down) {
    if (vk < 0 || vk > 255)
        return;
    std::lock_guard lock(g_keyMutex);
    // Toggles only when the key goes from up to down, so auto-repeat does not count: down, down,
    // up, down flips the bit twice and leaves it where it began.
    if (down && !g_keyDown[vk])
        g_keyToggled[vk] ^= 1;
    g_keyDown[vk] = down;
}

// Moves the main role to the calling thread, for when the loading thread is not the one that pumps
// with the hooks.
void MarkMainThread() {
    g_mainThreadId = GetCurrentThreadId();
}

} // namespace vcl::msgq
