/*
 * Loads an HTML page into a libxml2 tree and gives bounded access to the pictures and style sheets
 * it refers to. Both constructors end in Parse, so a finished object has a tree with a root
 * element and a checked nesting depth. Resolve turns a reference into a file below the page's
 * folder, and Read takes that result; Read and DataUri charge the same running totals through
 * Count. Separate helpers name picture types, encode base64 and write a finished file in one step.
 * Failures are thrown as WriteError, whose second field is true when a size or count limit is
 * exceeded.
 */
#include "services/ebookwriters/PageFolder.h"

#include "platform/text/Text.h"
#include "services/webdoc/HtmlAssemble.h"
#include "services/webdoc/MobiBook.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ebookwriters {

namespace fs = std::filesystem;

// Frees the document with all its nodes, so node pointers taken from the tree must not outlive it.
void DocFree::operator()(_xmlDoc* d) const {
    xmlFreeDoc(d);
}

// Judges by the bytes, not by a file name, and returns an empty string for an unknown format. Only
// "jpg" needs translating; "png" simply becomes "image/png".
std::string PictureType(std::string_view b) {
    const char* ext = webdoc::PictureExtension(b);
    if (!ext)
        return {};
    return std::string("image/") + (std::string_view(ext) == "jpg" ? "jpeg" : ext);
}

std::string ExtensionForType(std::string_view type) {
    if (type == "image/jpeg")
        return "jpg";
    if (type == "image/png")
        return "png";
    if (type == "image/gif")
        return "gif";
    if (type == "image/bmp")
        return "bmp";
    if (type == "text/css")
        return "css";
    return "bin";
}

namespace {

// The size is checked before the buffer is allocated, so an oversized file costs no memory. The
// word in what opens the message, so the same checks serve the page and its files.
std::string ReadBounded(const fs::path& path, uint64_t limit, const char* what) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status))
        throw WriteError{std::string(what) + " \"" + path.string() + "\" does not exist"};
    if (!fs::is_regular_file(status))
        throw WriteError{std::string(what) + " \"" + path.string() + "\" is not a file"};
    const uint64_t size = fs::file_size(path, ec);
    if (ec)
        throw WriteError{"cannot read \"" + path.string() + "\""};
    if (size > limit)
        throw WriteError{std::string(what) + " \"" + path.string() + "\" is larger than " +
                             std::to_string(limit >> 20) + " MB",
                         true};
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // Exactly the measured number of bytes must arrive; a file that shrank after it was measured
    // is reported as unreadable.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size)))
        throw WriteError{"cannot read \"" + path.string() + "\""};
    return bytes;
}

std::string Trim(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t\r\n\f");
    // Blank text has to return here, because npos is no valid start for substr.
    if (b == std::string_view::npos)
        return {};
    return std::string(s.substr(b, s.find_last_not_of(" \t\r\n\f") - b + 1));
}

} // namespace

// A bare file name has an empty parent path, which stands for the current folder. limits_ must be
// set before the body runs, as Parse reads it.
PageFolder::PageFolder(const fs::path& html, const Limits& limits)
    : folder_(html.parent_path().empty() ? fs::path(".") : html.parent_path()),
      stem_(html.stem().string()), limits_(limits) {
    Parse(ReadBounded(html, limits.maxPageBytes, "the page"), "the page \"" + html.string() + "\"");
}

PageFolder::PageFolder(std::string_view bytes, const fs::path& folder, const Limits& limits)
    : folder_(folder), limits_(limits) {
    // These bytes do not pass through ReadBounded, so the page limit is applied here.
    if (bytes.size() > limits.maxPageBytes)
        throw WriteError{
            "the page is larger than " + std::to_string(limits.maxPageBytes >> 20) + " MB", true};
    Parse(bytes, "the page");
}

