/*
 * Keeps a control's window region as the mask of its Qt widget, and reads it back from there.
 */
#include "platform/vcl/WindowRegion.h"

#include <QWidget>

int SetWindowRgn(HWND wnd, HRGN region, BOOL redraw) {
    TWinControl* control = FindControl(wnd);
    if (!control || !control->Peer())
        return 0;
    QWidget* peer = control->Peer();
    if (region) {
        peer->setMask(region->region);
        // setMask keeps its own copy, so the handle can be freed at once.
        DeleteObject(region);
    } else {
        peer->clearMask();
    }
    if (redraw)
        peer->update();
    return 1;
}

int GetWindowRgn(HWND wnd, HRGN region) {
    TWinControl* control = FindControl(wnd);
    if (!control || !control->Peer() || !region)
        return ERROR;
    const QRegion mask = control->Peer()->mask();
    // A widget without a mask reports an empty one.
    if (mask.isEmpty())
        return ERROR;
    region->region = mask;
    return mask.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
