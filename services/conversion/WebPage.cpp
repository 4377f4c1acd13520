/*
 * Builds HTML pages on disk and rewrites their references, so that later steps find pictures and
 * styles beside the page and remote addresses are emptied. PrepareHtmlSource copies a local page
 * with its resources into a folder, and WebSourceToPage has webdoc turn a book or web archive into
 * one; both end in NeutraliseRemote. The other functions on paths take a page already on disk and
 * read its head or rewrite it in place. The rewriting callbacks share one convention: nullopt
 * keeps a reference, a string replaces it and an empty string drops it. No state outlives a call.
 */
#include "services/conversion/WebPage.h"

#include "services/interfaces/FormatTable.h"
#include "services/webdoc/HtmlAssemble.h"
#include "services/webdoc/WebDoc.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace conversion {

namespace {

// A reference counts as remote when it starts with two slashes or two backslashes, or carries a
// scheme other than data and mailto, so file: counts too. Leading blanks and control characters
// are skipped first, as page readers ignore them, and the scheme is compared in lower case, so "
// HTTPS:x" is remote.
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

// Reads a whole regular file, but answers false for one larger than `limit` before reading a byte,
// so an oversized file costs no memory. An empty file succeeds with empty bytes.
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

// Percent escapes of a written path.
std::string PercentDecode(std::string_view s) {
    std::string path;
    for (size_t i = 0; i < s.size(); ++i) {
        // Two characters must follow the percent sign and both be hex digits, which also keeps
        // std::stoi from throwing. "a%20b" becomes "a b", while "100%" and "%zz" stay as written.
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            path += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            path += s[i];
        }
    }
    return path;
}

// Whether `file` lies inside `folder`, also once links are followed (both made absolute).
bool InsideFolder(const fs::path& folder, const fs::path& file) {
    // Compares path components, not characters: for the folder /a/b, /a/b/x.png gives x.png and
    // passes, /a/bc gives ../bc and fails, and the folder itself gives a dot and fails.
    auto within = [](const fs::path& dir, const fs::path& f) {
        const fs::path rel = f.lexically_relative(dir);
        return !rel.empty() && *rel.begin() != ".." && *rel.begin() != ".";
    };
    std::error_code ec;
    const fs::path realFolder = fs::weakly_canonical(folder, ec);
    if (ec)
        return false;
    const fs::path realFile = fs::weakly_canonical(file, ec);
    // Both forms must pass: the written path catches dot-dot steps, the resolved one a link inside
    // the folder that leads out of it. An error in resolving counts as outside.
    return !ec && within(folder.lexically_normal(), file.lexically_normal()) &&
           within(realFolder, realFile);
}

