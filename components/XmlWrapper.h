// A small value-type layer over the XML document object model. Each wrapper holds one
// reference-counted DOM object; copies share it; every operation on an empty wrapper answers
// "nothing" (false, 0 or another empty wrapper) and nothing here throws. Names, texts and
// paths are UTF-16; texts handed out are BSTRs written into the caller's variable, whose old
// BSTR is freed first; the caller frees the new one.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"
#include "platform/xml/XmlDom.h"

namespace XML {

class XMLNodeWrapper;
class XMLNodeListWrapper;

class XMLDocumentWrapper {
public:
    // A new empty document; the wrapper stays empty when it cannot be made.
    XMLDocumentWrapper();
    XMLDocumentWrapper(MSXML2::IXMLDOMDocument* document, bool addRef);
    XMLDocumentWrapper(const XMLDocumentWrapper& other);
    XMLDocumentWrapper& operator=(const XMLDocumentWrapper& other);
    // Takes the caller's reference over without adding one.
    XMLDocumentWrapper& operator=(MSXML2::IXMLDOMDocument* document);
    virtual ~XMLDocumentWrapper();

    // Files are parsed without network access, external entities or DTDs.
    bool Load(const char16_t* path);
    // A null text empties the document and answers true.
    bool LoadXML(const char16_t* text);
    // An empty path saves to where the document was loaded from.
    bool Save(const char16_t* path);
    bool GetXML(BSTR* xml);
    void Clear();
    XMLNodeWrapper GetRootNode();
    XMLNodeWrapper AppendNode(const char16_t* name);
    XMLNodeWrapper CreateNode(const char16_t* name);
    HRESULT CreateProcessingInstruction(const char16_t* target, const char16_t* data);

    MSXML2::IXMLDOMDocument* Document() const { return document_; }
    bool IsEmpty() const { return document_ == nullptr; }

private:
    MSXML2::IXMLDOMDocument* document_ = nullptr;
};

class XMLNodeWrapper {
public:
    XMLNodeWrapper() = default;
    XMLNodeWrapper(MSXML2::IXMLDOMNode* node, bool addRef);
    XMLNodeWrapper(const XMLNodeWrapper& other);
    XMLNodeWrapper& operator=(const XMLNodeWrapper& other);
    XMLNodeWrapper& operator=(MSXML2::IXMLDOMNode* node);
    virtual ~XMLNodeWrapper();

    int GetNodesCount();
    XMLNodeWrapper GetNode(int index);
    XMLNodeWrapper GetNode(const char16_t* xpath);
    XMLNodeWrapper FindNode(const char16_t* xpath);
    XMLNodeListWrapper FindNodes(const char16_t* xpath);
    XMLNodeWrapper GetParent();
    XMLNodeWrapper GetPreviousSibling();
    XMLNodeWrapper GetNextSibling();
    bool GetName(BSTR* name);
    bool GetXML(BSTR* xml);
    bool GetText(BSTR* text);
    bool SetText(const char16_t* text);
    XMLNodeWrapper AppendNode(const char16_t* name);
    // Appends a deep copy of the node, which may belong to another document.
    XMLNodeWrapper AppendNode(const XMLNodeWrapper& node);
    XMLNodeWrapper RemoveNode(const XMLNodeWrapper& child);
    void RemoveNodes(const char16_t* xpath);

    int GetAttributesCount();
    bool GetAttributeName(int index, BSTR* name);
    bool GetAttributeValue(int index, BSTR* value);
    bool GetAttributeValue(int index, VARIANT* value);
    // False, with a copy of the default written, when the attribute is missing.
    bool GetAttributeValue(const char16_t* name, BSTR* value, const char16_t* defaultValue);
    // True with VT_NULL when the attribute is missing; false when not an element.
    bool GetAttributeValue(const char16_t* name, VARIANT* value);
    bool SetAttributeValue(const char16_t* name, VARIANT value);
    bool SetAttributeValue(const char16_t* name, int value);
    bool SetAttributeValue(const char16_t* name, double value);
    bool SetAttributeValue(const char16_t* name, const char16_t* value);
    void RemoveAttribute(int index);
    void RemoveAllAttributes();

    MSXML2::IXMLDOMNode* Node() const { return node_; }
    bool IsEmpty() const { return node_ == nullptr; }

private:
    MSXML2::IXMLDOMNode* node_ = nullptr;
};

class XMLNodeListWrapper {
public:
    XMLNodeListWrapper() = default;
    XMLNodeListWrapper(MSXML2::IXMLDOMNodeList* list, bool addRef);
    XMLNodeListWrapper(const XMLNodeListWrapper& other);
    XMLNodeListWrapper& operator=(const XMLNodeListWrapper& other);
    XMLNodeListWrapper& operator=(MSXML2::IXMLDOMNodeList* list);
    virtual ~XMLNodeListWrapper();

    int GetCount();
    XMLNodeWrapper GetNode(int index);
    bool Start();
    XMLNodeWrapper Next();

    MSXML2::IXMLDOMNodeList* List() const { return list_; }
    bool IsEmpty() const { return list_ == nullptr; }

private:
    MSXML2::IXMLDOMNodeList* list_ = nullptr;
};

} // namespace XML
