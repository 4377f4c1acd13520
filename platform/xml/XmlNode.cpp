// Node proxies: identity, lifetime, navigation, text and tree changes.
#include "platform/xml/XmlEscape.h"
#include "platform/xml/XmlInternal.h"

#include <algorithm>

#include <libxml/tree.h>

namespace MSXML2 {

using namespace xml::detail;

namespace {

// The namespace that xmlns declarations themselves are reported to be in.
const char* const kXmlnsUri = "http://www.w3.org/2000/xmlns/";

xmlNodePtr N(const IXMLDOMNode* p) {
    return DomAccess::NodeOf(p);
}

// Marked noreturn so callers can use a pointer right after checking it; ThrowXmlError therefore
// has to throw and not come back.
[[noreturn]] void Fail(HRESULT hr, const std::string& what) {
    xml::ThrowXmlError(hr, what);
}

// Pre-order walk over the descendants of `root` (attributes not included).
template <typename F> void ForEachDescendant(xmlNodePtr root, F f) {
    // The children of an entity reference belong to the entity's declaration, so the walk neither
    // starts at one nor goes down into one.
    xmlNodePtr cur = root->type == XML_ENTITY_REF_NODE ? nullptr : root->children;
    while (cur) {
        // f must not unlink cur, because the next step is read from its links.
        f(cur);
        if (cur->children &&
            (cur->type == XML_ELEMENT_NODE || cur->type == XML_DOCUMENT_FRAG_NODE)) {
            cur = cur->children;
            continue;
        }
        // Climbs until a node has a next sibling or root is reached. If a holds b and d, and b
        // holds c, the order is b, c, d: c has no sibling, so the walk goes up to b and across to
        // d, then up to a, where it stops.
        for (;;) {
            if (cur->next) {
                cur = cur->next;
                break;
            }
            cur = cur->parent;
            if (!cur || cur == root) {
                cur = nullptr;
                break;
            }
        }
    }
}

// Text, CDATA, comments and processing instructions hold their value as the node's content.
bool KeepsValueAsContent(xmlNodePtr n) {
    switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return true;
    default:
        return false;
    }
}

// Cuts at the first colon: a:b gives b, and a name without a colon comes back whole.
std::string LocalPart(const xmlChar* name) {
    if (!name)
        return {};
    const xmlChar* colon = xmlStrchr(name, ':');
    return colon ? std::string(C(colon + 1)) : std::string(C(name));
}

// Reads the prefix from the spelling of the name, for names that kept their colon because no
// namespace was linked: a:b gives a, and b gives an empty string.
std::string LiteralPrefix(const xmlChar* name) {
    if (!name)
        return {};
    const xmlChar* colon = xmlStrchr(name, ':');
    return colon ? std::string(C(name), static_cast<size_t>(colon - name)) : std::string();
}

std::string Content(xmlNodePtr n) {
    // libxml2 returns an allocated copy, which has to be freed once it is in the string.
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? C(c) : "";
    if (c)
        xmlFree(c);
    return s;
}

bool DocPreserves(xmlNodePtr n) {
    IXMLDOMDocument* d = n->doc ? DomAccess::DocumentOf(n->doc) : nullptr;
    return d && DomAccess::StateOf(d).preserveWhiteSpace;
}

// SpaceInScope decides when it has an answer: 1 keeps white space, and 0 means it is not kept even
// if the document preserves it. A negative value leaves the choice to the document's setting. any
// is there to find the document, since scope may be null.
bool Preserves(xmlNodePtr scope, xmlNodePtr any) {
    int s = scope ? SpaceInScope(scope) : -1;
    return s == 1 || (s < 0 && DocPreserves(any));
}

// Unlinks each child before offering it for freeing, because a proxy may still hold it and it then
// lives on as a detached node. Unlinking also moves n->children forward, which ends the loop.
void RemoveChildren(xmlNodePtr n) {
    while (xmlNodePtr c = n->children) {
        xmlUnlinkNode(c);
        FreeIfUnreferenced(c);
    }
}

// Replaces the value with a single text node. The text is taken literally, so an ampersand in
// value does not start an entity reference.
void SetAttrValue(xmlAttrPtr a, const std::string& value) {
    RemoveChildren(reinterpret_cast<xmlNodePtr>(a));
    xmlNodePtr t = xmlNewDocText(a->doc, X(value));
    if (!t)
        Fail(E_OUTOFMEMORY, "out of memory");
    LinkChild(reinterpret_cast<xmlNodePtr>(a), t, nullptr);
}

// Compares names as written, prefix included: a:x and b:x differ here even if both prefixes map to
// the same URI.
xmlAttrPtr FindAttr(xmlNodePtr e, std::string_view qname) {
    for (xmlAttrPtr a = e->properties; a; a = a->next)
        if (QName(reinterpret_cast<xmlNodePtr>(a)) == qname)
            return a;
    return nullptr;
}

// Sets prefix for names that declare a namespace: xmlns gives an empty prefix and xmlns:a gives a.
// A bare "xmlns:" with nothing after the colon does not count, and prefix is left alone when the
// answer is false.
bool IsXmlnsName(std::string_view name, std::string& prefix) {
    if (name == "xmlns") {
        prefix.clear();
        return true;
    }
    if (name.substr(0, 6) == "xmlns:" && name.size() > 6) {
        prefix = std::string(name.substr(6));
        return true;
    }
    return false;
}

// Searches the declarations on e itself, not those of its ancestors. An empty prefix stands for
// the default namespace.
xmlNsPtr FindNsDef(xmlNodePtr e, const std::string& prefix) {
    for (xmlNsPtr ns = e->nsDef; ns; ns = ns->next) {
        std::string p = ns->prefix ? C(ns->prefix) : "";
        if (p == prefix)
            return ns;
    }
    return nullptr;
}

// Wrap returns whatever proxy it finds in _private, so a copied tree has to start without any.
// Attributes are cleared along with their element because ForEachDescendant does not visit them.
void ClearPrivate(xmlNodePtr root) {
    auto clear = [](xmlNodePtr n) {
        n->_private = nullptr;
        if (n->type == XML_ELEMENT_NODE)
            for (xmlAttrPtr a = n->properties; a; a = a->next)
                a->_private = nullptr;
    };
    clear(root);
    ForEachDescendant(root, clear);
}

} // namespace

