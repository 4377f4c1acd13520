// The page and every picture and style sheet it uses as one MIME multipart/related message.
// Each part carries an absolute Content-Location, and the page refers to its parts by exactly
// those addresses, so browsers and the project's own reader find them without resolving.
#include "services/ebookwriters/EbookWriters.h"
#include "services/ebookwriters/PageFolder.h"
#include "services/ebookwriters/Writers.h"

#include "platform/text/Text.h"
#include "services/webdoc/HtmlAssemble.h"

#include <libxml/HTMLtree.h>
#include <libxml/tree.h>

#include <ctime>
#include <random>
#include <set>
#include <vector>

namespace ebookwriters {
namespace {

// A made-up root that names the parts inside the archive; nothing is opened under it. The page and
// its parts have to share it for the references to match.
constexpr std::string_view kBase = "file:///page/";

// Works byte by byte, so a UTF-8 letter becomes several escapes. The slash stays, to keep the
// folders visible: "img/a b.png" becomes "img/a%20b.png".
std::string Escaped(std::string_view relative) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : relative) {
        const auto c = static_cast<uint8_t>(ch);
        if (std::isalnum(c) || ch == '-' || ch == '.' || ch == '_' || ch == '~' || ch == '/') {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string Lower(const xmlChar* s) {
    return s ? text::AsciiLower(reinterpret_cast<const char*>(s)) : std::string();
}

struct MimePart {
    std::string location, type, bytes;
};

// Builds one archive from one page. Walk changes the page's tree in place and fills `parts_` on
// the way, so the tree can be written out only after the walk, and a builder is used once.
class MhtBuilder {
public:
    explicit MhtBuilder(PageFolder& page) : page_(page) {}

    std::string Build(const std::filesystem::path& html, const BookInfo& info) {
        xmlDoc* doc = page_.Doc();
        Walk(xmlDocGetRootElement(doc));
        // Has to come before the dump, which takes its output encoding from the page's meta
        // element. It also makes the page agree with the charset in its part's header.
        htmlSetMetaEncoding(doc, BAD_CAST "UTF-8");
        xmlChar* mem = nullptr;
        int size = 0;
        // The last 0 turns formatting off, so no white space is added that could show in the page.
        htmlDocDumpMemoryFormat(doc, &mem, &size, 0);
        if (!mem)
            throw WriteError{"the page cannot be written out again"};
        std::string markup(reinterpret_cast<const char*>(mem), static_cast<size_t>(size));
        xmlFree(mem);

        std::string name = html.filename().string();
        if (name.empty())
            name = "index.html";
        std::string boundary = "----=_NextPart_Folioport_";
        std::mt19937_64 rng(std::random_device{}());
        for (int i = 0; i < 16; ++i)
            boundary += "0123456789ABCDEF"[rng() & 15];

        std::string out = "From: <Saved by Folioport>\r\n";
        if (!info.title.empty())
            out += "Subject: " + HeaderWord(info.title) + "\r\n";
        char date[64];
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        // UTC, to match the "+0000" written into the date.
        gmtime_r(&now, &tm);
        std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
        out += std::string("Date: ") + date + "\r\n";
        out += "MIME-Version: 1.0\r\n";
        out += "Content-Type: multipart/related;\r\n\ttype=\"text/html\";\r\n\tboundary=\"" +
               boundary + "\"\r\n\r\nThis is a multi-part message in MIME format.\r\n";
        // Every part is base64, whose alphabet cannot form the boundary line.
        auto part = [&](const MimePart& p) {
            out += "\r\n--" + boundary + "\r\n";
            out += "Content-Type: " + p.type + "\r\n";
            out += "Content-Transfer-Encoding: base64\r\n";
            out += "Content-Location: " + p.location + "\r\n\r\n";
            out += Base64(p.bytes);
            out += "\r\n";
        };
        // The page goes first because a reader of multipart/related takes the first part as the
        // root when no other is named.
        part({std::string(kBase) + Escaped(name), "text/html; charset=\"utf-8\"", markup});
        for (const MimePart& p : parts_)
            part(p);
        out += "\r\n--" + boundary + "--\r\n";
        return out;
    }

private:
    // RFC 2047 for a header text that is not plain ASCII.
    static std::string HeaderWord(const std::string& s) {
        // Control characters count as not plain too, so a line end in a title is encoded and
        // cannot begin a new header line.
        bool ascii = true;
        for (char c : s)
            ascii = ascii && static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) < 0x7F;
        return ascii ? s : "=?utf-8?B?" + Base64(s, 0) + "?=";
    }

    void Walk(xmlNode* n) {
        // The page's nesting is bounded when it is read.
        for (xmlNode* next; n; n = next) {
            // Read before anything else, because a "base" element is freed below and its own link
            // would be gone.
            next = n->next;
            if (n->type != XML_ELEMENT_NODE)
                continue;
            const std::string name = Lower(n->name);
            if (name == "base") { // would send every relative address elsewhere
                xmlUnlinkNode(n);
                xmlFreeNode(n);
                continue;
            }
            if (name == "style") {
                xmlChar* css = xmlNodeGetContent(n);
                const std::string text = css ? reinterpret_cast<const char*>(css) : "";
                xmlFree(css);
                // Addresses in a style element are relative to the page, hence the empty folder.
                const std::string rewritten = Css(text, "", 0);
                // Emptied first and then filled with raw text: xmlNodeSetContent would read an "&"
                // in the style sheet as the start of an entity.
                xmlNodeSetContent(n, nullptr);
                xmlNodeAddContentLen(n, BAD_CAST rewritten.data(),
                                     static_cast<int>(rewritten.size()));
                continue;
            }
            Attributes(n, name);
            Walk(n->children);
        }
    }

    void Attributes(xmlNode* n, const std::string& element) {
        // Removed after the loop, since xmlRemoveProp frees the attribute whose `next` the loop
        // still needs.
        std::vector<xmlAttr*> dropped;
        for (xmlAttr* a = n->properties; a; a = a->next) {
            const std::string an = Lower(a->name);
            // Attributes that load something with the page. An "href" counts on "link" elements
            // alone, so ordinary links to other pages stay as they are.
            const bool resource = an == "src" || an == "background" || an == "poster" ||
                                  an == "lowsrc" || (an == "data" && element == "object") ||
                                  (an == "href" && element == "link");
            if (an == "srcset") {
                dropped.push_back(a); // candidates elsewhere; src stays
                continue;
            }
            if (an != "style" && !resource)
                continue;
            xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
            const std::string value = v ? reinterpret_cast<const char*>(v) : "";
            xmlFree(v);
            if (an == "style") {
                const std::string css = Css(value, "", 0);
                // Setting an attribute that exists replaces its value and keeps its place in the
                // list, so the loop can go on.
                xmlSetProp(n, a->name, BAD_CAST css.c_str());
                continue;
            }
            auto location = Reference(value, "", element == "link", 0);
            if (location)
                xmlSetProp(n, a->name, BAD_CAST location->c_str());
            else
                dropped.push_back(a);
        }
        for (xmlAttr* a : dropped)
            xmlRemoveProp(a);
    }

    // The part a reference leads to (added when new); nullopt for one to drop.
    std::optional<std::string> Reference(std::string_view ref, std::string_view fromDir, bool sheet,
                                         int depth) {
        const std::string trimmed(ref);
        // The scheme is compared without regard to case, and the length is capped so that short
        // references are handled too.
        if (text::EqualsNoCase(trimmed.substr(0, std::min<size_t>(5, trimmed.size())), "data:")) {
            auto bytes = page_.DataUri(trimmed);
            if (!bytes)
                return std::nullopt;
            const std::string type = PictureType(*bytes);
            if (type.empty())
                return std::nullopt;
            // Each embedded picture becomes a part of its own, even when the same bytes come
            // twice. The counter keeps the names apart: "embedded/1.png", "embedded/2.png".
            const std::string location = std::string(kBase) + "embedded/" +
                                         std::to_string(++embedded_) + "." + ExtensionForType(type);
            parts_.push_back({location, type, std::move(*bytes)});
            return location;
        }
        // A place within the page needs no part and keeps its short form.
        if (!trimmed.empty() && trimmed[0] == '#')
            return trimmed;
        auto file = page_.Resolve(trimmed, fromDir);
        if (!file)
            return std::nullopt;
        const std::string location = std::string(kBase) + Escaped(file->relative);
        // The relative path identifies a file. A second reference to it gets the same location
        // without reading or adding it again.
        if (known_.insert(file->relative).second) {
            std::string bytes = page_.Read(*file);
            const bool css = sheet || webdoc::ExtensionOf(file->relative) == "css";
            std::string type = css ? "text/css" : PictureType(bytes);
            if (type.empty())
                type = "application/octet-stream";
            // Taken before the sheet's own references, so a sheet importing itself ends.
            const size_t index = parts_.size();
            parts_.push_back({location, type, {}});
            if (css) {
                // Sheets the page names are at depth 0 and each import adds one, so a chain of
                // eight sheets passes and a ninth throws. Circles do not get this far, because
                // `known_` ends them.
                if (depth >= 8)
                    throw WriteError{"the style sheets import one another too deeply"};
                // Addresses in a sheet are relative to the sheet's own folder, not to the page's.
                std::string rewritten = Css(bytes, webdoc::DirOf(file->relative), depth + 1);
                parts_[index].type = "text/css; charset=\"utf-8\"";
                parts_[index].bytes = std::move(rewritten);
            } else {
                parts_[index].bytes = std::move(bytes);
            }
        }
        return location;
    }

    std::string Css(std::string_view css, const std::string& fromDir, int depth) {
        return webdoc::RewriteCssUrls(css, [&](std::string_view ref) {
            auto r = Reference(ref, fromDir, webdoc::ExtensionOf(ref) == "css", depth);
            // A dropped reference is answered with an empty address rather than with nullopt.
            return std::optional<std::string>(r ? *r : std::string());
        });
    }

    PageFolder& page_;
    // In the order first met, a sheet before whatever it brings in. The page itself is not among
    // them; Build writes it ahead of these.
    std::vector<MimePart> parts_;
    std::set<std::string> known_;
    int embedded_ = 0;
};

} // namespace

std::string WriteMht(const std::filesystem::path& html, const BookInfo& info,
                     const std::filesystem::path& out, const Limits& limits, bool* overLimit) {
    return Answer(
        "MHT",
        [&] {
            PageFolder page(html, limits);
            // Build finishes or throws before WriteWhole is entered, so a page that cannot be
            // built never touches `out`.
            WriteWhole(out, MhtBuilder(page).Build(html, info));
        },
        overLimit);
}

std::string WriteMht(const std::filesystem::path& html, const BookInfo& info,
                     const std::filesystem::path& out) {
    return WriteMht(html, info, out, Limits{});
}

std::string WriteMht(const std::filesystem::path& html, const BookInfo& info,
                     const std::filesystem::path& out, bool& overLimit) {
    return WriteMht(html, info, out, Limits{}, &overLimit);
}

} // namespace ebookwriters
