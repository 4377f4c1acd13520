/*
 * Holds the start-up flag, false until other code sets it.
 */
#include "app/main/ProgramFlags.h"

bool ModulesPresent = false;
