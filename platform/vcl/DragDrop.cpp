/*
 * Runs a drag between controls through one State that g_state points to. BeginDrag creates it and
 * installs the event filter, which passes mouse moves to MoveTo and a release or Escape to Finish.
 * Once the threshold is passed, Start asks the source for a drag object; MoveTo then tells targets
 * of enter, move and leave and keeps the last answer in accepted. Finish detaches the State before
 * it calls handlers, drops or cancels, and tells the source last. The TControl methods at the end
 * pass these calls on to the control's events.
 */
#include "platform/vcl/DragDrop.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <memory>

#include "platform/vcl/OverlayWindow.h"

namespace vcl {
// The cursor of a cursor id (Forms.cpp).
QCursor CursorFor(TCursor id);
} // namespace vcl

// ---- drag objects -----------------------------------------------------------------------------

TCursor TDragObject::GetDragCursor(bool Accepted, int, int) {
    return Accepted ? crDrag : crNoDrop;
}

TObject* TDragControlObject::Source() {
    return Control;
}

TCursor TDragControlObject::GetDragCursor(bool Accepted, int X, int Y) {
    // A refusal falls through to the base class, so the control's own DragCursor shows over
    // accepting targets only.
    if (Accepted && Control)
        return Control->DragCursor;
    return TDragObject::GetDragCursor(Accepted, X, Y);
}

