// The drag in progress: one at a time per program, driven by the mouse through an application
// event filter while it runs (the controls do not see the moves and the release), with one
// shared overlay window for the picture that follows the mouse.
#pragma once

#include "platform/vcl/Controls.h"

class TOverlayWindow;

namespace vcl::drag {

// Pixels the mouse must move before a pending drag starts (BeginDrag without Immediate).
inline constexpr int kDefaultThreshold = 5;
// The drag object of the drag under way (also while it waits for the threshold), or null.
TDragObject* Current();
// Whether the threshold was passed (the drag shows its cursor and asks targets).
bool Started();
TControl* SourceControl();
// The overlay window of the drag's picture (null when the drag has none).
TOverlayWindow* ImageWindow();
// Moves the drag to a screen position, as a mouse move does; answers whether the target
// there accepts.
bool MoveTo(const TPoint& ScreenPos);
// Ends the drag at its position: dropped on an accepting target when Drop, else cancelled.
void Finish(bool Drop);
// The target lookup (the control under a screen point); replaceable for tests.
using TargetFinder = std::function<TControl*(const TPoint& ScreenPos)>;
TargetFinder SetTargetFinder(TargetFinder Finder);

} // namespace vcl::drag