void PageFolder::Parse(std::string_view bytes, const std::string& what) {
    const Limits& limits = limits_;
    // htmlReadMemory takes the length as an int, so a larger value would not survive the cast
    // below.
    if (bytes.size() > INT_MAX)
        throw WriteError{what + " is too large", true};
    // The page is UTF-8 whatever it declares; a stray invalid byte would make the parser read
    // everything as Latin-1, so such bytes become U+FFFD first.
    const std::string utf8 = text::Utf16ToUtf8(text::Utf8ToUtf16(bytes));
    // Checked again because the repair can lengthen the text: one invalid byte becomes U+FFFD,
    // which takes three bytes in UTF-8.
    if (utf8.size() > INT_MAX)
        throw WriteError{what + " is too large", true};
    // Nothing is fetched from the network.
    doc_.reset(htmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                              HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                  HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | HTML_PARSE_COMPACT));
    // In recovery mode the parser accepts broken markup, so a missing document or root is what
    // marks failure.
    if (!doc_ || !xmlDocGetRootElement(doc_.get()))
        throw WriteError{what + " holds no HTML"};
    // Depth is measured without recursion, so a hostile page cannot exhaust the stack here.
    int depth = 0;
    for (xmlNode* n = xmlDocGetRootElement(doc_.get()); n;) {
        if (n->children) {
            n = n->children;
            // Each step down to a first child adds one, text nodes included: from html through
            // body and p to its text is a depth of 3.
            if (++depth > limits.maxNesting)
                throw WriteError{"the page's elements are nested more than " +
                                 std::to_string(limits.maxNesting) + " deep"};
            continue;
        }
        // Climbs until a node has a next sibling, taking one off the depth per level. At the top
        // the parent is the document itself, so n becomes null and the walk ends.
        while (n && !n->next) {
            n = n->parent && n->parent->type != XML_DOCUMENT_NODE &&
                        n->parent->type != XML_HTML_DOCUMENT_NODE
                    ? n->parent
                    : nullptr;
            --depth;
        }
        if (n)
            n = n->next;
    }
}

// There are two ways to refuse: an empty result means the reference is simply left out, while a
// WriteError stops the book because the reference points outside the page's folder or through a
// link.
std::optional<PageFolder::Resolved> PageFolder::Resolve(std::string_view refIn,
                                                        std::string_view fromDir) const {
    const std::string ref = Trim(refIn);
    if (ref.empty() || ref[0] == '#')
        return std::nullopt;
    // Must come before the test for a leading slash, which would otherwise reject a remote address
    // as an absolute path.
    if (ref.starts_with("//"))
        return std::nullopt; // remote: never fetched
    if (ref[0] == '/' || ref[0] == '\\')
        throw WriteError{"the reference \"" + ref + "\" is an absolute path"};
    if (webdoc::HasScheme(ref)) {
        const std::string scheme = text::AsciiLower(ref.substr(0, ref.find(':')));
        // A one-letter scheme is a drive letter, as in C:\pics\a.png.
        if (scheme.size() == 1 || scheme == "file")
            throw WriteError{"the reference \"" + ref + "\" is an absolute path"};
        return std::nullopt; // remote or not a file at all
    }
    const std::string path = webdoc::StripFragment(ref);
    if (path.empty())
        return std::nullopt;
    auto inside = webdoc::ResolveInside(fromDir, path);
    if (!inside)
        throw WriteError{"the reference \"" + ref + "\" leaves the page's folder"};
    // No step may be a link: a link could lead anywhere.
    fs::path p = folder_;
    // Each folder on the way is tested as well as the file, since symlink_status does not follow
    // only the last part of a path. The page's folder itself is not tested.
    for (const std::string& step : text::PathSteps(*inside)) {
        p /= step;
        std::error_code ec;
        const auto st = fs::symlink_status(p, ec);
        if (ec || !fs::exists(st))
            return std::nullopt; // a missing picture is left out
        if (fs::is_symlink(st))
            throw WriteError{"the reference \"" + ref + "\" passes through a link"};
    }
    // Folders, devices and other special files are left out like missing ones.
    if (!fs::is_regular_file(fs::symlink_status(p)))
        return std::nullopt;
    return Resolved{*inside, p};
}

// Called once per file or data URI, and a file read twice counts twice. The counter rises before
// the test, so exactly maxFiles are allowed and the next one throws.
void PageFolder::Count(uint64_t bytes) {
    if (++count_ > limits_.maxFiles)
        throw WriteError{"the page refers to more than " + std::to_string(limits_.maxFiles) +
                             " pictures and style sheets",
                         true};
    if (bytes > limits_.maxFileBytes)
        throw WriteError{"a picture or style sheet is larger than " +
                             std::to_string(limits_.maxFileBytes >> 20) + " MB",
                         true};
    total_ += bytes;
    if (total_ > limits_.maxTotalBytes)
        throw WriteError{"the page's pictures and style sheets are larger than " +
                             std::to_string(limits_.maxTotalBytes >> 20) + " MB in all",
                         true};
}

