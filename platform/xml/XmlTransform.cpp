// transformNode: XSLT 1.0 through libxslt, with every file and network access forbidden.
#include "platform/text/Text.h"
#include "platform/xml/XmlInternal.h"

#include <link.h>

#include <libexslt/exslt.h>
#include <libxslt/documents.h>
#include <libxslt/extensions.h>
#include <libxslt/extra.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace MSXML2 {

using namespace xml::detail;

namespace {

// Calls `visit` for every element of `doc`, in document order.
template <class Visit> void ForEachElement(xmlDocPtr doc, Visit visit) {
    xmlNodePtr cur = doc ? xmlDocGetRootElement(doc) : nullptr;
    while (cur) {
        if (cur->type == XML_ELEMENT_NODE) {
            visit(cur);
            if (cur->children) {
                cur = cur->children;
                continue;
            }
        }
        while (cur && !cur->next) {
            cur = cur->parent;
            if (cur && cur->type == XML_DOCUMENT_NODE)
                cur = nullptr;
        }
        if (cur)
            cur = cur->next;
    }
}

xsltSecurityPrefsPtr Forbidding() {
    static xsltSecurityPrefsPtr prefs = [] {
        xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        return p;
    }();
    return prefs;
}

struct Errors {
    std::string text;
};

// libxslt's generic error handler is process-wide: it writes to the calling thread's collector.
thread_local Errors* tCollector = nullptr;

void CollectError(void* ctx, const char* msg, ...) {
    auto* errors = ctx ? static_cast<Errors*>(ctx) : tCollector;
    if (!errors)
        return;
    char buf[512];
    va_list args;
    va_start(args, msg);
    std::vsnprintf(buf, sizeof buf, msg, args);
    va_end(args);
    if (errors->text.size() < 2000)
        errors->text += buf;
}

// document(), xsl:import and xsl:include never load anything.
xmlDocPtr RefuseLoad(const xmlChar*, xmlDictPtr, int, void*, xsltLoadType) {
    return nullptr;
}

void InitXslt() {
    static std::once_flag once;
    std::call_once(once, [] {
        xsltInit();
        exsltRegisterAll();
        // The node-set() extension of the original's processor.
        xsltRegisterExtModuleFunction(
            BAD_CAST "node-set", BAD_CAST "urn:schemas-microsoft-com:xslt", xsltFunctionNodeSet);
        xsltSetDefaultSecurityPrefs(Forbidding());
        xsltSetGenericErrorFunc(nullptr, CollectError);
        xsltSetLoaderFunc(RefuseLoad);
    });
}

// Drops the declaration kept as a processing instruction, so no result gets two.
xmlDocPtr WithoutDeclaration(xmlDocPtr doc) {
    if (!doc)
        return nullptr;
    for (xmlNodePtr c = doc->children; c; c = c->next)
        if (c->type == XML_PI_NODE && xmlStrEqual(c->name, BAD_CAST "xml")) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
            break;
        }
    return doc;
}

// A document holding a copy of `node` (a document, or the subtree of an element).
xmlDocPtr CopyAsDocument(xmlNodePtr node) {
    if (node->type == XML_DOCUMENT_NODE)
        return WithoutDeclaration(xmlCopyDoc(reinterpret_cast<xmlDocPtr>(node), 1));
    if (node->type != XML_ELEMENT_NODE)
        return nullptr;
    if (node->doc && xmlDocGetRootElement(node->doc) == node)
        return WithoutDeclaration(xmlCopyDoc(node->doc, 1));
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    if (!doc)
        return nullptr;
    xmlNodePtr copy = xmlDocCopyNode(node, doc, 1);
    if (!copy) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    xmlDocSetRootElement(doc, copy);
    return doc;
}

