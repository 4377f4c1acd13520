// MHT: a MIME multipart/related message whose HTML part links the others by
// Content-Location or Content-ID.
#include "platform/text/Text.h"
#include "services/webdoc/HtmlAssemble.h"

#include <map>

namespace webdoc {
namespace {

// One MIME entity. The map holds one string per name, so a header that appears twice keeps its
// last value. The body stays encoded until Decode or TextOf reads it.
struct Part {
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;                           // still encoded
};

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// Headers up to the first empty line (folded lines joined); the rest is the body.
Part SplitPart(std::string_view text) {
    Part p;
    size_t pos = 0;
    std::string last;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, eol == std::string_view::npos ? text.size() - pos : eol - pos);
        // Moves past the line feed before the line is looked at, so that when the empty line ends
        // the loop `pos` already stands on the first byte of the body.
        pos = eol == std::string_view::npos ? text.size() : eol + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            break;
        // A folded line is joined with one space: "a;" followed by " b" becomes "a; b". One that
        // comes before the first header has nothing to join and is read as a header line itself.
        if ((line[0] == ' ' || line[0] == '\t') && !last.empty()) {
            p.headers[last] += " " + Trim(line);
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        last = text::AsciiLower(Trim(line.substr(0, colon)));
        p.headers[last] = Trim(line.substr(colon + 1));
    }
    p.body = std::string(text.substr(pos));
    return p;
}

std::string Header(const Part& p, const char* name) {
    auto it = p.headers.find(name);
    return it == p.headers.end() ? std::string() : it->second;
}

// The main value ("text/html") and a parameter ("charset") of a header.
std::string MainValue(std::string_view v) {
    return text::AsciiLower(Trim(v.substr(0, v.find(';'))));
}
std::string Param(std::string_view v, std::string_view name) {
    // The lower-case copy serves only to find the name; the value is cut from `v` at the same
    // offsets, so a boundary such as "aB" keeps its case. `name` must be given in lower case.
    std::string lower = text::AsciiLower(v);
    for (size_t i = lower.find(';'); i != std::string::npos; i = lower.find(';', i + 1)) {
        size_t eq = lower.find('=', i);
        if (eq == std::string::npos)
            break;
        // The next '=' may belong to a later parameter. In "x; a; b=1" the first semicolon yields
        // the name "a; b", which matches nothing, and the second yields "b".
        if (Trim(std::string_view(lower).substr(i + 1, eq - i - 1)) != name)
            continue;
        std::string_view rest = v.substr(eq + 1);
        size_t b = rest.find_first_not_of(" \t");
        if (b == std::string_view::npos)
            return {};
        rest = rest.substr(b);
        if (rest[0] == '"') {
            size_t e = rest.find('"', 1);
            return std::string(
                rest.substr(1, e == std::string_view::npos ? std::string_view::npos : e - 1));
        }
        return Trim(rest.substr(0, rest.find(';')));
    }
    return {};
}

std::string DecodeQuotedPrintable(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '=') {
            out += s[i];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '\n') { // soft line break
            i += 1;
        } else if (i + 2 < s.size() && s[i + 1] == '\r' && s[i + 2] == '\n') {
            i += 2;
        } else if (i + 2 < s.size() && text::HexDigit(s[i + 1]) >= 0 &&
                   text::HexDigit(s[i + 2]) >= 0) {
            // Two hex digits make one byte: "=41" is 4 * 16 + 1 = 65, an 'A'.
            out += static_cast<char>(text::HexDigit(s[i + 1]) * 16 + text::HexDigit(s[i + 2]));
            i += 2;
        } else {
            out += '=';
        }
    }
    return out;
}

std::string Decode(const Part& p) {
    std::string enc = text::AsciiLower(Trim(Header(p, "content-transfer-encoding")));
    if (enc == "base64")
        return DecodeBase64(p.body);
    if (enc == "quoted-printable")
        return DecodeQuotedPrintable(p.body);
    return p.body;
}

// A Content-ID header stands in angle brackets but a cid: link does not, so they are taken off
// before the two are compared.
std::string Unbracket(std::string v) {
    v = Trim(v);
    if (v.size() >= 2 && v.front() == '<' && v.back() == '>')
        v = v.substr(1, v.size() - 2);
    return v;
}