// ---- proxies ----

IXMLDOMNode::IXMLDOMNode(void* node) : node_(node) {}
IXMLDOMNode::~IXMLDOMNode() = default;

// Undoes what Wrap or WrapNsDecl set up: breaks the link from the tree to the proxy, lets the node
// go if nothing needs it, and gives back the document reference. The document is released last
// because freeing a node may still need it.
void IXMLDOMNode::LastRelease() noexcept {
    IXMLDOMDocument* doc = doc_;
    if (nsDecl_) {
        // The declaration must forget its proxy before the owner is released, as that release can
        // free the element together with its declarations. owner and doc sit in locals because the
        // members are gone after delete this.
        static_cast<xmlNsPtr>(nsDecl_)->_private = nullptr;
        auto* owner = static_cast<IXMLDOMNode*>(static_cast<xmlNodePtr>(node_)->_private);
        delete this;
        owner->Release();
        doc->Release();
        return;
    }
    auto* n = static_cast<xmlNodePtr>(node_);
    // Cleared first, so that the dying proxy no longer counts as a holder when FreeIfUnreferenced
    // looks at the node.
    n->_private = nullptr;
    FreeIfUnreferenced(n);
    delete this;
    if (doc)
        doc->Release();
}

// Returns the one proxy of a node and creates it on first request. Its address is kept in
// _private, so asking twice gives the same object and proxies can be compared for identity. The
// class chosen in the switch is what lets attributes() cast an element's proxy to IXMLDOMElement.
IXMLDOMNodePtr DomAccess::Wrap(xmlNodePtr n) {
    if (!n)
        return nullptr;
    if (n->_private)
        return IXMLDOMNodePtr(static_cast<IXMLDOMNode*>(n->_private));
    IXMLDOMNode* p = nullptr;
    switch (n->type) {
    case XML_ELEMENT_NODE:
        p = new IXMLDOMElement(n);
        break;
    case XML_ATTRIBUTE_NODE:
        p = new IXMLDOMAttribute(n);
        break;
    case XML_TEXT_NODE:
        p = new IXMLDOMText(n);
        break;
    case XML_CDATA_SECTION_NODE:
        p = new IXMLDOMCDATASection(n);
        break;
    case XML_COMMENT_NODE:
        p = new IXMLDOMComment(n);
        break;
    case XML_PI_NODE:
        p = new IXMLDOMProcessingInstruction(n);
        break;
    case XML_DOCUMENT_FRAG_NODE:
        p = new IXMLDOMDocumentFragment(n);
        break;
    case XML_DTD_NODE:
        p = new IXMLDOMDocumentType(n);
        break;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return nullptr; // documents always have their proxy
    default:
        p = new IXMLDOMNode(n);
        break;
    }
    n->_private = p;
    // Each proxy keeps its document alive; LastRelease gives this reference back.
    p->doc_ = DocumentOf(n->doc);
    p->doc_->AddRef();
    return IXMLDOMNodePtr(p);
}

// libxml2 stores xmlns declarations apart from attributes, so they get an attribute proxy whose
// node is the owner element and whose nsDecl_ is the declaration. Methods have to test nsDecl_
// before using the node, or they would act on the element instead.
IXMLDOMNodePtr DomAccess::WrapNsDecl(xmlNsPtr ns, xmlNodePtr owner) {
    if (ns->_private)
        return IXMLDOMNodePtr(static_cast<IXMLDOMNode*>(ns->_private));
    auto* p = new IXMLDOMAttribute(owner);
    p->nsDecl_ = ns;
    ns->_private = p;
    // Detach leaves the reference counted without a pointer object to release it; owner->Release
    // in LastRelease is its counterpart.
    Wrap(owner).Detach(); // the declaration holds its element
    p->doc_ = DocumentOf(owner->doc);
    p->doc_->AddRef();
    return IXMLDOMNodePtr(p);
}

// A document answers for itself; other nodes use doc_, which Rehome updates when a node changes
// documents.
IXMLDOMDocument* DomAccess::DocumentOf(const IXMLDOMNode* p) {
    if (auto* d = dynamic_cast<const IXMLDOMDocument*>(p))
        return const_cast<IXMLDOMDocument*>(d);
    return p->doc_;
}

namespace {

// Every name and value of the subtree at `root` (attributes included).
template <typename F> void ForEachString(xmlNodePtr root, F f) {
    // f receives a reference to the pointer itself, so it can swap a string in place.
    auto visit = [&f](xmlNodePtr n) {
        f(n->name);
        // An element has no content string of its own, and an attribute is really an xmlAttr,
        // which lacks that field.
        if (n->type != XML_ELEMENT_NODE && n->type != XML_ATTRIBUTE_NODE)
            f(const_cast<const xmlChar*&>(n->content));
        if (n->type != XML_ELEMENT_NODE)
            return;
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
            f(a->name);
            for (xmlNodePtr v = a->children; v; v = v->next)
                f(const_cast<const xmlChar*&>(v->content));
        }
    };
    if (root->type == XML_ATTRIBUTE_NODE) {
        f(root->name);
        for (xmlNodePtr v = root->children; v; v = v->next)
            f(const_cast<const xmlChar*&>(v->content));
        return;
    }
    visit(root);
    ForEachDescendant(root, visit);
}

// The strings of a subtree leaving a document with a dictionary for one without it, or
// with another: the old dictionary goes with its document, and the new one must not free
// what it does not own.
void LeaveDictionary(xmlNodePtr root, xmlDictPtr from, xmlDictPtr to) {
    ForEachString(root, [from, to](const xmlChar*& s) {
        // Strings the old dictionary does not own can move along as they are.
        if (!s || !xmlDictOwns(from, s))
            return;
        // Interned in the new dictionary if there is one, otherwise a heap copy that libxml2 frees
        // together with the node.
        const xmlChar* copy = to ? xmlDictLookup(to, s, -1) : xmlStrdup(s);
        if (!copy)
            throw std::bad_alloc();
        s = copy;
    });
}

} // namespace

