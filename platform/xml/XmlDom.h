// MSXML-shaped document object model over libxml2.
//
// Objects are reference-counted proxies of libxml2 nodes, held through the smart-pointer
// types MSXML2::IXMLDOMxxxPtr. One proxy exists per node, so two handles of the same node
// compare equal. A node removed from its tree lives on while anyone holds it; appendChild
// and friends move nodes within a document and between documents.
//
// Strings are UTF-16 (std::u16string, the BSTR of the original API); every method that takes
// text also takes UTF-8 (std::string_view). Failed calls raise xml::XmlError with the HRESULT
// the original would have answered; load/loadXML answer a bool and fill parseError instead.
// Calling through a null handle raises E_POINTER.
//
// Behaviour kept from the original where callers rely on it:
// - Text nodes holding only white space are dropped at load, unless preserveWhiteSpace is set
//   or xml:space="preserve" is in scope.
// - text: the character data of the node and its descendants (CDATA included, comments and
//   processing instructions not), with white space at both ends trimmed unless
//   preserveWhiteSpace or xml:space="preserve" is in scope; attributes, comments and
//   processing instructions answer their value unchanged.
// - The XML declaration is a processing instruction named "xml", the first child of the
//   document; save writes it (and in its encoding) and never adds another one; xml omits its
//   encoding, since the result is UTF-16 text.
// - Names may carry a literal prefix (createElement("w:p"), setAttribute("w:val", ...)); when
//   such a node is inserted under an element that has that prefix in scope it is bound to the
//   declaration and serialises with it; otherwise it serialises as written.
// - Selection: with "SelectionLanguage" = "XPath" (the default of the version 4 and 6
//   documents) expressions are full XPath 1.0 with prefixes from "SelectionNamespaces".
//   Otherwise (the default of "Msxml2.DOMDocument") every name test matches the qualified
//   name as written, prefix included, ignoring namespace URIs, so "FictionBook/description"
//   finds the elements of a document whose root declares a default namespace.
// - childNodes, selectNodes and getElementsByTagName answer a list fixed when it is made: a
//   loop that moves every listed node elsewhere visits each node once. Ask again to see later
//   changes. Adjacent text nodes are never merged. Iterate through the handle
//   (`for (auto& n : node->childNodes())`), which keeps the list alive for the loop.
// - xml and save end each top-level node of a document with "\n".
// Parsing never touches the network or other files: no external entities, no DTD loading,
// documents declaring entities are refused, nesting depth is bounded.
#pragma once

#include "platform/win/WinTypes.h"
#include "platform/xml/XmlError.h"
#include "platform/xml/XmlPtr.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MSXML2 {

enum DOMNodeType {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_ENTITY_REFERENCE = 5,
    NODE_ENTITY = 6,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
    NODE_DOCUMENT_FRAGMENT = 11,
    NODE_NOTATION = 12
};

class IXMLDOMNode;
class IXMLDOMDocument;
class IXMLDOMElement;
class IXMLDOMAttribute;
class IXMLDOMCharacterData;
class IXMLDOMText;
class IXMLDOMComment;
class IXMLDOMCDATASection;
class IXMLDOMProcessingInstruction;
class IXMLDOMDocumentFragment;
class IXMLDOMDocumentType;
class IXMLDOMNodeList;
class IXMLDOMNamedNodeMap;
class IXMLDOMParseError;

using IXMLDOMNodePtr = xml::Ptr<IXMLDOMNode>;
using IXMLDOMDocumentPtr = xml::Ptr<IXMLDOMDocument>;
using IXMLDOMDocument2Ptr = IXMLDOMDocumentPtr;
using IXMLDOMDocument3Ptr = IXMLDOMDocumentPtr;
using IXMLDOMElementPtr = xml::Ptr<IXMLDOMElement>;
using IXMLDOMAttributePtr = xml::Ptr<IXMLDOMAttribute>;
using IXMLDOMCharacterDataPtr = xml::Ptr<IXMLDOMCharacterData>;
using IXMLDOMTextPtr = xml::Ptr<IXMLDOMText>;
using IXMLDOMCommentPtr = xml::Ptr<IXMLDOMComment>;
using IXMLDOMCDATASectionPtr = xml::Ptr<IXMLDOMCDATASection>;
using IXMLDOMProcessingInstructionPtr = xml::Ptr<IXMLDOMProcessingInstruction>;
using IXMLDOMDocumentFragmentPtr = xml::Ptr<IXMLDOMDocumentFragment>;
using IXMLDOMDocumentTypePtr = xml::Ptr<IXMLDOMDocumentType>;
using IXMLDOMNodeListPtr = xml::Ptr<IXMLDOMNodeList>;
using IXMLDOMNamedNodeMapPtr = xml::Ptr<IXMLDOMNamedNodeMap>;
using IXMLDOMParseErrorPtr = xml::Ptr<IXMLDOMParseError>;

