/*
 * Makes windows snap to one another and to the edges of the screen, and lets windows that touch
 * move as a group. The free functions adjust a proposed rectangle against one other window or the
 * work areas. TKivMagnetic hooks the window procedure of its control and hands proposed moves and
 * sizes to the manager before the system applies them. TKivMagneticManager tries its members in
 * turn and keeps the pairs in contact in FStuckPairs. WM_WINDOWPOSCHANGING must come before
 * WM_MOVE, since Move works out the distance from the LastRect stored there.
 */
#include "components/effects/KivMagnetic.h"

#include "platform/vcl/Forms.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace Magnetic {

namespace {

// A static inside the function is created on first use, so it is ready even for a caller that runs
// during static initialisation.
std::unique_ptr<TWindowSystem>& Installed() {
    static std::unique_ptr<TWindowSystem> system = std::make_unique<TWindowSystem>();
    return system;
}

// Ranges that only touch don't overlap: for 0..10 and 10..20 the test 10 < 10 fails.
bool Overlap(LONG a1, LONG a2, LONG b1, LONG b2) {
    return a1 < b2 && b1 < a2;
}

bool Intersects(const TRect& a, const TRect& b) {
    return Overlap(a.left, a.right, b.left, b.right) && Overlap(a.top, a.bottom, b.top, b.bottom);
}

} // namespace

// Gives screen coordinates for child controls too, so that rectangles of different windows can be
// compared. A handle without a control yields a default rectangle.
TRect TWindowSystem::WindowRect(HWND wnd) const {
    TWinControl* c = FindControl(wnd);
    if (!c)
        return {};
    if (!c->Parent())
        return c->BoundsRect();
    const TPoint origin = c->Parent()->ClientToScreen(TPoint(c->Left(), c->Top()));
    return TRect(origin.x, origin.y, origin.x + c->Width(), origin.y + c->Height());
}

std::vector<TRect> TWindowSystem::WorkAreas() const {
    std::vector<TRect> areas;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->availableGeometry();
        // Adds the width to the left edge because QRect::right() is one less: a screen from 0 with
        // width 1920 has right() 1919, while the rectangles here end at 1920.
        areas.emplace_back(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
    }
    return areas;
}

// The reference holds only until the next SetWindowSystem, which destroys the object behind it.
const TWindowSystem& WindowSystem() {
    return *Installed();
}

// Null puts the standard implementation back, so WindowSystem() has an object to return in either
// case.
void SetWindowSystem(std::unique_ptr<TWindowSystem> system) {
    Installed() = system ? std::move(system) : std::make_unique<TWindowSystem>();
}

// The limit itself is excluded: with size 10 a gap of 9 snaps and a gap of 10 doesn't. A size of 0
// never snaps.
bool IsMagnetic(int a, int b, int size) {
    return std::abs(a - b) < size;
}

// Names the side of the moving window that is near the opposite side of the other one. The two
// must also overlap along the shared edge, so windows that meet only at a corner don't count. If
// several sides qualify, the order left, top, right, bottom decides.
TKivMagneticSide IsMagnetic(const TRect& other, const TRect& moving, int size) {
    const bool vertical = Overlap(moving.top, moving.bottom, other.top, other.bottom);
    const bool horizontal = Overlap(moving.left, moving.right, other.left, other.right);
    if (IsMagnetic(other.right, moving.left, size) && vertical)
        return msLeft;
    if (IsMagnetic(other.bottom, moving.top, size) && horizontal)
        return msTop;
    if (IsMagnetic(other.left, moving.right, size) && vertical)
        return msRight;
    if (IsMagnetic(other.top, moving.bottom, size) && horizontal)
        return msBottom;
    return msNone;
}

