// Safe parsing, serialisation and the tree surgery shared by the DOM classes.
#include "platform/text/Text.h"
#include "platform/xml/XmlInternal.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace xml::detail {

namespace {

constexpr int kMaxDepth = 1000;
const xmlChar* const kXslNs = BAD_CAST "http://www.w3.org/1999/XSL/Transform";

struct ParseGuard {
    bool entity = false;
    bool tooDeep = false;
    startElementNsSAX2Func start = nullptr;
};

ParseGuard* GuardOf(void* ctx) {
    return static_cast<ParseGuard*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

// Any entity declaration is refused: no expansion bombs, no external entities.
void OnEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    GuardOf(ctx)->entity = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}
void OnUnparsedEntityDecl(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*,
                          const xmlChar*) {
    GuardOf(ctx)->entity = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}
void OnStartElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                      const xmlChar* uri, int nbNamespaces, const xmlChar** namespaces,
                      int nbAttributes, int nbDefaulted, const xmlChar** attributes) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ParseGuard* guard = GuardOf(ctx);
    guard->start(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted,
                 attributes);
    if (ctxt->nameNr >= kMaxDepth) {
        guard->tooDeep = true;
        xmlStopParser(ctxt);
    }
}

bool StartsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

std::string ExtractDeclaration(std::string_view bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (!StartsWith(bytes, "<?xml") || bytes.size() < 6)
        return {};
    char c = bytes[5];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
        return {};
    size_t end = bytes.find("?>");
    if (end == std::string_view::npos)
        return {};
    return std::string(TrimWhiteSpace(bytes.substr(5, end - 5)));
}

// UTF-16 input (by byte-order mark or by the shape of "<?") as UTF-8; nullopt otherwise.
std::optional<std::string> Utf16AsUtf8(std::string_view b) {
    auto u = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() < 2)
        return std::nullopt;
    const char* charset = nullptr;
    if ((u(0) == 0xFF && u(1) == 0xFE) || (u(0) == 0xFE && u(1) == 0xFF))
        charset = "UTF-16";
    else if (b.size() >= 4 && u(0) == '<' && u(1) == 0 && u(2) != 0 && u(3) == 0)
        charset = "UTF-16LE";
    else if (b.size() >= 4 && u(0) == 0 && u(1) == '<' && u(2) == 0 && u(3) != 0)
        charset = "UTF-16BE";
    if (!charset)
        return std::nullopt;
    return text::DecodeToUtf8(b, charset);
}

std::string LineOf(std::string_view bytes, int line) {
    if (line <= 0)
        return {};
    size_t pos = 0;
    for (int i = 1; i < line; ++i) {
        pos = bytes.find('\n', pos);
        if (pos == std::string_view::npos)
            return {};
        ++pos;
    }
    size_t end = bytes.find('\n', pos);
    std::string_view l = bytes.substr(pos, end == std::string_view::npos ? end : end - pos);
    if (l.size() > 200)
        l = l.substr(0, 200);
    return std::string(l);
}

bool IsXmlSpaceAttr(xmlAttrPtr a) {
    if (a->ns && a->ns->href && xmlStrEqual(a->ns->href, XML_XML_NAMESPACE))
        return xmlStrEqual(a->name, BAD_CAST "space");
    return !a->ns && xmlStrEqual(a->name, BAD_CAST "xml:space");
}

// xml:space of the element itself: 1 preserve, 0 default, -1 none.
int OwnSpace(xmlNodePtr e) {
    if (e->type != XML_ELEMENT_NODE)
        return -1;
    for (xmlAttrPtr a = e->properties; a; a = a->next) {
        if (!IsXmlSpaceAttr(a))
            continue;
        const xmlChar* v = a->children ? a->children->content : nullptr;
        if (v && xmlStrEqual(v, BAD_CAST "preserve"))
            return 1;
        if (v && xmlStrEqual(v, BAD_CAST "default"))
            return 0;
    }
    return -1;
}

bool IsXslText(xmlNodePtr e) {
    return e && e->type == XML_ELEMENT_NODE && e->ns && e->ns->href &&
           xmlStrEqual(e->ns->href, kXslNs) && xmlStrEqual(e->name, BAD_CAST "text");
}

// Calls `f` on `root` and on every element below it, each element before its children and
// the children last first; the walk does not enter anything but elements. `f` may change
// the node but not the shape of the tree. No allocation: this runs on every insertion.
template <typename F> void ForEachElement(xmlNodePtr root, F f) {
    if (root->type != XML_ELEMENT_NODE)
        return;
    f(root);
    xmlNodePtr cur = root;
    for (;;) {
        if (cur->type == XML_ELEMENT_NODE && cur->last) {
            cur = cur->last;
        } else {
            while (cur != root && !cur->prev)
                cur = cur->parent;
            if (cur == root)
                return;
            cur = cur->prev;
        }
        if (cur->type == XML_ELEMENT_NODE)
            f(cur);
    }
}