// Creates an empty document that behaves as "Msxml2.DOMDocument" (version 3 defaults).
IXMLDOMDocumentPtr CreateDOMDocument();
// Creates a document by ProgID ("Msxml2.DOMDocument", "Msxml2.DOMDocument.3.0", ".4.0",
// ".6.0", "Microsoft.XMLDOM", "MSXML.DOMDocument") or by the class id of DOMDocument,
// DOMDocument40 or DOMDocument60 in braces. The version decides the defaults (4 and 6 select
// with XPath). Answers REGDB_E_CLASSNOTREG for any other name.
HRESULT CreateDOMDocument(std::u16string_view progIdOrClsid, IXMLDOMDocumentPtr& document);
HRESULT CreateDOMDocument(std::string_view progIdOrClsid, IXMLDOMDocumentPtr& document);

class IXMLDOMNode : public xml::RefCounted {
public:
    DOMNodeType nodeType() const;
    // Qualified name ("w:p"), or "#text", "#cdata-section", "#comment", "#document",
    // "#document-fragment"; the target of a processing instruction.
    std::u16string nodeName() const;
    std::u16string baseName() const; // local name, without prefix
    std::u16string prefix() const;
    std::u16string namespaceURI() const;
    // Value of attributes, text, CDATA, comments and processing instructions; empty (the
    // original's null) for the other kinds.
    std::u16string nodeValue() const;
    void put_nodeValue(std::u16string_view value);
    void put_nodeValue(std::string_view value);
    std::u16string text() const;
    // Elements and documents: replaces all children by one text node (none for an empty
    // text); other kinds: sets the value.
    void put_text(std::u16string_view value);
    void put_text(std::string_view value);
    // The node and its subtree as XML text.
    std::u16string xml() const;

    IXMLDOMNodeListPtr childNodes() const;
    IXMLDOMNodePtr firstChild() const;
    IXMLDOMNodePtr lastChild() const;
    IXMLDOMNodePtr nextSibling() const;
    IXMLDOMNodePtr previousSibling() const;
    // The parent; null for a detached node, an attribute or a document.
    IXMLDOMNodePtr parentNode() const;
    IXMLDOMDocumentPtr ownerDocument() const;
    // Null for nodes other than elements.
    IXMLDOMNamedNodeMapPtr attributes() const;
    bool hasChildNodes() const;
    // Whether a child element has this nodeName, answered without wrapping the children.
    bool hasChildElement(std::string_view name) const;

    // Inserting a node first removes it from where it stands (in this document or another);
    // a document fragment inserts its children. Each answers the inserted node.
    IXMLDOMNodePtr appendChild(IXMLDOMNode* newChild);
    // A null refChild appends.
    IXMLDOMNodePtr insertBefore(IXMLDOMNode* newChild, IXMLDOMNode* refChild);
    IXMLDOMNodePtr removeChild(IXMLDOMNode* child);
    // Answers the replaced (now detached) node.
    IXMLDOMNodePtr replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild);
    // The copy belongs to the same document and is detached.
    IXMLDOMNodePtr cloneNode(bool deep) const;

    // Relative to this node; see the selection rules above. An expression that does not
    // compile raises E_FAIL. selectSingleNode answers null when nothing matches.
    IXMLDOMNodeListPtr selectNodes(std::u16string_view expression) const;
    IXMLDOMNodeListPtr selectNodes(std::string_view expression) const;
    IXMLDOMNodePtr selectSingleNode(std::u16string_view expression) const;
    IXMLDOMNodePtr selectSingleNode(std::string_view expression) const;

    // XSLT 1.0 with the stylesheet held by `stylesheet` (a document or its root element);
    // answers the serialised result. Stylesheet or transform errors raise E_FAIL.
    std::u16string transformNode(IXMLDOMNode* stylesheet) const;
    // The same, parsing the result into `output` (its previous content is replaced).
    void transformNodeToObject(IXMLDOMNode* stylesheet, IXMLDOMDocument* output) const;

    // ---- not part of the original interface ----
    // The libxml2 node (xmlNodePtr, xmlAttrPtr or xmlDocPtr), for code that needs libxml2.
    void* libxmlNode() const { return node_; }
    // text() as the UTF-8 the tree holds, without a wide copy (large Base64 bodies).
    std::string textUtf8() const;
    // Levels of elements nested in this node, itself included (0 when it holds none): what
    // a parser's nesting bound would count for the subtree.
    long elementDepth() const;