// The media type of picture bytes, or "" when they are not a picture an engine reads.
std::string PictureType(std::string_view bytes, const fs::path& file) {
    if (bytes.starts_with("\x89PNG"))
        return "image/png";
    if (bytes.starts_with("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (bytes.starts_with("GIF8"))
        return "image/gif";
    if (bytes.starts_with("BM"))
        return "image/bmp";
    // The explicit length 4 is needed because these marks hold a zero byte, at which a plain
    // literal would end.
    if (bytes.starts_with(std::string_view("II*\0", 4)) ||
        bytes.starts_with(std::string_view("MM\0*", 4)))
        return "image/tiff";
    // RIFF is a container for other media too, so the form name at offset 8 has to say WEBP.
    if (bytes.size() > 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
        return "image/webp";
    std::string ext = file.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".svg" && bytes.find("<svg") != std::string_view::npos)
        return "image/svg+xml";
    return {};
}

// Each group of three bytes becomes four digits of six bits; missing bytes count as zero and are
// marked with equals signs. The single byte 0x4D gives n = 0x4D0000, digits 19 and 16, hence
// "TQ==".
std::string Base64(std::string_view bytes) {
    static const char* const kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= static_cast<uint8_t>(bytes[i + 2]);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

bool WriteAll(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows in the stream's state before it is read
    // below.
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
                    // A candidate is its address followed by a size, and the blank after a comma
                    // is skipped by IsRemote: in "a.png 1x, //host/b.png 2x" the second part is
                    // remote and empties the set.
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
    return DropActiveMeta(NeutraliseRemoteCss(out));
}

// Cuts out base tags and the meta tags that refresh or set cookies, copying the text between them;
// a base tag could turn relative references that were judged local into remote ones. Other tags
// stay byte for byte, as only a lower-case copy is searched.
std::string DropActiveMeta(std::string_view html) {
    auto lower = [](std::string_view s) {
        std::string l(s);
        for (char& c : l)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return l;
    };
    std::string out;
    out.reserve(html.size());
    size_t pos = 0;
    for (size_t i = 0; (i = html.find('<', i)) != std::string_view::npos;) {
        const std::string head = lower(html.substr(i + 1, 5));
        // The fifth character has to end the name, so a longer tag name that starts the same is
        // left alone. A meta tag closed at once has no attribute to look for, while such a base
        // tag is cut all the same.
        const bool meta = head.starts_with("meta") && head.size() == 5 &&
                          (std::isspace(static_cast<unsigned char>(head[4])) || head[4] == '/');
        const bool base =
            head.starts_with("base") && head.size() == 5 &&
            (std::isspace(static_cast<unsigned char>(head[4])) || head[4] == '/' || head[4] == '>');
        if (!meta && !base) {
            ++i;
            continue;
        }
        // The tag's end, past quoted values.
        size_t e = i + 1;
        char quote = 0;
        for (; e < html.size(); ++e) {
            if (quote) {
                if (html[e] == quote)
                    quote = 0;
            } else if (html[e] == '"' || html[e] == '\'') {
                quote = html[e];
            } else if (html[e] == '>') {
                break;
            }
        }
        if (e >= html.size())
            break;
        // Quotes and blanks go so that the ways of writing one attribute look alike: http-equiv =
        // "Refresh" becomes http-equiv=refresh.
        std::string tag = lower(html.substr(i, e - i + 1));
        tag.erase(std::remove_if(tag.begin(), tag.end(),
                                 [](char c) { return c == '"' || c == '\'' || c == ' '; }),
                  tag.end());
        if (base || tag.find("http-equiv=refresh") != std::string::npos ||
            tag.find("http-equiv=set-cookie") != std::string::npos) {
            out.append(html.substr(pos, i - pos));
            pos = e + 1;
        }
        i = e + 1;
    }
    out.append(html.substr(pos));
    return out;
}

// A page that cannot be read or is over 1 GiB gives an empty PageInfo instead of an error.
PageInfo ReadPageInfo(const std::string& htmlPath) {
    std::string html;
    if (!ReadBounded(htmlPath, 1ull << 30, html))
        return {};
    const webdoc::HeadInfo head = webdoc::ReadHead(html);
    return {head.title, head.author, head.language};
}

// Puts the page's pictures into it as data addresses and rewrites the page in place, then does the
// same for the style sheets under its folder, which stay separate files. A false result can leave
// some files rewritten and others not.
bool EmbedPagePictures(const std::string& htmlPath) {
    std::string html;
    if (!ReadBounded(htmlPath, 1ull << 30, html))
        return false;
    const fs::path folder = fs::absolute(fs::path(htmlPath)).parent_path().lexically_normal();
    std::map<fs::path, std::string> addresses; // picture -> data address ("" for no picture)
    // A reference from a file in `dir`: its picture's data address, "" (dropped) for anything
    // else, nullopt to keep it (fragments, addresses with a scheme, which are data: or links).
    auto embed = [&](const fs::path& dir, std::string_view ref) -> std::optional<std::string> {
        if (ref.empty() || ref.front() == '#' || webdoc::HasScheme(ref))
            return std::nullopt;
        const std::string path = PercentDecode(webdoc::StripFragment(ref));
        if (path.empty() || path.front() == '/')
            return std::string();
        const fs::path file = (dir / path).lexically_normal();
        if (auto it = addresses.find(file); it != addresses.end())
            return it->second;
        std::string bytes, address;
        if (InsideFolder(folder, file) && ReadBounded(file, 1ull << 30, bytes))
            if (const std::string type = PictureType(bytes, file); !type.empty())
                address = "data:" + type + ";base64," + Base64(bytes);
        addresses.emplace(file, address);
        return address;
    };
    // The tag pass runs inside, the style pass over its result; addresses embedded by the first
    // carry a scheme, so `embed` keeps them if it meets them again.
    const std::string embedded = webdoc::RewriteCssUrls(
        webdoc::RewriteTagLinks(
            html,
            [&](std::string_view tag, std::string_view attribute,
                std::string_view value) -> std::optional<std::string> {
                if (attribute == "href" && (tag == "a" || tag == "area"))
                    return std::nullopt;
                if (attribute == "srcset")
                    return std::string(); // the plain src is the picture
                // Linked style sheets are not pictures, so `embed` would empty them: the link
                // stays when its file lies in the folder and is emptied otherwise.
                if (attribute == "href" && tag == "link") {
                    if (value.empty() || webdoc::HasScheme(value))
                        return std::nullopt;
                    const fs::path file =
                        (folder / PercentDecode(webdoc::StripFragment(value))).lexically_normal();
                    std::error_code ec;
                    return InsideFolder(folder, file) && fs::is_regular_file(file, ec)
                               ? std::nullopt
                               : std::optional<std::string>(std::string());
                }
                return embed(folder, value);
            }),
        [&](std::string_view ref) { return embed(folder, ref); });
    if (!WriteAll(htmlPath, embedded))
        return false;
    // Style sheets beside the page: their pictures too.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".css" || !it->is_regular_file(ec))
            continue;
        std::string css;
        if (!ReadBounded(it->path(), 1ull << 30, css))
            return false;
        // Addresses in a sheet are relative to the sheet, not to the page.
        const fs::path dir = it->path().parent_path();
        const std::string rewritten =
            webdoc::RewriteCssUrls(css, [&](std::string_view ref) { return embed(dir, ref); });
        if (rewritten != css && !WriteAll(it->path(), rewritten))
            return false;
    }
    return !ec;
}

// Copies a local page into `folder` as index.html and the files it refers to into res/ under
// numbered names, following style sheets into their own references. Limits on count and bytes are
// checked before each file is read. On TooLarge no page is written, though files copied until then
// stay.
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
    // It calls itself for style sheets, hence the std::function declared beforehand. Remote
    // references are kept here, as a later pass empties them.
    local = [&](const fs::path& dir, std::string_view ref,
                const char* from) -> std::optional<std::string> {
        if (ref.empty() || ref.front() == '#' || IsRemote(ref) || webdoc::HasScheme(ref))
            return std::nullopt;
        std::string fragment;
        const std::string path =
            PercentDecode(webdoc::DecodeEntities(webdoc::StripFragment(ref, &fragment)));
        if (path.empty() || path.front() == '/')
            return std::string(); // absolute paths on this machine are not the page's
        const fs::path file = (dir / path).lexically_normal();
        if (auto it = copied.find(file); it != copied.end())
            return from + it->second;
        // Other files of this machine are not the page's, wherever they are reached from.
        if (!InsideFolder(base, file))
            return std::string();
        std::error_code e2;
        if (!fs::is_regular_file(file, e2))
            return std::nullopt;
        const auto size = fs::file_size(file, e2);
        if (copied.size() >= limits.maxResources || total + size > limits.maxTotalBytes) {
            // The flag outlives the callback, which can only answer a string; the whole page then
            // fails rather than lose single files.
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
        // The name is the count so far plus one, so files of the same name from different folders
        // do not collide. A page whose first reference is style.css gets res/1.css; a picture that
        // sheet names next is stored as res/2.png and written in the sheet as 2.png.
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

// Empties references of tags that point out of the page's folder or at no regular file there;
// links to follow, fragments and addresses with a scheme stay. The page is written back only when
// something changed.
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

// Runs the remote clean-up over the page and over the style sheets directly in its res folder,
// each rewritten in place. Sheets need their own pass, as the page only names them.
bool NeutralisePageFolder(const std::string& htmlPath) {
    std::string html;
    if (!ReadBounded(htmlPath, 1ull << 30, html) || !WriteAll(htmlPath, NeutraliseRemote(html)))
        return false;
    std::error_code ec;
    const fs::path res = fs::path(htmlPath).parent_path() / "res";
    // Without a res folder `ec` is set at once, the loop does not run and the page alone counts as
    // done.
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

// Formats other than EPUB and MOBI are read as MHT, so the caller must pass only these three;
// FindRoute gives WebHtml to no others.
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
