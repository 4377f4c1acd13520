// "Paint now" requests. Code written for a system where sending a control a paint message
// paints it at once asks PaintNow instead: the control is marked as asked and repainted
// synchronously; its paint handler can tell a requested paint from an ordinary one.
#pragma once

#include "platform/vcl/Controls.h"

namespace vcl {

// Repaints the control before returning (nothing for a null or hidden control). Answers
// whether a paint ran.
bool PaintNow(TControl* control);
// True while the control's requested paint runs.
bool PaintNowRequested(const TControl* control);

} // namespace vcl