bool HasProxy(xmlNodePtr top) {
    // Most detached trees are held by their top (a part's body being built): answer that
    // without setting up the walk.
    if (top->_private)
        return true;
    std::vector<xmlNodePtr> work{top};
    while (!work.empty()) {
        xmlNodePtr n = work.back();
        work.pop_back();
        if (n->_private)
            return true;
        if (n->type == XML_ENTITY_REF_NODE)
            continue;
        if (n->type == XML_ELEMENT_NODE) {
            for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next)
                if (ns->_private)
                    return true;
            for (xmlAttrPtr a = n->properties; a; a = a->next)
                work.push_back(reinterpret_cast<xmlNodePtr>(a));
        }
        for (xmlNodePtr c = n->children; c; c = c->next)
            work.push_back(c);
    }
    return false;
}

void DropRedundantDeclarations(xmlNodePtr e) {
    if (!e->parent || e->parent->type != XML_ELEMENT_NODE)
        return;
    // Redundant declarations are unlinked first and their users redirected in one walk.
    std::vector<std::pair<xmlNsPtr, xmlNsPtr>> dropped; // declaration, the outer one
    xmlNsPtr prev = nullptr;
    for (xmlNsPtr ns = e->nsDef; ns;) {
        xmlNsPtr next = ns->next;
        xmlNsPtr outer = ns->_private ? nullptr : xmlSearchNs(e->doc, e->parent, ns->prefix);
        if (outer && outer->href && ns->href && xmlStrEqual(outer->href, ns->href)) {
            (prev ? prev->next : e->nsDef) = next;
            ns->next = nullptr;
            dropped.emplace_back(ns, outer);
        } else {
            prev = ns;
        }
        ns = next;
    }
    if (dropped.empty())
        return;
    auto redirect = [&dropped](xmlNsPtr ns) {
        for (const auto& [from, to] : dropped)
            if (ns == from)
                return to;
        return ns;
    };
    ForEachElement(e, [&redirect](xmlNodePtr n) {
        if (n->ns)
            n->ns = redirect(n->ns);
        for (xmlAttrPtr a = n->properties; a; a = a->next)
            if (a->ns)
                a->ns = redirect(a->ns);
    });
    for (const auto& d : dropped)
        xmlFreeNs(d.first);
}

// What a prefix search answers for every node of a subtree being bound, while nothing in the
// subtree can answer differently (no declaration in it, no element of it bound beforehand).
struct PrefixCache {
    bool valid = true;
    std::vector<std::pair<std::string, xmlNsPtr>> entries;
    // Qualified names from the document's dictionary already bound in the subtree, with
    // their namespace and local name (also from the dictionary): the same name binds alike.
    struct Bound {
        const xmlChar* qname;
        xmlNsPtr ns;
        const xmlChar* local;
    };
    std::vector<Bound> names;
};

// With `declared` false no declaration is in scope of `scope`, so only the built-in "xml"
// prefix can be bound and the search up the tree is skipped.
void BindLiteral(xmlNodePtr node, xmlNodePtr scope, bool declared = true,
                 PrefixCache* cache = nullptr) {
    const xmlChar* name = node->name;
    const xmlChar* colon = name ? xmlStrchr(name, ':') : nullptr;
    if (!colon || colon == name || !colon[1])
        return;
    if (!declared && !(colon - name == 3 && xmlStrncmp(name, BAD_CAST "xml", 3) == 0))
        return;
    if (cache && cache->valid)
        for (const auto& bound : cache->names)
            if (bound.qname == name) {
                node->name = bound.local;
                node->ns = bound.ns;
                return;
            }
    std::string prefix(C(name), static_cast<size_t>(colon - name));
    if (prefix == "xmlns")
        return;
    xmlNsPtr ns = nullptr;
    bool cached = false;
    if (cache && cache->valid)
        for (const auto& [p, found] : cache->entries)
            if (p == prefix) {
                ns = found;
                cached = true;
                break;
            }
    if (!cached) {
        ns = xmlSearchNs(scope->doc, scope, X(prefix));
        if (cache && cache->valid)
            cache->entries.emplace_back(prefix, ns);
    }
    if (!ns)
        return;
    std::string local(C(colon + 1));
    xmlDictPtr dict = node->doc ? node->doc->dict : nullptr;
    bool shared = dict && xmlDictOwns(dict, name) == 1;
    xmlNodeSetName(node, X(local));
    node->ns = ns;
    if (shared && cache && cache->valid && xmlDictOwns(dict, node->name) == 1)
        cache->names.push_back({name, ns, node->name});
}

} // namespace

