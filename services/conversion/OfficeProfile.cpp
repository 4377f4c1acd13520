/*
 * Keeps office engine profiles ready for use between runs. A slot folder under the user's cache is
 * claimed with a file lock, and the version read from the installation's registry file is recorded
 * in the profile's settings. The functions do not call one another and share no state, so root,
 * slot and version all pass through the caller. The descriptor handed back with a slot is what
 * holds it, so it has to stay open while the profile is in use.
 */
#include "services/conversion/OfficeProfile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace conversion {

namespace {

const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                     "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
const char kTail[] = "</oor:items>";

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

std::string OfficeVersion(const std::string& program) {
    if (program.empty())
        return {};
    std::error_code ec;
    // Resolves links, because the climb to the installation folder only works from the launcher's
    // real place.
    const fs::path real = fs::canonical(program, ec);
    if (ec)
        return {};
    // <install>/program/soffice next to <install>/share/registry/main.xcd.
    const std::string text =
        ReadAll(real.parent_path().parent_path() / "share" / "registry" / "main.xcd");
    // The schema names the property first with an empty value; the product's data sets it.
    static const std::regex value(R"(<value>([0-9]{1,3}\.[0-9]{1,3})</value>)");
    for (size_t prop = text.find("<prop oor:name=\"ooSetupVersion\""); prop != std::string::npos;
         prop = text.find("<prop oor:name=\"ooSetupVersion\"", prop + 1)) {
        const size_t end = text.find("</prop>", prop);
        // The search is confined to this one property, so that a value belonging to a later one is
        // not taken for the version. Without a closing tag it looks at 400 characters at most.
        const std::string part = text.substr(prop, end == std::string::npos ? 400 : end - prop);
        std::smatch m;
        if (std::regex_search(part, m, value))
            return m[1].str();
    }
    return {};
}

bool SeedOfficeProfile(const std::string& folder, const std::string& version) {
    std::error_code ec;
    const fs::path user = fs::path(folder) / "user";
    fs::create_directories(user, ec);
    const fs::path file = user / "registrymodifications.xcu";
    const std::string item =
        "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
        "oor:op=\"fuse\"><value>" +
        version + "</value></prop></item>";
    std::string text = fs::exists(file, ec) ? ReadAll(file) : std::string();
    // The same version is already recorded, so the file is not rewritten.
    if (text.find(item) != std::string::npos)
        return true;
    // The engine writes one item a line: drop an older version's, keep the rest.
    std::string kept;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find("\"ooSetupLastVersion\"") == std::string::npos)
            kept += line + "\n";
    const size_t tail = kept.rfind(kTail);
    if (kept.find("<oor:items") == std::string::npos || tail == std::string::npos)
        kept = std::string(kHead) + kTail + "\n"; // missing or unreadable: settings anew
    // Searched again because `kept` may just have been replaced. The item has to go in front of
    // the closing tag to stay inside the root element.
    const size_t at = kept.rfind(kTail);
    kept.insert(at, item + "\n");
    // Written beside the real file and then renamed over it, so a reader sees either the old
    // settings or the new ones. Being in the same folder keeps the rename within one file system.
    const fs::path temp = user / "registrymodifications.xcu.new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << kept;
        if (!out)
            return false;
    }
    fs::rename(temp, file, ec);
    return !ec;
}

std::string KeptProfilesRoot() {
    fs::path base;
    // Only absolute paths are accepted; an unset, empty or relative XDG_CACHE_HOME falls through
    // to HOME.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        base = fs::path(home) / ".cache";
    else
        return {};
    return (base / "Folioport" / "office-profiles").string();
}

std::string ClaimProfileSlot(const std::string& root, int slots, int& lockFd) {
    lockFd = -1;
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec)
        return {};
    // The profiles hold what the engine learnt of the user's documents: theirs alone.
    fs::permissions(root, fs::perms::owner_all, ec);
    for (int i = 0; i < slots; ++i) {
        const std::string slot = (fs::path(root) / ("slot" + std::to_string(i))).string();
        // The lock beside the folder, so wiping a damaged profile keeps it. Closed on exec:
        // the engines must not hold a slot past this process.
        const int fd = ::open((slot + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        // With LOCK_NB a held slot is refused at once and the next one is tried. flock belongs to
        // the open file, not the process, so a second claim within this process is refused the
        // slot too.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lockFd = fd;
            // Only the lock file has been created by now; the slot's folder may not exist yet.
            return slot;
        }
        ::close(fd);
    }
    return {};
}

} // namespace conversion