protected:
    friend class DomAccess;
    explicit IXMLDOMNode(void* node);
    ~IXMLDOMNode() override;
    void LastRelease() noexcept override;

    void* node_;                     // the libxml2 node (the owner element for nsDecl_)
    IXMLDOMDocument* doc_ = nullptr; // owner document, referenced (null for the document)
    void* nsDecl_ = nullptr;         // a namespace declaration seen as an attribute
};

class IXMLDOMElement : public IXMLDOMNode {
public:
    std::u16string tagName() const { return nodeName(); }
    // Matched by qualified name as written; nullopt (the original's null) when absent.
    std::optional<std::u16string> getAttribute(std::u16string_view name) const;
    std::optional<std::u16string> getAttribute(std::string_view name) const;
    // Creates the attribute when missing. "xmlns" and "xmlns:p" declare namespaces.
    void setAttribute(std::u16string_view name, std::u16string_view value);
    void setAttribute(std::string_view name, std::string_view value);
    void setAttribute(std::u16string_view name, long value);
    void setAttribute(std::string_view name, long value);
    // Removing a missing attribute is no error.
    void removeAttribute(std::u16string_view name);
    void removeAttribute(std::string_view name);
    IXMLDOMAttributePtr getAttributeNode(std::u16string_view name) const;
    IXMLDOMAttributePtr getAttributeNode(std::string_view name) const;
    // Answers the attribute it replaced, if any.
    IXMLDOMAttributePtr setAttributeNode(IXMLDOMAttribute* attribute);
    IXMLDOMAttributePtr removeAttributeNode(IXMLDOMAttribute* attribute);
    // Descendant elements in document order; "*" for all.
    IXMLDOMNodeListPtr getElementsByTagName(std::u16string_view name) const;
    IXMLDOMNodeListPtr getElementsByTagName(std::string_view name) const;

protected:
    friend class DomAccess;
    using IXMLDOMNode::IXMLDOMNode;
    ~IXMLDOMElement() override; // keeps the class's type information in the library
};

class IXMLDOMAttribute : public IXMLDOMNode {
public:
    std::u16string name() const { return nodeName(); }
    std::u16string value() const { return nodeValue(); }
    void put_value(std::u16string_view v) { put_nodeValue(v); }
    void put_value(std::string_view v) { put_nodeValue(v); }

protected:
    friend class DomAccess;
    using IXMLDOMNode::IXMLDOMNode;
    ~IXMLDOMAttribute() override; // keeps the class's type information in the library
};

class IXMLDOMCharacterData : public IXMLDOMNode {
public:
    std::u16string data() const { return nodeValue(); }
    void put_data(std::u16string_view v) { put_nodeValue(v); }
    void put_data(std::string_view v) { put_nodeValue(v); }
    long length() const; // UTF-16 units
    void appendData(std::u16string_view v);

protected:
    friend class DomAccess;
    using IXMLDOMNode::IXMLDOMNode;
    ~IXMLDOMCharacterData() override; // keeps the class's type information in the library
};

class IXMLDOMText : public IXMLDOMCharacterData {
protected:
    friend class DomAccess;
    using IXMLDOMCharacterData::IXMLDOMCharacterData;
    ~IXMLDOMText() override; // keeps the class's type information in the library
};

class IXMLDOMCDATASection : public IXMLDOMText {
protected:
    friend class DomAccess;
    using IXMLDOMText::IXMLDOMText;
    ~IXMLDOMCDATASection() override; // keeps the class's type information in the library
};