// Snaps a move and keeps the size. A rectangle whose size differs from the current window is a
// resize and is refused here; SizeChanging takes those.
TKivMagneticSide PositionChanging(HWND other, HWND moving, int size, TRect& rect) {
    const TRect cur = WindowSystem().WindowRect(moving);
    const TRect o = WindowSystem().WindowRect(other);
    if (rect.Width() != cur.Width() || rect.Height() != cur.Height())
        return msNone;
    const TKivMagneticSide side = IsMagnetic(o, rect, size);
    switch (side) {
    case msLeft:
        rect.left = o.right;
        break;
    case msTop:
        rect.top = o.bottom;
        break;
    case msRight:
        // Moves left by the gap on the right: with the other window at 500 and a proposal of
        // 290..490, left becomes 300, and the end of the function sets right to 500.
        rect.left += o.left - rect.right;
        break;
    case msBottom:
        rect.top += o.top - rect.bottom;
        break;
    case msNone:
        return msNone;
    }
    // Only left and top move here; right and bottom keep their proposed values until the end.
    if (side == msLeft || side == msRight) {
        // Having snapped to one edge, the window also lines up with the other's ends. The top is
        // tested after a bottom match may have moved it, so if both fit, the top alignment stands.
        if (IsMagnetic(rect.bottom, o.bottom, size))
            rect.top += o.bottom - rect.bottom;
        if (IsMagnetic(rect.top, o.top, size))
            rect.top = o.top;
    } else {
        // The same alignment for windows above one another, where the left edge has the last word.
        if (IsMagnetic(rect.right, o.right, size))
            rect.left += o.right - rect.right;
        if (IsMagnetic(rect.left, o.left, size))
            rect.left = o.left;
    }
    rect.right = rect.left + cur.Width();
    rect.bottom = rect.top + cur.Height();
    return side;
}

// Counterpart of PositionChanging for a resize: only the edge that snaps is changed and the
// opposite one stays, so the size may change. A proposal with the current size is refused.
TKivMagneticSide SizeChanging(HWND other, HWND moving, int size, TRect& rect) {
    const TRect cur = WindowSystem().WindowRect(moving);
    if (rect.Width() == cur.Width() && rect.Height() == cur.Height())
        return msNone;
    const TRect o = WindowSystem().WindowRect(other);
    const TKivMagneticSide side = IsMagnetic(o, rect, size);
    switch (side) {
    case msLeft:
        rect.left = o.right;
        break;
    case msTop:
        rect.top = o.bottom;
        break;
    case msRight:
        rect.right = o.left;
        break;
    case msBottom:
        rect.bottom = o.top;
        break;
    case msNone:
        return msNone;
    }
    // The ends are aligned independently here, so both can match and give the window the other's
    // full height or width.
    if (side == msLeft || side == msRight) {
        if (IsMagnetic(rect.top, o.top, size))
            rect.top = o.top;
        if (IsMagnetic(rect.bottom, o.bottom, size))
            rect.bottom = o.bottom;
    } else {
        if (IsMagnetic(rect.left, o.left, size))
            rect.left = o.left;
        if (IsMagnetic(rect.right, o.right, size))
            rect.right = o.right;
    }
    return side;
}

// Snaps to the work areas of the screens and returns a bit set of the sides that snapped, 0 for
// none. An unchanged size is treated as a move, anything else as a resize.
TKivMagneticSides ScreenMagnetic(HWND wnd, int size, TRect& rect) {
    const TRect cur = WindowSystem().WindowRect(wnd);
    TKivMagneticSides sides = 0;
    // Lets each side snap once over all screens, so a second work area can't pull away a side that
    // the first one has caught.
    auto has = [&](TKivMagneticSide s) { return (sides & SideBit(s)) != 0; };
    const std::vector<TRect> areas = WindowSystem().WorkAreas();

    if (rect.Width() == cur.Width() && rect.Height() == cur.Height()) {
        // Without a move there is nothing to snap, so a window already resting near an edge isn't
        // pulled to it.
        if (rect.left == cur.left && rect.top == cur.top)
            return 0;
        const LONG width = rect.Width(), height = rect.Height();
        for (const TRect& wa : areas) {
            if (!Intersects(wa, rect))
                continue;
            if (!has(msLeft) && IsMagnetic(wa.left, rect.left, size)) {
                rect.left = wa.left;
                sides |= SideBit(msLeft);
            }
            if (!has(msTop) && IsMagnetic(wa.top, rect.top, size)) {
                rect.top = wa.top;
                sides |= SideBit(msTop);
            }
            if (!has(msRight) && IsMagnetic(wa.right, rect.right, size)) {
                // Sets left because the width must stay: with a work area ending at 1920 and a
                // width of 400, left becomes 1520. As it comes after the left test, the right edge
                // wins when both are in reach.
                rect.left = wa.right - width;
                sides |= SideBit(msRight);
            }
            if (!has(msBottom) && IsMagnetic(wa.bottom, rect.bottom, size)) {
                rect.top += wa.bottom - rect.bottom;
                sides |= SideBit(msBottom);
            }
        }
        // right and bottom still hold the proposed values after the loop and are derived again
        // from the snapped corner.
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
        return sides;
    }

    for (const TRect& wa : areas) {
        if (!Intersects(wa, rect))
            continue;
        // In a resize, only an edge that differs from the current window may snap. Dragging the
        // right edge therefore leaves a left edge near the screen border where it is.
        if (rect.Width() != cur.Width()) {
            if (!has(msLeft) && rect.left != cur.left && IsMagnetic(wa.left, rect.left, size)) {
                rect.left = wa.left;
                sides |= SideBit(msLeft);
            }
            if (!has(msRight) && rect.right != cur.right &&
                IsMagnetic(wa.right, rect.right, size)) {
                rect.right = wa.right;
                sides |= SideBit(msRight);
            }
        }
        if (rect.Height() != cur.Height()) {
            if (!has(msTop) && rect.top != cur.top && IsMagnetic(wa.top, rect.top, size)) {
                rect.top = wa.top;
                sides |= SideBit(msTop);
            }
            if (!has(msBottom) && rect.bottom != cur.bottom &&
                IsMagnetic(wa.bottom, rect.bottom, size)) {
                rect.bottom = wa.bottom;
                sides |= SideBit(msBottom);
            }
        }
    }
    return sides;
}

} // namespace Magnetic

