// The screen-cursor slots the timeline and trim controls share: 15 hand, 22 vertical move,
// 23/24 right/left move, 25 horizontal move, 26 closed hand, 27/28 left/right boundary,
// 29/30 move, 31 zoom. Each slot is loaded once per process.
#pragma once

namespace kivcursor {
inline constexpr int Hand = 15;
inline constexpr int MoveV = 22;
inline constexpr int MoveR = 23;
inline constexpr int MoveL = 24;
inline constexpr int MoveH = 25;
inline constexpr int CloseHand = 26;
inline constexpr int MoveLB = 27;
inline constexpr int MoveRB = 28;
inline constexpr int Move = 29;
inline constexpr int Move2 = 30;
inline constexpr int Zoom = 31;

// Registers slots 15 and 22..30, and 31 when withZoom is set.
void RegisterControlCursors(bool withZoom = false);
} // namespace kivcursor
