/*
 * Gives read access to the files of one skin through a common ReadFile interface, either straight
 * from a folder on disk or from a map of bytes in memory. A folder source goes to disk on each
 * read, while the zip and in-memory openers build a complete map first and then share one source
 * class. That map is keyed by lower-case names, so lookups must fold names the same way. Zip input
 * is unpacked completely within the opening call, with limits on entry count and total size, and
 * failures there surface as ESkinError rather than as missing files.
 */
#include "platform/skin/SkinArchive.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <zip.h>

#include "platform/text/Text.h"

namespace {

// A skin is a few pictures; refuse anything that would need more memory than this.
constexpr size_t kMaxSkinBytes = 64u << 20;
constexpr zip_int64_t kMaxEntries = 4096;

// Checks the name part by part between slashes, so only a whole part equal to ".." is refused:
// "img/../x.png" fails, but "a..b.png" passes. A zero byte is refused because the C file functions
// would end the path there.
bool SafeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos)
        return false;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t end = name.find('/', pos);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(pos, end - pos, "..") == 0)
            return false;
        pos = end + 1;
    }
    return true;
}

class FolderSource : public TspSkinSource {
public:
    explicit FolderSource(std::string folder) : folder_(std::move(folder)) {}
    std::optional<std::string> ReadFile(const std::string& raw) const override {
        const std::string name = text::ToPosixPath(raw);
        if (!SafeName(name))
            return std::nullopt;
        // Exact name first, then a case-blind match in the folder.
        std::string path = text::PathJoin(folder_, name);
        std::ifstream in(path, std::ios::binary);
        // The case-blind search lists only the top folder, so a name with a subfolder must match
        // exactly as the file system sees it.
        if (!in && name.find('/') == std::string::npos) {
            if (DIR* d = ::opendir(folder_.c_str())) {
                while (dirent* e = ::readdir(d)) {
                    if (text::EqualsNoCase(e->d_name, name)) {
                        path = text::PathJoin(folder_, e->d_name);
                        break;
                    }
                }
                ::closedir(d);
            }
            // If no entry matched, path is still the exact name and this open fails again, which
            // ends in nullopt below.
            in.open(path, std::ios::binary);
        }
        if (!in)
            return std::nullopt;
        std::ostringstream ss;
        ss << in.rdbuf();
        if (ss.str().size() > kMaxSkinBytes)
            return std::nullopt;
        return ss.str();
    }
    std::string Describe() const override { return folder_; }

private:
    std::string folder_;
};

class ArchiveSource : public TspSkinSource {
public:
    ArchiveSource(std::map<std::string, std::string> files, std::string name)
        : files_(std::move(files)), name_(std::move(name)) {}
    std::optional<std::string> ReadFile(const std::string& raw) const override {
        // Must fold the name as the openers fold their keys, or entries would never be found.
        const auto it = files_.find(text::AsciiLower(text::ToPosixPath(raw)));
        if (it == files_.end())
            return std::nullopt;
        return it->second;
    }
    std::string Describe() const override { return name_; }

private:
    std::map<std::string, std::string> files_;
    std::string name_;
};

} // namespace

std::unique_ptr<TspSkinSource> OpenSkinFolder(const std::string& folder) {
    return std::make_unique<FolderSource>(folder);
}

std::unique_ptr<TspSkinSource> OpenSkinArchive(const void* data, size_t size,
                                               const std::string& name) {
    zip_error_t err;
    zip_error_init(&err);
    // The 0 leaves ownership of data with the caller. The buffer has to stay valid until the
    // archive is closed at the end of this function, but not longer, since the entries are copied
    // out.
    zip_source_t* src = zip_source_buffer_create(data, size, 0, &err);
    if (!src) {
        zip_error_fini(&err);
        throw ESkinError(name + ": the skin archive cannot be opened");
    }
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!za) {
        // A failed open does not take over the source, so it is freed here; after a successful
        // open the archive owns it.
        zip_source_free(src);
        const std::string why = zip_error_strerror(&err);
        zip_error_fini(&err);
        throw ESkinError(name + ": the skin is not a valid archive (" + why + ")");
    }
    zip_error_fini(&err);
    std::map<std::string, std::string> files;
    size_t total = 0;
    std::string failure;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    if (n > kMaxEntries)
        failure = "the skin archive holds too many files";
    for (zip_int64_t i = 0; failure.empty() && i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE)) {
            failure = "an archive entry cannot be read";
            break;
        }
        std::string entry = st.name;
        if (!entry.empty() && entry.back() == '/')
            continue; // folder
        // Checked before the buffer is allocated. With 60 MiB already read, a 5 MiB entry is
        // refused because 65 is over 64.
        if (st.size > kMaxSkinBytes || total + st.size > kMaxSkinBytes) {
            failure = "the skin archive is too large";
            break;
        }
        zip_file_t* f = zip_fopen_index(za, i, 0);
        if (!f) {
            failure = "the archive entry " + entry + " cannot be opened";
            break;
        }
        std::string bytes(static_cast<size_t>(st.size), '\0');
        const zip_int64_t got = bytes.empty() ? 0 : zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        // Catches both a short read and the -1 that zip_fread returns on error.
        if (got != static_cast<zip_int64_t>(st.size)) {
            failure = "the archive entry " + entry + " is damaged";
            break;
        }
        total += bytes.size();
        files.emplace(text::AsciiLower(entry), std::move(bytes)); // first entry wins
    }
    // The loop records a failure and breaks instead of throwing, so the archive is closed here
    // before the error is raised.
    zip_discard(za);
    if (!failure.empty())
        throw ESkinError(name + ": " + failure);
    return std::make_unique<ArchiveSource>(std::move(files), name);
}

std::unique_ptr<TspSkinSource> OpenSkinFiles(const std::map<std::string, std::string>& files,
                                             const std::string& name) {
    std::map<std::string, std::string> lower;
    // The source map is sorted by bytes and capitals sort first, so of "A.png" and "a.png" the
    // former is kept.
    for (const auto& [file, bytes] : files)
        lower.emplace(text::AsciiLower(text::ToPosixPath(file)), bytes);
    return std::make_unique<ArchiveSource>(std::move(lower), name);
}
