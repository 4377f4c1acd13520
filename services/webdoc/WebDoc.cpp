#include "services/webdoc/WebDoc.h"

#include <filesystem>
#include <fstream>

namespace webdoc {

namespace fs = std::filesystem;

Status WritePage(const Page& page, const std::string& folder, std::string* htmlPath) {
    std::error_code ec;
    fs::create_directories(fs::path(folder) / "res", ec);
    if (ec)
        return Status::WriteFailed;
    auto write = [&](const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out.flush());
    };
    for (const Resource& r : page.resources)
        if (!write(fs::path(folder) / r.name, r.bytes))
            return Status::WriteFailed;
    const fs::path html = fs::path(folder) / "index.html";
    if (!write(html, page.html))
        return Status::WriteFailed;
    if (htmlPath)
        *htmlPath = html.string();
    return Status::Ok;
}

Status ConvertFile(const std::string& path, bool epub, const std::string& folder,
                   std::string* htmlPath, const Limits& limits) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec)
        return Status::Malformed;
    if (size > limits.maxTotalBytes)
        return Status::TooLarge;
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        return Status::Malformed;
    Page page;
    Status s = epub ? ParseEpub(bytes, page, limits) : ParseMht(bytes, page, limits);
    return s == Status::Ok ? WritePage(page, folder, htmlPath) : s;
}

} // namespace webdoc