using namespace Magnetic;

namespace {

bool ControlVisible(TWinControl* c) {
    return c && c->Visible();
}

// A control that is not a form has no window state and counts as normal.
bool MinimizedOrMaximized(TWinControl* c) {
    auto* form = dynamic_cast<TForm*>(c);
    return form && form->WindowState() != wsNormal;
}

} // namespace

// ---- TKivMagnetic

TKivMagnetic::TKivMagnetic(TComponent* AOwner) : TComponent(AOwner) {
    // With an owner that is no windowed control FControl stays null, and no window procedure is
    // hooked.
    FControl = dynamic_cast<TWinControl*>(AOwner);
    FControlComponent = FControl;
    if (FControl && !ComponentState().Contains(csDesigning)) {
        // The former procedure is saved before it is replaced, because NewWndProc passes messages
        // on to it.
        OldWndProc = FControl->WindowProc;
        FControl->WindowProc = [this](TMessage& m) { NewWndProc(m); };
        FHooked = true;
    }
}

TKivMagnetic::~TKivMagnetic() {
    // Unregisters first, so that the manager keeps no pointer to this object in its members or
    // pairs.
    if (FMagneticManager) {
        FMagneticManager->RemoveMagnetic(this);
        FMagneticManager->RemoveFreeNotification(this);
    }
    // A form that owns us is half destroyed by now: its procedure is not ours to restore.
    if (FHooked && FControl && !FControlComponent->ComponentState().Contains(csDestroying))
        FControl->WindowProc = OldWndProc;
}

// Leaves the former manager before joining the new one. Setting the same manager again therefore
// still ends with one entry in its member list.
void TKivMagnetic::SetMagneticManager(TKivMagneticManager* manager) {
    if (FMagneticManager) {
        FMagneticManager->RemoveMagnetic(this);
        FMagneticManager->RemoveFreeNotification(this);
    }
    FMagneticManager = manager;
    if (manager) {
        manager->FreeNotification(this);
        manager->AddMagnetic(this);
        // Looks for contact at once, so windows that already touch are paired before the first
        // move.
        manager->ExitSizeMove(this);
    }
}

// Without a manager the value is ignored. On switching off, ExitSizeMove drops the pairs of this
// window and adds none, because IsTarget requires it to be enabled.
void TKivMagnetic::SetEnabled(bool value) {
    if (!FMagneticManager)
        return;
    FEnabled = value;
    FMagneticManager->ExitSizeMove(this);
}

void TKivMagnetic::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FMagneticManager)
        FMagneticManager = nullptr;
}

// Asks the window for its limits with WM_GETMINMAXINFO. The structure starts as zeros, and a limit
// left at 0 counts as no limit, so only sizes the window has restricted can fail.
bool TKivMagnetic::SizePasses(const TRect& rect) {
    MINMAXINFO info{};
    FControl->Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const LONG w = rect.Width(), h = rect.Height();
    auto below = [](LONG v, LONG limit) { return limit != 0 && v < limit; };
    auto above = [](LONG v, LONG limit) { return limit != 0 && v > limit; };
    return !below(w, info.ptMinTrackSize.x) && !above(w, info.ptMaxTrackSize.x) &&
           !below(h, info.ptMinTrackSize.y) && !above(h, info.ptMaxTrackSize.y);
}

