/*
 * Joins the pieces of a web document into one HTML page whose links point at stored resources. It
 * scans the raw text and builds no tree, so whatever it does not change stays byte for byte.
 * CutDocument splits a document into body and styles, and RewriteTagLinks and RewriteCssUrls hand
 * each reference to a callback, which can use ResolveInside to find the path in the book.
 * ResourceSet names the collected parts and counts them against the limits. AssemblePage writes
 * the page, and AddBookMeta must come after it because it searches for tags written there.
 */
#include "services/webdoc/HtmlAssemble.h"

#include "platform/text/Text.h"
#include "platform/xml/XmlEscape.h"

#include <algorithm>
#include <cctype>

namespace webdoc {
namespace {

// A fixed ASCII set that does not depend on the locale and takes any char value, so bytes of UTF-8
// text are no problem.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Position of `needle` in `hay` from `from`, ignoring ASCII case.
size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from = 0) {
    // An empty needle finds nothing. The start must be a real position and not npos, because the
    // sum in the loop would wrap around.
    if (needle.empty() || hay.size() < needle.size())
        return std::string_view::npos;
    for (size_t i = from; i + needle.size() <= hay.size(); ++i)
        if (text::EqualsNoCase(hay.substr(i, needle.size()), needle))
            return i;
    return std::string_view::npos;
}

// Holds positions instead of copies so that a value can be replaced in place. They are valid only
// for the tag text that was parsed.
struct Attr {
    std::string name;                    // lower case
    size_t valueBegin = 0, valueEnd = 0; // raw value span within the tag text
    bool hasValue = false;
};

// Attributes of the tag text `tag` ("<img src=a alt='b'>" without the angle brackets' outside).
std::vector<Attr> ParseAttributes(std::string_view tag) {
    std::vector<Attr> out;
    // Starts behind the opening bracket. In <img src=a alt='b'> the value of src spans 9 to 10 and
    // that of alt 16 to 17, without its quotes.
    size_t i = 1;
    while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '>' && tag[i] != '/')
        ++i; // the tag name
    while (i < tag.size()) {
        while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == '/'))
            ++i;
        if (i >= tag.size() || tag[i] == '>')
            break;
        size_t ns = i;
        while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '=' && tag[i] != '>' &&
               tag[i] != '/')
            ++i;
        Attr a;
        a.name = text::AsciiLower(tag.substr(ns, i - ns));
        while (i < tag.size() && IsSpace(tag[i]))
            ++i;
        // Spaces are allowed on both sides of the equals sign. Without the sign the attribute is
        // kept but has no value.
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && IsSpace(tag[i]))
                ++i;
            a.hasValue = true;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                char q = tag[i++];
                a.valueBegin = i;
                while (i < tag.size() && tag[i] != q)
                    ++i;
                a.valueEnd = i;
                if (i < tag.size())
                    ++i;
            } else {
                a.valueBegin = i;
                // A slash does not end an unquoted value, so href=a/b stays whole.
                while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != '>')
                    ++i;
                a.valueEnd = i;
            }
        }
        if (i == ns) // no progress on a stray character
            ++i;
        out.push_back(std::move(a));
    }
    return out;
}

// The first attribute of that name with a value wins. Names were lowered while parsing, so the
// name asked for must be lower case.
std::optional<std::string> AttrValue(std::string_view tag, const std::vector<Attr>& attrs,
                                     std::string_view name) {
    for (const Attr& a : attrs)
        if (a.name == name && a.hasValue)
            return DecodeEntities(tag.substr(a.valueBegin, a.valueEnd - a.valueBegin));
    return std::nullopt;
}

