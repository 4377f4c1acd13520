// The on-screen map of windows, named controls and menu items (see ControlMap.cpp).
#pragma once

namespace vcl {
// Starts writing the map to $FOLIOPORT_CONTROL_MAP every 100 ms when it changed; does nothing
// when the variable is unset. TApplication::Run calls it.
void StartControlMap();
} // namespace vcl
