// Web documents (EPUB and MOBI books, MHT archives) turned into one HTML file plus its resources,
// the form the office engine's HTML import reads. All names inside the input are untrusted:
// they only select parts to read, and every written file name is made here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace webdoc {

enum class Status {
    Ok,
    Malformed, // not a readable book or archive, or nothing to show
    TooLarge,  // over one of the limits
    Unsafe,    // a name that leaves the document, is absolute, or a link entry
    WriteFailed,
    Unsupported, // a compression this reader does not have (MOBI's HUFF/CDIC)
    Encrypted,   // protected by DRM
};

enum class DocumentKind { Epub, Mht, Mobi };

struct MobiInfo; // services/webdoc/MobiBook.h

struct Limits {
    uint64_t maxTotalBytes = 512ull << 20; // everything read out of the input
    uint64_t maxPartBytes = 128ull << 20;  // one entry or part
    size_t maxParts = 5000;                // archive entries, spine items, MIME parts
    int maxNesting = 4;                    // nested multiparts, stylesheet imports
};

struct Resource {
    std::string name; // relative path in the output folder, made here ("res/3.png")
    std::string bytes;
};

// The single page and what it links to, in memory.
struct Page {
    std::string html; // UTF-8
    std::vector<Resource> resources;
};

Status ParseEpub(std::string_view archive, Page& page, const Limits& limits = {});
Status ParseMht(std::string_view mime, Page& page, const Limits& limits = {});
// A MOBI or PalmDOC book; `info`, when given, gets what its headers say.
Status ParseMobi(std::string_view book, Page& page, const Limits& limits = {},
                 MobiInfo* info = nullptr);

// Writes `page` into `folder` (created) as "index.html" plus its resources; *htmlPath gets the
// page's path.
Status WritePage(const Page& page, const std::string& folder, std::string* htmlPath);

// Reads the file (bounded by limits.maxTotalBytes), parses it as `kind` and writes it.
Status ConvertFile(const std::string& path, DocumentKind kind, const std::string& folder,
                   std::string* htmlPath, const Limits& limits = {});
// Reads only a MOBI file's headers: Ok when ConvertFile can read its text, else why not
// (Encrypted, Unsupported, Malformed, TooLarge).
Status CheckMobiFile(const std::string& path, const Limits& limits = {});
// The same, as EPUB when `epub` and as MHT otherwise.
Status ConvertFile(const std::string& path, bool epub, const std::string& folder,
                   std::string* htmlPath, const Limits& limits = {});

} // namespace webdoc
