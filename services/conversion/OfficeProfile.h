// The office engine's private profiles: kept between runs in the user's cache folder, one
// slot per instance, each slot held by one process at a time; and seeded so that a start
// does not run the engine's graphics self-test.
#pragma once

#include <string>

namespace conversion {

// The installed engine's version as its configuration names it ("7.4"), read from the
// installation `program` (the soffice launcher) belongs to; empty when it cannot be told.
std::string OfficeVersion(const std::string& program);

// Records `version` as the last one that ran in the profile at `folder` (created when
// missing), keeping whatever else the profile's settings hold. The engine runs a self-test
// of about a second at every start until the version is recorded, and a headless start
// never records it. False when the settings cannot be written.
bool SeedOfficeProfile(const std::string& folder, const std::string& version);

// The folder that keeps the profiles between runs: $XDG_CACHE_HOME, else ~/.cache, then
// Folioport/office-profiles; empty when neither is known.
std::string KeptProfilesRoot();

// Takes the first slot under `root` (slot0 .. slot<slots-1>) that no other holder has
// locked, creating the root when missing. Answers the slot's folder with `lockFd` the open
// lock (closing it frees the slot; it also goes with the process); empty when every slot is
// held or the root cannot be made.
std::string ClaimProfileSlot(const std::string& root, int slots, int& lockFd);

} // namespace conversion
