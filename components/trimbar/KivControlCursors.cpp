/*
 * Fills the shared cursor slots with standard Qt shapes. RegisterControlCursors hands each slot a
 * factory, and the factory asks ShapeOf for the shape and wraps it in a cursor handle.
 */
#include "components/trimbar/KivControlCursors.h"

#include <QCursor>

#include "platform/vcl/CursorSlots.h"
#include "platform/vcl/Forms.h"

namespace kivcursor {

namespace {
Qt::CursorShape ShapeOf(int slot) {
    switch (slot) {
    case Hand:
        return Qt::OpenHandCursor;
    case MoveV:
        return Qt::SizeVerCursor;
    case CloseHand:
        return Qt::ClosedHandCursor;
    case MoveLB:
    case MoveRB:
        return Qt::SplitHCursor;
    case Move:
    case Move2:
        return Qt::SizeAllCursor;
    case Zoom:
        return Qt::CrossCursor;
    default: // MoveR, MoveL, MoveH
        return Qt::SizeHorCursor;
    }
}
} // namespace

void RegisterControlCursors(bool withZoom) {
    static const int kSlots[] = {Hand,      MoveV,  MoveR,  MoveL, MoveH,
                                 CloseHand, MoveLB, MoveRB, Move,  Move2};
    // Each factory captures its slot by value, so it stays usable after the loop variable is gone.
    for (int slot : kSlots)
        vcl::RegisterCursorSlot(slot,
                                [slot] { return CreateCursorHandle(QCursor(ShapeOf(slot))); });
    if (withZoom)
        vcl::RegisterCursorSlot(Zoom, [] { return CreateCursorHandle(QCursor(ShapeOf(Zoom))); });
}

} // namespace kivcursor