// End of the tag starting at `lt` (index of '>'), npos when unterminated.
size_t TagEnd(std::string_view html, size_t lt) {
    char quote = 0;
    for (size_t i = lt + 1; i < html.size(); ++i) {
        char c = html[i];
        // Inside quotes only the same quote character ends the value, so title="a > b" does not
        // end the tag early.
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            // Quotes only open inside an attribute value.
            if (i > 0 && (html[i - 1] == '=' || IsSpace(html[i - 1])))
                quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

} // namespace

// Works in a single pass, so &amp;lt; becomes &lt; and is not decoded a second time. Numeric and
// other named references are copied as they stand.
std::string DecodeEntities(std::string_view v) {
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '&') {
            out += v[i];
            continue;
        }
        size_t semi = v.find(';', i);
        // Without a semicolon within ten characters this is a plain ampersand, as in a query
        // string. For &amp; the distance is 4.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += v[i];
            continue;
        }
        std::string_view ent = v.substr(i + 1, semi - i - 1);
        if (ent == "amp")
            out += '&';
        else if (ent == "lt")
            out += '<';
        else if (ent == "gt")
            out += '>';
        else if (ent == "quot")
            out += '"';
        else if (ent == "apos")
            out += '\'';
        else {
            out.append(v.substr(i, semi - i + 1));
        }
        i = semi;
    }
    return out;
}

std::string EscapeAttribute(std::string_view v) {
    return xml::EscapeAttribute(v);
}

// Finds the parts by searching for tags, so it also accepts documents that are not well formed.
// Styles are taken from the head only.
Cut CutDocument(std::string_view html) {
    Cut cut;
    size_t bodyOpen = FindNoCase(html, "<body");
    std::string_view head = html;
    if (bodyOpen != std::string_view::npos) {
        head = html.substr(0, bodyOpen);
        size_t gt = TagEnd(html, bodyOpen);
        // A body tag that never closes gives an empty body.
        size_t start = gt == std::string_view::npos ? html.size() : gt + 1;
        // Without a closing tag the body runs to the end of the text.
        size_t close = FindNoCase(html, "</body", start);
        cut.body = std::string(html.substr(
            start, close == std::string_view::npos ? std::string_view::npos : close - start));
    } else {
        // No body: whatever follows the head, or the whole text.
        size_t headClose = FindNoCase(html, "</head");
        if (headClose != std::string_view::npos) {
            head = html.substr(0, headClose);
            size_t gt = html.find('>', headClose);
            cut.body =
                gt == std::string_view::npos ? std::string() : std::string(html.substr(gt + 1));
        } else {
            // With neither body nor head, the whole text is content and no styles are looked for.
            head = {};
            cut.body = std::string(html);
        }
    }
    for (size_t i = 0; (i = head.find('<', i)) != std::string_view::npos;) {
        size_t gt = TagEnd(head, i);
        if (gt == std::string_view::npos)
            break;
        std::string_view tag = head.substr(i, gt - i + 1);
        if (tag.size() > 6 && text::EqualsNoCase(tag.substr(0, 6), "<style")) {
            // The style text is taken up to its closing tag and the scan goes on from there, so a
            // < inside it is not read as a tag. Without a closing tag it takes the rest of the
            // head.
            size_t close = FindNoCase(head, "</style", gt + 1);
            size_t end = close == std::string_view::npos ? head.size() : close;
            cut.styles += std::string(head.substr(gt + 1, end - gt - 1));
            cut.styles += '\n';
            i = end;
            continue;
        }
        if (tag.size() > 5 && text::EqualsNoCase(tag.substr(0, 5), "<link")) {
            auto attrs = ParseAttributes(tag);
            auto rel = AttrValue(tag, attrs, "rel");
            auto href = AttrValue(tag, attrs, "href");
            // A substring test, because rel may hold several words. The order is kept, since later
            // sheets override earlier ones.
            if (rel && href && text::AsciiLower(*rel).find("stylesheet") != std::string::npos)
                cut.stylesheets.push_back(*href);
        }
        i = gt + 1;
    }
    return cut;
}

std::string RewriteLinks(std::string_view html, const LinkMap& map) {
    return RewriteTagLinks(html, [&](std::string_view, std::string_view attribute,
                                     std::string_view value) { return map(attribute, value); });
}

