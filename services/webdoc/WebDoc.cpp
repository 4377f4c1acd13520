/*
 * Takes a document file to a finished folder in three steps: read it whole into memory, parse it
 * into a Page, write the Page out. The first step that fails ends the run with its status, so
 * nothing is written unless parsing returned Ok. The header check shares the same bounded read but
 * writes nothing.
 */
#include "services/webdoc/WebDoc.h"

#include "services/webdoc/MobiBook.h"

#include <filesystem>
#include <fstream>

namespace webdoc {

namespace fs = std::filesystem;

Status WritePage(const Page& page, const std::string& folder, std::string* htmlPath) {
    std::error_code ec;
    // Creates `folder` as well; resource names such as "res/3.png" need the subfolder, since
    // ofstream makes no directories. An existing folder is no error.
    fs::create_directories(fs::path(folder) / "res", ec);
    if (ec)
        return Status::WriteFailed;
    auto write = [&](const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed open or write leaves the stream's error state set, so this one test after
        // flushing covers them all.
        return static_cast<bool>(out.flush());
    };
    for (const Resource& r : page.resources)
        if (!write(fs::path(folder) / r.name, r.bytes))
            return Status::WriteFailed;
    // Written last: a failed resource returns before index.html is touched.
    const fs::path html = fs::path(folder) / "index.html";
    if (!write(html, page.html))
        return Status::WriteFailed;
    if (htmlPath)
        *htmlPath = html.string();
    return Status::Ok;
}

namespace {

// The whole file, bounded by limits.maxTotalBytes.
Status ReadFile(const std::string& path, const Limits& limits, std::string& bytes) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec)
        return Status::Malformed;
    // Checked before the buffer is allocated. With the default limit, 536870912 bytes pass and one
    // more is TooLarge.
    if (size > limits.maxTotalBytes)
        return Status::TooLarge;
    std::ifstream in(path, std::ios::binary);
    bytes.assign(static_cast<size_t>(size), '\0');
    // A file that shrank since it was measured gives a short read, hence Malformed.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        return Status::Malformed;
    return Status::Ok;
}

} // namespace

Status ConvertFile(const std::string& path, DocumentKind kind, const std::string& folder,
                   std::string* htmlPath, const Limits& limits) {
    std::string bytes;
    if (Status s = ReadFile(path, limits, bytes); s != Status::Ok)
        return s;
    Page page;
    Status s = kind == DocumentKind::Epub   ? ParseEpub(bytes, page, limits)
               : kind == DocumentKind::Mobi ? ParseMobi(bytes, page, limits)
                                            : ParseMht(bytes, page, limits);
    return s == Status::Ok ? WritePage(page, folder, htmlPath) : s;
}

Status CheckMobiFile(const std::string& path, const Limits& limits) {
    std::string bytes;
    Status s = ReadFile(path, limits, bytes);
    return s == Status::Ok ? CheckMobi(bytes) : s;
}

// DocumentKind is a scoped enum and never converts to bool, so the two overloads cannot be
// confused. Mobi is reachable only through the other.
Status ConvertFile(const std::string& path, bool epub, const std::string& folder,
                   std::string* htmlPath, const Limits& limits) {
    return ConvertFile(path, epub ? DocumentKind::Epub : DocumentKind::Mht, folder, htmlPath,
                       limits);
}

} // namespace webdoc
