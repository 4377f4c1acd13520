// A serialiser for documents saved as UTF-8: the bytes libxml2's xmlSaveDoc writes without a
// declaration of its own and without formatting, made in one pass over the tree instead of
// libxml2's output-buffer call per name, bracket and quote, which dominated saving large parts.
// Trees holding anything it does not cover are left to libxml2.
#include "platform/xml/XmlInternal.h"

#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace xml::detail {

namespace {

std::string_view View(const xmlChar* s) {
    return s ? std::string_view(C(s)) : std::string_view();
}

// Visits the tree below `doc` in document order, as libxml2's writer walks it: `enter` for
// every node (false stops the walk), `leave` for elements with children once they are done.
// False when the walk was stopped or met a node whose parent link is not the one it came by.
template <class Enter, class Leave> bool Walk(xmlDocPtr doc, Enter enter, Leave leave) {
    for (xmlNodePtr top = doc->children; top; top = top->next) {
        xmlNodePtr cur = top;
        xmlNodePtr parent = reinterpret_cast<xmlNodePtr>(doc);
        while (true) {
            if (cur->parent != parent || !enter(cur))
                return false;
            if (cur->type == XML_ELEMENT_NODE && cur->children) {
                parent = cur;
                cur = cur->children;
                continue;
            }
            while (true) {
                if (cur == top) {
                    if (!enter(nullptr)) // end of a top-level node
                        return false;
                    break;
                }
                if (cur->next) {
                    cur = cur->next;
                    break;
                }
                cur = parent;
                parent = cur->parent;
                leave(cur);
            }
            if (cur == top)
                break;
        }
    }
    return true;
}

bool Covered(xmlDocPtr doc, xmlNodePtr node) {
    if (!node)
        return true;
    switch (node->type) {
    case XML_ELEMENT_NODE:
        for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
            // Attribute text of another document would be written with character references.
            if (attr->type != XML_ATTRIBUTE_NODE || attr->doc != doc)
                return false;
            for (xmlNodePtr c = attr->children; c; c = c->next)
                if (c->type != XML_TEXT_NODE && c->type != XML_ENTITY_REF_NODE)
                    return false;
        }
        return true;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
        return true;
    default:
        return false;
    }
}

// Appends into spare room of a string grown in large steps, so that a piece costs a copy
// and a bounds check.
class Buffer {
public:
    explicit Buffer(std::string& out) : out_(out), size_(out.size()) { Take(); }
    ~Buffer() { out_.resize(size_); }
    Buffer& operator+=(char c) {
        *Room(1) = c;
        return *this;
    }
    Buffer& operator+=(std::string_view s) {
        append(s.data(), s.size());
        return *this;
    }
    template <size_t N> Buffer& operator+=(const char (&s)[N]) {
        std::memcpy(Room(N - 1), s, N - 1);
        return *this;
    }
    void append(const char* s, size_t n) {
        char* p = Room(n);
        if (n <= 16) { // names and short runs: no call
            for (size_t i = 0; i < n; ++i)
                p[i] = s[i];
        } else {
            std::memcpy(p, s, n);
        }
    }
    size_t size() const { return size_; }
    // The string holding exactly what was appended, for a flush that empties it.
    std::string& Settle() {
        out_.resize(size_);
        return out_;
    }
    void Resume() {
        size_ = out_.size();
        Take();
    }

private:
    [[gnu::always_inline]] char* Room(size_t n) {
        if (capacity_ - size_ < n) [[unlikely]]
            Grow(n);
        char* p = data_ + size_;
        size_ += n;
        return p;
    }
    [[gnu::noinline]] void Grow(size_t n) {
        out_.resize(std::max(out_.size() * 2, size_ + n + 4096));
        Take();
    }
    void Take() {
        data_ = out_.data();
        capacity_ = out_.size();
    }
    std::string& out_;
    size_t size_;
    char* data_ = nullptr;
    size_t capacity_ = 0;
};

class Writer {
public:
    Writer(std::string& out, const std::function<bool(std::string&)>& flush)
        : out_(out), flush_(flush) {}

    bool Node(xmlNodePtr cur) {
        if (!cur) {
            out_ += '\n';
            return Flush();
        }
        switch (cur->type) {
        case XML_ELEMENT_NODE:
            out_ += '<';
            QName(cur);
            for (xmlNsPtr ns = cur->nsDef; ns; ns = ns->next)
                NsDecl(ns);
            for (xmlAttrPtr attr = cur->properties; attr; attr = attr->next)
                Attribute(attr);
            out_ += cur->children ? ">" : "/>";
            break;
        case XML_TEXT_NODE:
            if (cur->content) {
                if (cur->name == xmlStringTextNoenc)
                    out_ += View(cur->content);
                else
                    Escaped(cur->content, false);
            }
            break;
        case XML_CDATA_SECTION_NODE:
            Cdata(View(cur->content));
            break;
        case XML_COMMENT_NODE:
            if (cur->content) {
                out_ += "<!--";
                out_ += View(cur->content);
                out_ += "-->";
            }
            break;
        case XML_PI_NODE:
            out_ += "<?";
            out_ += View(cur->name);
            if (cur->content) {
                out_ += ' ';
                out_ += View(cur->content);
            }
            out_ += "?>";
            break;
        case XML_ENTITY_REF_NODE:
            out_ += '&';
            out_ += View(cur->name);
            out_ += ';';
            break;
        default:
            break;
        }
        return out_.size() < kFlushAt || Flush();
    }