// The callback receives decoded values. Returning nothing keeps the attribute, and any string,
// even an empty one, replaces it.
std::string RewriteTagLinks(std::string_view html, const TagLinkMap& map) {
    std::string out;
    out.reserve(html.size());
    // Start of the text not yet copied. It moves only past changed tags, and the final append
    // copies the rest, including a tag that never ends.
    size_t pos = 0;
    for (size_t i = 0; (i = html.find('<', i)) != std::string_view::npos;) {
        // Closing tags, comments, declarations and a lone < are stepped over by one character,
        // since only opening tags carry links.
        if (i + 1 >= html.size() || !std::isalpha(static_cast<unsigned char>(html[i + 1]))) {
            ++i;
            continue;
        }
        size_t gt = TagEnd(html, i);
        if (gt == std::string_view::npos)
            break;
        std::string_view tag = html.substr(i, gt - i + 1);
        auto attrs = ParseAttributes(tag);
        size_t nameEnd = 1;
        while (nameEnd < tag.size() && !IsSpace(tag[nameEnd]) && tag[nameEnd] != '>' &&
               tag[nameEnd] != '/')
            ++nameEnd;
        std::string tagName(tag.substr(1, nameEnd - 1));
        for (char& ch : tagName)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // The pointers lead into attrs, which must not change until the tag has been written.
        std::vector<std::pair<const Attr*, std::string>> changes;
        for (const Attr& a : attrs) {
            if (!a.hasValue || (a.name != "src" && a.name != "href" && a.name != "xlink:href" &&
                                a.name != "poster" && a.name != "background" &&
                                a.name != "srcset" && a.name != "data"))
                continue;
            auto v = map(tagName, a.name,
                         DecodeEntities(tag.substr(a.valueBegin, a.valueEnd - a.valueBegin)));
            if (v)
                changes.emplace_back(&a, *v);
        }
        // Inline style attributes may hold url(...) too.
        if (!changes.empty()) {
            out.append(html.substr(pos, i - pos));
            size_t t = 0;
            std::string rewritten;
            for (auto& [a, v] : changes) {
                size_t b = a->valueBegin, e = a->valueEnd;
                // A value without quotes gets them, because the new one may hold characters that
                // would end it. In <img src=a> the span is 9 to 10 and character 8 is the equals
                // sign, so the result is <img src="res/1.png">.
                bool quoted = b > 0 && (tag[b - 1] == '"' || tag[b - 1] == '\'');
                rewritten.append(tag.substr(t, b - t));
                rewritten += quoted ? EscapeAttribute(v) : "\"" + EscapeAttribute(v) + "\"";
                // The next copy starts at the end of the old value, which keeps a closing quote.
                t = e;
            }
            rewritten.append(tag.substr(t));
            out += rewritten;
            pos = gt + 1;
        }
        i = gt + 1;
    }
    out.append(html.substr(pos));
    return out;
}