bool IsWhiteSpace(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

std::string_view TrimWhiteSpace(std::string_view s) {
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && ws(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && ws(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string QName(xmlNodePtr node) {
    if (!node || !node->name)
        return {};
    std::string name = C(node->name);
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns &&
        node->ns->prefix)
        return std::string(C(node->ns->prefix)) + ":" + name;
    return name;
}

int SpaceInScope(xmlNodePtr node) {
    for (xmlNodePtr n = node; n; n = n->parent) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        int own = OwnSpace(n);
        if (own >= 0)
            return own;
    }
    return -1;
}

void StripWhiteSpace(xmlNodePtr root) {
    // Elements that carry their own xml:space, innermost last.
    std::vector<std::pair<xmlNodePtr, bool>> overrides;
    auto preserving = [&] { return !overrides.empty() && overrides.back().second; };
    xmlNodePtr cur = root->children;
    while (cur) {
        xmlNodePtr next = nullptr;
        if (cur->type == XML_ELEMENT_NODE) {
            if (cur->properties) {
                int own = OwnSpace(cur);
                if (own >= 0)
                    overrides.emplace_back(cur, own == 1);
            }
            next = cur->children;
        }
        xmlNodePtr drop = nullptr;
        if (cur->type == XML_TEXT_NODE && !preserving() &&
            (!cur->content || IsWhiteSpace(C(cur->content))) && !IsXslText(cur->parent))
            drop = cur;
        if (!next) {
            // Leave finished elements (and their xml:space scopes) up to the next sibling.
            xmlNodePtr n = cur;
            for (;;) {
                if (!overrides.empty() && overrides.back().first == n)
                    overrides.pop_back();
                if (n->next) {
                    next = n->next;
                    break;
                }
                n = n->parent;
                if (!n || n == root)
                    break;
            }
        }
        if (drop) {
            xmlUnlinkNode(drop);
            xmlFreeNode(drop);
        }
        cur = next;
    }
}

ParseOutcome SafeParse(std::string_view bytes, bool utf8Only, bool preserveWhiteSpace,
                       const char* url, xmlDictPtr dict) {
    EnsureLibxml();
    ParseOutcome out;
    std::optional<std::string> converted = Utf16AsUtf8(bytes);
    if (converted) {
        bytes = *converted;
        utf8Only = true;
    }
    out.declaration = ExtractDeclaration(bytes);
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        out.hr = E_OUTOFMEMORY;
        out.reason = "The document is too large.";
        return out;
    }
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(),
                                                                    xmlFreeParserCtxt);
    if (!ctxt) {
        out.hr = E_OUTOFMEMORY;
        out.reason = "Out of memory.";
        return out;
    }
    ParseGuard guard;
    guard.start = ctxt->sax->startElementNs;
    ctxt->sax->startElementNs = OnStartElementNs;
    ctxt->sax->entityDecl = OnEntityDecl;
    ctxt->sax->unparsedEntityDecl = OnUnparsedEntityDecl;
    ctxt->_private = &guard;
    int options = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (dict) {
        // The names go straight into the dictionary of the document they are meant for.
        xmlDictFree(ctxt->dict);
        ctxt->dict = dict;
        xmlDictReference(dict);
        ctxt->str_xml = xmlDictLookup(dict, BAD_CAST "xml", 3);
        ctxt->str_xmlns = xmlDictLookup(dict, BAD_CAST "xmlns", 5);
        ctxt->str_xml_ns = xmlDictLookup(dict, XML_XML_NAMESPACE, 36);
    } else {
        options |= XML_PARSE_NODICT;
    }
    if (utf8Only)
        options |= XML_PARSE_IGNORE_ENC;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), url,
                                      utf8Only ? "UTF-8" : nullptr, options);
    if (guard.entity || guard.tooDeep || !doc || !ctxt->wellFormed) {
        xmlErrorPtr e = xmlCtxtGetLastError(ctxt.get());
        if (guard.entity) {
            out.hr = XML_E_ENTITYREFUSED;
            out.reason = "Entity declarations are not allowed.";
        } else if (guard.tooDeep) {
            out.hr = XML_E_TOODEEP;
            out.reason = "Elements are nested too deeply.";
        } else {
            out.hr = XML_E_PARSEERROR;
            out.reason = e && e->message ? std::string(TrimWhiteSpace(e->message))
                                         : std::string("The document is not well-formed.");
            if (bytes.empty())
                out.reason = "The document is empty.";
        }
        out.line = e ? e->line : 0;
        out.column = e ? e->int2 : 0;
        if (ctxt->input && ctxt->input->base && ctxt->input->cur)
            out.filepos =
                static_cast<long>(ctxt->input->consumed + (ctxt->input->cur - ctxt->input->base));
        out.srcText = LineOf(bytes, out.line);
        if (doc)
            xmlFreeDoc(doc);
        return out;
    }
    if (doc->encoding) {
        xmlFree(const_cast<xmlChar*>(doc->encoding));
        doc->encoding = nullptr;
    }
    if (!preserveWhiteSpace)
        StripWhiteSpace(reinterpret_cast<xmlNodePtr>(doc));
    out.doc = doc;
    return out;
}

