// The program's entry point and the frame around its message loop.
#pragma once

#include <string>

// Runs the program; answers the process's exit code: 0, also when a second start handed its
// arguments to the program already running on the store; 1 when the store's lock file cannot
// be made or its holder does not answer. "--version" alone prints the version and ends.
int WinMain(int argc, char** argv);

// The program file's "FileVersion" ("0.0.0.0" without a version record).
std::string ProgramVersion();

// Binds the skinned message dialogs to the settings frames' hooks.
void BindMessageHooks();

// The start-up failure message (the outside services could not be created) and its mail
// offer; `openMail` opens the address (the desktop's shell by default).
void ShowModulesMissingMessage();
// The mail address the failure message offers: subject with the program's file version.
std::string ModulesMissingMailAddress(const std::string& fileVersion);