// Two passes: the first handles url(...), the second runs over its result and handles @import with
// a plain string. The callback follows the same rule as for tags: nothing keeps the reference, a
// string replaces it.
std::string RewriteCssUrls(std::string_view css,
                           const std::function<std::optional<std::string>(std::string_view)>& map) {
    std::string out;
    size_t pos = 0;
    for (size_t i = 0; (i = FindNoCase(css, "url(", i)) != std::string_view::npos;) {
        size_t b = i + 4;
        while (b < css.size() && IsSpace(css[b]))
            ++b;
        char q = b < css.size() && (css[b] == '"' || css[b] == '\'') ? css[b] : 0;
        if (q)
            ++b;
        size_t e = b;
        // A quoted reference ends at its quote, an unquoted one at a bracket or a space.
        while (e < css.size() && (q ? css[e] != q : css[e] != ')' && !IsSpace(css[e])))
            ++e;
        if (e >= css.size())
            break;
        auto v = map(css.substr(b, e - b));
        if (v) {
            // Copies up to the reference, with the bracket and any quote. In url(a.png) the
            // reference spans 4 to 9, and the closing bracket is left for the next copy.
            out.append(css.substr(pos, b - pos));
            out += *v;
            pos = e;
        }
        i = e;
    }
    out.append(css.substr(pos));
    // @import "file.css"; (without url())
    std::string result;
    pos = 0;
    std::string_view all = out;
    for (size_t i = 0; (i = FindNoCase(all, "@import", i)) != std::string_view::npos;) {
        size_t b = i + 7;
        while (b < all.size() && IsSpace(all[b]))
            ++b;
        // An @import url(...) has no quote here and is skipped; the first pass has already mapped
        // it, and a second call would receive the new name.
        if (b >= all.size() || (all[b] != '"' && all[b] != '\'')) {
            i = b;
            continue;
        }
        char q = all[b++];
        size_t e = all.find(q, b);
        if (e == std::string_view::npos)
            break;
        auto v = map(all.substr(b, e - b));
        if (v) {
            result.append(all.substr(pos, b - pos));
            result += *v;
            pos = e;
        }
        i = e;
    }
    result.append(all.substr(pos));
    return result;
}

// The fragment is cut first, because a question mark after the # belongs to it. From b.xhtml?x=1#n
// this returns b.xhtml, with n as the fragment.
std::string StripFragment(std::string_view ref, std::string* fragment) {
    size_t hash = ref.find('#');
    if (fragment)
        *fragment =
            hash == std::string_view::npos ? std::string() : std::string(ref.substr(hash + 1));
    std::string_view r = ref.substr(0, hash);
    size_t q = r.find('?');
    return std::string(r.substr(0, q));
}

// Looks for a colon with only scheme characters before it. It is true for http: and also for a
// drive letter such as C:, and false for a/b:c, where the slash ends the search.
bool HasScheme(std::string_view ref) {
    for (size_t i = 0; i < ref.size(); ++i) {
        char c = ref[i];
        if (c == ':')
            return i > 0;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

// Returns no trailing slash: a/b/c.css gives a/b. A file at the top gives an empty string, which
// ResolveInside takes as the root.
std::string DirOf(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string ExtensionOf(std::string_view path) {
    std::string p = StripFragment(path);
    size_t slash = p.rfind('/');
    size_t dot = p.rfind('.');
    // A dot that belongs to a folder name does not count, so a.b/c has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = text::AsciiLower(std::string_view(p).substr(dot + 1));
    // The extension becomes part of a stored file name, so only one to five ASCII letters or
    // digits are accepted, in lower case.
    if (ext.empty() || ext.size() > 5 || !std::all_of(ext.begin(), ext.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c));
        }))
        return {};
    return ext;
}

std::optional<std::string> ResolveInside(std::string_view baseDir, std::string_view ref) {
    std::string decoded;
    for (size_t i = 0; i < ref.size(); ++i) {
        // Percent codes are decoded before the path is split, so %2e%2e counts as a step up. A
        // percent sign without two hex digits stays as it is.
        if (ref[i] == '%' && i + 2 < ref.size() && text::HexDigit(ref[i + 1]) >= 0 &&
            text::HexDigit(ref[i + 2]) >= 0) {
            decoded +=
                static_cast<char>(text::HexDigit(ref[i + 1]) * 16 + text::HexDigit(ref[i + 2]));
            i += 2;
        } else {
            decoded += ref[i];
        }
    }
    // Checks the decoded text, so an encoded slash, backslash or zero byte is rejected as well.
    if (decoded.empty() || decoded[0] == '/' || decoded[0] == '\\' || HasScheme(decoded) ||
        decoded.find('\0') != std::string::npos || decoded.find('\\') != std::string::npos)
        return std::nullopt;
    std::vector<std::string> steps = text::PathSteps(baseDir);
    for (const std::string& s : text::PathSteps(decoded)) {
        if (s == ".")
            continue;
        if (s == "..") {
            // From OEBPS/text, ../img/a.png gives OEBPS/img/a.png. Three steps up would leave the
            // root and return nothing.
            if (steps.empty())
                return std::nullopt;
            steps.pop_back();
            continue;
        }
        steps.push_back(s);
    }
    // The reference named the root itself, which is not a file.
    if (steps.empty())
        return std::nullopt;
    std::string out;
    for (const std::string& s : steps) {
        if (!out.empty())
            out += '/';
        out += s;
    }
    return out;
}

