#include "services/conversion/WebPage.h"

#include "services/interfaces/FormatTable.h"
#include "services/webdoc/HtmlAssemble.h"
#include "services/webdoc/WebDoc.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace conversion {

namespace {

bool IsRemote(std::string_view ref) {
    size_t b = 0;
    while (b < ref.size() && static_cast<unsigned char>(ref[b]) <= ' ')
        ++b;
    ref.remove_prefix(b);
    if (ref.starts_with("//") || ref.starts_with("\\\\"))
        return true;
    if (!webdoc::HasScheme(ref))
        return false;
    std::string scheme;
    for (char c : ref.substr(0, ref.find(':')))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme != "data" && scheme != "mailto";
}

bool ReadBounded(const fs::path& file, uint64_t limit, std::string& bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return false;
    const auto size = fs::file_size(file, ec);
    if (ec || size > limit)
        return false;
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<bool>(in) || in.eof();
}

bool WriteAll(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace

std::string NeutraliseRemoteCss(std::string_view css) {
    return webdoc::RewriteCssUrls(css, [](std::string_view ref) -> std::optional<std::string> {
        if (IsRemote(ref))
            return std::string();
        return std::nullopt;
    });
}

std::string NeutraliseRemote(std::string_view html) {
    std::string out = webdoc::RewriteTagLinks(
        html,
        [](std::string_view tag, std::string_view attribute,
           std::string_view value) -> std::optional<std::string> {
            if (attribute == "href" && (tag == "a" || tag == "area"))
                return std::nullopt; // a link to follow by hand fetches nothing
            if (attribute == "srcset") {
                // Any remote candidate drops the whole set; the plain src stays the picture.
                for (size_t i = 0; i < value.size();) {
                    size_t e = value.find(',', i);
                    std::string_view part =
                        value.substr(i, e == std::string_view::npos ? e : e - i);
                    if (IsRemote(part))
                        return std::string();
                    if (e == std::string_view::npos)
                        break;
                    i = e + 1;
                }
                return std::nullopt;
            }
            if (IsRemote(value))
                return std::string();
            return std::nullopt;
        });
    // Inline styles and <style> blocks: url(...) and @import.
    return NeutraliseRemoteCss(out);
}

PageStatus PrepareHtmlSource(const std::string& source, const std::string& folder,
                             std::string& htmlPath, const PageLimits& limits) {
    std::string html;
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        return PageStatus::Unreadable;
    if (fs::file_size(source, ec) > limits.maxPageBytes)
        return PageStatus::TooLarge;
    if (!ReadBounded(source, limits.maxPageBytes, html))
        return PageStatus::Unreadable;
    const fs::path base = fs::absolute(fs::path(source)).parent_path();
    const fs::path out(folder);
    fs::create_directories(out / "res", ec);
    if (ec)
        return PageStatus::WriteFailed;
    std::map<fs::path, std::string> copied;
    uint64_t total = html.size();
    bool over = false, writeFailed = false;
    // A relative reference from a file in `dir`: the file copied under res/ (once), its new
    // name answered relative to `from` ("" inside res/, "res/" for the page).
    std::function<std::optional<std::string>(const fs::path&, std::string_view, const char*)> local;
    local = [&](const fs::path& dir, std::string_view ref,
                const char* from) -> std::optional<std::string> {
        if (ref.empty() || ref.front() == '#' || IsRemote(ref) || webdoc::HasScheme(ref))
            return std::nullopt;
        std::string fragment;
        const std::string decoded = webdoc::DecodeEntities(webdoc::StripFragment(ref, &fragment));
        // Percent escapes of a written path.
        std::string path;
        for (size_t i = 0; i < decoded.size(); ++i) {
            if (decoded[i] == '%' && i + 2 < decoded.size() && std::isxdigit(decoded[i + 1]) &&
                std::isxdigit(decoded[i + 2])) {
                path += static_cast<char>(std::stoi(decoded.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                path += decoded[i];
            }
        }
        if (path.empty() || path.front() == '/')
            return std::string(); // absolute paths on this machine are not the page's
        const fs::path file = (dir / path).lexically_normal();
        if (auto it = copied.find(file); it != copied.end())
            return from + it->second;
        std::error_code e2;
        if (!fs::is_regular_file(file, e2))
            return std::nullopt;
        const auto size = fs::file_size(file, e2);
        if (copied.size() >= limits.maxResources || total + size > limits.maxTotalBytes) {
            over = true;
            return std::string();
        }
        std::string bytes;
        if (!ReadBounded(file, limits.maxTotalBytes - total, bytes))
            return std::string();
        total += bytes.size();
        std::string ext = file.extension().string();
        for (char& ch : ext)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::string name = std::to_string(copied.size() + 1) + ext;
        copied.emplace(file, name); // before its own references, so a loop ends
        if (ext == ".css") {
            bytes = webdoc::RewriteCssUrls(
                bytes, [&](std::string_view r) { return local(file.parent_path(), r, ""); });
            bytes = NeutraliseRemoteCss(bytes);
        }
        if (!WriteAll(out / "res" / name, bytes))
            writeFailed = true;
        return from + name;
    };
    html =
        webdoc::RewriteTagLinks(html,
                                [&](std::string_view tag, std::string_view attribute,
                                    std::string_view value) -> std::optional<std::string> {
                                    if (attribute == "href" && (tag == "a" || tag == "area"))
                                        return std::nullopt; // other pages are not part of this one
                                    if (attribute == "srcset")
                                        return std::string(); // the plain src is the picture
                                    return local(base, value, "res/");
                                });
    html = webdoc::RewriteCssUrls(html,
                                  [&](std::string_view ref) { return local(base, ref, "res/"); });
    if (over)
        return PageStatus::TooLarge;
    html = NeutraliseRemote(html);
    htmlPath = (out / "index.html").string();
    if (writeFailed || !WriteAll(htmlPath, html))
        return PageStatus::WriteFailed;
    return PageStatus::Ok;
}

bool KeepPageInsideFolder(const std::string& htmlPath) {
    std::string html;
    if (!ReadBounded(htmlPath, 1ull << 30, html))
        return false;
    const fs::path folder = fs::absolute(fs::path(htmlPath)).parent_path().lexically_normal();
    const std::string kept = webdoc::RewriteTagLinks(
        html,
        [&](std::string_view tag, std::string_view attribute,
            std::string_view value) -> std::optional<std::string> {
            if ((attribute == "href" && (tag == "a" || tag == "area")) || value.empty() ||
                value.front() == '#' || webdoc::HasScheme(value))
                return std::nullopt;
            const fs::path file = (folder / webdoc::StripFragment(value)).lexically_normal();
            const auto rel = file.lexically_relative(folder);
            std::error_code ec;
            if (rel.empty() || *rel.begin() == ".." || !fs::is_regular_file(file, ec))
                return std::string();
            return std::nullopt;
        });
    return kept == html || WriteAll(htmlPath, kept);
}

bool NeutralisePageFolder(const std::string& htmlPath) {
    std::string html;
    if (!ReadBounded(htmlPath, 1ull << 30, html) || !WriteAll(htmlPath, NeutraliseRemote(html)))
        return false;
    std::error_code ec;
    const fs::path res = fs::path(htmlPath).parent_path() / "res";
    for (fs::directory_iterator it(res, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".css")
            continue;
        std::string css;
        if (!ReadBounded(it->path(), 1ull << 30, css) ||
            !WriteAll(it->path(), NeutraliseRemoteCss(css)))
            return false;
    }
    return true;
}

PageStatus WebSourceToPage(const std::string& source, int format, const std::string& folder,
                           std::string& htmlPath) {
    const webdoc::DocumentKind kind = format == formats::Epub   ? webdoc::DocumentKind::Epub
                                      : format == formats::Mobi ? webdoc::DocumentKind::Mobi
                                                                : webdoc::DocumentKind::Mht;
    switch (webdoc::ConvertFile(source, kind, folder, &htmlPath)) {
    case webdoc::Status::Ok:
        return NeutralisePageFolder(htmlPath) ? PageStatus::Ok : PageStatus::WriteFailed;
    case webdoc::Status::WriteFailed:
        return PageStatus::WriteFailed;
    case webdoc::Status::TooLarge:
        return PageStatus::TooLarge;
    case webdoc::Status::Encrypted:
        return PageStatus::Encrypted;
    case webdoc::Status::Unsupported:
        return PageStatus::Unsupported;
    default:
        return PageStatus::Malformed;
    }
}

} // namespace conversion
