/*
 * Unpacks a zip archive in two passes over its entries. The first only checks names and link
 * attributes, and ends the call at the first refusal, before the target folder is even created.
 * The second walks down from a descriptor of the target folder one step at a time, creating
 * folders as needed, and writes each file relative to its folder's descriptor. It relies on the
 * first pass, since it takes names to be neither null nor empty.
 */
#include "services/zipextractor/ZipExtract.h"

#include "platform/text/Text.h"

#include <zip.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zipextractor {

namespace {

// Owns one descriptor and closes it on scope exit; copying is deleted because two owners would
// close the same number twice.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Opens (creating when missing) each folder step below `root`, never following a link.
int OpenFolderSteps(int root, const std::vector<std::string>& steps, size_t count) {
    // Works on a duplicate, so the loop can close each level while the caller keeps root. With a
    // count of 0 the duplicate itself is returned, and the caller owns whatever comes back.
    int cur = ::dup(root);
    for (size_t i = 0; i < count && cur >= 0; ++i) {
        if (::mkdirat(cur, steps[i].c_str(), 0755) != 0 && errno != EEXIST) {
            ::close(cur);
            return -1;
        }
        // An existing link passes mkdirat as EEXIST, and this open is what fails on it.
        int next = ::openat(cur, steps[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(cur);
        cur = next;
    }
    return cur;
}

bool IsSymlinkEntry(zip_t* za, zip_uint64_t i) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(za, i, 0, &opsys, &attr) != 0)
        return false;
    // Unix hosts keep the file mode in the upper 16 bits of the attributes, so the shift comes
    // before the file type mask.
    return opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & S_IFMT) == S_IFLNK;
}

bool WriteEntry(zip_t* za, zip_uint64_t i, int dirFd, const std::string& fileName) {
    int out = ::openat(dirFd, fileName.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0)
        return false;
    Fd outFd(out);
    zip_file_t* zf = zip_fopen_index(za, i, 0);
    if (!zf)
        return false;
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(zf, zip_fclose);
    char buf[65536];
    zip_int64_t got;
    while ((got = zip_fread(zf, buf, sizeof buf)) > 0) {
        const char* p = buf;
        while (got > 0) {
            // A write may take fewer bytes than asked, so the inner loop goes on from where it
            // stopped.
            ssize_t w = ::write(out, p, static_cast<size_t>(got));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            p += w;
            got -= w;
        }
    }
    // zip_fread gives 0 at the end of the data and a negative value on error, so only 0 means the
    // entry was read whole.
    return got == 0;
}

} // namespace

bool IsSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/')
        return false;
    for (char c : name)
        if (c == '\\' || c == ':' || c == '\0')
            return false;
    // Whole steps are compared, so "..a/b.." passes while "a/../b" does not.
    for (const std::string& step : text::PathSteps(name))
        if (step == "." || step == "..")
            return false;
    return !text::PathSteps(name).empty();
}

HRESULT ExtractArchive(const std::string& archivePath, const std::string& folder) {
    if (archivePath.empty() || folder.empty())
        return E_INVALIDARG;
    int err = 0;
    zip_t* za = zip_open(archivePath.c_str(), ZIP_RDONLY, &err);
    if (!za)
        return STG_E_FILENOTFOUND;
    std::unique_ptr<zip_t, void (*)(zip_t*)> closer(za, zip_discard);

    zip_int64_t count = zip_get_num_entries(za, 0);
    // Check every name first, so a hostile archive writes nothing at all.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        if (!name || !IsSafeEntryName(name) || IsSymlinkEntry(za, static_cast<zip_uint64_t>(i)))
            return E_ACCESSDENIED;
    }

    ::mkdir(folder.c_str(), 0755);
    // The result of mkdir is ignored because the folder may already exist; this open decides
    // whether it is usable.
    int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return E_FAIL;
    Fd rootFd(root);

    HRESULT hr = S_OK;
    for (zip_int64_t i = 0; i < count; ++i) {
        std::string name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        bool isFolder = name.back() == '/';
        std::vector<std::string> steps = text::PathSteps(name);
        // For "docProps/app.xml" one of the two steps is a folder and the last is the file; a name
        // ending in a slash has folders only.
        size_t folderSteps = isFolder ? steps.size() : steps.size() - 1;
        int dirFd = OpenFolderSteps(root, steps, folderSteps);
        if (dirFd < 0) {
            hr = E_FAIL;
            continue;
        }
        Fd dir(dirFd);
        if (!isFolder && !WriteEntry(za, static_cast<zip_uint64_t>(i), dirFd, steps.back()))
            hr = E_FAIL;
    }
    return hr;
}

} // namespace zipextractor