// Moves a subtree over to another document in three steps: its strings, libxml2's doc pointers,
// then the proxies' references. The strings come first because the old dictionary is found through
// root->doc, which xmlSetTreeDoc overwrites.
void DomAccess::Rehome(xmlNodePtr root, IXMLDOMDocument* to) {
    xmlDocPtr doc = StateOf(to).doc;
    if (root->doc && root->doc->dict && root->doc->dict != doc->dict)
        LeaveDictionary(root, root->doc->dict, doc->dict);
    xmlSetTreeDoc(root, doc);
    // Gathered during the walk and updated after it, so that a Release that destroys the old
    // document cannot happen while the tree is being walked.
    std::vector<IXMLDOMNode*> moved;
    auto visit = [&](xmlNodePtr n) {
        if (n->_private)
            moved.push_back(static_cast<IXMLDOMNode*>(n->_private));
        if (n->type != XML_ELEMENT_NODE)
            return;
        // libxml2 keeps the record of the built-in xml namespace in the document, so a moved node
        // needs the one of its new document. The same goes for attributes such as xml:space below.
        if (n->ns && n->ns->href && xmlStrEqual(n->ns->href, XML_XML_NAMESPACE))
            n->ns = xmlSearchNs(doc, n, BAD_CAST "xml");
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
            if (a->_private)
                moved.push_back(static_cast<IXMLDOMNode*>(a->_private));
            if (a->ns && a->ns->href && xmlStrEqual(a->ns->href, XML_XML_NAMESPACE))
                a->ns = xmlSearchNs(doc, n, BAD_CAST "xml");
        }
    };
    visit(root);
    ForEachDescendant(root, visit);
    for (IXMLDOMNode* p : moved) {
        if (p->doc_ == to)
            continue;
        IXMLDOMDocument* previous = p->doc_;
        // The new reference is taken before the old one is dropped, so the proxy is never without
        // a live document.
        to->AddRef();
        p->doc_ = to;
        previous->Release();
    }
}

IXMLDOMElement::~IXMLDOMElement() = default;
IXMLDOMAttribute::~IXMLDOMAttribute() = default;
IXMLDOMCharacterData::~IXMLDOMCharacterData() = default;
IXMLDOMText::~IXMLDOMText() = default;
IXMLDOMCDATASection::~IXMLDOMCDATASection() = default;
IXMLDOMComment::~IXMLDOMComment() = default;
IXMLDOMProcessingInstruction::~IXMLDOMProcessingInstruction() = default;
IXMLDOMDocumentFragment::~IXMLDOMDocumentFragment() = default;
IXMLDOMDocumentType::~IXMLDOMDocumentType() = default;

// ---- node ----

DOMNodeType IXMLDOMNode::nodeType() const {
    // Has to precede the switch, since the node behind a declaration's proxy is the owner element.
    if (nsDecl_)
        return NODE_ATTRIBUTE;
    switch (N(this)->type) {
    case XML_ELEMENT_NODE:
        return NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE:
        return NODE_ATTRIBUTE;
    case XML_TEXT_NODE:
        return NODE_TEXT;
    case XML_CDATA_SECTION_NODE:
        return NODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE:
        return NODE_ENTITY_REFERENCE;
    case XML_ENTITY_NODE:
        return NODE_ENTITY;
    case XML_PI_NODE:
        return NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE:
        return NODE_COMMENT;
    case XML_DOCUMENT_NODE:
        return NODE_DOCUMENT;
    case XML_DTD_NODE:
    case XML_DOCUMENT_TYPE_NODE:
        return NODE_DOCUMENT_TYPE;
    case XML_DOCUMENT_FRAG_NODE:
        return NODE_DOCUMENT_FRAGMENT;
    case XML_NOTATION_NODE:
        return NODE_NOTATION;
    default:
        return NODE_INVALID;
    }
}

std::u16string IXMLDOMNode::nodeName() const {
    // A default declaration has no prefix and is called xmlns; the one for prefix a is called
    // xmlns:a.
    if (auto* ns = static_cast<xmlNsPtr>(nsDecl_))
        return ToUtf16(ns->prefix ? "xmlns:" + std::string(C(ns->prefix)) : std::string("xmlns"));
    xmlNodePtr n = N(this);
    switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        return ToUtf16(QName(n));
    case XML_TEXT_NODE:
        return u"#text";
    case XML_CDATA_SECTION_NODE:
        return u"#cdata-section";
    case XML_COMMENT_NODE:
        return u"#comment";
    case XML_DOCUMENT_NODE:
        return u"#document";
    case XML_DOCUMENT_FRAG_NODE:
        return u"#document-fragment";
    default:
        // Processing instructions give their target here, and entity references their entity's
        // name.
        return ToUtf16(n->name);
    }
}

std::u16string IXMLDOMNode::baseName() const {
    if (auto* ns = static_cast<xmlNsPtr>(nsDecl_))
        return ns->prefix ? ToUtf16(ns->prefix) : u"xmlns";
    xmlNodePtr n = N(this);
    switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        // A name whose prefix was never resolved still contains it, so it is cut off here.
        return ToUtf16(LocalPart(n->name));
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_DTD_NODE:
        return ToUtf16(n->name);
    default:
        return {};
    }
}

std::u16string IXMLDOMNode::prefix() const {
    if (auto* ns = static_cast<xmlNsPtr>(nsDecl_))
        return ns->prefix ? u"xmlns" : u"";
    xmlNodePtr n = N(this);
    if (n->type != XML_ELEMENT_NODE && n->type != XML_ATTRIBUTE_NODE)
        return {};
    // A linked namespace wins over the spelling of the name. Without one the prefix is read from
    // the name itself, as for a:b where a was not declared.
    if (n->ns)
        return ToUtf16(n->ns->prefix);
    return ToUtf16(LiteralPrefix(n->name));
}

std::u16string IXMLDOMNode::namespaceURI() const {
    if (nsDecl_)
        return ToUtf16(kXmlnsUri);
    xmlNodePtr n = N(this);
    // A prefix without a linked namespace yields an empty URI, even though prefix() reports it.
    if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns)
        return ToUtf16(n->ns->href);
    return {};
}

std::u16string IXMLDOMNode::nodeValue() const {
    if (auto* ns = static_cast<xmlNsPtr>(nsDecl_))
        return ToUtf16(ns->href);
    xmlNodePtr n = N(this);
    if (KeepsValueAsContent(n))
        return ToUtf16(n->content);
    // An attribute keeps its value in child nodes, so it is gathered from them. Elements and
    // documents have no value and give an empty string.
    if (n->type == XML_ATTRIBUTE_NODE)
        return ToUtf16(Content(n));
    return {};
}

