// The program's entry point and the frame around its message loop.
#pragma once

#include <string>

// Runs the program; answers the process's exit code (0, as the program always ends).
int WinMain(int argc, char** argv);

// Binds the skinned message dialogs to the settings frames' hooks.
void BindMessageHooks();

// The start-up failure message (the outside services could not be created) and its mail
// offer; `openMail` opens the address (the desktop's shell by default).
void ShowModulesMissingMessage();
// The mail address the failure message offers: subject with the program's file version.
std::string ModulesMissingMailAddress(const std::string& fileVersion);
