// Version comparison and the shell-folder lookup of the program's shell.
#pragma once

#include <string>

// Dotted version texts compared component by component from the left: positive when the
// first is newer, negative when older, its size the position (from 1) of the first differing
// component; 0 when equal. A component ends at the first "." (at the first "," when the rest
// holds no "."); blanks around it are ignored; one that is not a decimal number counts as 0,
// and a missing one as 0, so "1.0" equals "1.0.0".
int CompareVersionStrings(const std::string& first, const std::string& second);

namespace CN_Useful {
// The folder the user's "Shell Folders" key names for `name`, with a trailing delimiter; empty
// when the key or the value is missing.
std::string AxGetShellFolder(const std::string& name);
} // namespace CN_Useful