void IXMLDOMNode::put_nodeValue(std::u16string_view value) {
    put_nodeValue(ToUtf8(value));
}

void IXMLDOMNode::put_nodeValue(std::string_view value) {
    DomAccess::Touch(this);
    // libxml2 expects terminated strings, which a string_view does not promise.
    std::string v(value);
    if (auto* ns = static_cast<xmlNsPtr>(nsDecl_)) {
        // Changed in place, so elements and attributes linked to this declaration take on the new
        // URI with it.
        xmlFree(const_cast<xmlChar*>(ns->href));
        ns->href = xmlStrdup(X(v));
        return;
    }
    xmlNodePtr n = N(this);
    if (KeepsValueAsContent(n))
        xmlNodeSetContent(n, X(v));
    else if (n->type == XML_ATTRIBUTE_NODE)
        SetAttrValue(reinterpret_cast<xmlAttrPtr>(n), v);
    else
        Fail(E_FAIL, "this node has no value");
}

// Counts the levels of nested elements, this node included if it is one. For a holding b and d,
// with c inside b, deepest goes 1 at a, 2 at b and 3 at c; d comes out at 2 again, and the result
// is 3. A text node gives 0.
long IXMLDOMNode::elementDepth() const {
    if (nsDecl_)
        return 0;
    xmlNodePtr top = N(this);
    long depth = 0, deepest = 0;
    xmlNodePtr cur = top;
    // Depth-first without a stack: down to children, along siblings, back up through parents.
    for (;;) {
        if (cur->type == XML_ELEMENT_NODE)
            deepest = std::max(deepest, depth + 1);
        // Below top just elements are entered. top itself may also be a document or fragment,
        // which is entered without counting as a level.
        bool descend = (cur->type == XML_ELEMENT_NODE || cur == top) && cur->children &&
                       cur->type != XML_ENTITY_REF_NODE && cur->type != XML_ATTRIBUTE_NODE;
        if (descend) {
            if (cur->type == XML_ELEMENT_NODE)
                ++depth;
            cur = cur->children;
            continue;
        }
        // Leaving an element undoes the increment made on entering it, so depth is right again for
        // the sibling visited next.
        while (cur != top && !cur->next) {
            cur = cur->parent;
            if (cur->type == XML_ELEMENT_NODE)
                --depth;
        }
        if (cur == top)
            return deepest;
        cur = cur->next;
    }
}

std::u16string IXMLDOMNode::text() const {
    return ToUtf16(textUtf8());
}

// For elements, documents and fragments this joins the text and CDATA found below, leaving out
// comments and processing instructions. Trimming applies to the joined string and not to the
// pieces: " x " followed by " y " in a child gives "x  y", with both inner spaces kept.
// Attributes, CDATA and comments return their value untrimmed.
std::string IXMLDOMNode::textUtf8() const {
    if (nsDecl_)
        return ToUtf8(nodeValue());
    xmlNodePtr n = N(this);
    switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE: {
        std::string acc;
        ForEachDescendant(n, [&](xmlNodePtr d) {
            if ((d->type == XML_TEXT_NODE || d->type == XML_CDATA_SECTION_NODE) && d->content)
                acc += C(d->content);
        });
        // A document has no element around it that could set white space handling, so its own flag
        // decides.
        bool keep = n->type == XML_DOCUMENT_NODE ? DocPreserves(n) : Preserves(n, n);
        return keep ? acc : std::string(TrimWhiteSpace(acc));
    }
    case XML_TEXT_NODE: {
        std::string_view c = n->content ? C(n->content) : "";
        // A single text node follows the element it stands in, not itself.
        return std::string(Preserves(n->parent, n) ? c : TrimWhiteSpace(c));
    }
    default:
        return ToUtf8(nodeValue());
    }
}

void IXMLDOMNode::put_text(std::u16string_view value) {
    put_text(ToUtf8(value));
}

void IXMLDOMNode::put_text(std::string_view value) {
    DomAccess::Touch(this);
    xmlNodePtr n = N(this);
    // Elements and fragments have their children replaced by one text node. Other kinds store the
    // text as their value, except a document, which is refused.
    if (nsDecl_ || (n->type != XML_ELEMENT_NODE && n->type != XML_DOCUMENT_FRAG_NODE)) {
        if (!nsDecl_ && n->type == XML_DOCUMENT_NODE)
            Fail(E_FAIL, "the text of a document cannot be set");
        put_nodeValue(value);
        return;
    }
    RemoveChildren(n);
    // An empty value leaves the node without children, not with an empty text node.
    if (value.empty())
        return;
    // The length is passed along, so value needs no terminator here.
    xmlNodePtr t = xmlNewDocTextLen(n->doc, reinterpret_cast<const xmlChar*>(value.data()),
                                    static_cast<int>(value.size()));
    if (!t)
        Fail(E_OUTOFMEMORY, "out of memory");
    LinkChild(n, t, nullptr);
}

std::u16string IXMLDOMNode::xml() const {
    // A declaration is written the way it looks inside a start tag, as is an attribute below:
    // name, equals sign and the escaped value in quotes.
    if (auto* ns = static_cast<xmlNsPtr>(nsDecl_))
        return ToUtf16(ToUtf8(nodeName()) + "=\"" +
                       xml::EscapeAttribute(ns->href ? C(ns->href) : "") + "\"");
    xmlNodePtr n = N(this);
    switch (n->type) {
    case XML_ATTRIBUTE_NODE:
        return ToUtf16(QName(n) + "=\"" + xml::EscapeAttribute(Content(n)) + "\"");
    case XML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE: {
        std::string out;
        for (xmlNodePtr c = n->children; c; c = c->next) {
            // The XML declaration sits in this tree as a processing instruction named xml. It goes
            // through WithoutEncoding because the result is a UTF-16 string, which the declared
            // encoding would not describe.
            if (c->type == XML_PI_NODE && xmlStrEqual(c->name, BAD_CAST "xml"))
                out += "<?xml " + WithoutEncoding(c->content ? C(c->content) : "") + "?>";
            else
                out += SerializeNode(c);
            // Puts each top-level node of a document on its own line; a fragment is written
            // without additions.
            if (n->type == XML_DOCUMENT_NODE)
                out += "\n";
        }
        return ToUtf16(out);
    }
    default:
        return ToUtf16(SerializeNode(n));
    }
}