namespace vcl::drag {
namespace {

class Filter;

// Lives from BeginDrag to Finish. It owns the filter and the window; source and target are
// borrowed, and Finish frees object only when OwnedByDrag is set.
struct State {
    TControl* source = nullptr;
    TDragObject* object = nullptr;
    bool started = false;
    int threshold = kDefaultThreshold;
    TPoint startPos;
    TControl* target = nullptr;
    bool accepted = false;
    std::unique_ptr<Filter> filter;
    std::unique_ptr<TOverlayWindow> window;
    // Qt stacks override cursors: the first one is pushed and later ones replace it, so a single
    // restore in Finish is enough.
    bool cursorSet = false;
};

State* g_state = nullptr;
// While empty, TargetAt falls back to FindDragTarget.
TargetFinder g_finder;

TControl* TargetAt(const TPoint& p) {
    return g_finder ? g_finder(p) : FindDragTarget(p, false);
}

// The mouse belongs to the drag while it runs.
class Filter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (!g_state)
            return false;
        switch (e->type()) {
        case QEvent::MouseMove: {
            const QPoint g = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            MoveTo(TPoint(g.x(), g.y()));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const QPoint g = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            const bool started = g_state->started;
            const TPoint at(g.x(), g.y());
            // The release may lie where no move was reported, so the target and its answer are
            // brought up to date first. A pending drag skips this, so a release cannot start one.
            if (started && g_state->object && at != g_state->object->DragPos)
                MoveTo(at);
            Finish(started);
            // A release before the drag began is an ordinary click's end.
            return started;
        }
        case QEvent::KeyPress:
            // Escape also ends a drag that still waits for its threshold, and the key goes no
            // further.
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                Finish(false);
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

void SetDragCursor(TCursor c) {
    QCursor cursor = vcl::CursorFor(c);
    if (g_state->cursorSet)
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
    g_state->cursorSet = true;
}

void Start() {
    State& s = *g_state;
    // Set before the handler runs, so Started() already answers true inside OnStartDrag.
    s.started = true;
    TDragObject* obj = nullptr;
    s.source->DoStartDrag(obj);
    // With no object from the source, a default one is made and marked for Finish to delete. An
    // object from the handler keeps its own OwnedByDrag value.
    if (!obj) {
        obj = new TDragControlObject(s.source);
        obj->OwnedByDrag = true;
    }
    s.object = obj;
    const QImage image = obj->GetDragImage();
    if (!image.isNull()) {
        s.window = std::make_unique<TOverlayWindow>();
        s.window->SetPicture(image);
        s.window->SetOpacity(160);
    }
}

} // namespace

TDragObject* Current() {
    return g_state ? g_state->object : nullptr;
}

bool Started() {
    return g_state && g_state->started;
}

TControl* SourceControl() {
    return g_state ? g_state->source : nullptr;
}

TOverlayWindow* ImageWindow() {
    return g_state ? g_state->window.get() : nullptr;
}

TargetFinder SetTargetFinder(TargetFinder Finder) {
    // The swap hands back the previous finder, so a caller can put it back later.
    std::swap(g_finder, Finder);
    return Finder;
}

bool MoveTo(const TPoint& ScreenPos) {
    if (!g_state)
        return false;
    State& s = *g_state;
    if (!s.started) {
        // Both axes must stay within the threshold: with 5 and a start at (100, 100), (105, 95)
        // still waits while (106, 100) starts the drag.
        if (std::abs(ScreenPos.x - s.startPos.x) <= s.threshold &&
            std::abs(ScreenPos.y - s.startPos.y) <= s.threshold)
            return false;
        Start();
    }
    TDragObject* obj = s.object;
    obj->DragPos = ScreenPos;
    TControl* target = TargetAt(ScreenPos);
    TObject* source = obj->Source();
    if (target != s.target) {
        // The old target hears its leave, in its own client coordinates, before the new one hears
        // its enter.
        if (s.target) {
            const TPoint p = s.target->ScreenToClient(ScreenPos);
            bool ignored = false;
            s.target->DragOver(source, p.x, p.y, dsDragLeave, ignored);
        }
        s.target = target;
        obj->DragTarget = target;
        s.accepted = false;
        if (target) {
            const TPoint p = target->ScreenToClient(ScreenPos);
            target->DragOver(source, p.x, p.y, dsDragEnter, s.accepted);
        }
    } else if (target) {
        const TPoint p = target->ScreenToClient(ScreenPos);
        // Each move asks afresh, so a yes given for an earlier point does not carry over.
        s.accepted = false;
        target->DragOver(source, p.x, p.y, dsDragMove, s.accepted);
    }
    if (!g_state)
        return false; // a handler ended the drag
    SetDragCursor(obj->GetDragCursor(s.accepted, ScreenPos.x, ScreenPos.y));
    if (s.window) {
        const TPoint hot = obj->GetDragImageHotSpot();
        const QImage& img = s.window->Picture();
        // The hot spot stays under the mouse: at (200, 100) with hot spot (10, 5), a 40 by 20
        // picture covers (190, 95) to (230, 115).
        s.window->ShowAt(TRect(ScreenPos.x - hot.x, ScreenPos.y - hot.y,
                               ScreenPos.x - hot.x + img.width(),
                               ScreenPos.y - hot.y + img.height()));
    }
    return s.accepted;
}

void Finish(bool Drop) {
    if (!g_state)
        return;
    std::unique_ptr<State> s(g_state);
    // Cleared before any handler runs: a nested EndDrag finds nothing to end, and Dragging() is
    // already false in OnDragDrop and OnEndDrag.
    g_state = nullptr;
    if (s->filter)
        qApp->removeEventFilter(s->filter.get());
    if (s->cursorSet)
        QGuiApplication::restoreOverrideCursor();
    s->window.reset();
    if (s->source->MouseCapture())
        s->source->SetMouseCapture(false);
    // A drag that never started ends silently, without any drag event.
    if (!s->started)
        return;
    TDragObject* obj = s->object;
    const TPoint pos = obj->DragPos;
    // A drop on a refusing target leaves this null: Dropped and Cancelling are then both false,
    // and OnEndDrag receives a null target at (0, 0).
    TControl* target = Drop && s->accepted ? s->target : nullptr;
    obj->Dropped = target != nullptr;
    obj->Cancelling = !Drop;
    TPoint at;
    if (target) {
        at = target->ScreenToClient(pos);
        target->DragDrop(obj->Source(), at.x, at.y);
    } else if (s->target && !Drop) {
        const TPoint p = s->target->ScreenToClient(pos);
        bool ignored = false;
        s->target->DragOver(obj->Source(), p.x, p.y, dsDragLeave, ignored);
    }
    // The source may free its own object as it hears the end.
    const bool owned = obj->OwnedByDrag;
    s->source->DoEndDrag(target, at.x, at.y);
    if (owned)
        delete obj;
}

} // namespace vcl::drag

// ---- TControl's side --------------------------------------------------------------------------

void TControl::BeginDrag(bool Immediate, int Threshold) {
    using namespace vcl::drag;
    if (g_state)
        return; // one drag at a time
    g_state = new State;
    g_state->source = this;
    // Negative means the default; 0 starts the drag at the first pixel of movement.
    g_state->threshold = Threshold < 0 ? kDefaultThreshold : Threshold;
    const QPoint c = QCursor::pos();
    g_state->startPos = TPoint(c.x(), c.y());
    g_state->filter = std::make_unique<Filter>();
    qApp->installEventFilter(g_state->filter.get());
    SetMouseCapture(true);
    if (Immediate) {
        Start();
        // Shows the cursor and asks the target before the mouse has moved. OnStartDrag may have
        // ended the drag, hence the second test.
        if (g_state)
            MoveTo(g_state->startPos);
    }
}

void TControl::EndDrag(bool Drop) {
    // Calls on a control that is not the source do nothing.
    if (vcl::drag::SourceControl() == this)
        vcl::drag::Finish(Drop);
}

bool TControl::Dragging() const {
    // Also true while the drag waits for its threshold.
    return vcl::drag::SourceControl() == this;
}

void TControl::DoStartDrag(TDragObject*& DragObject) {
    if (OnStartDrag)
        OnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
    if (OnEndDrag)
        OnEndDrag(this, Target, X, Y);
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    // Without a handler the drop is refused; with one, Accept starts as true, so a handler that
    // leaves it alone accepts.
    Accept = static_cast<bool>(OnDragOver);
    if (OnDragOver)
        OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
    if (OnDragDrop)
        OnDragDrop(this, Source, X, Y);
}
