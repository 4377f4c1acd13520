/*
 * Reads a book stored as a Palm database and writes it as one HTML page with its pictures as
 * resources. ReadHeader learns from record 0 how the text is stored; ParseMobi then joins the text
 * records into one raw string, which becomes either plain paragraphs or markup. Markup gets
 * markers at its link targets, is converted to UTF-8, parsed by libxml2 and written anew by
 * MarkupWriter, which lets through only listed elements and attributes. These steps depend on
 * their order, as link targets are byte offsets into the raw text. Records are views into the
 * caller's bytes, which must stay alive throughout.
 */
#include "services/webdoc/MobiBook.h"

#include "platform/text/Text.h"
#include "platform/xml/XmlEscape.h"
#include "services/webdoc/HtmlAssemble.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <set>
#include <vector>

namespace webdoc {
namespace {

constexpr size_t kPalmHeader = 78;
// Stands for "no such record" in firstImage and flowTable.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr unsigned kHuffCdic = 17480;
// 262144 targets; bounds both the set and the number of markers InsertMarkers adds.
constexpr size_t kMaxAnchors = 1 << 18;

// Big-endian, without a range check: the caller makes sure that both bytes exist. The casts to
// uint8_t keep a signed char from spreading its sign bit over the result.
uint16_t Be16(std::string_view s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) << 8 |
                                 static_cast<uint8_t>(s[at + 1]));
}
uint32_t Be32(std::string_view s, size_t at) {
    return uint32_t(Be16(s, at)) << 16 | Be16(s, at + 2);
}

// The Palm database: record i spans [begin, end) of the file.
struct Database {
    std::string_view file;
    std::vector<std::pair<uint32_t, uint32_t>> records;

    bool Read(std::string_view bytes) {
        file = bytes;
        if (bytes.size() < kPalmHeader)
            return false;
        const size_t count = Be16(bytes, 76);
        // The record list has 8 bytes for each record, so a file with two records needs at least
        // 78 + 16 = 94 bytes.
        if (count == 0 || kPalmHeader + count * 8 > bytes.size())
            return false;
        records.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t begin = Be32(bytes, kPalmHeader + i * 8);
            const uint32_t end = i + 1 < count ? Be32(bytes, kPalmHeader + (i + 1) * 8)
                                               : static_cast<uint32_t>(bytes.size());
            // Over the whole loop this forces the offsets to rise and stay within the file, so
            // Record can cut its view without further tests.
            if (begin > end || end > bytes.size())
                return false;
            records.emplace_back(begin, end);
        }
        return true;
    }
    size_t Count() const { return records.size(); }
    // An index past the end gives an empty view, which callers see as a record without content.
    std::string_view Record(size_t i) const {
        if (i >= records.size())
            return {};
        return file.substr(records[i].first, records[i].second - records[i].first);
    }
};