// Takes a snapshot: later changes to the tree do not alter the list, and its entries keep their
// nodes alive.
IXMLDOMNodeListPtr IXMLDOMNode::childNodes() const {
    std::vector<IXMLDOMNodePtr> nodes;
    xmlNodePtr n = N(this);
    if (!nsDecl_ && n->type != XML_ENTITY_REF_NODE)
        for (xmlNodePtr c = n->children; c; c = c->next)
            if (c->type != XML_NAMESPACE_DECL)
                nodes.push_back(DomAccess::Wrap(c));
    return IXMLDOMNodeListPtr(new IXMLDOMNodeList(std::move(nodes)));
}

IXMLDOMNodePtr IXMLDOMNode::firstChild() const {
    xmlNodePtr n = N(this);
    // Declarations and entity references count as childless, as they do in childNodes, lastChild
    // and hasChildNodes.
    if (nsDecl_ || n->type == XML_ENTITY_REF_NODE)
        return nullptr;
    return DomAccess::Wrap(n->children);
}

IXMLDOMNodePtr IXMLDOMNode::lastChild() const {
    xmlNodePtr n = N(this);
    if (nsDecl_ || n->type == XML_ENTITY_REF_NODE)
        return nullptr;
    return DomAccess::Wrap(n->last);
}

IXMLDOMNodePtr IXMLDOMNode::nextSibling() const {
    xmlNodePtr n = N(this);
    // libxml2 chains attributes through next and prev as well, but in the DOM an attribute has no
    // siblings.
    if (nsDecl_ || n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_NODE)
        return nullptr;
    return DomAccess::Wrap(n->next);
}

IXMLDOMNodePtr IXMLDOMNode::previousSibling() const {
    xmlNodePtr n = N(this);
    if (nsDecl_ || n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_NODE)
        return nullptr;
    return DomAccess::Wrap(n->prev);
}

IXMLDOMNodePtr IXMLDOMNode::parentNode() const {
    xmlNodePtr n = N(this);
    // An attribute's parent pointer leads to its element, which the DOM does not regard as its
    // parent.
    if (nsDecl_ || n->type == XML_ATTRIBUTE_NODE || n->type == XML_DOCUMENT_NODE || !n->parent)
        return nullptr;
    // Wrap returns null for documents, so the document's proxy is fetched directly.
    if (n->parent->type == XML_DOCUMENT_NODE)
        return IXMLDOMNodePtr(DomAccess::DocumentOf(reinterpret_cast<xmlDocPtr>(n->parent)));
    return DomAccess::Wrap(n->parent);
}

IXMLDOMDocumentPtr IXMLDOMNode::ownerDocument() const {
    xmlNodePtr n = N(this);
    if (!nsDecl_ && n->type == XML_DOCUMENT_NODE)
        return nullptr;
    return IXMLDOMDocumentPtr(DomAccess::DocumentOf(n->doc));
}

IXMLDOMNamedNodeMapPtr IXMLDOMNode::attributes() const {
    if (nsDecl_ || N(this)->type != XML_ELEMENT_NODE)
        return nullptr;
    // The cast holds because Wrap gives element nodes this class. The map reads the element's
    // lists on each call, so it follows later changes, unlike the list from childNodes.
    auto* self = static_cast<IXMLDOMElement*>(const_cast<IXMLDOMNode*>(this));
    return IXMLDOMNamedNodeMapPtr(new IXMLDOMNamedNodeMap(self));
}

bool IXMLDOMNode::hasChildNodes() const {
    xmlNodePtr n = N(this);
    return !nsDecl_ && n->type != XML_ENTITY_REF_NODE && n->children;
}

// Looks at direct children and matches the name as written, prefix included, without building a
// string for each child.
bool IXMLDOMNode::hasChildElement(std::string_view name) const {
    xmlNodePtr n = N(this);
    if (nsDecl_ || n->type == XML_ATTRIBUTE_NODE || n->type == XML_ENTITY_REF_NODE)
        return false;
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || !c->name)
            continue;
        std::string_view local(C(c->name));
        if (c->ns && c->ns->prefix) {
            std::string_view prefix(C(c->ns->prefix));
            // For w:p the sizes add up to 1 + 1 + 1 = 3, then w, the colon at index 1 and p are
            // matched. The size test comes first and keeps name[prefix.size()] in range.
            if (name.size() == prefix.size() + 1 + local.size() && name.starts_with(prefix) &&
                name[prefix.size()] == ':' && name.ends_with(local))
                return true;
        } else if (name == local) {
            return true;
        }
    }
    return false;
}

IXMLDOMNodePtr IXMLDOMNode::appendChild(IXMLDOMNode* newChild) {
    return insertBefore(newChild, nullptr);
}

