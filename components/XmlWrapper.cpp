/*
 * Wraps raw DOM document, node and list pointers in objects that hold one reference each, and
 * turns failures of the DOM calls made under a try block into an empty answer. A document wrapper
 * loads or builds a tree and gives out node wrappers; those move to parents, siblings and
 * children, search by XPath, and edit names, texts and attributes. New references from the DOM
 * pass through Take, and outgoing BSTR texts pass through PutBstr. Copied wrappers point at the
 * same DOM object, so an edit made through one shows in the others.
 */
#include "components/XmlWrapper.h"

#include "platform/xml/XmlError.h"

#include <string>

namespace XML {

namespace {

using namespace MSXML2;

// A null pointer becomes an empty view, because building a string view from null is undefined
// behaviour.
std::u16string_view View(const char16_t* s) {
    return s ? std::u16string_view(s) : u"";
}

// Frees the caller's old text and hands out the new one.
bool PutBstr(BSTR* out, std::u16string_view text) {
    if (!out)
        return false;
    // The new text is allocated before the old one is freed, so on a failed allocation the caller
    // still holds its old text. A null result for an empty text is no failure, since a null BSTR
    // stands for an empty string.
    BSTR fresh = com::AllocBstr(text);
    if (!fresh && !text.empty())
        return false;
    SysFreeString(*out);
    *out = fresh;
    return true;
}

template <typename T> void AddRefIf(T* p) {
    if (p)
        p->AddRef();
}
template <typename T> void ReleaseIf(T* p) {
    if (p)
        p->Release();
}

// A new wrapper taking over the reference the DOM call gave.
template <typename W, typename T> W Take(xml::Ptr<T> p) {
    // Detach hands the reference over, so false is passed; adding another here would leak the
    // object. A null pointer gives an empty wrapper, which is how "not found" reaches the caller.
    return W(p.Detach(), false);
}

} // namespace

// ---- document ----

XMLDocumentWrapper::XMLDocumentWrapper() {
    try {
        IXMLDOMDocumentPtr doc = CreateDOMDocument();
        // The wrapper now owns the reference that the smart pointer held, and the destructor
        // releases it.
        document_ = doc.Detach();
    } catch (...) {
        document_ = nullptr;
    }
}

// With addRef true the caller keeps its own reference. With false the wrapper adopts the caller's,
// so passing false for a borrowed pointer would release it once too often.
XMLDocumentWrapper::XMLDocumentWrapper(IXMLDOMDocument* document, bool addRef)
    : document_(document) {
    if (addRef)
        AddRefIf(document_);
}

XMLDocumentWrapper::XMLDocumentWrapper(const XMLDocumentWrapper& other)
    : document_(other.document_) {
    AddRefIf(document_);
}

XMLDocumentWrapper& XMLDocumentWrapper::operator=(const XMLDocumentWrapper& other) {
    // The new reference is taken before the old one is dropped, which keeps self-assignment
    // working: a count of 1 goes to 2 and back to 1. The other way round it would reach 0 and
    // destroy the object still in use.
    AddRefIf(other.document_);
    ReleaseIf(document_);
    document_ = other.document_;
    return *this;
}

XMLDocumentWrapper& XMLDocumentWrapper::operator=(IXMLDOMDocument* document) {
    ReleaseIf(document_);
    document_ = document;
    return *this;
}

XMLDocumentWrapper::~XMLDocumentWrapper() {
    ReleaseIf(document_);
}

bool XMLDocumentWrapper::Load(const char16_t* path) {
    if (!document_)
        return false;
    try {
        // With asynchronous loading off, load returns only after parsing has ended, so its answer
        // tells whether the document is usable.
        document_->put_async(false);
        return document_->load(View(path));
    } catch (...) {
        return false;
    }
}

bool XMLDocumentWrapper::LoadXML(const char16_t* text) {
    if (!document_)
        return false;
    if (!text) {
        Clear();
        return true;
    }
    try {
        return document_->loadXML(std::u16string_view(text));
    } catch (...) {
        return false;
    }
}

bool XMLDocumentWrapper::Save(const char16_t* path) {
    if (!document_)
        return false;
    try {
        std::u16string target(View(path));
        // Without a path the document's own URL is used; if that is empty too, nothing is written
        // and the answer is false.
        if (target.empty())
            target = document_->url();
        if (target.empty())
            return false;
        document_->save(std::u16string_view(target));
        return true;
    } catch (...) {
        return false;
    }
}

bool XMLDocumentWrapper::GetXML(BSTR* xml) {
    if (!document_)
        return false;
    try {
        return PutBstr(xml, document_->xml());
    } catch (...) {
        return false;
    }
}

// Removes the root element only. Top-level comments and processing instructions stay where they
// are.
void XMLDocumentWrapper::Clear() {
    if (!document_)
        return;
    try {
        if (IXMLDOMElementPtr root = document_->documentElement())
            document_->removeChild(root);
    } catch (...) {
    }
}

// A document without a root element gives an empty wrapper.
XMLNodeWrapper XMLDocumentWrapper::GetRootNode() {
    if (!document_)
        return XMLNodeWrapper();
    try {
        return Take<XMLNodeWrapper>(IXMLDOMNodePtr(document_->documentElement()));
    } catch (...) {
        return XMLNodeWrapper();
    }
}

// Appends the new element at document level, so it becomes the root. A DOM document can hold only
// one root element.
XMLNodeWrapper XMLDocumentWrapper::AppendNode(const char16_t* name) {
    if (!document_)
        return XMLNodeWrapper();
    try {
        IXMLDOMElementPtr element = document_->createElement(View(name));
        return Take<XMLNodeWrapper>(document_->appendChild(element));
    } catch (...) {
        return XMLNodeWrapper();
    }
}

// The new element belongs to this document but has no place in the tree yet.
// XMLNodeWrapper::AppendNode inserts a copy of it, so later edits must go through the wrapper
// which that call returns, not through this one.
XMLNodeWrapper XMLDocumentWrapper::CreateNode(const char16_t* name) {
    if (!document_)
        return XMLNodeWrapper();
    try {
        return Take<XMLNodeWrapper>(document_->createNode(NODE_ELEMENT, View(name), u""));
    } catch (...) {
        return XMLNodeWrapper();
    }
}

// The instruction goes after the nodes already present, so one that must stand before the root
// element has to be added before the root. The answer is the DOM's own error code where there is
// one, otherwise E_FAIL, also for an empty wrapper.
HRESULT XMLDocumentWrapper::CreateProcessingInstruction(const char16_t* target,
                                                        const char16_t* data) {
    if (!document_)
        return E_FAIL;
    IXMLDOMProcessingInstructionPtr pi;
    try {
        pi = document_->createProcessingInstruction(View(target), View(data));
    } catch (const xml::XmlError& e) {
        return e.hr();
    } catch (...) {
        return E_FAIL;
    }
    try {
        document_->appendChild(pi);
        return S_OK;
    } catch (const xml::XmlError& e) {
        return e.hr();
    } catch (...) {
        return E_FAIL;
    }
}

// ---- node ----

XMLNodeWrapper::XMLNodeWrapper(IXMLDOMNode* node, bool addRef) : node_(node) {
    if (addRef)
        AddRefIf(node_);
}

XMLNodeWrapper::XMLNodeWrapper(const XMLNodeWrapper& other) : node_(other.node_) {
    AddRefIf(node_);
}

XMLNodeWrapper& XMLNodeWrapper::operator=(const XMLNodeWrapper& other) {
    AddRefIf(other.node_);
    ReleaseIf(node_);
    node_ = other.node_;
    return *this;
}

XMLNodeWrapper& XMLNodeWrapper::operator=(IXMLDOMNode* node) {
    ReleaseIf(node_);
    node_ = node;
    return *this;
}

XMLNodeWrapper::~XMLNodeWrapper() {
    ReleaseIf(node_);
}

// Counts child nodes of all kinds, not just elements: an element holding the text "hi" followed by
// one child element answers 2.
int XMLNodeWrapper::GetNodesCount() {
    if (!node_)
        return 0;
    try {
        return static_cast<int>(node_->childNodes()->length());
    } catch (...) {
        return 0;
    }
}

// The index is zero-based and covers the same children as GetNodesCount. An index past the end
// gives an empty wrapper.
XMLNodeWrapper XMLNodeWrapper::GetNode(int index) {
    if (!node_ || index < 0)
        return XMLNodeWrapper();
    try {
        return Take<XMLNodeWrapper>(node_->childNodes()->item(index));
    } catch (...) {
        return XMLNodeWrapper();
    }
}

XMLNodeWrapper XMLNodeWrapper::GetNode(const char16_t* xpath) {
    return FindNode(xpath);
}

// Answers the first match, with relative paths starting at this node. An invalid expression and a
// search without a match both give an empty wrapper, so the caller cannot tell them apart.
XMLNodeWrapper XMLNodeWrapper::FindNode(const char16_t* xpath) {
    if (!node_ || !xpath)
        return XMLNodeWrapper();
    try {
        return Take<XMLNodeWrapper>(node_->selectSingleNode(std::u16string_view(xpath)));
    } catch (...) {
        return XMLNodeWrapper();
    }
}

// A search that matches nothing gives a list with a count of 0, whereas a null path or a failed
// search gives an empty wrapper. GetCount answers 0 for both.
XMLNodeListWrapper XMLNodeWrapper::FindNodes(const char16_t* xpath) {
    if (!node_ || !xpath)
        return XMLNodeListWrapper();
    try {
        return Take<XMLNodeListWrapper>(node_->selectNodes(std::u16string_view(xpath)));
    } catch (...) {
        return XMLNodeListWrapper();
    }
}

// The parent of the root element is the document node itself, so the wrapper returned may hold a
// document rather than an element.
XMLNodeWrapper XMLNodeWrapper::GetParent() {
    if (!node_)
        return XMLNodeWrapper();
    try {
        return Take<XMLNodeWrapper>(node_->parentNode());
    } catch (...) {
        return XMLNodeWrapper();
    }
}

XMLNodeWrapper XMLNodeWrapper::GetPreviousSibling() {
    if (!node_)
        return XMLNodeWrapper();
    try {
        return Take<XMLNodeWrapper>(node_->previousSibling());
    } catch (...) {
        return XMLNodeWrapper();
    }
}

XMLNodeWrapper XMLNodeWrapper::GetNextSibling() {
    if (!node_)
        return XMLNodeWrapper();
    try {
        return Take<XMLNodeWrapper>(node_->nextSibling());
    } catch (...) {
        return XMLNodeWrapper();
    }
}

bool XMLNodeWrapper::GetName(BSTR* name) {
    if (!node_)
        return false;
    try {
        // baseName leaves out the namespace prefix, so "x:item" is answered as "item".
        // GetAttributeName, by contrast, keeps the prefix.
        return PutBstr(name, node_->baseName());
    } catch (...) {
        return false;
    }
}

bool XMLNodeWrapper::GetXML(BSTR* xml) {
    if (!node_)
        return false;
    try {
        return PutBstr(xml, node_->xml());
    } catch (...) {
        return false;
    }
}

bool XMLNodeWrapper::GetText(BSTR* text) {
    if (!node_)
        return false;
    try {
        // The text includes that of all descendants: an element holding "1" and then a child
        // holding "2" answers "12".
        return PutBstr(text, node_->text());
    } catch (...) {
        return false;
    }
}

bool XMLNodeWrapper::SetText(const char16_t* text) {
    if (!node_)
        return false;
    try {
        // Setting the text replaces all children, child elements included. A null text leaves the
        // node without content.
        node_->put_text(View(text));
        return true;
    } catch (...) {
        return false;
    }
}

XMLNodeWrapper XMLNodeWrapper::AppendNode(const char16_t* name) {
    if (!node_)
        return XMLNodeWrapper();
    try {
        IXMLDOMDocumentPtr owner = node_->ownerDocument();
        // A document node has no owner document, so there the node itself is used as the document
        // that creates the element.
        if (!owner)
            owner = IXMLDOMDocumentPtr(IXMLDOMNodePtr(node_));
        IXMLDOMElementPtr element = owner->createElement(View(name));
        return Take<XMLNodeWrapper>(node_->appendChild(element));
    } catch (...) {
        return XMLNodeWrapper();
    }
}

// The source node stays where it was; the wrapper returned refers to the copy inside this tree.
XMLNodeWrapper XMLNodeWrapper::AppendNode(const XMLNodeWrapper& node) {
    if (!node_ || !node.node_)
        return XMLNodeWrapper();
    try {
        IXMLDOMNodePtr copy = node.node_->cloneNode(true);
        return Take<XMLNodeWrapper>(node_->appendChild(copy));
    } catch (...) {
        return XMLNodeWrapper();
    }
}

// The child must be a direct child of this node, otherwise the answer is an empty wrapper. The
// removed node lives on through the wrapper returned.
XMLNodeWrapper XMLNodeWrapper::RemoveNode(const XMLNodeWrapper& child) {
    if (!node_ || !child.node_)
        return XMLNodeWrapper();
    try {
        return Take<XMLNodeWrapper>(node_->removeChild(child.node_));
    } catch (...) {
        return XMLNodeWrapper();
    }
}

void XMLNodeWrapper::RemoveNodes(const char16_t* xpath) {
    if (!node_ || !xpath)
        return;
    try {
        IXMLDOMNodeListPtr list = node_->selectNodes(std::u16string_view(xpath));
        for (const IXMLDOMNodePtr& n : *list) {
            // A node without a parent is skipped. Attributes have none in the DOM, so a path that
            // selects attributes removes nothing.
            if (IXMLDOMNodePtr parent = n->parentNode())
                parent->removeChild(n);
        }
    } catch (...) {
    }
}

int XMLNodeWrapper::GetAttributesCount() {
    if (!node_)
        return 0;
    try {
        IXMLDOMNamedNodeMapPtr map = node_->attributes();
        // Nodes other than elements, such as text, have no attribute map and count as 0.
        return map ? static_cast<int>(map->length()) : 0;
    } catch (...) {
        return 0;
    }
}

namespace {
// Answers null for an empty node, a negative index, a node without attributes or an index past the
// end. DOM errors pass through, so it must be called inside a try block.
IXMLDOMNodePtr AttributeAt(IXMLDOMNode* node, int index) {
    if (!node || index < 0)
        return nullptr;
    IXMLDOMNamedNodeMapPtr map = node->attributes();
    return map ? map->item(index) : nullptr;
}
} // namespace

bool XMLNodeWrapper::GetAttributeName(int index, BSTR* name) {
    try {
        IXMLDOMNodePtr a = AttributeAt(node_, index);
        return a && PutBstr(name, a->nodeName());
    } catch (...) {
        return false;
    }
}

bool XMLNodeWrapper::GetAttributeValue(int index, BSTR* value) {
    try {
        IXMLDOMNodePtr a = AttributeAt(node_, index);
        return a && PutBstr(value, a->text());
    } catch (...) {
        return false;
    }
}

// The caller's variant must be initialised, because its old content is cleared. The value is read
// first, so a DOM error leaves that content untouched.
bool XMLNodeWrapper::GetAttributeValue(int index, VARIANT* value) {
    if (!value)
        return false;
    try {
        IXMLDOMNodePtr a = AttributeAt(node_, index);
        if (!a)
            return false;
        BSTR text = com::AllocBstr(a->nodeValue());
        VariantClear(value);
        value->vt = VT_BSTR;
        value->bstrVal = text;
        return true;
    } catch (...) {
        return false;
    }
}

// An attribute that is present but empty answers true with an empty text. An empty wrapper, a node
// that is no element, a null name and a DOM error all end in the default, just like a missing
// attribute; a null default is written as an empty text.
bool XMLNodeWrapper::GetAttributeValue(const char16_t* name, BSTR* value,
                                       const char16_t* defaultValue) {
    try {
        IXMLDOMElementPtr element{IXMLDOMNodePtr(node_)};
        if (element && name) {
            if (auto found = element->getAttribute(std::u16string_view(name)))
                return PutBstr(value, *found);
        }
    } catch (...) {
    }
    PutBstr(value, View(defaultValue));
    return false;
}

bool XMLNodeWrapper::GetAttributeValue(const char16_t* name, VARIANT* value) {
    if (!value || !name)
        return false;
    try {
        IXMLDOMElementPtr element{IXMLDOMNodePtr(node_)};
        if (!element)
            return false;
        // The lookup comes before the clearing, so if it throws the caller's variant keeps its
        // content.
        std::optional<std::u16string> found = element->getAttribute(std::u16string_view(name));
        VariantClear(value);
        if (found) {
            value->vt = VT_BSTR;
            value->bstrVal = com::AllocBstr(*found);
        } else {
            value->vt = VT_NULL;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool XMLNodeWrapper::SetAttributeValue(const char16_t* name, VARIANT value) {
    if (!name)
        return false;
    try {
        IXMLDOMElementPtr element{IXMLDOMNodePtr(node_)};
        if (!element)
            return false;
        // The conversion goes into a separate variant, leaving the caller's value as it was. The
        // integer 42, for example, arrives here as VT_I4 and is stored as "42".
        VARIANT text;
        VariantInit(&text);
        if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)))
            return false;
        // The text is copied so that the variant can be freed before setAttribute, which may throw
        // and would then skip the clearing.
        const std::u16string s(com::BstrView(text.bstrVal));
        VariantClear(&text);
        element->setAttribute(std::u16string_view(name), std::u16string_view(s));
        return true;
    } catch (...) {
        return false;
    }
}

bool XMLNodeWrapper::SetAttributeValue(const char16_t* name, int value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return SetAttributeValue(name, v);
}

bool XMLNodeWrapper::SetAttributeValue(const char16_t* name, double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return SetAttributeValue(name, v);
}

// A null value sets the attribute to an empty text; it does not remove it.
bool XMLNodeWrapper::SetAttributeValue(const char16_t* name, const char16_t* value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = com::AllocBstr(View(value));
    const bool ok = SetAttributeValue(name, v);
    // The VARIANT overload received a plain copy that points to the same BSTR and does not free
    // it, so it is freed here, after the call.
    VariantClear(&v);
    return ok;
}

// Removal works by name, so the index is first turned into the attribute's name. Later attributes
// then move down by one index.
void XMLNodeWrapper::RemoveAttribute(int index) {
    try {
        IXMLDOMNodePtr a = AttributeAt(node_, index);
        IXMLDOMElementPtr element{IXMLDOMNodePtr(node_)};
        if (a && element)
            element->removeAttribute(std::u16string_view(a->nodeName()));
    } catch (...) {
    }
}

void XMLNodeWrapper::RemoveAllAttributes() {
    const int count = GetAttributesCount();
    // Index 0 is removed each time because the rest move down: of a, b and c, removing a makes b
    // the new index 0. The count is fixed beforehand, so the loop ends even if a removal fails
    // silently.
    for (int i = 0; i < count; ++i)
        RemoveAttribute(0);
}

// ---- node list ----

XMLNodeListWrapper::XMLNodeListWrapper(IXMLDOMNodeList* list, bool addRef) : list_(list) {
    if (addRef)
        AddRefIf(list_);
}

XMLNodeListWrapper::XMLNodeListWrapper(const XMLNodeListWrapper& other) : list_(other.list_) {
    AddRefIf(list_);
}

XMLNodeListWrapper& XMLNodeListWrapper::operator=(const XMLNodeListWrapper& other) {
    AddRefIf(other.list_);
    ReleaseIf(list_);
    list_ = other.list_;
    return *this;
}

// Adopts the caller's reference without adding one; a null pointer empties the wrapper.
XMLNodeListWrapper& XMLNodeListWrapper::operator=(IXMLDOMNodeList* list) {
    ReleaseIf(list_);
    list_ = list;
    return *this;
}

XMLNodeListWrapper::~XMLNodeListWrapper() {
    ReleaseIf(list_);
}

int XMLNodeListWrapper::GetCount() {
    return list_ ? static_cast<int>(list_->length()) : 0;
}

XMLNodeWrapper XMLNodeListWrapper::GetNode(int index) {
    if (!list_ || index < 0)
        return XMLNodeWrapper();
    try {
        return Take<XMLNodeWrapper>(list_->item(index));
    } catch (...) {
        return XMLNodeWrapper();
    }
}

// Puts the list's cursor back before the first node, so that Next begins from the start again. The
// cursor belongs to the DOM list, which copies of this wrapper share, so restarting one restarts
// them all.
bool XMLNodeListWrapper::Start() {
    if (!list_)
        return false;
    list_->reset();
    return true;
}

// Answers the node at the cursor and moves on. After the last node the answer is an empty wrapper,
// which is the sign to end a loop.
XMLNodeWrapper XMLNodeListWrapper::Next() {
    if (!list_)
        return XMLNodeWrapper();
    try {
        return Take<XMLNodeWrapper>(list_->nextNode());
    } catch (...) {
        return XMLNodeWrapper();
    }
}

} // namespace XML