std::string SerializeDocument(xmlDocPtr doc, const char* encoding) {
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buf(xmlBufferCreate(), xmlBufferFree);
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buf.get(), encoding, XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    if (!save)
        ThrowXmlError(E_INVALIDARG, std::string("unknown encoding: ") + encoding);
    long rc = xmlSaveDoc(save, doc);
    xmlSaveClose(save);
    if (rc < 0)
        ThrowXmlError(E_FAIL, "the document could not be serialised");
    return std::string(C(xmlBufferContent(buf.get())),
                       static_cast<size_t>(xmlBufferLength(buf.get())));
}

std::string SerializeNode(xmlNodePtr node) {
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buf(xmlBufferCreate(), xmlBufferFree);
    xmlNodeDump(buf.get(), node->doc, node, 0, 0);
    return std::string(C(xmlBufferContent(buf.get())),
                       static_cast<size_t>(xmlBufferLength(buf.get())));
}

namespace {
// Finds the pseudo-attribute `name` in declaration data: position and length of the whole
// `name="value"` item and of its value.
bool FindPseudo(std::string_view data, std::string_view name, size_t& itemStart, size_t& itemEnd,
                std::string& value) {
    size_t pos = 0;
    while ((pos = data.find(name, pos)) != std::string_view::npos) {
        bool startOk = pos == 0 || data[pos - 1] == ' ' || data[pos - 1] == '\t' ||
                       data[pos - 1] == '\r' || data[pos - 1] == '\n';
        size_t i = pos + name.size();
        while (i < data.size() && (data[i] == ' ' || data[i] == '\t'))
            ++i;
        if (startOk && i < data.size() && data[i] == '=') {
            ++i;
            while (i < data.size() && (data[i] == ' ' || data[i] == '\t'))
                ++i;
            if (i < data.size() && (data[i] == '"' || data[i] == '\'')) {
                size_t close = data.find(data[i], i + 1);
                if (close != std::string_view::npos) {
                    value = std::string(data.substr(i + 1, close - i - 1));
                    itemStart = pos;
                    itemEnd = close + 1;
                    return true;
                }
            }
        }
        pos += name.size();
    }
    return false;
}
} // namespace

std::string DeclaredEncoding(std::string_view data) {
    size_t s, e;
    std::string value;
    return FindPseudo(data, "encoding", s, e, value) ? value : std::string();
}

std::string WithoutEncoding(std::string_view data) {
    size_t s, e;
    std::string value;
    if (!FindPseudo(data, "encoding", s, e, value))
        return std::string(data);
    while (s > 0 && (data[s - 1] == ' ' || data[s - 1] == '\t'))
        --s;
    return std::string(data.substr(0, s)) + std::string(data.substr(e));
}

void FreeIfUnreferenced(xmlNodePtr node) {
    if (!node)
        return;
    xmlNodePtr top = node;
    while (top->parent)
        top = top->parent;
    if (top->type == XML_DOCUMENT_NODE || top->type == XML_HTML_DOCUMENT_NODE)
        return;
    if (HasProxy(top))
        return;
    if (top->type == XML_ATTRIBUTE_NODE)
        xmlFreeProp(reinterpret_cast<xmlAttrPtr>(top));
    else
        xmlFreeNode(top);
}

void LinkChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr ref) {
    child->parent = parent;
    if (ref) {
        child->next = ref;
        child->prev = ref->prev;
        if (ref->prev)
            ref->prev->next = child;
        else
            parent->children = child;
        ref->prev = child;
    } else {
        child->next = nullptr;
        child->prev = parent->last;
        if (parent->last)
            parent->last->next = child;
        else
            parent->children = child;
        parent->last = child;
    }
    if (child->type == XML_DTD_NODE && parent->type == XML_DOCUMENT_NODE) {
        auto* doc = reinterpret_cast<xmlDocPtr>(parent);
        if (!doc->intSubset)
            doc->intSubset = reinterpret_cast<xmlDtdPtr>(child);
    }
}

