// Shared by both readers: cutting a document into head styles and body, rewriting the
// links of tags and style sheets, and putting chapters together.
#pragma once

#include "services/webdoc/WebDoc.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace webdoc {

// Answers the new value of a link attribute (src, href, ...) or nullopt to keep it.
using LinkMap =
    std::function<std::optional<std::string>(std::string_view attribute, std::string_view value)>;

struct Cut {
    std::string body;                     // inner content of <body> (or the whole text)
    std::string styles;                   // contents of <style> elements of the head
    std::vector<std::string> stylesheets; // href of <link rel="stylesheet">
};
Cut CutDocument(std::string_view html);

// Rewrites src, href, xlink:href and poster values of every tag; the values given to `map`
// are entity-decoded, the ones it answers are written escaped.
std::string RewriteLinks(std::string_view html, const LinkMap& map);
// The same with the tag's lower-case name, also for srcset and data values.
using TagLinkMap = std::function<std::optional<std::string>(
    std::string_view tag, std::string_view attribute, std::string_view value)>;
std::string RewriteTagLinks(std::string_view html, const TagLinkMap& map);
// Rewrites url(...) and @import "..." references in a style sheet.
std::string RewriteCssUrls(std::string_view css,
                           const std::function<std::optional<std::string>(std::string_view)>& map);

// Removes ".", resolves ".." and percent-escapes of a relative reference taken against
// `baseDir` (a folder inside the archive, "" for the root). nullopt when it leaves the root.
std::optional<std::string> ResolveInside(std::string_view baseDir, std::string_view ref);
// The reference without "#fragment" and "?query"; `fragment` gets the fragment.
std::string StripFragment(std::string_view ref, std::string* fragment = nullptr);
bool HasScheme(std::string_view ref);
std::string DirOf(std::string_view path);
std::string ExtensionOf(std::string_view path);
std::string EscapeAttribute(std::string_view value);
std::string DecodeEntities(std::string_view value);

// Gathers resources under unique made-up names, bounded in total.
class ResourceSet {
public:
    explicit ResourceSet(const Limits& limits) : limits_(limits) {}
    // The name already given to `key`, if any.
    std::optional<std::string> Find(const std::string& key) const;
    // Adds the bytes under a new name with the extension of `key`; nullopt when a limit is hit.
    std::optional<std::string> Add(const std::string& key, std::string bytes);
    // Sets the bytes of a name Add gave; false when a limit is hit. Style sheets take their
    // name first and their rewritten text afterwards, so a sheet importing itself ends.
    bool Fill(const std::string& name, std::string bytes);
    bool overLimit() const { return overLimit_; }
    std::vector<Resource> Take() { return std::move(resources_); }

private:
    const Limits& limits_;
    std::map<std::string, std::string> names_;
    std::vector<Resource> resources_;
    uint64_t total_ = 0;
    bool overLimit_ = false;
};

struct Chapter {
    std::string body;
    std::string styles;
};
// One page: the style sheets linked in the head, then each chapter in a block of its own,
// every chapter after the first starting a new page.
std::string AssemblePage(const std::vector<Chapter>& chapters,
                         const std::vector<std::string>& stylesheets, std::string_view title);

// What a page's head says of its document: <title>, the author's meta tag (author,
// DCTERMS.creator, dc.creator) and the language (<html lang>, DCTERMS.language,
// content-language); empty where it says nothing.
struct HeadInfo {
    std::string title, author, language;
};
HeadInfo ReadHead(std::string_view html);

// The book's author (a meta tag) and language (<html lang>) in an assembled page's head.
std::string AddBookMeta(std::string page, std::string_view author, std::string_view language);

// Base64 as MIME parts and data: addresses carry it; other characters are skipped.
std::string DecodeBase64(std::string_view s);

} // namespace webdoc
