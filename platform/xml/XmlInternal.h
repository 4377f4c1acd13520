// Shared internals of the DOM units; not part of the public API.
#pragma once

#include "platform/xml/XmlDom.h"

#include <libxml/tree.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xml::detail {

// Calls xmlInitParser once and silences libxml2's default error printing on this thread.
void EnsureLibxml();

std::string ToUtf8(std::u16string_view s);
std::u16string ToUtf16(std::string_view s);
std::u16string ToUtf16(const xmlChar* s);
inline const xmlChar* X(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}
inline const char* C(const xmlChar* s) {
    return reinterpret_cast<const char*>(s);
}

// Qualified name as written: "prefix:local" for bound names, the stored name otherwise.
std::string QName(xmlNodePtr node);
bool IsWhiteSpace(std::string_view s);
std::string_view TrimWhiteSpace(std::string_view s);
// Nearest xml:space in scope of `node` (itself included); nullopt when none.
int SpaceInScope(xmlNodePtr node); // 1 preserve, 0 default, -1 none

struct ParseOutcome {
    xmlDocPtr doc = nullptr;
    HRESULT hr = S_OK;
    std::string reason;
    int line = 0, column = 0;
    long filepos = 0;
    std::string srcText;
    std::string declaration; // data of the XML declaration, empty when the input had none
};
// Safe parse: no network, no DTD loading, no entity declarations, bounded depth. `bytes` in
// any encoding the byte-order mark or declaration names; with `utf8Only` the declaration's
// encoding is ignored. The document keeps its names in `dict` (none without it), has no
// encoding set, and the white-space rule applied when `preserveWhiteSpace` is false.
ParseOutcome SafeParse(std::string_view bytes, bool utf8Only, bool preserveWhiteSpace,
                       const char* url, xmlDictPtr dict = nullptr);
// Bytes of a document or node serialised without any declaration of libxml2's own.
std::string SerializeDocument(xmlDocPtr doc, const char* encoding);
std::string SerializeNode(xmlNodePtr node);
// What SerializeDocument(doc, "UTF-8") gives, made faster, appended to `out`; `flush`, when
// given, takes `out` whenever it has grown large and at the end (writes and empties it, false
// on failure). False, with `out` untouched, for trees it leaves to libxml2 (a DTD, nodes of
// other kinds, attributes of another document), and when `flush` failed (`*failed` set then).
bool SerializeUtf8(xmlDocPtr doc, std::string& out,
                   const std::function<bool(std::string&)>& flush = {}, bool* failed = nullptr);
// Encoding named by an "xml" declaration's data; empty when none.
std::string DeclaredEncoding(std::string_view declarationData);
// The declaration data without its encoding pseudo-attribute.
std::string WithoutEncoding(std::string_view declarationData);

// Frees the detached tree that holds `node` when no proxy refers into it.
void FreeIfUnreferenced(xmlNodePtr node);
// Points the names of the document's elements and attributes into its dictionary (made
// when it has none).
void ShareNames(xmlDocPtr doc);
// Links `child` (detached) under `parent` before `ref` (null: at the end), without merging
// text nodes.
void LinkChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr ref);
// Unlinks `child` from its parent and makes its namespace references self-contained.
void Detach(xmlNodePtr child);
// After `child` was linked: binds literal prefixes and drops declarations already in scope.
void FixNamespaces(xmlNodePtr child);
// Drops the document-order indices libxslt leaves in the elements of `doc`, which XPath
// would trust after the tree changed.
void ClearOrder(xmlDocPtr doc);
// Removes the white-space-only text under `root` that the load rule drops.
void StripWhiteSpace(xmlNodePtr root);

} // namespace xml::detail

namespace MSXML2 {

struct CompiledStylesheet; // XmlTransform's cache

struct IXMLDOMDocument::State {
    xmlDocPtr doc = nullptr;
    int version = 3;
    bool preserveWhiteSpace = false;
    bool async = true;
    bool validateOnParse = true;
    bool xpath = false;
    std::u16string selectionNamespaces;
    std::vector<std::pair<std::string, std::string>> namespaces; // prefix, uri
    IXMLDOMParseErrorPtr parseError;
    std::u16string url;
    // Bumped by every change of the tree (load, insertions, removals, values, attributes):
    // a compiled stylesheet of an older generation is stale.
    unsigned long generation = 0;
    bool ordered = false; // the elements carry libxslt's document-order indices
    std::shared_ptr<CompiledStylesheet> stylesheet;
};

class DomAccess {
public:
    static IXMLDOMNodePtr Wrap(xmlNodePtr node);
    static IXMLDOMNodePtr WrapNsDecl(xmlNsPtr ns, xmlNodePtr owner);
    static xmlNodePtr NodeOf(const IXMLDOMNode* p) { return static_cast<xmlNodePtr>(p->node_); }
    static xmlNsPtr NsDeclOf(const IXMLDOMNode* p) { return static_cast<xmlNsPtr>(p->nsDecl_); }
    static IXMLDOMDocument::State& StateOf(const IXMLDOMDocument* d) { return *d->state_; }
    static IXMLDOMDocument* DocumentOf(const IXMLDOMNode* p);
    static IXMLDOMDocument* DocumentOf(xmlDocPtr doc) {
        return static_cast<IXMLDOMDocument*>(doc->_private);
    }
    static IXMLDOMDocumentPtr NewDocument(int version);
    // Moves the proxies of a subtree that changed document over to the new document.
    static void Rehome(xmlNodePtr root, IXMLDOMDocument* to);
    // Marks the document holding `node` (attached or not) as changed.
    static void Touch(xmlNodePtr node) {
        if (!node || !node->doc || !node->doc->_private)
            return;
        IXMLDOMDocument::State& state = StateOf(DocumentOf(node->doc));
        ++state.generation;
        if (state.ordered) {
            state.ordered = false;
            xml::detail::ClearOrder(state.doc);
        }
    }
    static void Touch(const IXMLDOMNode* p) {
        if (p)
            Touch(NodeOf(p));
    }
    static IXMLDOMNodeListPtr Select(const IXMLDOMNode* context, const std::string& expression);
};

} // namespace MSXML2