namespace {
bool DeclaredWithin(xmlNodePtr n, xmlNodePtr top, xmlNsPtr ns) {
    for (xmlNodePtr p = n;; p = p->parent) {
        for (xmlNsPtr d = p->nsDef; d; d = d->next)
            if (d == ns)
                return true;
        if (p == top || !p->parent)
            return false;
    }
}

// A detached subtree that used a default namespace declared above it takes that declaration
// along on its top element; reconciliation alone would invent a "default:" prefix.
void KeepDefaultNamespace(xmlNodePtr top) {
    xmlNsPtr own = nullptr;
    for (xmlNsPtr d = top->nsDef; d; d = d->next)
        if (!d->prefix)
            own = d;
    ForEachElement(top, [top, &own](xmlNodePtr n) {
        if (n->ns && !n->ns->prefix && n->ns->href && !DeclaredWithin(n, top, n->ns)) {
            if (!own)
                own = xmlNewNs(top, n->ns->href, nullptr);
            if (own && xmlStrEqual(own->href, n->ns->href))
                n->ns = own;
        }
    });
}
} // namespace

namespace {
// True when an element or attribute of the subtree is bound to a namespace other than the
// built-in xml one: only then can leaving the tree lose a declaration.
bool BindsNamespaces(xmlNodePtr top) {
    auto bound = [](xmlNsPtr ns) {
        return ns && !(ns->prefix && xmlStrEqual(ns->prefix, BAD_CAST "xml"));
    };
    // The first bound node ends the walk.
    for (xmlNodePtr cur = top;;) {
        if (cur->type == XML_ELEMENT_NODE) {
            if (bound(cur->ns))
                return true;
            for (xmlAttrPtr a = cur->properties; a; a = a->next)
                if (bound(a->ns))
                    return true;
            if (cur->children) {
                cur = cur->children;
                continue;
            }
        }
        if (cur == top)
            return false;
        while (!cur->next) {
            cur = cur->parent;
            if (cur == top)
                return false;
        }
        cur = cur->next;
    }
}
} // namespace

void Detach(xmlNodePtr child) {
    if (!child->parent)
        return;
    xmlUnlinkNode(child);
    if (child->type == XML_ELEMENT_NODE && BindsNamespaces(child)) {
        KeepDefaultNamespace(child);
        xmlReconciliateNs(child->doc, child);
    }
}

void FixNamespaces(xmlNodePtr child) {
    // Whether any declaration or bound element stands above the node (what a prefix search
    // from below could find); inside the subtree the walk learns it as it goes, ancestors
    // coming before their descendants.
    bool declared = false;
    for (xmlNodePtr p = child->parent; p && !declared; p = p->parent)
        declared = p->type == XML_ELEMENT_NODE && (p->nsDef || p->ns);
    PrefixCache cache;
    ForEachElement(child, [&declared, &cache](xmlNodePtr n) {
        if (n->nsDef) {
            declared = true;
            cache.valid = false;
            DropRedundantDeclarations(n);
        }
        if (!n->ns)
            BindLiteral(n, n, declared, &cache);
        else
            cache.valid = false; // bound before: its descendants may find its declaration
        for (xmlAttrPtr a = n->properties; a; a = a->next)
            if (!a->ns)
                BindLiteral(reinterpret_cast<xmlNodePtr>(a), n, declared, &cache);
        if (n->ns)
            declared = true;
    });
}

void ShareNames(xmlDocPtr doc) {
    if (!doc->dict) {
        doc->dict = xmlDictCreate();
        if (!doc->dict)
            throw std::bad_alloc();
    }
    xmlDictPtr dict = doc->dict;
    auto share = [dict](const xmlChar*& name) {
        if (!name || xmlDictOwns(dict, name))
            return;
        const xmlChar* shared = xmlDictLookup(dict, name, -1);
        if (!shared)
            throw std::bad_alloc();
        xmlFree(const_cast<xmlChar*>(name));
        name = shared;
    };
    for (xmlNodePtr top = doc->children; top; top = top->next)
        ForEachElement(top, [&share](xmlNodePtr n) {
            share(n->name);
            for (xmlAttrPtr a = n->properties; a; a = a->next)
                share(a->name);
        });
}

} // namespace xml::detail