    void End(xmlNodePtr element) {
        out_ += "</";
        QName(element);
        out_ += '>';
    }

    bool Flush() {
        if (!flush_)
            return true;
        bool ok = flush_(out_.Settle());
        out_.Resume();
        return ok;
    }

private:
    static constexpr size_t kFlushAt = 1 << 16;
    static constexpr size_t kNameSlots = 256;

    // Names come from a few dictionary strings: their lengths are remembered by address.
    std::string_view Name(const xmlChar* name) {
        if (!name)
            return {};
        auto& slot = names_[(reinterpret_cast<uintptr_t>(name) >> 3) % kNameSlots];
        if (slot.first != name)
            slot = {name, std::strlen(C(name))};
        return std::string_view(C(name), slot.second);
    }

    void QName(xmlNodePtr node) {
        if (node->ns && node->ns->prefix) {
            out_ += Name(node->ns->prefix);
            out_ += ':';
        }
        out_ += Name(node->name);
    }

    void NsDecl(xmlNsPtr ns) {
        if (ns->type != XML_LOCAL_NAMESPACE || !ns->href)
            return;
        if (ns->prefix && std::strcmp(C(ns->prefix), "xml") == 0)
            return;
        if (ns->prefix) {
            out_ += " xmlns:";
            out_ += View(ns->prefix);
        } else {
            out_ += " xmlns";
        }
        out_ += '=';
        // Double quotes unless the value holds one and no apostrophe; both: &quot;.
        std::string_view href = View(ns->href);
        bool dq = href.find('"') != std::string_view::npos;
        if (dq && href.find('\'') == std::string_view::npos) {
            out_ += '\'';
            out_ += href;
            out_ += '\'';
            return;
        }
        out_ += '"';
        for (char c : href) {
            if (c == '"')
                out_ += "&quot;";
            else
                out_ += c;
        }
        out_ += '"';
    }

    void Attribute(xmlAttrPtr attr) {
        out_ += ' ';
        if (attr->ns && attr->ns->prefix) {
            out_ += Name(attr->ns->prefix);
            out_ += ':';
        }
        out_ += Name(attr->name);
        out_ += "=\"";
        for (xmlNodePtr c = attr->children; c; c = c->next) {
            if (c->type == XML_TEXT_NODE) {
                Escaped(c->content, true);
            } else if (c->type == XML_ENTITY_REF_NODE) {
                out_ += '&';
                out_ += View(c->name);
                out_ += ';';
            }
        }
        out_ += '"';
    }

    // Text escapes <, >, & and carriage returns; attribute values also quotes, tabs and
    // line feeds. Everything else goes out as it is.
    void Escaped(const xmlChar* text, bool attribute) {
        if (!text)
            return;
        const char* s = C(text);
        size_t run = 0, i = 0;
        for (;; ++i) {
            const char* rep = nullptr;
            switch (s[i]) {
            case '\0':
                out_.append(s + run, i - run);
                return;
            case '<':
                rep = "&lt;";
                break;
            case '>':
                rep = "&gt;";
                break;
            case '&':
                rep = "&amp;";
                break;
            case '\r':
                rep = "&#13;";
                break;
            case '"':
                rep = attribute ? "&quot;" : nullptr;
                break;
            case '\n':
                rep = attribute ? "&#10;" : nullptr;
                break;
            case '\t':
                rep = attribute ? "&#9;" : nullptr;
                break;
            default:
                break;
            }
            if (!rep)
                continue;
            out_.append(s + run, i - run);
            out_ += std::string_view(rep);
            run = i + 1;
        }
    }

    // "]]>" inside is split over two sections, after its "]]".
    void Cdata(std::string_view s) {
        if (s.empty()) {
            out_ += "<![CDATA[]]>";
            return;
        }
        size_t start = 0, end = 0;
        while (end < s.size()) {
            if (s.compare(end, 3, "]]>") == 0) {
                end += 2;
                out_ += "<![CDATA[";
                out_.append(s.data() + start, end - start);
                out_ += "]]>";
                start = end;
            }
            ++end;
        }
        if (start != end) {
            out_ += "<![CDATA[";
            out_.append(s.data() + start, s.size() - start);
            out_ += "]]>";
        }
    }

    Buffer out_;
    const std::function<bool(std::string&)>& flush_;
    std::pair<const xmlChar*, size_t> names_[kNameSlots] = {};
};

} // namespace

bool SerializeUtf8(xmlDocPtr doc, std::string& out, const std::function<bool(std::string&)>& flush,
                   bool* failed) {
    if (failed)
        *failed = false;
    if (!doc || doc->type != XML_DOCUMENT_NODE || doc->intSubset || doc->extSubset)
        return false;
    if (!Walk(
            doc, [doc](xmlNodePtr node) { return Covered(doc, node); }, [](xmlNodePtr) {}))
        return false;
    bool ok;
    {
        Writer writer(out, flush);
        ok = Walk(
            doc, [&writer](xmlNodePtr node) { return writer.Node(node); },
            [&writer](xmlNodePtr element) { writer.End(element); });
        if (ok)
            ok = writer.Flush();
    }
    if (failed)
        *failed = !ok;
    return ok;
}

} // namespace xml::detail