// The source document, seen by libxslt as it is: the declaration stays out of the way while
// the transform runs. The document-order indices libxslt writes into the elements stay
// until the next change of the tree (see DomAccess::Touch): they are right until then and
// speed up later selections.
class InPlaceSource {
public:
    InPlaceSource(xmlDocPtr doc, xsltStylesheetPtr style) : doc_(doc) {
        ShareNamespaceUris(style);
        if (doc->_private)
            DomAccess::StateOf(DomAccess::DocumentOf(doc)).ordered = true;
        for (xmlNodePtr c = doc->children; c; c = c->next)
            if (c->type == XML_PI_NODE && xmlStrEqual(c->name, BAD_CAST "xml")) {
                declaration_ = c;
                next_ = c->next;
                xmlUnlinkNode(c);
                break;
            }
    }
    ~InPlaceSource() {
        for (auto [ns, href] : swapped_)
            ns->href = href;
        if (declaration_)
            LinkChild(reinterpret_cast<xmlNodePtr>(doc_), declaration_, next_);
    }
    InPlaceSource(const InPlaceSource&) = delete;
    InPlaceSource& operator=(const InPlaceSource&) = delete;

private:
    // XPath compares a matching name's namespace URI with the one its prefix has in the
    // stylesheet, and equal pointers answer at once: while the transform runs, the source's
    // declarations of the stylesheet's namespaces point to the stylesheet's own text.
    void ShareNamespaceUris(xsltStylesheetPtr style) {
        xmlNodePtr styleRoot = style && style->doc ? xmlDocGetRootElement(style->doc) : nullptr;
        if (!styleRoot || !styleRoot->nsDef)
            return;
        // Found first and changed after, so that a failed allocation leaves nothing changed.
        std::vector<std::pair<xmlNsPtr, const xmlChar*>> found;
        ForEachElement(doc_, [&](xmlNodePtr cur) {
            for (xmlNsPtr ns = cur->nsDef; ns; ns = ns->next)
                for (xmlNsPtr own = styleRoot->nsDef; own; own = own->next)
                    if (ns->href && own->href && ns->href != own->href &&
                        xmlStrEqual(ns->href, own->href)) {
                        found.emplace_back(ns, own->href);
                        break;
                    }
        });
        for (auto& [ns, href] : found)
            std::swap(ns->href, href);
        swapped_ = std::move(found);
    }

    xmlDocPtr doc_;
    std::vector<std::pair<xmlNsPtr, const xmlChar*>> swapped_;
    xmlNodePtr declaration_ = nullptr;
    xmlNodePtr next_ = nullptr;
};

} // namespace

namespace {

struct FindText {
    const void* inside;    // an address in the library searched
    std::string_view text; // with its terminating NUL
    const char* found = nullptr;
    int count = 0;
};

int SearchLoadedObject(dl_phdr_info* info, size_t, void* data) {
    auto* find = static_cast<FindText*>(data);
    auto inside = reinterpret_cast<uintptr_t>(find->inside);
    bool mine = false;
    for (int i = 0; i < info->dlpi_phnum && !mine; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        mine = ph.p_type == PT_LOAD && inside >= start && inside < start + ph.p_memsz;
    }
    if (!mine)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) || !(ph.p_flags & PF_R))
            continue;
        std::string_view segment(reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr),
                                 ph.p_filesz);
        for (size_t at = segment.find(find->text); at != std::string_view::npos;
             at = segment.find(find->text, at + 1)) {
            find->found = segment.data() + at;
            ++find->count;
        }
    }
    return 1;
}

// libxslt tells its own instructions apart by comparing each element's namespace URI with
// its XSLT namespace literal, character by character unless the pointers are the same. The
// library's one copy of that literal, or null when it is not found exactly once.
const xmlChar* XsltNamespaceLiteral() {
    static const xmlChar* literal = [] {
        static const char kText[] = "http://www.w3.org/1999/XSL/Transform";
        FindText find{reinterpret_cast<const void*>(&xsltApplyStylesheetUser),
                      std::string_view(kText, sizeof kText)};
        dl_iterate_phdr(SearchLoadedObject, &find);
        return find.count == 1 ? reinterpret_cast<const xmlChar*>(find.found) : nullptr;
    }();
    return literal;
}

} // namespace

// A stylesheet compiled from one state of a document, kept in that document.
struct CompiledStylesheet {
    explicit CompiledStylesheet(xsltStylesheetPtr s) : style(s) {}
    ~CompiledStylesheet() {
        for (auto [ns, href] : lent)
            ns->href = href;
        xsltFreeStylesheet(style);
    }
    CompiledStylesheet(const CompiledStylesheet&) = delete;
    CompiledStylesheet& operator=(const CompiledStylesheet&) = delete;