std::optional<std::string> ResourceSet::Find(const std::string& key) const {
    auto it = names_.find(key);
    if (it == names_.end())
        return std::nullopt;
    return it->second;
}

// A known key returns its existing name and the new bytes are dropped.
std::optional<std::string> ResourceSet::Add(const std::string& key, std::string bytes) {
    if (auto found = Find(key))
        return found;
    if (resources_.size() >= limits_.maxParts || bytes.size() > limits_.maxPartBytes ||
        total_ + bytes.size() > limits_.maxTotalBytes) {
        // The flag stays set so that the caller can later tell a full set from a resource that was
        // absent.
        overLimit_ = true;
        return std::nullopt;
    }
    total_ += bytes.size();
    std::string ext = ExtensionOf(key);
    // Names are numbered from 1, so the book's own file names do not reach the disk. With two
    // resources stored, img/A.PNG becomes res/3.png.
    std::string name =
        "res/" + std::to_string(resources_.size() + 1) + (ext.empty() ? "" : "." + ext);
    names_[key] = name;
    resources_.push_back({name, std::move(bytes)});
    return name;
}

// Replaces the bytes of a resource that Add has already named. An unknown name returns false
// without setting the limit flag.
bool ResourceSet::Fill(const std::string& name, std::string bytes) {
    for (Resource& r : resources_) {
        if (r.name != name)
            continue;
        // The old size comes off first. It is part of total_, so the unsigned subtraction cannot
        // wrap.
        const uint64_t total = total_ - r.bytes.size() + bytes.size();
        if (bytes.size() > limits_.maxPartBytes || total > limits_.maxTotalBytes) {
            overLimit_ = true;
            return false;
        }
        total_ = total;
        r.bytes = std::move(bytes);
        return true;
    }
    return false;
}