// Resolves a reference against the URL the HTML part came from.
std::string ResolveUrl(const std::string& base, const std::string& ref) {
    if (ref.empty() || HasScheme(ref))
        return ref;
    size_t schemeEnd = base.find("://");
    std::string origin, path = base;
    if (schemeEnd != std::string::npos) {
        size_t slash = base.find('/', schemeEnd + 3);
        origin = base.substr(0, slash);
        path = slash == std::string::npos ? std::string() : base.substr(slash);
    }
    std::string joined = ref[0] == '/' ? ref : DirOf(path) + "/" + ref;
    std::vector<std::string> steps;
    for (const std::string& s : text::PathSteps(joined)) {
        if (s == ".")
            continue;
        if (s == "..") {
            // A ".." at the root is ignored. The origin is kept apart from the steps, so it cannot
            // be popped away.
            if (!steps.empty())
                steps.pop_back();
            continue;
        }
        steps.push_back(s);
    }
    std::string out = origin;
    for (const std::string& s : steps)
        out += "/" + s;
    return out;
}

// Turns one message into one page. Run flattens the parts, picks the HTML one, indexes all of them
// and then rewrites the links; a part becomes a resource only when a link or a style sheet leads
// to it through PartResource. The limits are held by reference and must outlive the reader.
class MhtReader {
public:
    explicit MhtReader(const Limits& limits) : res_(limits), limits_(limits) {}

    Status Run(std::string_view mime, Page& page) {
        Part top = SplitPart(mime);
        if (Status s = Collect(top, 0); s != Status::Ok)
            return s;
        const Part* html = nullptr;
        // The "start" parameter names the main part by its Content-ID. Without it, or when no part
        // carries that ID, the first text/html part in message order is taken.
        std::string start = Unbracket(Param(Header(top, "content-type"), "start"));
        for (const Part& p : parts_)
            if (!start.empty() && Unbracket(Header(p, "content-id")) == start)
                html = &p;
        for (const Part& p : parts_)
            if (!html && MainValue(Header(p, "content-type")) == "text/html")
                html = &p;
        if (!html)
            return Status::Malformed;
        // emplace keeps the first entry, so of two parts with the same location or ID the earlier
        // one answers links.
        for (const Part& p : parts_) {
            std::string loc = Trim(Header(p, "content-location"));
            if (!loc.empty())
                byLocation_.emplace(loc, &p);
            std::string id = Unbracket(Header(p, "content-id"));
            if (!id.empty())
                byId_.emplace(id, &p);
        }
        const std::string base = Trim(Header(*html, "content-location"));
        const std::string text = TextOf(*html);
        const HeadInfo head = ReadHead(text);
        Cut cut = CutDocument(text);
        Chapter ch;
        ch.body = RewriteLinks(cut.body, [&](std::string_view attr, std::string_view value) {
            return MapLink(base, attr, value);
        });
        ch.styles = Css(cut.styles, base, false);
        std::vector<std::string> sheets;
        for (const std::string& href : cut.stylesheets)
            if (auto name = PartResource(base, href, true))
                sheets.push_back(*name);
        // Tested once all links are rewritten: a resource refused for its size answers nullopt
        // just like a link to no part, and only this flag tells them apart.
        if (res_.overLimit())
            return Status::TooLarge;
        page.html = AddBookMeta(AssemblePage({ch}, sheets, head.title), head.author, head.language);
        page.resources = res_.Take();
        return Status::Ok;
    }

private:
    // Flattens nested multiparts into parts_.
    Status Collect(const Part& part, int depth) {
        std::string type = Header(part, "content-type");
        if (MainValue(type).rfind("multipart/", 0) != 0) {
            if (parts_.size() >= limits_.maxParts)
                return Status::TooLarge;
            parts_.push_back(part);
            return Status::Ok;
        }
        // The outermost multipart has depth 0, so a maxNesting of 2 opens two levels and refuses a
        // third.
        if (depth >= limits_.maxNesting)
            return Status::TooLarge;
        std::string boundary = Param(type, "boundary");
        if (boundary.empty())
            return Status::Malformed;
        const std::string delim = "--" + boundary;
        std::string_view body = part.body;
        size_t pos = body.find(delim);
        if (pos == std::string_view::npos)
            return Status::Malformed;
        while (pos != std::string_view::npos) {
            size_t start = pos + delim.size();
            if (body.substr(start, 2) == "--")
                break;
            size_t eol = body.find('\n', start);
            if (eol == std::string_view::npos)
                break;
            // Without a further delimiter the part runs to the end of the body, so a message
            // lacking its closing line still gives its last part.
            size_t next = body.find(delim, eol + 1);
            size_t end = next == std::string_view::npos ? body.size() : next;
            std::string_view content = body.substr(eol + 1, end - eol - 1);
            // The line break before the delimiter belongs to it.
            if (!content.empty() && content.back() == '\n')
                content.remove_suffix(1);
            if (!content.empty() && content.back() == '\r')
                content.remove_suffix(1);
            if (Status s = Collect(SplitPart(content), depth + 1); s != Status::Ok)
                return s;
            pos = next;
        }
        // parts_ is shared by all levels, so a nested multipart without content fails only if
        // nothing was gathered before it.
        return parts_.empty() ? Status::Malformed : Status::Ok;
    }