    // Points the compiled documents' XSLT namespace declarations at libxslt's literal, so
    // that telling instructions apart costs a pointer check; put back before the documents
    // are freed.
    void LendXsltNamespace() {
#ifndef XSLT_REFACTORED // that build compares with its own interned copy
        const xmlChar* literal = XsltNamespaceLiteral();
        if (!literal)
            return;
        for (xsltStylesheetPtr s = style; s; s = xsltNextImport(s))
            ForEachElement(s->doc, [&](xmlNodePtr cur) {
                for (xmlNsPtr ns = cur->nsDef; ns; ns = ns->next)
                    if (ns->href && ns->href != literal && xmlStrEqual(ns->href, literal)) {
                        lent.emplace_back(ns, ns->href);
                        ns->href = literal;
                    }
            });
#endif
    }

    xsltStylesheetPtr style;
    std::vector<std::pair<xmlNsPtr, const xmlChar*>> lent;
    xmlNodePtr from = nullptr;    // the node it was compiled from
    unsigned long generation = 0; // of the document at that time
    bool stripsSpace = false;     // xsl:strip-space, which edits the source tree
};

namespace {

std::mutex gCacheMutex;

bool StripsSpace(xsltStylesheetPtr style) {
    for (xsltStylesheetPtr s = style; s; s = xsltNextImport(s))
        if (s->stripSpaces || s->stripAll)
            return true;
    return false;
}

std::shared_ptr<CompiledStylesheet> Compile(xmlNodePtr node, Errors& errors) {
    IXMLDOMDocument* owner =
        node->doc && node->doc->_private ? DomAccess::DocumentOf(node->doc) : nullptr;
    if (owner) {
        std::lock_guard<std::mutex> lock(gCacheMutex);
        IXMLDOMDocument::State& state = DomAccess::StateOf(owner);
        if (state.stylesheet && state.stylesheet->from == node &&
            state.stylesheet->generation == state.generation)
            return state.stylesheet;
    }
    unsigned long generation = owner ? DomAccess::StateOf(owner).generation : 0;
    // libxslt takes the document over and edits it, hence a copy.
    xmlDocPtr styleDoc = CopyAsDocument(node);
    if (!styleDoc)
        xml::ThrowXmlError(xml::XML_E_XSLT, "the stylesheet is not a document or element");
    xsltStylesheetPtr style = xsltParseStylesheetDoc(styleDoc);
    if (!style) {
        xmlFreeDoc(styleDoc);
        xml::ThrowXmlError(xml::XML_E_XSLT, "stylesheet error: " + errors.text);
    }
    auto compiled = std::make_shared<CompiledStylesheet>(style);
    if (style->errors)
        xml::ThrowXmlError(xml::XML_E_XSLT, "stylesheet error: " + errors.text);
    compiled->from = node;
    compiled->generation = generation;
    compiled->stripsSpace = StripsSpace(style);
    compiled->LendXsltNamespace();
    if (owner) {
        std::lock_guard<std::mutex> lock(gCacheMutex);
        DomAccess::StateOf(owner).stylesheet = compiled;
    }
    return compiled;
}

struct Compiled {
    std::shared_ptr<CompiledStylesheet> compiled;
    xsltStylesheetPtr style = nullptr;
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> result{nullptr, xmlFreeDoc};
};

Compiled Run(xmlNodePtr source, IXMLDOMNode* stylesheet) {
    InitXslt();
    EnsureLibxml();
    if (!stylesheet)
        xml::ThrowXmlError(E_INVALIDARG, "no stylesheet");
    Errors errors;
    tCollector = &errors;
    struct Restore {
        ~Restore() { tCollector = nullptr; }
    } restore;
    Compiled c;
    c.compiled = Compile(DomAccess::NodeOf(stylesheet), errors);
    c.style = c.compiled->style;
    // A whole document runs where it stands; a subtree, or a stylesheet that strips space
    // from the source, gets a copy.
    bool whole =
        source->type == XML_DOCUMENT_NODE || (source->type == XML_ELEMENT_NODE && source->doc &&
                                              xmlDocGetRootElement(source->doc) == source);
    bool inPlace = whole && !c.compiled->stripsSpace;
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> copy(nullptr, xmlFreeDoc);
    xmlDocPtr input = nullptr;
    if (inPlace) {
        input =
            source->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(source) : source->doc;
    } else {
        copy.reset(CopyAsDocument(source));
        input = copy.get();
    }
    if (!input)
        xml::ThrowXmlError(xml::XML_E_XSLT, "only documents and elements can be transformed");
    std::optional<InPlaceSource> view;
    if (inPlace)
        view.emplace(input, c.style);
    std::unique_ptr<xsltTransformContext, void (*)(xsltTransformContextPtr)> ctxt(
        xsltNewTransformContext(c.style, input), xsltFreeTransformContext);
    if (!ctxt)
        xml::ThrowXmlError(E_OUTOFMEMORY, "out of memory");
    xsltSetCtxtSecurityPrefs(Forbidding(), ctxt.get());
    xsltSetTransformErrorFunc(ctxt.get(), &errors, CollectError);
    {
        // The text value of an element starts in a buffer of the thread's default size
        // (4 KiB); most values are far shorter, and smaller blocks come from the
        // allocator's fast lists. The buffers grow as needed.
        struct SmallBuffers {
            int saved = xmlDefaultBufferSize;
            SmallBuffers() { xmlDefaultBufferSize = 256; }
            ~SmallBuffers() { xmlDefaultBufferSize = saved; }
        } small;
        c.result.reset(
            xsltApplyStylesheetUser(c.style, input, nullptr, nullptr, nullptr, ctxt.get()));
    }
    if (!c.result || ctxt->state == XSLT_STATE_ERROR || ctxt->state == XSLT_STATE_STOPPED)
        xml::ThrowXmlError(xml::XML_E_XSLT, "transform error: " + errors.text);
    return c;
}

} // namespace

