// Program-wide flags shared by the main window and the worker threads.
#pragma once

#include <atomic>

// Set once, on the UI thread, when the main window is first asked to close; never cleared.
// Preparation threads poll it from their own threads.
extern std::atomic<bool> ApplicationClosing;
