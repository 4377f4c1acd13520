// The HTML page a writer starts from and the folder its pictures and style sheets live in.
// Every reference found in the page is untrusted: it may only select a plain file inside the
// page's folder; remote ones are dropped, ones that leave the folder are refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct _xmlDoc;

namespace ebookwriters {

struct Limits {
    uint64_t maxPageBytes = 64ull << 20;   // the HTML page itself
    uint64_t maxFileBytes = 64ull << 20;   // one picture or style sheet
    uint64_t maxTotalBytes = 512ull << 20; // everything read besides the page
    size_t maxFiles = 2000;                // pictures and style sheets
    int maxNesting = 200;                  // element nesting, style sheet imports
};

// A failure with the text the caller reports.
struct WriteError {
    std::string message;
    bool overLimit = false; // the page or what it brings passes one of the bounds on size
};

struct DocFree {
    void operator()(_xmlDoc* d) const;
};
using DocPtr = std::unique_ptr<_xmlDoc, DocFree>;

// The content type a file's first bytes show ("" when not a picture this code knows).
std::string PictureType(std::string_view bytes);
// "png" for "image/png" and so on.
std::string ExtensionForType(std::string_view type);

class PageFolder {
public:
    // Reads and parses the page; throws WriteError when it is missing, too large or unreadable.
    PageFolder(const std::filesystem::path& html, const Limits& limits);
    // A page already in memory whose references lead into `folder`.
    PageFolder(std::string_view bytes, const std::filesystem::path& folder, const Limits& limits);

    _xmlDoc* Doc() const { return doc_.get(); }
    const std::filesystem::path& Folder() const { return folder_; }
    const Limits& Limit() const { return limits_; }
    // The page file's name without its extension ("" for a page given in memory).
    const std::string& Stem() const { return stem_; }

    struct Resolved {
        std::string relative;       // the file's path inside the folder ("img/a.png")
        std::filesystem::path path; // empty when there is nothing to read
    };
    // Resolves `ref` (as written in a file at `fromDir`, a path relative to the folder) to a
    // file inside the folder. nullopt for references to drop (remote, other schemes, missing
    // files); throws WriteError for ones that are absolute, leave the folder or pass a link.
    std::optional<Resolved> Resolve(std::string_view ref, std::string_view fromDir = {}) const;

    // The bytes of a resolved file, counted against the limits: callers read each file once.
    std::string Read(const Resolved& file);

    // A "data:" URI's bytes (base64 or plain), counted like a file; nullopt when malformed.
    std::optional<std::string> DataUri(std::string_view uri);

private:
    void Parse(std::string_view bytes, const std::string& what);
    void Count(uint64_t bytes);

    std::filesystem::path folder_;
    std::string stem_;
    Limits limits_;
    DocPtr doc_;
    uint64_t total_ = 0;
    size_t count_ = 0;
};

// Base64 with lines of `lineLength` characters (0: one line) ended by "\r\n" or "\n".
std::string Base64(std::string_view bytes, size_t lineLength = 76, bool crlf = true);

// Writes the file through a temporary name in its folder and renames it when complete, so a
// failure leaves nothing under `out`; throws WriteError.
void WriteWhole(const std::filesystem::path& out, std::string_view bytes);

// Runs a writer body and turns its errors into the text the interface answers; *overLimit,
// when given, tells whether the failure was a bound on size.
template <class F> std::string Answer(const char* what, F&& body, bool* overLimit = nullptr) {
    if (overLimit)
        *overLimit = false;
    try {
        body();
        return {};
    } catch (const WriteError& e) {
        if (overLimit)
            *overLimit = e.overLimit;
        return std::string(what) + ": " + e.message;
    } catch (const std::bad_alloc&) {
        return std::string(what) + ": out of memory";
    } catch (const std::exception& e) {
        return std::string(what) + ": " + e.what();
    }
}

} // namespace ebookwriters
