// The calling thread's last error code, as the Win32 calls that answer BOOL or a null
// handle leave it.
#pragma once

#include "platform/win/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);
