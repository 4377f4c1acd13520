// The program's private working folders "FolioportTemp-*" in the system's temporary folder:
// each holds a lock file that its program keeps locked while it runs, so the folders of runs
// that were killed can be told from those of programs still running and cleaned at start.
#pragma once

#include <filesystem>
#include <string>

namespace apptemp {

inline constexpr const char* kPrefix = "FolioportTemp-";

// Makes a fresh folder in `base` and locks it for this process (the lock lasts until the
// process ends or ReleaseTempFolder). Answers the folder, or "" when none could be made.
std::string MakeTempFolder(const std::filesystem::path& base);
// Lets go of the lock of a folder made by MakeTempFolder (before it is removed).
void ReleaseTempFolder(const std::string& folder);
// Removes the folders of `base` that a killed run left behind: real folders (no links) of
// this user named kPrefix... whose lock nobody holds. Folders without a lock file (older
// runs) go only when untouched for a day. Answers how many were removed.
int RemoveAbandonedTempFolders(const std::filesystem::path& base);

} // namespace apptemp
