// Drops files on the window under a screen point through the X drag-and-drop protocol
// (XDND 5), as a file manager does: enter, position, drop, then the file list handed over as
// the text/uri-list selection, until the target reports it finished.
// Usage: xdnd_drop X Y FILE...   (exit 0: the target accepted the drop)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Opened once in main and used by every helper below, so none of them may run before that.
Display* dpy;
// Passing False creates an atom the server does not know yet, so a name nobody has used still
// yields a valid atom to compare with.
Atom A(const char* name) {
    return XInternAtom(dpy, name, False);
}

// The deepest window under the point that carries XdndAware, walking down from the root.
Window FindTarget(int x, int y, long& version) {
    Window root = DefaultRootWindow(dpy), w = root, child = 0;
    Window found = 0;
    int tx, ty;
    // The point is translated from the root each time, so x and y stay root coordinates while w
    // descends. The call also reports the child of w under the point; zero means the bottom has
    // been reached.
    while (XTranslateCoordinates(dpy, root, w, x, y, &tx, &ty, &child)) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, w, A("XdndAware"), 0, 1, False, AnyPropertyType, &type, &format,
                               &n, &after, &data) == Success &&
            data && n > 0) {
            // A deeper match overwrites a shallower one, together with its version. Xlib returns
            // format 32 properties as an array of long, whatever the size of long, hence the cast.
            found = w;
            version = *reinterpret_cast<long*>(data);
        }
        if (data)
            XFree(data);
        if (!child)
            break;
        w = child;
    }
    return found;
}

// Sends one XDND client message. Slot 0 holds the source window, as the protocol wants in every
// message from the source; the meaning of l1 to l4 depends on the type. The flush matters because
// the main loop may sleep right afterwards.
void Send(Window target, Window source, const char* type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = A(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(dpy, target, False, NoEventMask, &e);
    XFlush(dpy);
}

std::string UriList(int count, char** files) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        list += "file://";
        for (const char* p = files[i]; *p; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            // Setting bit 32 folds ASCII capitals onto small letters, so one range test covers
            // both cases.
            if (std::strchr("/-_.~", c) || (c >= '0' && c <= '9') ||
                ((c | 32) >= 'a' && (c | 32) <= 'z'))
                list += static_cast<char>(c);
            else {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                list += hex;
            }
        }
        list += "\r\n";
    }
    return list;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s X Y FILE...\n", argv[0]);
        return 2;
    }
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const std::string uris = UriList(argc - 3, argv + 3);
    long version = 0;
    const Window target = FindTarget(x, y, version);
    if (!target) {
        std::fprintf(stderr, "no drop target at %d,%d\n", x, y);
        return 1;
    }
    // A tiny window that is never mapped: it owns the selection and receives the target's replies.
    const Window source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, 0);
    // Has to be selected before the property is changed; otherwise no PropertyNotify arrives and
    // XWindowEvent waits forever.
    XSelectInput(dpy, source, PropertyChangeMask);
    // A server timestamp for the selection and the messages.
    XChangeProperty(dpy, source, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("xdnd"), 4);
    XEvent ev;
    XWindowEvent(dpy, source, PropertyChangeMask, &ev);
    const Time now = ev.xproperty.time;
    // Ownership comes before XdndEnter because a target may ask for the data as soon as it hears
    // of the drag.
    XSetSelectionOwner(dpy, A("XdndSelection"), source, now);
    const Atom uriType = A("text/uri-list");
    // Speaks the lower of the target's version and 5.
    const long v = version < 5 ? version : 5;
    // The version sits in the top byte, so 5 gives 0x05000000. Bit 0 stays clear, which says that
    // the types are listed in the message itself, here just one.
    Send(target, source, "XdndEnter", v << 24, static_cast<long>(uriType), 0, 0);
    // Root coordinates share one slot, x in the high half: 300,200 is sent as 0x012C00C8.
    Send(target, source, "XdndPosition", 0, (static_cast<long>(x) << 16) | (y & 0xFFFF),
         static_cast<long>(now), static_cast<long>(A("XdndActionCopy")));

    // Makes sure XdndDrop is sent once: a target may send further status messages, and those after
    // the drop are skipped.
    enum { Positioning, Dropped } phase = Positioning;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // XNextEvent would block past the deadline, so the queue is polled every 10 ms.
        if (!XPending(dpy)) {
            usleep(10000);
            continue;
        }
        XNextEvent(dpy, &ev);
        if (ev.type == ClientMessage && ev.xclient.message_type == A("XdndStatus")) {
            if (phase != Positioning)
                continue;
            // Bit 0 of the status says whether the target would take the drop. On a refusal
            // XdndLeave ends the drag on the target's side.
            if (!(ev.xclient.data.l[1] & 1)) {
                Send(target, source, "XdndLeave", 0, 0, 0, 0);
                std::printf("drop refused\n");
                return 1;
            }
            Send(target, source, "XdndDrop", 0, static_cast<long>(now), 0, 0);
            phase = Dropped;
        } else if (ev.type == SelectionRequest) {
            XSelectionRequestEvent& r = ev.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            // None tells the requestor that the conversion failed; it is replaced only after the
            // data has been written to the requested property.
            reply.xselection.property = None;
            if (r.target == uriType || r.target == XA_STRING || r.target == A("UTF8_STRING")) {
                XChangeProperty(dpy, r.requestor, r.property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uris.data()),
                                static_cast<int>(uris.size()));
                reply.xselection.property = r.property;
            } else if (r.target == A("TARGETS")) {
                // Format 32 data is passed as an array of long-sized items, which Atom is, so the
                // array can be handed over directly.
                Atom targets[] = {uriType, A("TARGETS")};
                XChangeProperty(dpy, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(targets), 2);
                reply.xselection.property = r.property;
            }
            XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
            XFlush(dpy);
        } else if (ev.type == ClientMessage && ev.xclient.message_type == A("XdndFinished")) {
            // The accepted flag came with version 5; from an older target, XdndFinished alone
            // counts as success.
            const bool accepted = version < 5 || (ev.xclient.data.l[1] & 1);
            std::printf("drop %s\n", accepted ? "accepted" : "refused");
            XCloseDisplay(dpy);
            return accepted ? 0 : 1;
        }
    }
    std::printf("drop timed out\n");
    return 1;
}
