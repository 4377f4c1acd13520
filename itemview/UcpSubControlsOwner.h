// What a sub-control's host (a view, an item view, a group header view) offers its layouts.
#pragma once

#include "platform/vcl/graphics/Geometry.h"

class UcpScEventDescription;

class UcpSubControlsOwner {
public:
    virtual ~UcpSubControlsOwner() = default;

    // Repaint the host, its sub-controls with it.
    virtual void ScInvalidate() = 0;
    // The layout that applies at P and the outer rectangle it lies in (host coordinates);
    // -1 and an empty rectangle where none applies.
    virtual int ScGetActiveLayoutAt(const TPoint& P, TRect& Rect) = 0;
    // Route all further mouse input to the layouts until ScReleaseCapture.
    virtual void ScSetCapture() = 0;
    virtual void ScReleaseCapture() = 0;
    // The event lives only for this call.
    virtual void ScOnControlEvent(UcpScEventDescription* Event) = 0;
    // Re-evaluate the cursor at the current mouse position.
    virtual void ScSetCursor() = 0;
};