HeadInfo ReadHead(std::string_view html) {
    // The cut below takes the nearest of three ends. A tag that is not found gives npos, the
    // largest value, and drops out of the minimum; 1 << 20 caps the search at 1,048,576 bytes.
    HeadInfo info;
    // The head only, as far as it goes.
    html = html.substr(0, std::min({FindNoCase(html, "</head"), FindNoCase(html, "<body"),
                                    std::min<size_t>(html.size(), 1u << 20)}));
    auto clean = [](std::string_view s) {
        std::string out;
        // Entities are decoded first, then runs of white space shrink to one space and the ends
        // are trimmed.
        for (char c : DecodeEntities(s)) {
            if (IsSpace(c)) {
                if (!out.empty() && out.back() != ' ')
                    out += ' ';
            } else {
                out += c;
            }
        }
        if (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out;
    };
    // Each tag of the name, with its attributes.
    auto tags = [&](std::string_view name, const std::function<void(std::string_view)>& each) {
        for (size_t i = 0; (i = FindNoCase(html, name, i)) != std::string_view::npos; ++i) {
            const size_t after = i + name.size();
            // The name must end here, so that looking for <meta does not match <metadata>.
            if (after >= html.size() ||
                !(IsSpace(html[after]) || html[after] == '>' || html[after] == '/'))
                continue;
            const size_t gt = TagEnd(html, i);
            if (gt == std::string_view::npos)
                return;
            each(html.substr(i, gt - i + 1));
        }
    };
    if (size_t t = FindNoCase(html, "<title"); t != std::string_view::npos)
        if (size_t gt = html.find('>', t); gt != std::string_view::npos) {
            // A title that is never closed is read as empty, so that the rest of the head does not
            // end up in it.
            const size_t end = FindNoCase(html, "</title", gt);
            info.title =
                clean(html.substr(gt + 1, end == std::string_view::npos ? 0 : end - gt - 1));
        }
    tags("<html", [&](std::string_view tag) {
        // This runs before the meta tags, so a lang attribute on the html tag wins over a language
        // given there.
        if (info.language.empty())
            info.language = clean(AttrValue(tag, ParseAttributes(tag), "lang").value_or(""));
    });
    tags("<meta", [&](std::string_view tag) {
        const auto attrs = ParseAttributes(tag);
        auto key = AttrValue(tag, attrs, "name");
        if (!key)
            key = AttrValue(tag, attrs, "http-equiv");
        const std::string value = clean(AttrValue(tag, attrs, "content").value_or(""));
        if (!key || value.empty())
            return;
        const std::string k = text::AsciiLower(*key);
        // The first non-empty value in the document wins.
        if (info.author.empty() && (k == "author" || k == "dcterms.creator" || k == "dc.creator"))
            info.author = value;
        if (info.language.empty() && (k == "dcterms.language" || k == "content-language"))
            info.language = value;
    });
    return info;
}

// Expects a page from AssemblePage, since it searches for </title> and a bare <html>. Blank values
// leave the page unchanged.
std::string AddBookMeta(std::string page, std::string_view author, std::string_view language) {
    auto trimmed = [](std::string_view s) {
        while (!s.empty() && IsSpace(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && IsSpace(s.back()))
            s.remove_suffix(1);
        return s;
    };
    author = trimmed(author);
    language = trimmed(language);
    if (!author.empty())
        if (const size_t at = page.find("</title>"); at != std::string::npos)
            page.insert(at + 8,
                        "\n<meta name=\"author\" content=\"" + EscapeAttribute(author) + "\">");
    if (!language.empty())
        if (const size_t at = page.find("<html>"); at != std::string::npos)
            page.replace(at, 6, "<html lang=\"" + EscapeAttribute(language) + "\">");
    return page;
}

// Chapter bodies are inserted as they are, so their links must have been rewritten before. Title
// and sheet names are escaped here.
std::string AssemblePage(const std::vector<Chapter>& chapters,
                         const std::vector<std::string>& stylesheets, std::string_view title) {
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    out += EscapeAttribute(title);
    out += "</title>\n";
    // Linked sheets come before the chapters' own styles, so with equal weight the latter win.
    for (const std::string& css : stylesheets)
        out +=
            "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + EscapeAttribute(css) + "\">\n";
    // The styles of all chapters share one block, so a rule from one chapter applies to the others
    // as well.
    std::string styles;
    for (const Chapter& c : chapters)
        styles += c.styles;
    if (!styles.empty())
        out += "<style type=\"text/css\">\n" + styles + "</style>\n";
    out += "</head>\n<body>\n";
    for (size_t i = 0; i < chapters.size(); ++i) {
        // The word processor's import breaks pages on paragraphs, not on blocks around them.
        if (i > 0)
            out +=
                "<p class=\"chapter-break\" style=\"page-break-before: always; margin: 0\"></p>\n";
        // Ids count from 1: the first chapter is chapter1.
        out += "<div class=\"chapter\" id=\"chapter" + std::to_string(i + 1) + "\"";
        if (i > 0)
            out += " style=\"page-break-before: always\"";
        out += ">\n";
        out += chapters[i].body;
        out += "\n</div>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

// Each character adds six bits, and a byte is taken out whenever eight are ready. For TWFu, the
// values 19 and 22 make 12 bits; the upper eight are 77, the letter M, and four are left for the
// next byte.
std::string DecodeBase64(std::string_view s) {
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (char c : s) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=')
            break;
        else
            continue;
        // Bits shifted out at the top have already been written, so the accumulator needs no
        // clearing.
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // Fewer than eight bits left at the end are padding and are dropped.
    return out;
}

} // namespace webdoc