// Places newChild before refChild, or last if that is null, and takes it away from its present
// parent. For a single node the checks run before the tree is changed, so a refused node stays
// where it was.
IXMLDOMNodePtr IXMLDOMNode::insertBefore(IXMLDOMNode* newChild, IXMLDOMNode* refChild) {
    DomAccess::Touch(this);
    DomAccess::Touch(newChild);
    if (!newChild)
        Fail(E_INVALIDARG, "no node to insert");
    xmlNodePtr parent = N(this);
    if (nsDecl_ || newChild->nsDecl_)
        Fail(xml::XML_E_HIERARCHY, "namespace declarations cannot be inserted");
    xmlNodePtr child = N(newChild);
    xmlNodePtr ref = refChild ? N(refChild) : nullptr;
    if (refChild && (refChild->nsDecl_ || ref->parent != parent))
        Fail(xml::XML_E_NOTCHILD, "the reference node is not a child of this node");
    if (parent->type != XML_ELEMENT_NODE && parent->type != XML_DOCUMENT_NODE &&
        parent->type != XML_DOCUMENT_FRAG_NODE)
        Fail(xml::XML_E_HIERARCHY, "this node cannot have children");
    // The children are collected first because moving one breaks the chain of next pointers. Each
    // goes before the same refChild, which keeps their order: x and y before r give x, r and then
    // x, y, r. The emptied fragment is returned.
    if (child->type == XML_DOCUMENT_FRAG_NODE) {
        std::vector<IXMLDOMNodePtr> items;
        for (xmlNodePtr c = child->children; c; c = c->next)
            items.push_back(DomAccess::Wrap(c));
        for (auto& item : items)
            insertBefore(item, refChild);
        return IXMLDOMNodePtr(newChild);
    }
    switch (child->type) {
    case XML_ELEMENT_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
        break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
        if (parent->type == XML_DOCUMENT_NODE)
            Fail(xml::XML_E_HIERARCHY, "text cannot stand at the top level of a document");
        break;
    case XML_DTD_NODE:
        if (parent->type != XML_DOCUMENT_NODE)
            Fail(xml::XML_E_HIERARCHY, "a document type belongs to a document");
        break;
    default:
        Fail(xml::XML_E_HIERARCHY, "this kind of node cannot be inserted here");
    }
    // Starts at parent itself, so inserting a node into itself is refused along with inserting it
    // below one of its descendants.
    for (xmlNodePtr p = parent; p; p = p->parent)
        if (p == child)
            Fail(xml::XML_E_HIERARCHY, "a node cannot be inserted below itself");
    if (parent->type == XML_DOCUMENT_NODE && child->type == XML_ELEMENT_NODE) {
        xmlNodePtr root = xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(parent));
        // The present root passes this test, so it can be moved to another place in its own
        // document.
        if (root && root != child)
            Fail(xml::XML_E_HIERARCHY, "the document already has a root element");
    }
    // Holds the node while it is outside both trees.
    IXMLDOMNodePtr keep(newChild);
    // Inserting a node before itself changes nothing. It must return here, as Detach would pull
    // the reference point out of the tree.
    if (ref == child)
        return keep;
    // The source document must outlive the move even when only this node held it.
    IXMLDOMDocumentPtr source(DomAccess::DocumentOf(child->doc));
    // Both this and oldParent below are read before the move, which changes child->doc and
    // child->parent.
    xmlDocPtr from = child->doc;
    xmlDocPtr to =
        parent->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(parent) : parent->doc;
    xmlNodePtr oldParent = child->parent;
    Detach(child);
    LinkChild(parent, child, ref);
    if (from != to)
        DomAccess::Rehome(child, DomAccess::DocumentOf(to));
    // Done once the node is in place, when its new ancestors are in reach.
    if (child->type == XML_ELEMENT_NODE)
        FixNamespaces(child);
    // A detached tree the node came from may have nobody left holding it.
    FreeIfUnreferenced(oldParent);
    return keep;
}

IXMLDOMNodePtr IXMLDOMNode::removeChild(IXMLDOMNode* child) {
    DomAccess::Touch(this);
    if (!child)
        Fail(E_INVALIDARG, "no node to remove");
    xmlNodePtr c = N(child);
    // An attribute's parent pointer also names its element, hence the separate test of the type.
    if (nsDecl_ || child->nsDecl_ || c->parent != N(this) || c->type == XML_ATTRIBUTE_NODE)
        Fail(xml::XML_E_NOTCHILD, "the node is not a child of this node");
    // Once detached, the node has no tree to keep it, so the returned pointer is what holds it for
    // the caller.
    IXMLDOMNodePtr keep(child);
    Detach(c);
    return keep;
}

IXMLDOMNodePtr IXMLDOMNode::replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) {
    DomAccess::Touch(this);
    DomAccess::Touch(newChild);
    if (!newChild || !oldChild)
        Fail(E_INVALIDARG, "missing node");
    if (oldChild->nsDecl_ || N(oldChild)->parent != N(this) ||
        N(oldChild)->type == XML_ATTRIBUTE_NODE)
        Fail(xml::XML_E_NOTCHILD, "the node is not a child of this node");
    IXMLDOMNodePtr keep(oldChild);
    if (newChild == oldChild)
        return keep;
    if (N(this)->type == XML_DOCUMENT_NODE && N(newChild)->type == XML_ELEMENT_NODE &&
        N(oldChild)->type == XML_ELEMENT_NODE) {
        // The root is being replaced: take the old one out first.
        xmlNodePtr next = N(oldChild)->next;
        // insertBefore refuses a second root element, so the order is the reverse of the general
        // case. next was read beforehand because unlinking clears it.
        removeChild(oldChild);
        insertBefore(newChild, next ? DomAccess::Wrap(next).get() : nullptr);
        return keep;
    }
    // Inserting comes first, so a newChild that is refused leaves oldChild in its place.
    insertBefore(newChild, oldChild);
    removeChild(oldChild);
    return keep;
}

// The copy has no parent and shares no proxy with the original; for anything but a document it
// stays in the same document.
IXMLDOMNodePtr IXMLDOMNode::cloneNode(bool deep) const {
    xmlNodePtr n = N(this);
    if (nsDecl_)
        Fail(E_FAIL, "namespace declarations cannot be cloned");
    if (n->type == XML_DOCUMENT_NODE) {
        auto* self = static_cast<const IXMLDOMDocument*>(this);
        IXMLDOMDocumentPtr copy = DomAccess::NewDocument(DomAccess::StateOf(self).version);
        auto& from = DomAccess::StateOf(self);
        auto& to = DomAccess::StateOf(copy);
        // A shallow copy of a document takes over these settings too, just without content.
        to.preserveWhiteSpace = from.preserveWhiteSpace;
        to.xpath = from.xpath;
        to.selectionNamespaces = from.selectionNamespaces;
        to.namespaces = from.namespaces;
        if (deep)
            for (xmlNodePtr c = n->children; c; c = c->next) {
                xmlNodePtr k = xmlDocCopyNode(c, to.doc, 1);
                if (!k)
                    Fail(E_OUTOFMEMORY, "out of memory");
                ClearPrivate(k);
                LinkChild(reinterpret_cast<xmlNodePtr>(to.doc), k, nullptr);
            }
        return copy;
    }
    if (n->type == XML_ATTRIBUTE_NODE) {
        // The copy carries its full name, such as a:b, without a namespace link. The value is set
        // separately through SetAttrValue, so that it is taken literally.
        xmlAttrPtr a = xmlNewDocProp(n->doc, X(QName(n)), nullptr);
        if (!a)
            Fail(E_OUTOFMEMORY, "out of memory");
        SetAttrValue(a, Content(n));
        return DomAccess::Wrap(reinterpret_cast<xmlNodePtr>(a));
    }
    // Mode 1 copies the whole subtree. Mode 2 copies an element with its attributes and namespace
    // declarations but without its children.
    xmlNodePtr k = xmlDocCopyNode(n, n->doc, deep ? 1 : 2);
    if (!k)
        Fail(E_OUTOFMEMORY, "out of memory");
    ClearPrivate(k);
    return DomAccess::Wrap(k);
}

