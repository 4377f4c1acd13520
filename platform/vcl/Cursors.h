// Cursor handles: the system shapes, cursor files (.cur, or any picture Qt reads) and cursors
// embedded as resources. Screen->SetCursors takes them into its slots.
#pragma once

#include <cstddef>

#include "platform/vcl/Types.h"

// The system cursors LoadCursor(nullptr, IDC_...) answers.
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(32512);
inline const char* const IDC_IBEAM = reinterpret_cast<const char*>(32513);
inline const char* const IDC_WAIT = reinterpret_cast<const char*>(32514);
inline const char* const IDC_CROSS = reinterpret_cast<const char*>(32515);
inline const char* const IDC_UPARROW = reinterpret_cast<const char*>(32516);
inline const char* const IDC_SIZENWSE = reinterpret_cast<const char*>(32642);
inline const char* const IDC_SIZENESW = reinterpret_cast<const char*>(32643);
inline const char* const IDC_SIZEWE = reinterpret_cast<const char*>(32644);
inline const char* const IDC_SIZENS = reinterpret_cast<const char*>(32645);
inline const char* const IDC_SIZEALL = reinterpret_cast<const char*>(32646);
inline const char* const IDC_NO = reinterpret_cast<const char*>(32648);
inline const char* const IDC_HAND = reinterpret_cast<const char*>(32649);
inline const char* const IDC_APPSTARTING = reinterpret_cast<const char*>(32650);
inline const char* const IDC_HELP = reinterpret_cast<const char*>(32651);

// A cursor file's bytes: the .cur format keeps its hot spot; other pictures get (0, 0).
// Null for data that holds no picture.
HCURSOR LoadCursorFromBytes(const void* data, size_t size);
HCURSOR LoadCursorFromFile(const char* fileName);
// module null: a system cursor (IDC_*). Otherwise the resource `name` of the module (types
// RT_CURSOR, RT_GROUP_CURSOR, "CURSOR" or RT_RCDATA are tried). Null when there is none.
HCURSOR LoadCursor(HINSTANCE module, const char* name);
BOOL DestroyCursor(HCURSOR cursor);