std::u16string IXMLDOMNode::transformNode(IXMLDOMNode* stylesheet) const {
    Compiled c = Run(DomAccess::NodeOf(this), stylesheet);
    xmlChar* bytes = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&bytes, &size, c.result.get(), c.style) < 0)
        xml::ThrowXmlError(xml::XML_E_XSLT, "the result cannot be serialised");
    std::string out(bytes ? C(bytes) : "", bytes ? static_cast<size_t>(size) : 0);
    xmlFree(bytes);
    const xmlChar* encoding = nullptr;
    XSLT_GET_IMPORT_PTR(encoding, c.style, encoding);
    if (encoding && !text::EqualsNoCase(C(encoding), "UTF-8")) {
        std::optional<std::string> decoded = text::DecodeToUtf8(out, C(encoding));
        if (decoded)
            out = std::move(*decoded);
    }
    return ToUtf16(out);
}

void IXMLDOMNode::transformNodeToObject(IXMLDOMNode* stylesheet, IXMLDOMDocument* output) const {
    if (!output)
        xml::ThrowXmlError(E_INVALIDARG, "no output document");
    Compiled c = Run(DomAccess::NodeOf(this), stylesheet);
    xmlDocPtr to = DomAccess::StateOf(output).doc;
    DomAccess::Touch(reinterpret_cast<xmlNodePtr>(to));
    while (xmlNodePtr old = to->children) {
        xmlUnlinkNode(old);
        FreeIfUnreferenced(old);
    }
    for (xmlNodePtr n = c.result->children; n; n = n->next) {
        if (n->type == XML_DTD_NODE)
            continue;
        xmlNodePtr copy = xmlDocCopyNode(n, to, 1);
        if (!copy)
            xml::ThrowXmlError(E_OUTOFMEMORY, "out of memory");
        LinkChild(reinterpret_cast<xmlNodePtr>(to), copy, nullptr);
    }
}

} // namespace MSXML2

namespace xml::detail {

void ClearOrder(xmlDocPtr doc) {
    MSXML2::ForEachElement(doc, [](xmlNodePtr cur) { cur->content = nullptr; });
}

} // namespace xml::detail