// Adjusts the data of a pending move or resize first and then passes the message on, so the old
// procedure sees the snapped values. Without a manager or control it only passes messages through.
void TKivMagnetic::NewWndProc(TMessage& message) {
    auto passOn = [&] {
        if (OldWndProc)
            OldWndProc(message);
    };
    TKivMagneticManager* manager = FMagneticManager;
    if (!manager || !FControl) {
        passOn();
        return;
    }
    switch (message.Msg) {
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(message.LParam);
        // Only a real move with a size is considered: SWP_NOMOVE makes x and y meaningless.
        if (pos && !(pos->flags & SWP_NOMOVE) && pos->cx != 0 && pos->cy != 0) {
            TRect proposed(pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy);
            // The position before the move; Move subtracts it from the new one to learn how far
            // the group has to follow.
            LastRect = WindowSystem().WindowRect(Window());
            // The manager works on a copy, and the snapped rectangle is written back only if its
            // size is within the window's limits. Otherwise the original proposal goes on
            // unchanged.
            if ((proposed.left != LastRect.left || proposed.top != LastRect.top) &&
                manager->PositionChanging(this, proposed) && SizePasses(proposed)) {
                pos->x = proposed.left;
                pos->y = proposed.top;
                pos->cx = proposed.Width();
                pos->cy = proposed.Height();
            }
        }
        break;
    }
    case WM_SIZING: {
        auto* sizing = reinterpret_cast<RECT*>(message.LParam);
        if (sizing) {
            TRect proposed(*sizing);
            if (manager->SizeChanging(this, proposed) && SizePasses(proposed))
                *sizing = proposed;
        }
        break;
    }
    // The one case that passes the message on first, so that contacts are determined after the old
    // procedure has handled it.
    case WM_SHOWWINDOW:
        passOn();
        manager->ExitSizeMove(this);
        return;
    case WM_SYSCOMMAND: {
        // The system uses the low four bits of the command itself, so they are masked out: 0xF032
        // becomes 0xF030, SC_MAXIMIZE.
        const WPARAM command = message.WParam & 0xFFF0;
        if (command == SC_MINIMIZE || command == SC_MAXIMIZE || command == SC_RESTORE)
            manager->ExitSizeMove(this);
        break;
    }
    case WM_EXITSIZEMOVE:
    case WM_SIZE:
        manager->ExitSizeMove(this);
        break;
    case WM_MOVE:
        manager->Move(this);
        break;
    default:
        break;
    }
    passOn();
}

// ---- TKivMagneticManager

TKivMagneticManager::TKivMagneticManager(TComponent* AOwner) : TComponent(AOwner) {}

TKivMagneticManager::~TKivMagneticManager() {
    FStuckPairs.clear();
    FMembers.clear();
}

// Switching on records the contacts of each member as they are now. Switching off leaves the pairs
// in place, but PositionChanging and Move test the flag before they use them.
void TKivMagneticManager::SetMagneticWindows(bool value) {
    FMagneticWindows = value;
    if (value)
        for (TKivMagnetic* m : std::vector<TKivMagnetic*>(FMembers))
            ExitSizeMove(m);
}

void TKivMagneticManager::AddMagnetic(TKivMagnetic* m) {
    FMembers.push_back(m);
}

// Removes the pairs in which the object stands on either side; Stick would otherwise follow a
// pointer to a destroyed object.
void TKivMagneticManager::RemoveMagnetic(TKivMagnetic* m) {
    std::erase(FMembers, m);
    std::erase_if(FStuckPairs, [m](const auto& p) { return p.first == m || p.second == m; });
    if (FMoving == m)
        FMoving = nullptr;
}

// Skipped while a group is being moved: its windows arrive one after another, and a check halfway
// would split pairs that are only apart for the moment.
void TKivMagneticManager::ExitSizeMove(TKivMagnetic* m) {
    if (!FMoving && m)
        StickedToOtherWindows(m, WindowSystem().WindowRect(m->Window()));
}

// Collects the windows connected to m, directly or through others. group is both the result and
// the record of visited windows, which ends the recursion on circles. With pairs A-B and B-C,
// starting at A gives all three; if B is disabled, only A.
void TKivMagneticManager::Stick(TKivMagnetic* m, std::set<TKivMagnetic*>& group) const {
    if (!m || group.count(m) || !m->Enabled())
        return;
    group.insert(m);
    for (const auto& [a, b] : FStuckPairs) {
        if (a == m)
            Stick(b, group);
        else if (b == m)
            Stick(a, group);
    }
}