IXMLDOMNodeListPtr IXMLDOMNode::selectNodes(std::u16string_view expression) const {
    return DomAccess::Select(this, ToUtf8(expression));
}
IXMLDOMNodeListPtr IXMLDOMNode::selectNodes(std::string_view expression) const {
    return DomAccess::Select(this, std::string(expression));
}
IXMLDOMNodePtr IXMLDOMNode::selectSingleNode(std::u16string_view expression) const {
    // Evaluates the full selection and takes its first entry; item gives null when the list is
    // empty.
    return selectNodes(expression)->item(0);
}
IXMLDOMNodePtr IXMLDOMNode::selectSingleNode(std::string_view expression) const {
    return selectNodes(expression)->item(0);
}

// ---- element ----

std::optional<std::u16string> IXMLDOMElement::getAttribute(std::u16string_view name) const {
    return getAttribute(std::string_view(ToUtf8(name)));
}

std::optional<std::u16string> IXMLDOMElement::getAttribute(std::string_view name) const {
    xmlNodePtr e = N(this);
    std::string prefix;
    // libxml2 does not keep xmlns declarations among the properties, so they are looked up in
    // their own list.
    if (IsXmlnsName(name, prefix)) {
        xmlNsPtr ns = FindNsDef(e, prefix);
        if (!ns)
            return std::nullopt;
        return ToUtf16(ns->href);
    }
    xmlAttrPtr a = FindAttr(e, name);
    // A missing attribute gives nullopt, which callers can tell from one with an empty value.
    if (!a)
        return std::nullopt;
    return ToUtf16(Content(reinterpret_cast<xmlNodePtr>(a)));
}

void IXMLDOMElement::setAttribute(std::u16string_view name, std::u16string_view value) {
    setAttribute(std::string_view(ToUtf8(name)), std::string_view(ToUtf8(value)));
}

void IXMLDOMElement::setAttribute(std::u16string_view name, long value) {
    // The explicit string_view selects the UTF-8 overload; the temporary strings behind the views
    // last until the call returns.
    setAttribute(std::string_view(ToUtf8(name)), std::string_view(std::to_string(value)));
}

void IXMLDOMElement::setAttribute(std::string_view name, long value) {
    setAttribute(name, std::string_view(std::to_string(value)));
}

void IXMLDOMElement::setAttribute(std::string_view name, std::string_view value) {
    DomAccess::Touch(this);
    if (name.empty())
        Fail(E_INVALIDARG, "an attribute needs a name");
    xmlNodePtr e = N(this);
    std::string v(value);
    std::string prefix;
    if (IsXmlnsName(name, prefix)) {
        // An existing declaration has its URI changed in place, which carries the names linked to
        // it along. Otherwise a new declaration is added to this element.
        if (xmlNsPtr ns = FindNsDef(e, prefix)) {
            xmlFree(const_cast<xmlChar*>(ns->href));
            ns->href = xmlStrdup(X(v));
        } else if (!xmlNewNs(e, X(v), prefix.empty() ? nullptr : X(prefix))) {
            Fail(E_FAIL, "the namespace cannot be declared");
        }
        FixNamespaces(e);
        return;
    }
    // xmlNewProp and xmlNewNsProp do not look for an existing attribute, so this search is what
    // prevents duplicates.
    if (xmlAttrPtr a = FindAttr(e, name)) {
        SetAttrValue(a, v);
        return;
    }
    std::string qname(name);
    size_t colon = qname.find(':');
    xmlNsPtr ns = nullptr;
    // If a is declared in scope, a:x is stored as x linked to that namespace; if not, the name
    // keeps its full spelling a:x. A colon in first position does not count as a prefix separator.
    if (colon != std::string::npos && colon > 0)
        ns = xmlSearchNs(e->doc, e, X(qname.substr(0, colon)));
    xmlAttrPtr a =
        ns ? xmlNewNsProp(e, ns, X(qname.substr(colon + 1)), X(v)) : xmlNewProp(e, X(qname), X(v));
    if (!a)
        Fail(E_OUTOFMEMORY, "out of memory");
}

void IXMLDOMElement::removeAttribute(std::u16string_view name) {
    removeAttribute(std::string_view(ToUtf8(name)));
}

void IXMLDOMElement::removeAttribute(std::string_view name) {
    DomAccess::Touch(this);
    xmlNodePtr e = N(this);
    std::string prefix;
    if (IsXmlnsName(name, prefix))
        return; // declarations stay while names use them
    if (xmlAttrPtr a = FindAttr(e, name)) {
        // Unlinked first and then offered for freeing, because a proxy may still hold the
        // attribute.
        xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(a));
        FreeIfUnreferenced(reinterpret_cast<xmlNodePtr>(a));
    }
}

IXMLDOMAttributePtr IXMLDOMElement::getAttributeNode(std::u16string_view name) const {
    return getAttributeNode(std::string_view(ToUtf8(name)));
}

IXMLDOMAttributePtr IXMLDOMElement::getAttributeNode(std::string_view name) const {
    xmlNodePtr e = N(this);
    std::string prefix;
    // Declarations and real attributes both come back as attribute proxies; a declaration's proxy
    // also keeps the element alive.
    if (IsXmlnsName(name, prefix)) {
        xmlNsPtr ns = FindNsDef(e, prefix);
        return ns ? IXMLDOMAttributePtr(DomAccess::WrapNsDecl(ns, e)) : nullptr;
    }
    xmlAttrPtr a = FindAttr(e, name);
    return a ? IXMLDOMAttributePtr(DomAccess::Wrap(reinterpret_cast<xmlNodePtr>(a))) : nullptr;
}

