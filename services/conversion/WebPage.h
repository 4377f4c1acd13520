// HTML pages made ready for an engine: remote references neutralised (a converter never
// fetches anything), a local page's pictures and style sheets gathered beside it, and the
// e-book and web-archive readers' pages written into a work folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace conversion {

// Drops every reference that would make an engine fetch something (http, https, ftp, file,
// protocol-relative, ...) from tags, inline styles and style sheets. Plain links (<a href>)
// stay, as they fetch nothing. data: pictures stay.
std::string NeutraliseRemote(std::string_view html);
std::string NeutraliseRemoteCss(std::string_view css);

enum class PageStatus { Ok, Unreadable, TooLarge, Malformed, Encrypted, Unsupported, WriteFailed };

struct PageLimits {
    uint64_t maxPageBytes = 64ull << 20;
    uint64_t maxTotalBytes = 512ull << 20; // the page and everything it links
    size_t maxResources = 5000;
};

// Copies an HTML file into `folder` as index.html with the local pictures and style sheets it
// references (relative paths) under res/, remote references neutralised.
PageStatus PrepareHtmlSource(const std::string& source, const std::string& folder,
                             std::string& htmlPath, const PageLimits& limits = {});

// An EPUB (72), MHT (71) or MOBI (74) source as one page in `folder`, neutralised.
PageStatus WebSourceToPage(const std::string& source, int format, const std::string& folder,
                           std::string& htmlPath);

// Drops references of a written page that do not name a file inside its folder (a linked
// picture of an exported document, say), so writers that take the folder whole find
// everything the page names.
bool KeepPageInsideFolder(const std::string& htmlPath);

// Neutralises a written page and the style sheets beside it in place.
bool NeutralisePageFolder(const std::string& htmlPath);

// Puts every picture of a page in its folder into the page itself (data: addresses) and drops
// the other references to files, so an engine that keeps the page's pictures as links (the
// office engine's word-processing exports do) embeds them instead: the page's folder is a
// run's scratch, gone when the run ends. Style sheets inside the folder stay linked.
bool EmbedPagePictures(const std::string& htmlPath);

// What a page's head says of its document: <title>, the author's meta tag (author,
// DCTERMS.creator, dc.creator) and the language (<html lang>, DCTERMS.language,
// content-language); empty where it says nothing.
struct PageInfo {
    std::string title, author, language;
};
PageInfo ReadPageInfo(const std::string& htmlPath);

// Removes <meta http-equiv> tags that act on the reader (refresh, set-cookie) and <base>,
// which would send a reader of the page elsewhere.
std::string DropActiveMeta(std::string_view html);

} // namespace conversion