class IXMLDOMComment : public IXMLDOMCharacterData {
protected:
    friend class DomAccess;
    using IXMLDOMCharacterData::IXMLDOMCharacterData;
    ~IXMLDOMComment() override; // keeps the class's type information in the library
};

class IXMLDOMProcessingInstruction : public IXMLDOMNode {
public:
    std::u16string target() const { return nodeName(); }
    std::u16string data() const { return nodeValue(); }
    void put_data(std::u16string_view v) { put_nodeValue(v); }
    void put_data(std::string_view v) { put_nodeValue(v); }

protected:
    friend class DomAccess;
    using IXMLDOMNode::IXMLDOMNode;
    ~IXMLDOMProcessingInstruction() override; // keeps the class's type information in the library
};

class IXMLDOMDocumentFragment : public IXMLDOMNode {
protected:
    friend class DomAccess;
    using IXMLDOMNode::IXMLDOMNode;
    ~IXMLDOMDocumentFragment() override; // keeps the class's type information in the library
};

class IXMLDOMDocumentType : public IXMLDOMNode {
public:
    std::u16string name() const { return nodeName(); }

protected:
    friend class DomAccess;
    using IXMLDOMNode::IXMLDOMNode;
    ~IXMLDOMDocumentType() override; // keeps the class's type information in the library
};

class IXMLDOMParseError : public xml::RefCounted {
public:
    // 0 when the last load succeeded.
    LONG errorCode() const { return errorCode_; }
    std::u16string reason() const { return reason_; }
    std::u16string url() const { return url_; }
    std::u16string srcText() const { return srcText_; }
    LONG line() const { return line_; }
    LONG linepos() const { return linepos_; }
    LONG filepos() const { return filepos_; }

    LONG errorCode_ = 0;
    std::u16string reason_, url_, srcText_;
    LONG line_ = 0, linepos_ = 0, filepos_ = 0;
};

class IXMLDOMDocument : public IXMLDOMNode {
public:
    // Parses the file (UTF-8 path); encodings come from the byte-order mark or declaration.
    // Answers false and fills parseError when the file cannot be read or parsed; the
    // document is then empty.
    bool load(std::string_view path);
    bool load(std::u16string_view path);
    // Parses text; any encoding named by its declaration is ignored. A leading U+FEFF is
    // skipped.
    bool loadXML(std::u16string_view text);
    bool loadXML(std::string_view utf8);
    // Writes the document in the encoding of its declaration (UTF-8 without one). A
    // failure raises.
    void save(std::string_view path) const;
    void save(std::u16string_view path) const;
    // The bytes save would write.
    std::string saveToString() const;
    // The same bytes handed to `sink` piece by piece as they are made, so that a large
    // document is never held as text whole; a false answer stops the save, which raises.
    void saveTo(const std::function<bool(std::string_view)>& sink) const;
    // Keeps one copy of each element and attribute name for the whole tree, and for the
    // nodes made in the document from now on: large documents allocate less and their
    // name tests touch less memory. Nodes moved to another document take their own copies.
    // Documents loaded later put their names there as they are parsed.
    void shareNames();
    // Keeps the names in the same place as `other` does (which starts doing so): nodes of
    // this document move to that one without copying them. Raises E_INVALIDARG when this
    // document shares its names with a third already.
    void shareNamesWith(IXMLDOMDocument* other);
    IXMLDOMParseErrorPtr parseError() const;
    std::u16string url() const; // the path of the last successful load

    IXMLDOMElementPtr documentElement() const;
    // Replaces the root element (or adds one).
    void putref_documentElement(IXMLDOMElement* root);

    bool preserveWhiteSpace() const;
    void put_preserveWhiteSpace(bool value);
    // Loading is always synchronous; kept for the callers that set it.
    bool async() const;
    void put_async(bool value);
    bool validateOnParse() const;
    void put_validateOnParse(bool value); // stored only: no DTD validation happens
    bool resolveExternals() const { return false; }
    void put_resolveExternals(bool) {} // never: external resources are not loaded

