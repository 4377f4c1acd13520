// Window regions on windowed controls, as masks on their peers: only the part of the control
// inside the region is drawn and receives the mouse. Coordinates are the control's own.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/graphics/Gdi.h"

// Null region: the whole window again. On success the window owns the region (it is freed
// here); on failure (no windowed control behind the handle) the caller still owns it and 0
// is answered.
int SetWindowRgn(HWND wnd, HRGN region, BOOL redraw);
// Copies the window's region into `region`: SIMPLEREGION or COMPLEXREGION, ERROR when the
// window has none (or the handle is unknown).
int GetWindowRgn(HWND wnd, HRGN region);