    std::string TextOf(const Part& p) {
        std::string bytes = Decode(p);
        std::string charset = Param(Header(p, "content-type"), "charset");
        // When the charset cannot be converted the bytes are passed on as they are, less a UTF-8
        // byte order mark.
        if (!charset.empty() && !text::EqualsNoCase(charset, "utf-8"))
            if (auto u = text::DecodeToUtf8(bytes, charset))
                return *u;
        if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
            bytes.erase(0, 3);
        return bytes;
    }

    const Part* Find(const std::string& base, std::string_view ref) {
        std::string r = Trim(ref);
        if (text::EqualsNoCase(std::string_view(r).substr(0, std::min<size_t>(4, r.size())),
                               "cid:")) {
            auto it = byId_.find(r.substr(4));
            return it == byId_.end() ? nullptr : it->second;
        }
        auto it = byLocation_.find(r);
        // The reference is tried as written first, since a Content-Location may itself be
        // relative; only then is it resolved, without its fragment.
        if (it == byLocation_.end())
            it = byLocation_.find(ResolveUrl(base, StripFragment(r)));
        return it == byLocation_.end() ? nullptr : it->second;
    }

    std::optional<std::string> PartResource(const std::string& base, std::string_view ref,
                                            bool sheet, int depth = 0) {
        const Part* p = Find(base, ref);
        // `depth` counts sheets opened from within sheets. Past the limit a reference counts as
        // unmatched, which ends a chain of imports.
        if (!p || depth > limits_.maxNesting)
            return std::nullopt;
        std::string key = "part" + std::to_string(p - parts_.data());
        if (auto known = res_.Find(key))
            return known;
        std::string type = MainValue(Header(*p, "content-type"));
        // The declared type overrides this extension, and a reference made as a style sheet is
        // "css" whatever the part says. The location's extension is left for the remaining types.
        std::string ext = ExtensionOf(Trim(Header(*p, "content-location")));
        if (type == "text/css" || sheet)
            ext = "css";
        else if (type == "image/png")
            ext = "png";
        else if (type == "image/jpeg")
            ext = "jpg";
        else if (type == "image/gif")
            ext = "gif";
        key += ext.empty() ? "" : "." + ext;
        if (ext != "css")
            return res_.Add(key, Decode(*p));
        auto name = res_.Add(key, std::string());
        // References in a sheet are relative to the sheet, not to the page; the page's base serves
        // only when the sheet has no location.
        std::string loc = Trim(Header(*p, "content-location"));
        if (!name || !res_.Fill(*name, Css(TextOf(*p), loc.empty() ? base : ResolveUrl(base, loc),
                                           true, depth + 1)))
            return std::nullopt;
        return name;
    }

    // nullopt keeps the value and a string replaces it. So "#note" stays, an href leading out of
    // the archive stays, and a src without a part becomes empty.
    std::optional<std::string> MapLink(const std::string& base, std::string_view attr,
                                       std::string_view value) {
        if (value.empty() || value[0] == '#')
            return std::nullopt;
        if (auto name = PartResource(base, value, false))
            return name;
        // Not in the archive: remote pictures are dropped so nothing is fetched.
        return attr == "href" ? std::nullopt : std::optional<std::string>(std::string());
    }

    std::string Css(std::string_view css, const std::string& base, bool sibling, int depth = 0) {
        return RewriteCssUrls(css, [&](std::string_view ref) -> std::optional<std::string> {
            auto name = PartResource(base, ref, ExtensionOf(ref) == "css", depth);
            if (!name)
                return std::string();
            // A sheet names other resources without the first four characters of the name, while
            // the page uses all of it. This must follow any change to the form of the names
            // ResourceSet gives.
            return sibling ? name->substr(4) : *name;
        });
    }

    ResourceSet res_;
    const Limits& limits_;
    std::vector<Part> parts_;
    // These point into parts_, so they are filled only after Collect has finished and parts_ must
    // not grow afterwards.
    std::map<std::string, const Part*> byLocation_, byId_;
};

} // namespace

// `page` is written only when the answer is Ok.
Status ParseMht(std::string_view mime, Page& page, const Limits& limits) {
    if (mime.size() > limits.maxTotalBytes)
        return Status::TooLarge;
    return MhtReader(limits).Run(mime, page);
}

} // namespace webdoc
