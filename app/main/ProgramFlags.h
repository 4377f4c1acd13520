// The program-wide flag of start-up; ApplicationClosing lives in app/preparation.
#pragma once

#include "app/preparation/ApplicationFlags.h"

// The main window created its three outside services and connected the converter's sink; the
// entry point runs the message loop only then.
extern bool ModulesPresent;