// Attaches a free attribute and returns the one of the same name it replaced, or null. An
// attribute that sits on another element has to be removed from there first.
IXMLDOMAttributePtr IXMLDOMElement::setAttributeNode(IXMLDOMAttribute* attribute) {
    DomAccess::Touch(this);
    DomAccess::Touch(attribute);
    if (!attribute)
        Fail(E_INVALIDARG, "no attribute");
    // A declaration cannot be linked in as an attribute, so its name and URI are set on this
    // element. The proxy passed in stays with its old owner.
    if (DomAccess::NsDeclOf(attribute)) {
        std::string name = ToUtf8(attribute->nodeName());
        setAttribute(std::string_view(name), std::string_view(ToUtf8(attribute->nodeValue())));
        return nullptr;
    }
    xmlNodePtr e = N(this);
    xmlNodePtr a = N(attribute);
    if (a->parent == e)
        return nullptr;
    if (a->parent)
        Fail(E_FAIL, "the attribute belongs to another element");
    IXMLDOMAttributePtr replaced = getAttributeNode(std::string_view(QName(a)));
    if (replaced)
        removeAttributeNode(replaced);
    IXMLDOMAttributePtr keep(attribute);
    xmlDocPtr from = a->doc;
    // Linked at the end of the list, which preserves attribute order. The casts between the two
    // types work because xmlNode and xmlAttr begin with the same fields, up to and including doc.
    a->parent = e;
    a->next = nullptr;
    auto* attr = reinterpret_cast<xmlAttrPtr>(a);
    if (!e->properties) {
        attr->prev = nullptr;
        e->properties = attr;
    } else {
        xmlAttrPtr last = e->properties;
        while (last->next)
            last = last->next;
        last->next = attr;
        attr->prev = last;
    }
    if (from != e->doc)
        DomAccess::Rehome(a, DomAccess::DocumentOf(e->doc));
    FixNamespaces(e);
    return replaced;
}

IXMLDOMAttributePtr IXMLDOMElement::removeAttributeNode(IXMLDOMAttribute* attribute) {
    DomAccess::Touch(this);
    if (!attribute || DomAccess::NsDeclOf(attribute) || N(attribute)->parent != N(this))
        Fail(E_INVALIDARG, "the attribute is not one of this element");
    IXMLDOMAttributePtr keep(attribute);
    // Unlinked but not freed: keep holds the attribute and passes it to the caller, who may attach
    // it elsewhere.
    xmlUnlinkNode(N(attribute));
    return keep;
}

IXMLDOMNodeListPtr IXMLDOMElement::getElementsByTagName(std::u16string_view name) const {
    return getElementsByTagName(std::string_view(ToUtf8(name)));
}

// Lists matching descendants in document order, without this element itself. Names are compared as
// written with their prefix, and an asterisk matches each element.
IXMLDOMNodeListPtr IXMLDOMElement::getElementsByTagName(std::string_view name) const {
    std::vector<IXMLDOMNodePtr> nodes;
    ForEachDescendant(N(this), [&](xmlNodePtr d) {
        if (d->type == XML_ELEMENT_NODE && (name == "*" || QName(d) == name))
            nodes.push_back(DomAccess::Wrap(d));
    });
    return IXMLDOMNodeListPtr(new IXMLDOMNodeList(std::move(nodes)));
}

// ---- character data ----

long IXMLDOMCharacterData::length() const {
    // Counts UTF-16 units, so a character outside the basic plane counts as 2.
    return static_cast<long>(nodeValue().size());
}

void IXMLDOMCharacterData::appendData(std::u16string_view v) {
    // Rebuilds and stores the complete value, so each append costs more as the text grows.
    put_nodeValue(std::u16string_view(nodeValue() + std::u16string(v)));
}

// ---- lists ----

IXMLDOMNodePtr IXMLDOMNodeList::item(long index) const {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= nodes_.size())
        return nullptr;
    return nodes_[static_cast<size_t>(index)];
}

IXMLDOMNodePtr IXMLDOMNodeList::nextNode() {
    // pos_ does not move past the end, so further calls keep returning null.
    if (pos_ >= nodes_.size())
        return nullptr;
    return nodes_[pos_++];
}

// Namespace declarations count as attributes here, so that the length agrees with the positions
// item accepts.
long IXMLDOMNamedNodeMap::length() const {
    xmlNodePtr e = N(owner_);
    long count = 0;
    for (xmlNsPtr ns = e->nsDef; ns; ns = ns->next)
        ++count;
    for (xmlAttrPtr a = e->properties; a; a = a->next)
        ++count;
    return count;
}

// Numbers the declarations first and the attributes after them. With one declaration and two
// attributes, index 2 drops to 1 at the declaration and to 0 at the first attribute, so the second
// is returned. Adding a declaration therefore shifts the attributes' positions.
IXMLDOMNodePtr IXMLDOMNamedNodeMap::item(long index) const {
    if (index < 0)
        return nullptr;
    xmlNodePtr e = N(owner_);
    for (xmlNsPtr ns = e->nsDef; ns; ns = ns->next)
        if (index-- == 0)
            return DomAccess::WrapNsDecl(ns, e);
    for (xmlAttrPtr a = e->properties; a; a = a->next)
        if (index-- == 0)
            return DomAccess::Wrap(reinterpret_cast<xmlNodePtr>(a));
    return nullptr;
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::getNamedItem(std::u16string_view name) const {
    return owner_->getAttributeNode(name);
}
IXMLDOMNodePtr IXMLDOMNamedNodeMap::getNamedItem(std::string_view name) const {
    return owner_->getAttributeNode(name);
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::setNamedItem(IXMLDOMNode* attribute) {
    IXMLDOMAttributePtr a = IXMLDOMNodePtr(attribute);
    // The conversion above yields null for a node that is not an attribute.
    if (!a)
        Fail(E_INVALIDARG, "only attributes go into an attribute map");
    owner_->setAttributeNode(a);
    // Returns the attribute that was put in; the one setAttributeNode may have replaced is let go.
    return IXMLDOMNodePtr(attribute);
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::removeNamedItem(std::u16string_view name) {
    return removeNamedItem(std::string_view(ToUtf8(name)));
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::removeNamedItem(std::string_view name) {
    IXMLDOMAttributePtr a = owner_->getAttributeNode(name);
    // Declarations cannot be removed through the map, just as removeAttribute leaves them in
    // place. A name that is not there gives null as well.
    if (!a || DomAccess::NsDeclOf(a))
        return nullptr;
    return owner_->removeAttributeNode(a);
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::nextNode() {
    // Reads the element as it is now, so adding or removing attributes during the walk shifts what
    // comes next.
    return item(pos_++);
}

} // namespace MSXML2
