/*
 * Defines the one instance of the closing flag, false until set.
 */
#include "app/preparation/ApplicationFlags.h"

std::atomic<bool> ApplicationClosing{false};
