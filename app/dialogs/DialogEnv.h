// What the program's dialogs share and what the later language and skin module and the main
// window bind: the skin the dialogs draw from, and the shell that opens web addresses and
// folders (replaceable, so tests and batch runs never start a browser).
#pragma once

#include <functional>
#include <string>

class TspSkinData;

namespace appdlg {

// The program's skin data (the skin data module binds it; null draws the built-in look).
void SetSkinData(TspSkinData* skin);
TspSkinData* SkinData();

// Opens a web or mail address ("http://", "https://", "www.", "mailto:") or a local folder
// with the desktop. Anything else is refused. Answers true when it was handed over.
using ShellOpenFunc = std::function<bool(const std::string& target)>;
// Answers the previous function; an empty one restores the desktop's.
ShellOpenFunc SetShellOpen(ShellOpenFunc open);
bool ShellOpen(const std::string& target);
// True for the addresses ShellOpen hands to the browser or mail program.
bool IsWebAddress(const std::string& target);

} // namespace appdlg