// Returns false while FMoving is set, so that windows carried along don't snap by themselves and
// drift from the group.
bool TKivMagneticManager::PositionChanging(TKivMagnetic* m, TRect& rect) {
    if (!m || !m->Enabled() || FMoving)
        return false;
    if (FMagneticWindows && m->FollowMe()) {
        std::set<TKivMagnetic*> group;
        Stick(m, group);
        // A window with attached neighbours snaps only to the screen, not to further windows.
        if (group.size() > 1) {
            bool shifted = false;
            // The call stands before the || so that it runs for each window of the group even
            // after one has snapped. Each call starts from the rectangle the previous one left.
            if (MagneticScreenSide)
                for (TKivMagnetic* q : group)
                    shifted = DoChildStickScreen(q, m, rect) || shifted;
            return shifted;
        }
    }
    return DoChanging(m, rect, TChange::Move);
}

bool TKivMagneticManager::SizeChanging(TKivMagnetic* m, TRect& rect) {
    return m && m->Enabled() && DoChanging(m, rect, TChange::Resize);
}

// The screen comes first, and the other windows then work on the rectangle it has adjusted. Their
// test precedes || screen, so it runs whether or not the screen matched.
bool TKivMagneticManager::DoChanging(TKivMagnetic* m, TRect& rect, TChange change) {
    const bool screen = StickToScreenSide(m, rect);
    if (!FMagneticWindows)
        return screen;
    if (change == TChange::Move)
        return StickPositionToOtherWindows(m, rect, false) || screen;
    return StickSizeToOtherWindows(m, rect) || screen;
}

bool TKivMagneticManager::StickToScreenSide(TKivMagnetic* m, TRect& rect) {
    return MagneticScreenSide && ScreenMagnetic(m->Window(), MagneticSize, rect) != 0;
}

// Checks where q would land if it followed m, and applies q's correction to m. If m goes from 100
// to 120, a q ending at 1885 would end at 1905; with a work area up to 1920 and a MagneticSize of
// 20 it snaps by 15, so m is sent to 135.
bool TKivMagneticManager::DoChildStickScreen(TKivMagnetic* q, TKivMagnetic* m, TRect& rect) {
    if (!q->Enabled() || !m->Enabled() || !q->Control() || !m->Control())
        return false;
    const TRect mRect = WindowSystem().WindowRect(m->Window());
    const TRect qRect = WindowSystem().WindowRect(q->Window());
    const LONG dx = rect.left - mRect.left, dy = rect.top - mRect.top;
    const TRect moved(qRect.left + dx, qRect.top + dy, qRect.right + dx, qRect.bottom + dy);
    TRect snapped = moved;
    if (ScreenMagnetic(q->Window(), MagneticSize, snapped) == 0)
        return false;
    const LONG sx = snapped.left - moved.left, sy = snapped.top - moved.top;
    rect = TRect(rect.left + sx, rect.top + sy, rect.right + sx, rect.bottom + sy);
    return true;
}

bool TKivMagneticManager::IsTarget(TKivMagnetic* m, TKivMagnetic* m2) const {
    return m2 != m && m->Enabled() && m2->Control() && m2->Enabled() &&
           ControlVisible(m2->Control());
}

// A pair may have been recorded from either window, so both orders are erased.
void TKivMagneticManager::ErasePairs(TKivMagnetic* a, TKivMagnetic* b) {
    FStuckPairs.erase({a, b});
    FStuckPairs.erase({b, a});
}

// Each match changes rect for the members after it, so the order of FMembers has a say in the
// result.
bool TKivMagneticManager::StickSizeToOtherWindows(TKivMagnetic* m, TRect& rect) {
    bool any = false;
    for (TKivMagnetic* m2 : FMembers)
        if (IsTarget(m, m2) &&
            Magnetic::SizeChanging(m2->Window(), m->Window(), MagneticSize, rect) != msNone)
            any = true;
    return any;
}