// Invalid sequences become U+FFFD; control characters but tab and line ends are dropped, as
// the HTML parser would stop at them.
std::string CleanUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<uint8_t>(s[i]);
        if (c < 0x80) {
            if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k)
            ok = (static_cast<uint8_t>(s[i + k]) & 0xC0) == 0x80;
        if (ok && len == 3) {
            const auto c1 = static_cast<uint8_t>(s[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0); // overlong, surrogate
        } else if (ok && len == 4) {
            const auto c1 = static_cast<uint8_t>(s[i + 1]);
            // F0 followed by less than 90 is overlong; F4 followed by 90 or more lies beyond
            // U+10FFFF.
            ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        // Replaces a single byte and tries again at the next one, so the bytes E2 82 41 give two
        // U+FFFD and then "A".
        if (!ok) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

std::string ToUtf8(std::string_view bytes, unsigned encoding) {
    // Any encoding other than 65001 is read as windows-1252; ReadHeader sets no third value.
    if (encoding == 65001)
        return CleanUtf8(bytes);
    if (auto u = text::DecodeToUtf8(bytes, "windows-1252"))
        return CleanUtf8(*u);
    std::string latin; // bytes the code page leaves undefined: read as Latin-1
    for (char ch : bytes) {
        const auto c = static_cast<uint8_t>(ch);
        if (c < 0x80) {
            latin += ch;
        } else {
            // A byte from 80 up becomes two: E9 gives C0 | 3 = C3 and 80 | 29 = A9.
            latin += static_cast<char>(0xC0 | c >> 6);
            latin += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return CleanUtf8(latin);
}

// Nine digits at most, and at least one, so that std::stoull on an accepted string can neither
// overflow nor throw.
bool IsDigits(std::string_view s) {
    return !s.empty() && s.size() <= 9 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Byte offsets named by filepos attributes.
std::set<uint64_t> FileposTargets(std::string_view raw) {
    std::set<uint64_t> out;
    constexpr std::string_view key = "filepos=";
    for (size_t i = 0; i + key.size() <= raw.size(); ++i) {
        // Setting bit 0x20 makes 'F' into 'f', a cheap test that spares most positions the full
        // comparison.
        if ((raw[i] | 0x20) != 'f' || !text::EqualsNoCase(raw.substr(i, key.size()), key))
            continue;
        size_t p = i + key.size();
        if (p < raw.size() && (raw[p] == '"' || raw[p] == '\''))
            ++p;
        uint64_t v = 0;
        size_t digits = 0;
        for (; p < raw.size() && raw[p] >= '0' && raw[p] <= '9' && digits < 10; ++p, ++digits)
            v = v * 10 + static_cast<uint64_t>(raw[p] - '0');
        // An offset equal to the size is allowed: it names the end of the text, where
        // InsertMarkers can still place a marker.
        if (digits > 0 && v <= raw.size())
            out.insert(v);
        if (out.size() >= kMaxAnchors)
            break; // past any book's links; the rest lead nowhere
        // The loop's ++i then goes on at the first character after the digits.
        i = p - 1;
    }
    return out;
}

// Puts a marker element at each target offset; one inside a tag (or inside a character)
// moves to the first place after it where an element may start.
std::string InsertMarkers(std::string_view raw, const std::set<uint64_t>& targets) {
    std::string out;
    out.reserve(raw.size() + targets.size() * 40);
    auto next = targets.begin();
    // Targets already reached but not yet placed. Each keeps its own number: in "ab<b>c" target 3
    // lies inside the tag and is written before "c", still as 3, so its link finds it.
    std::vector<uint64_t> pending;
    bool inTag = false;
    auto flush = [&] {
        for (uint64_t t : pending)
            out += "<x-filepos n=\"" + std::to_string(t) + "\"></x-filepos>";
        pending.clear();
    };
    // Runs one step past the last byte so that a target at the very end is picked up too; the
    // flush after the loop writes it.
    for (size_t i = 0; i <= raw.size(); ++i) {
        while (next != targets.end() && *next == i)
            pending.push_back(*next++);
        if (i == raw.size())
            break;
        const char c = raw[i];
        // Bytes 80 to BF continue a character in UTF-8. In windows-1252 text they are characters
        // of their own, and the marker merely lands a little later.
        if (!pending.empty() && !inTag && (static_cast<uint8_t>(c) & 0xC0) != 0x80)
            flush();
        out += c;
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
    }
    flush();
    return out;
}

struct XmlDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

std::string NodeName(const xmlNode* n) {
    return n->name ? text::AsciiLower(reinterpret_cast<const char*>(n->name)) : std::string();
}

std::string AttrText(xmlAttr* a) {
    // libxml2 returns a copy that belongs to the caller, hence the xmlFree once it is in a string.
    // A null result reads as empty.
    xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
    std::string out = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return out;
}

// nullopt means the attribute is absent; one without a value gives an empty string. Names match in
// any case.
std::optional<std::string> Attribute(const xmlNode* n, std::string_view name) {
    for (xmlAttr* a = n->properties; a; a = a->next)
        if (a->name && text::EqualsNoCase(reinterpret_cast<const char*>(a->name), name))
            return AttrText(a);
    return std::nullopt;
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// An element found neither here nor in DroppedElement loses its tags but keeps its content, so
// text inside unknown elements survives.
bool KeptElement(std::string_view n) {
    return OneOf(n, {"p",     "div",        "span",    "b",     "i",     "u",   "s",    "strike",
                     "em",    "strong",     "sub",     "sup",   "small", "big", "tt",   "code",
                     "pre",   "blockquote", "center",  "font",  "h1",    "h2",  "h3",   "h4",
                     "h5",    "h6",         "ul",      "ol",    "li",    "dl",  "dt",   "dd",
                     "table", "thead",      "tbody",   "tfoot", "tr",    "td",  "th",   "caption",
                     "col",   "colgroup",   "br",      "hr",    "img",   "a",   "cite", "q",
                     "abbr",  "acronym",    "address", "del",   "ins",   "kbd", "samp", "var",
                     "dfn"});
}

// Left out with everything inside: active content, the head and MOBI's guide.
bool DroppedElement(std::string_view n) {
    return OneOf(n, {"script", "style",  "head",     "title",  "meta",     "link",  "base",
                     "object", "embed",  "iframe",   "applet", "noscript", "guide", "input",
                     "button", "select", "textarea", "svg",    "math",     "audio", "video"});
}

// src, href and name are missing on purpose of the caller: Node writes them itself, and only for
// img and a. Event handlers such as onclick are not listed and so fall away.
bool KeptAttribute(std::string_view n) {
    return OneOf(n, {"id",     "class",   "align",   "valign",      "width",       "height",
                     "border", "colspan", "rowspan", "cellpadding", "cellspacing", "color",
                     "face",   "size",    "bgcolor", "dir",         "lang",        "title",
                     "alt",    "start",   "type",    "value",       "vspace",      "hspace",
                     "clear",  "noshade", "nowrap",  "style"});
}

// Writes the parsed tree as markup again. CollectMarkers must run over the same nodes before
// Children, because a link may point forward and LinkOf has to know by then whether its target
// will exist. The database and the resource set are held by reference and must outlive the writer.
class MarkupWriter {
public:
    MarkupWriter(const Database& db, uint32_t firstImage, ResourceSet& res)
        : db_(db), firstImage_(firstImage), res_(res) {}

    // Markers that will be written, so links to the others can be left out.
    void CollectMarkers(const xmlNode* n, int depth) {
        for (; n; n = n->next) {
            // Goes along siblings in a loop and recurses only into children, so a long book with
            // flat markup needs little stack.
            if (n->type != XML_ELEMENT_NODE)
                continue;
            const std::string name = NodeName(n);
            if (name == "x-filepos") {
                if (auto v = Attribute(n, "n"); v && IsDigits(*v))
                    written_.insert(std::stoull(*v));
            } else if (!DroppedElement(name) && depth < kMaxDepth) {
                CollectMarkers(n->children, depth + 1);
            }
        }
    }

    void Children(const xmlNode* n, int depth) {
        for (; n; n = n->next)
            Node(n, depth);
    }

    std::string Take() { return std::move(out_); }

private:
    // Limits the recursion of both walks, and with it the stack a deeply nested book can use.
    static constexpr int kMaxDepth = 200;

    void Node(const xmlNode* n, int depth) {
        // The parser has already decoded entities, so "&amp;" arrives as "&" and must be escaped
        // again.
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            if (n->content)
                out_ += xml::EscapeText(reinterpret_cast<const char*>(n->content));
            return;
        }
        // Comments and processing instructions end here and are not written.
        if (n->type != XML_ELEMENT_NODE)
            return;
        const std::string name = NodeName(n);
        if (DroppedElement(name))
            return;
        if (depth >= kMaxDepth) {
            // Nesting this deep is no book's: its words are kept, the structure is not.
            xmlChar* t = xmlNodeGetContent(n);
            if (t)
                out_ += xml::EscapeText(reinterpret_cast<const char*>(t));
            xmlFree(t);
            return;
        }
        if (name == "x-filepos") {
            auto v = Attribute(n, "n");
            if (v && IsDigits(*v)) {
                // Must match the "#filepos" plus number that LinkOf writes. InsertMarkers printed
                // the number without leading zeros.
                const std::string id = EscapeAttribute("filepos" + *v);
                // Links cannot be nested in HTML, so inside an open link the target is a span
                // instead of an anchor.
                out_ +=
                    links_ > 0 ? "<span id=\"" + id + "\"></span>" : "<a id=\"" + id + "\"></a>";
            }
            return;
        }
        if (name == "pagebreak" || name == "mbp:pagebreak") { // the parser drops the prefix
            // The word processor's import breaks pages on paragraphs.
            out_ += "<p style=\"page-break-before: always; margin: 0\"></p>";
            // A break tag that was never closed may have taken the text after it as children, so
            // these are written behind the break and not inside its paragraph.
            Children(n->children, depth + 1);
            return;
        }
        if (!KeptElement(name)) {
            Children(n->children, depth + 1); // mbp:nu, mbp:section, html, body and the like
            return;
        }
        std::string attrs;
        if (name == "img") {
            // An img whose picture cannot be found is left out whole, its alt text included.
            auto src = Picture(n);
            if (!src)
                return;
            attrs += " src=\"" + EscapeAttribute(*src) + "\"";
        } else if (name == "a") {
            if (auto href = LinkOf(n))
                attrs += " href=\"" + EscapeAttribute(*href) + "\"";
            if (auto anchor = Attribute(n, "name"))
                attrs += " name=\"" + EscapeAttribute(*anchor) + "\"";
        }
        // Copies the listed attributes only, so recindex, filepos and the original src or href do
        // not reach the page.
        for (xmlAttr* a = n->properties; a; a = a->next) {
            const std::string an =
                a->name ? text::AsciiLower(reinterpret_cast<const char*>(a->name)) : "";
            if (!KeptAttribute(an))
                continue;
            std::string v = AttrText(a);
            if (an == "style" && (text::AsciiLower(v).find("url(") != std::string::npos ||
                                  text::AsciiLower(v).find("expression") != std::string::npos))
                continue; // nothing is fetched from outside
            attrs += " " + an + "=\"" + EscapeAttribute(v) + "\"";
        }
        // These have no content in HTML: they close themselves and their children are not visited.
        if (OneOf(name, {"br", "hr", "img", "col"})) {
            out_ += "<" + name + attrs + "/>";
            return;
        }
        out_ += "<" + name + attrs + ">";
        const bool link = name == "a";
        // Adds 1 for a link and 0 for the rest, and takes the same off after the children. A
        // count, unlike a flag, stays right when links are nested in the source.
        links_ += link;
        Children(n->children, depth + 1);
        links_ -= link;
        out_ += "</" + name + ">";
    }

    std::optional<std::string> LinkOf(const xmlNode* n) {
        // A filepos decides alone: when its target was not collected the element gets no href,
        // even if it has one of its own.
        if (auto pos = Attribute(n, "filepos")) {
            std::string digits = *pos;
            // Drops leading zeros but leaves at least one digit: "0000001234" becomes "1234" and
            // "0000" becomes "0".
            digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
            if (IsDigits(digits) && written_.count(std::stoull(digits)))
                return "#filepos" + digits;
            return std::nullopt;
        }
        auto href = Attribute(n, "href");
        if (!href)
            return std::nullopt;
        const std::string lower = text::AsciiLower(*href);
        // The lower-case copy is only for the test; the link is passed on in its own spelling.
        if (lower.starts_with("#") || lower.starts_with("http://") ||
            lower.starts_with("https://") || lower.starts_with("mailto:"))
            return href;
        return std::nullopt; // file and script references go nowhere here
    }

    // The picture record an img names, written as a resource; nullopt when it names none.
    std::optional<std::string> Picture(const xmlNode* n) {
        uint64_t index = 0;
        // The first of the three with a usable number above zero wins, so recindex goes before the
        // other two. Zero means that no picture has been named.
        for (const char* key : {"recindex", "hirecindex", "lorecindex"})
            if (auto v = Attribute(n, key); v && IsDigits(*v) && index == 0)
                index = std::stoull(*v);
        if (index == 0) {
            // Newer books: src="kindle:embed:XXXX?mime=...", the number in base 32.
            auto src = Attribute(n, "src");
            constexpr std::string_view scheme = "kindle:embed:";
            if (src && text::AsciiLower(*src).starts_with(scheme)) {
                // Reads up to six digits and stops at the first other character, such as '?'.
                // "001A" gives 1 * 32 + 10 = 42.
                for (size_t i = scheme.size(); i < src->size() && i < scheme.size() + 6; ++i) {
                    const char c = static_cast<char>(std::toupper((*src)[i]));
                    const int d = c >= '0' && c <= '9'   ? c - '0'
                                  : c >= 'A' && c <= 'V' ? c - 'A' + 10
                                                         : -1;
                    if (d < 0)
                        break;
                    index = index * 32 + static_cast<uint64_t>(d);
                }
            }
        }
        if (index == 0 || firstImage_ == kNone)
            return std::nullopt;
        // Numbers count from 1: with the first picture in record 120, number 3 is record 122. The
        // sum is made in 64 bits so that a large number cannot wrap round to a valid record.
        const uint64_t record = uint64_t(firstImage_) + index - 1;
        if (record >= db_.Count())
            return std::nullopt;
        const std::string_view bytes = db_.Record(static_cast<size_t>(record));
        // The record's own first bytes decide the extension. A record that is no known picture,
        // for instance a font, makes the img disappear.
        const char* ext = PictureExtension(bytes);
        if (!ext)
            return std::nullopt;
        return res_.Add("picture" + std::to_string(index) + "." + ext, std::string(bytes));
    }

    const Database& db_;
    uint32_t firstImage_;
    ResourceSet& res_;
    // Offsets found by CollectMarkers; LinkOf writes no link to an offset that is not here.
    std::set<uint64_t> written_;
    std::string out_;
    int links_ = 0;
};

std::string PlainTextBody(std::string_view utf8) {
    std::string out;
    size_t start = 0;
    // "<=" lets text without a final line feed finish: `end` becomes the size and `start` then
    // goes one past it. Blank lines give no paragraph, so "a", an empty line and "b" make two.
    while (start <= utf8.size()) {
        size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos)
            end = utf8.size();
        std::string_view line = utf8.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") != std::string_view::npos)
            out += "<p>" + xml::EscapeText(line) + "</p>\n";
        start = end + 1;
    }
    return out;
}

} // namespace

// Goes by the leading signature bytes; nullptr means no known picture. ParseMobi also uses this to
// search for the first picture record.
const char* PictureExtension(std::string_view b) {
    if (b.starts_with("\xFF\xD8\xFF"))
        return "jpg";
    if (b.starts_with("\x89PNG\r\n\x1A\n"))
        return "png";
    if (b.starts_with("GIF87a") || b.starts_with("GIF89a"))
        return "gif";
    // Two letters are weak evidence and could begin ordinary data, so a minimum size is asked for
    // as well.
    if (b.starts_with("BM") && b.size() > 26)
        return "bmp";
    return nullptr;
}

// Appends one unpacked record to `out`. `maxOut` bounds the whole string and not just this record,
// and on failure `out` keeps what was written so far.
Status PalmDocDecompress(std::string_view in, std::string& out, size_t maxOut) {
    const size_t base = out.size();
    // Compares against the space left instead of adding, so the sum cannot overflow.
    auto room = [&](size_t n) { return out.size() <= maxOut && n <= maxOut - out.size(); };
    for (size_t i = 0; i < in.size();) {
        const auto c = static_cast<uint8_t>(in[i++]);
        if (c == 0 || (c >= 0x09 && c <= 0x7F)) {
            if (!room(1))
                return Status::TooLarge;
            out += static_cast<char>(c);
        } else if (c <= 0x08) {
            // A code from 1 to 8 is a count of bytes to copy unchanged, which lets through values
            // that would otherwise be read as codes.
            if (in.size() - i < c)
                return Status::Malformed;
            if (!room(c))
                return Status::TooLarge;
            out.append(in.substr(i, c));
            i += c;
        } else if (c >= 0xC0) {
            if (!room(2))
                return Status::TooLarge;
            out += ' ';
            // One byte for a space and a character: E1 gives a space and E1 ^ 80 = 61, an "a".
            out += static_cast<char>(c ^ 0x80);
        } else {
            if (i >= in.size())
                return Status::Malformed;
            // Fourteen bits remain: eleven of distance, three of length. The bytes 80 1A give 26,
            // so distance 3 and length 2 + 3 = 5; after "abc" this adds "abcab".
            const unsigned pair = (unsigned(c) << 8 | static_cast<uint8_t>(in[i++])) & 0x3FFF;
            const size_t distance = pair >> 3, length = (pair & 7) + 3;
            // Measured from `base`, so a record can refer only to its own output and not to that
            // of the record before it.
            if (distance == 0 || distance > out.size() - base)
                return Status::Malformed;
            if (!room(length))
                return Status::TooLarge;
            // The copy may overlap what it writes, so byte by byte.
            for (size_t k = 0; k < length; ++k)
                out += out[out.size() - distance];
        }
    }
    return Status::Ok;
}

// Counts the bytes at the end of a text record that are not text. Each flag bit above the lowest
// stands for one entry carrying its own size, peeled off from the end; the lowest bit's entry
// comes last, next to the text.
std::optional<size_t> TrailingSize(std::string_view record, uint16_t flags) {
    size_t used = 0;
    for (unsigned f = flags >> 1u; f; f >>= 1u) {
        if (!(f & 1u))
            continue;
        if (used >= record.size())
            return std::nullopt;
        // A size read backwards: low bits last, the first byte marked by its top bit.
        size_t p = record.size() - used;
        uint32_t size = 0;
        // Takes at most four bytes of seven bits each. A record ending in 81 05 gives 5 + (1 << 7)
        // = 133. That size covers the size bytes too, so they are not added separately.
        for (unsigned shift = 0; p > 0 && shift < 28;) {
            const auto v = static_cast<uint8_t>(record[--p]);
            size |= uint32_t(v & 0x7F) << shift;
            shift += 7;
            if (v & 0x80)
                break;
        }
        if (size > record.size() - used)
            return std::nullopt;
        used += size;
    }
    if (flags & 1u) {
        if (used >= record.size())
            return std::nullopt;
        // The two low bits plus one give 1 to 4 bytes, this byte included.
        const size_t overlap = (static_cast<uint8_t>(record[record.size() - used - 1]) & 3u) + 1;
        if (overlap > record.size() - used)
            return std::nullopt;
        used += overlap;
    }
    return used;
}

namespace {

// What ReadHeader hands to CheckMobi and ParseMobi; it owns its strings, while the record views
// stay in Database.
struct Header {
    MobiInfo info;
    size_t lastText = 0; // text records are 1..lastText
    uint16_t extraFlags = 0;
    uint32_t flowTable = kNone; // newer books: the record dividing the text into flows
};

// Record 0: what the book is and whether this reader can read it.
Status ReadHeader(std::string_view book, Database& db, Header& header) {
    if (!db.Read(book))
        return Status::Malformed;
    // Read has refused anything shorter than 78 bytes, so this cut and the one for the name are in
    // range.
    const std::string_view kind = book.substr(60, 8);
    MobiInfo& info = header.info;
    if (kind == "TEXtREAd")
        info.markup = false;
    else if (kind != "BOOKMOBI")
        return Status::Malformed;

    const std::string_view rec0 = db.Record(0);
    if (rec0.size() < 16)
        return Status::Malformed;
    info.compression = Be16(rec0, 0);
    const size_t textRecords = Be16(rec0, 8);
    const unsigned encryption = Be16(rec0, 12);
    std::string name(book.substr(0, 32));
    // The name field is filled up with zero bytes, so it ends at the first one, or at 32
    // characters if there is none.
    name.resize(std::min(name.find('\0'), name.size()));
    info.title = name;
    info.firstImage = kNone;

    uint16_t& extraFlags = header.extraFlags;
    std::string rawTitle, rawAuthor;
    if (rec0.size() >= 24 && rec0.substr(16, 4) == "MOBI") {
        // Headers differ in length between books. `field` answers nullopt for whatever lies past
        // the declared length or the record, and each use then picks its own default.
        const size_t headerEnd = std::min<uint64_t>(rec0.size(), 16ull + Be32(rec0, 20));
        auto field = [&](size_t at) -> std::optional<uint32_t> {
            if (at + 4 > headerEnd)
                return std::nullopt;
            return Be32(rec0, at);
        };
        info.encoding = field(28).value_or(1252) == 65001 ? 65001 : 1252;
        info.firstImage = field(108).value_or(kNone);
        const auto nameOffset = field(84), nameLength = field(88);
        // The length is compared with what is left after the offset, so that two large numbers
        // cannot overflow in a sum.
        if (nameOffset && nameLength && *nameOffset < rec0.size() &&
            *nameLength <= rec0.size() - *nameOffset && *nameLength > 0)
            rawTitle = std::string(rec0.substr(*nameOffset, *nameLength));
        const uint32_t version = field(36).value_or(0);
        // The flags lie at F2 and F3, so the header must reach F4. Otherwise they stay 0 and no
        // bytes are cut from the text records.
        if (version >= 5 && headerEnd >= 0xF4)
            extraFlags = Be16(rec0, 0xF2);
        if (version >= 8)
            header.flowTable = field(0xC0).value_or(kNone);
        // EXTH: typed records right after the MOBI header.
        const size_t exth = 16ull + Be32(rec0, 20);
        if ((field(128).value_or(0) & 0x40) && exth + 12 <= rec0.size() &&
            rec0.substr(exth, 4) == "EXTH") {
            const size_t end =
                std::min<uint64_t>(rec0.size(), exth + uint64_t(Be32(rec0, exth + 4)));
            const uint32_t count = Be32(rec0, exth + 8);
            size_t p = exth + 12;
            for (uint32_t i = 0; i < count && p + 8 <= end; ++i) {
                const uint32_t type = Be32(rec0, p), length = Be32(rec0, p + 4);
                // The length includes its own 8 bytes of type and length. A smaller one would wrap
                // the subtraction below, and a zero would keep `p` where it is.
                if (length < 8 || length > end - p)
                    break;
                const std::string_view data = rec0.substr(p + 8, length - 8);
                // Several authors are joined, as in "A; B". For type 503 the last record counts,
                // and it replaces the title from the MOBI header.
                if (type == 100)
                    rawAuthor += (rawAuthor.empty() ? "" : "; ") + std::string(data);
                else if (type == 503)
                    rawTitle = std::string(data);
                p += length;
            }
        }
    } else if (info.markup) {
        // A BOOKMOBI file needs the MOBI header; a TEXtREAd file may do without and is read with
        // the defaults.
        return Status::Malformed;
    }
    // Comes before the titles are converted, so an encrypted book reports its database name as
    // title and no author.
    if (encryption != 0)
        return Status::Encrypted;
    if (info.compression == kHuffCdic)
        return Status::Unsupported;
    if (info.compression != 1 && info.compression != 2)
        return Status::Malformed;
    if (!rawTitle.empty())
        info.title = ToUtf8(rawTitle, info.encoding);
    if (!rawAuthor.empty())
        info.author = ToUtf8(rawAuthor, info.encoding);
    // The text records follow record 0; a count past the end stops at the last record.
    header.lastText = std::min(textRecords, db.Count() - 1);
    // Zero means a header that claims no text or a file with only record 0. The subtraction above
    // cannot wrap, as Read refuses a database without records.
    return header.lastText == 0 ? Status::Malformed : Status::Ok;
}

} // namespace

Status CheckMobi(std::string_view book, MobiInfo* info) {
    Database db;
    Header header;
    const Status s = ReadHeader(book, db, header);
    // Filled in on failure too, with whatever was read before the refusal.
    if (info)
        *info = header.info;
    return s;
}

Status ParseMobi(std::string_view book, Page& page, const Limits& limits, MobiInfo* infoOut) {
    Database db;
    Header header;
    const Status headerStatus = ReadHeader(book, db, header);
    if (infoOut)
        *infoOut = header.info;
    if (headerStatus != Status::Ok)
        return headerStatus;
    MobiInfo& info = header.info;
    const size_t lastText = header.lastText;
    const uint16_t extraFlags = header.extraFlags;

    // Half of INT_MAX leaves room for markers and UTF-8 to enlarge the text before the parser
    // takes its size as an int; the result is tested again below.
    const size_t maxText = static_cast<size_t>(
        std::min<uint64_t>({limits.maxPartBytes, limits.maxTotalBytes, INT_MAX / 2}));
    std::string raw;
    for (size_t i = 1; i <= lastText; ++i) {
        std::string_view rec = db.Record(i);
        const auto trailing = TrailingSize(rec, extraFlags);
        if (!trailing)
            return Status::Malformed;
        // Must come before unpacking, or the trailing bytes would be decoded as if they were text.
        rec.remove_suffix(*trailing);
        if (info.compression == 2) {
            if (Status s = PalmDocDecompress(rec, raw, maxText); s != Status::Ok)
                return s;
        } else {
            // Each round leaves raw.size() within maxText, so the subtraction cannot wrap.
            if (rec.size() > maxText - raw.size())
                return Status::TooLarge;
            raw.append(rec);
        }
    }
    // Newer books keep style sheets and pictures' markup in flows after the text: only the
    // first flow is the book's text.
    if (header.flowTable < db.Count()) {
        const std::string_view fdst = db.Record(header.flowTable);
        // 20 bytes are a head of 12 and one pair of offsets, the start and end of the first flow.
        if (fdst.size() >= 20 && fdst.starts_with("FDST") && Be32(fdst, 8) > 0) {
            const size_t at = Be32(fdst, 4);
            // Both offsets must lie inside the record and be in order, else the text stays whole.
            // A start beyond the text is clipped, which leaves it empty and the book malformed.
            if (at >= 12 && at <= fdst.size() - 8 && Be32(fdst, at) <= Be32(fdst, at + 4))
                raw = raw.substr(std::min<size_t>(Be32(fdst, at), raw.size()),
                                 Be32(fdst, at + 4) - Be32(fdst, at));
        }
    }
    if (raw.empty())
        return Status::Malformed;

    // Old books may leave the first picture unset: the first picture after the text then.
    if (info.firstImage == kNone || info.firstImage <= lastText || info.firstImage >= db.Count()) {
        // Cleared first, so that a number pointing into the text or past the last record does not
        // survive a search without result; Picture then answers nullopt for each img.
        info.firstImage = kNone;
        for (size_t i = lastText + 1; i < db.Count(); ++i)
            if (PictureExtension(db.Record(i))) {
                info.firstImage = static_cast<uint32_t>(i);
                break;
            }
    }
    if (infoOut)
        *infoOut = info;

    ResourceSet res(limits);
    std::string body;
    if (!info.markup) {
        body = PlainTextBody(ToUtf8(raw, info.encoding));
    } else {
        // Markers go in before the conversion: E9 is one byte in windows-1252 but two in UTF-8,
        // which would shift each later target by one.
        const std::string utf8 = ToUtf8(InsertMarkers(raw, FileposTargets(raw)), info.encoding);
        if (utf8.size() > INT_MAX)
            return Status::TooLarge;
        // The text is UTF-8 by now, so a charset declared in the book's own markup has to be
        // ignored, and NONET keeps the parser off the network.
        std::unique_ptr<xmlDoc, XmlDocFree> doc(
            htmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                               HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | HTML_PARSE_COMPACT));
        const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
        if (!root)
            return Status::Malformed;
        // The body when there is one, else everything but the head.
        const xmlNode* start = root;
        for (const xmlNode* c = root->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && NodeName(c) == "body")
                start = c;
        MarkupWriter writer(db, info.firstImage, res);
        writer.CollectMarkers(start->children, 0);
        writer.Children(start->children, 0);
        body = writer.Take();
    }
    // A picture refused by a limit only looks like a missing one to the writer, so the flag is
    // read after the whole body is written.
    if (res.overLimit())
        return Status::TooLarge;

    std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>";
    html += xml::EscapeText(info.title);
    html += "</title>\n";
    if (!info.author.empty())
        html += "<meta name=\"author\" content=\"" + EscapeAttribute(info.author) + "\"/>\n";
    // The body is already escaped, by MarkupWriter or PlainTextBody, and must not be escaped a
    // second time.
    html += "</head>\n<body>\n" + body + "\n</body>\n</html>\n";
    page.html = std::move(html);
    page.resources = res.Take();
    if (infoOut)
        *infoOut = info;
    return Status::Ok;
}

} // namespace webdoc
