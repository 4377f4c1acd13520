// A process-wide registry of Screen's program cursor slots. Components that share cursors
// (the timeline family, the trim bar) register them by slot number; the first registration
// of a slot loads the picture, later ones keep it. No control ever frees a slot: the
// pictures live as long as Screen.
#pragma once

#include <functional>

#include "platform/vcl/Types.h"

namespace vcl {

// Loads and installs the slot's cursor unless the slot is already registered. Answers true
// when the slot holds a cursor afterwards. A loader answering null leaves the slot free, so
// a later registration may try again.
bool RegisterCursorSlot(int id, const std::function<HCURSOR()>& loader);
bool CursorSlotRegistered(int id);
// How many loads the registry has made (each slot once); for tests.
int CursorSlotLoads();

} // namespace vcl