std::string PageFolder::Read(const Resolved& file) {
    std::error_code ec;
    const uint64_t size = fs::file_size(file.path, ec);
    // Charged before reading, so a file over a limit is refused unread. If the size cannot be
    // found, 0 is charged and ReadBounded reports the problem.
    Count(ec ? 0 : size);
    return ReadBounded(file.path, limits_.maxFileBytes, "the file");
}

std::optional<std::string> PageFolder::DataUri(std::string_view uri) {
    const size_t comma = uri.find(',');
    if (!text::EqualsNoCase(uri.substr(0, 5), "data:") || comma == std::string_view::npos)
        return std::nullopt;
    // The prefix has matched, so the comma lies at position 5 or later and the length cannot wrap.
    // For "data:image/png;base64,..." the head is "image/png;base64"; lower case lets ";BASE64"
    // pass too.
    const std::string head = text::AsciiLower(uri.substr(5, comma - 5));
    const std::string_view body = uri.substr(comma + 1);
    if (!head.ends_with(";base64"))
        return std::nullopt; // pictures come in base64
    std::string out = webdoc::DecodeBase64(body);
    // The limits apply to the decoded bytes, not to the longer base64 text.
    Count(out.size());
    return out;
}

std::string Base64(std::string_view bytes, size_t lineLength, bool crlf) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(bytes.size() * 4 / 3 + bytes.size() / 38 + 8);
    size_t column = 0;
    auto put = [&](char c) {
        // The break is written only when another character follows a full line, so the output
        // never ends in one. A lineLength of 0 gives a single line.
        if (lineLength && column == lineLength) {
            out += crlf ? "\r\n" : "\n";
            column = 0;
        }
        out += c;
        ++column;
    };
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = uint32_t(static_cast<uint8_t>(bytes[i])) << 16 |
                           uint32_t(static_cast<uint8_t>(bytes[i + 1])) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        put(kDigits[v >> 18]);
        put(kDigits[(v >> 12) & 63]);
        put(kDigits[(v >> 6) & 63]);
        put(kDigits[v & 63]);
    }
    // One or two bytes are left over, and "=" fills the group up to four characters: "M" gives
    // "TQ==" and "Ma" gives "TWE=".
    if (i < bytes.size()) {
        uint32_t v = uint32_t(static_cast<uint8_t>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(static_cast<uint8_t>(bytes[i + 1])) << 8;
        put(kDigits[v >> 18]);
        put(kDigits[(v >> 12) & 63]);
        put(i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=');
        put('=');
    }
    return out;
}

// Writes to a temporary file and renames it over the target, so another program sees either the
// old file or the complete new one.
void WriteWhole(const fs::path& out, std::string_view bytes) {
    const fs::path dir = out.parent_path().empty() ? fs::path(".") : out.parent_path();
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        throw WriteError{"the folder \"" + dir.string() + "\" does not exist"};
    // The temporary file lies in the target's own folder because rename cannot cross file systems.
    // mkstemp replaces the X characters in place, so tmpl then holds the real name.
    std::string tmpl = (dir / ("." + out.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw WriteError{"cannot write in \"" + dir.string() + "\": " + std::strerror(errno)};
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        // write may take only part of the data, so the loop goes on from done; a call interrupted
        // by a signal is repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    // Saved at once, because the calls below may change errno.
    const int err = ok ? 0 : errno;
    // The data is forced to disk before the rename, so that a crash does not leave the final name
    // on an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failure and the descriptor is not leaked.
    ok = ::close(fd) == 0 && ok;
    // mkstemp makes the file private; the book gets the usual permissions.
    ok = ok && ::chmod(tmpl.c_str(), 0644) == 0;
    if (!ok || ::rename(tmpl.c_str(), out.c_str()) != 0) {
        // errno is read before unlink can change it; an earlier write error takes precedence.
        const int e = err ? err : errno;
        ::unlink(tmpl.c_str());
        throw WriteError{"cannot write \"" + out.string() + "\": " + std::strerror(e)};
    }
}

} // namespace ebookwriters