bool TKivMagneticManager::StickPositionToOtherWindows(TKivMagnetic* m, TRect& rect, bool record) {
    // Holds one snap per side; a later member that meets the same side replaces the earlier one.
    std::map<TKivMagneticSide, std::pair<TKivMagnetic*, TRect>> snaps;
    for (TKivMagnetic* m2 : FMembers) {
        if (record)
            ErasePairs(m, m2);
        if (!IsTarget(m, m2))
            continue;
        // Each member is tried with the unchanged proposal, and the results are merged only after
        // the loop.
        TRect r = rect;
        const TKivMagneticSide side =
            Magnetic::PositionChanging(m2->Window(), m->Window(), MagneticSize, r);
        if (side != msNone)
            snaps[side] = {m2, r};
    }
    const LONG width = rect.Width(), height = rect.Height();
    auto entry = [&](TKivMagneticSide s) {
        auto it = snaps.find(s);
        return it == snaps.end() ? nullptr : &it->second.second;
    };
    // One axis at a time: a snap on the near side wins and drops a far-side snap to another
    // place; otherwise the far side, then the sides across, give the edge.
    auto settle = [&](TKivMagneticSide nearSide, TKivMagneticSide farSide, TKivMagneticSide across1,
                      TKivMagneticSide across2, auto edge) {
        // If the near side asks for left = 300 and the far side for 305, 300 is taken and the far
        // snap is erased, so it is no longer there for the pairs recorded below.
        if (const TRect* n = entry(nearSide)) {
            if (const TRect* f = entry(farSide); f && edge(*f) != edge(*n))
                snaps.erase(farSide);
            edge(rect) = edge(*n);
            return;
        }
        for (TKivMagneticSide side : {farSide, across1, across2})
            if (const TRect* r = entry(side)) {
                edge(rect) = edge(*r);
                return;
            }
    };
    // Returns a reference, so settle can use the same function to read a snap and to write rect.
    const auto leftEdge = [](auto& r) -> auto& {
        return r.left;
    };
    const auto topEdge = [](auto& r) -> auto& {
        return r.top;
    };
    // The axes are settled in turn. The sides across matter because a window caught on the left
    // may also have been aligned at the top.
    settle(msLeft, msRight, msTop, msBottom, leftEdge);
    settle(msTop, msBottom, msLeft, msRight, topEdge);
    // settle moved only left and top, so the size is restored from the values saved before.
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    if (record)
        for (const auto& [side, snap] : snaps)
            FStuckPairs.insert({m, snap.first});
    return !snaps.empty();
}

// Rebuilds the pairs of m from its present position. The old ones go first, even if m is hidden,
// minimised or maximised, and such a window is left without pairs.
void TKivMagneticManager::StickedToOtherWindows(TKivMagnetic* m, const TRect& rect) {
    for (TKivMagnetic* m2 : FMembers) {
        ErasePairs(m, m2);
        if (!IsTarget(m, m2) || !m->Control() || !ControlVisible(m->Control()) ||
            MinimizedOrMaximized(m->Control()))
            continue;
        // Snapping a copy shows whether the windows really touch: if nothing moves, they do. With
        // a neighbour ending at 300, a left edge at 300 gives a pair, while 305 would be moved and
        // gives none. An end within MagneticSize but not aligned also moves the copy and prevents
        // a pair.
        TRect r = rect;
        if (Magnetic::PositionChanging(m2->Window(), m->Window(), MagneticSize, r) != msNone &&
            r == rect)
            FStuckPairs.insert({m, m2});
    }
}

// Carries the attached windows along after m has moved, by the distance between its stored and its
// present position.
void TKivMagneticManager::Move(TKivMagnetic* m) {
    if (!FMagneticWindows || !m || !m->FollowMe() || !m->Enabled() || !m->Control() ||
        !ControlVisible(m->Control()) || FMoving)
        return;
    const TRect cur = WindowSystem().WindowRect(m->Window());
    // Dragging the left or top border moves the corner as well; a changed size tells this from a
    // real move, and the group stays put.
    if (cur.Width() != m->LastRect.Width() || cur.Height() != m->LastRect.Height())
        return;
    const LONG dx = cur.left - m->LastRect.left, dy = cur.top - m->LastRect.top;
    // The group comes from the pairs recorded before this move, while the windows still touched.
    std::set<TKivMagnetic*> group;
    Stick(m, group);
    // SetBounds sends move messages to the followers. This mark keeps their handlers from
    // snapping, from moving the group again and from rebuilding pairs.
    FMoving = m;
    for (TKivMagnetic* q : group) {
        // A handler of a form moved before may have closed this one: it left the members.
        if (q == m || std::find(FMembers.begin(), FMembers.end(), q) == FMembers.end() ||
            !q->Control())
            continue;
        const TRect r = WindowSystem().WindowRect(q->Window());
        q->Control()->SetBounds(r.left + dx, r.top + dy, r.Width(), r.Height());
        q->Control()->Repaint();
    }
    FMoving = nullptr;
}