    // "SelectionLanguage" ("XPath" or "XSLPattern"), "SelectionNamespaces"
    // ("xmlns:w='uri' xmlns:r='uri'"); other names raise E_INVALIDARG, as the original does
    // for unknown properties. Accepted and ignored: "ProhibitDTD", "AllowDocumentFunction",
    // "AllowXsltScript", "NewParser", "ResolveExternals", "ServerHTTPRequest".
    void setProperty(std::u16string_view name, std::u16string_view value);
    void setProperty(std::string_view name, std::string_view value);
    std::u16string getProperty(std::u16string_view name) const;

    IXMLDOMElementPtr createElement(std::u16string_view tagName);
    IXMLDOMElementPtr createElement(std::string_view tagName);
    // NODE_ELEMENT and NODE_ATTRIBUTE take the namespace URI (empty: none); the node is
    // declared with it and serialises without a declaration when inserted where the same
    // prefix already maps to that URI. Other types as their create* methods.
    IXMLDOMNodePtr createNode(DOMNodeType type, std::u16string_view name,
                              std::u16string_view namespaceURI);
    IXMLDOMNodePtr createNode(DOMNodeType type, std::string_view name,
                              std::string_view namespaceURI);
    IXMLDOMAttributePtr createAttribute(std::u16string_view name);
    IXMLDOMAttributePtr createAttribute(std::string_view name);
    IXMLDOMTextPtr createTextNode(std::u16string_view data);
    IXMLDOMTextPtr createTextNode(std::string_view data);
    IXMLDOMCommentPtr createComment(std::u16string_view data);
    IXMLDOMCDATASectionPtr createCDATASection(std::u16string_view data);
    IXMLDOMProcessingInstructionPtr createProcessingInstruction(std::u16string_view target,
                                                                std::u16string_view data);
    IXMLDOMProcessingInstructionPtr createProcessingInstruction(std::string_view target,
                                                                std::string_view data);
    IXMLDOMDocumentFragmentPtr createDocumentFragment();
    IXMLDOMNodeListPtr getElementsByTagName(std::u16string_view name) const;
    IXMLDOMNodeListPtr getElementsByTagName(std::string_view name) const;

    struct State; // the layer's own

protected:
    friend class DomAccess;
    explicit IXMLDOMDocument(int version);
    ~IXMLDOMDocument() override;
    void LastRelease() noexcept override;

    State* state_;
};
using IXMLDOMDocument2 = IXMLDOMDocument;
using IXMLDOMDocument3 = IXMLDOMDocument;
using DOMDocument = IXMLDOMDocument;

// A list fixed when it was made (see above).
class IXMLDOMNodeList : public xml::RefCounted {
public:
    explicit IXMLDOMNodeList(std::vector<IXMLDOMNodePtr> nodes) : nodes_(std::move(nodes)) {}
    long length() const { return static_cast<long>(nodes_.size()); }
    // Null when out of range.
    IXMLDOMNodePtr item(long index) const;
    // Iterator of the original: the next node, null after the last.
    IXMLDOMNodePtr nextNode();
    void reset() { pos_ = 0; }
    std::vector<IXMLDOMNodePtr>::const_iterator begin() const { return nodes_.begin(); }
    std::vector<IXMLDOMNodePtr>::const_iterator end() const { return nodes_.end(); }

private:
    std::vector<IXMLDOMNodePtr> nodes_;
    size_t pos_ = 0;
};

// The attributes of one element, live: it reads the element each time. Namespace
// declarations ("xmlns", "xmlns:p") are listed first, then the attributes in document order.
class IXMLDOMNamedNodeMap : public xml::RefCounted {
public:
    explicit IXMLDOMNamedNodeMap(IXMLDOMElement* owner) : owner_(owner) {}
    long length() const;
    IXMLDOMNodePtr item(long index) const;
    // By qualified name as written.
    IXMLDOMNodePtr getNamedItem(std::u16string_view name) const;
    IXMLDOMNodePtr getNamedItem(std::string_view name) const;
    IXMLDOMNodePtr setNamedItem(IXMLDOMNode* attribute);
    IXMLDOMNodePtr removeNamedItem(std::u16string_view name);
    IXMLDOMNodePtr removeNamedItem(std::string_view name);
    IXMLDOMNodePtr nextNode();
    void reset() { pos_ = 0; }

private:
    IXMLDOMElementPtr owner_;
    long pos_ = 0;
};

} // namespace MSXML2
