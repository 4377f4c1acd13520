// XmlLite-shaped streaming reader and writer over libxml2's text reader and text writer.
// Methods answer HRESULTs as the originals do; strings are UTF-16, nullable where the
// original takes a null pointer (prefix, namespace). The output is UTF-8.
//
// Streams: the originals read and write IStream objects. Here input comes from a memory
// buffer, a file or a read callback, and output goes to a std::string, a file or a write
// callback, so a COM stream can be adapted with a lambda.
#pragma once

#include "platform/win/WinTypes.h"
#include "platform/xml/XmlPtr.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace xml {

enum XmlNodeType {
    XmlNodeType_None = 0,
    XmlNodeType_Element = 1,
    XmlNodeType_Attribute = 2,
    XmlNodeType_Text = 3,
    XmlNodeType_CDATA = 4,
    XmlNodeType_ProcessingInstruction = 7,
    XmlNodeType_Comment = 8,
    XmlNodeType_DocumentType = 10,
    XmlNodeType_Whitespace = 13,
    XmlNodeType_EndElement = 15,
    XmlNodeType_XmlDeclaration = 17
};

enum XmlStandalone { XmlStandalone_Omit = 0, XmlStandalone_Yes = 1, XmlStandalone_No = 2 };

enum XmlWriterProperty {
    XmlWriterProperty_MultiLanguage = 0,
    XmlWriterProperty_Indent = 1,
    XmlWriterProperty_ByteOrderMark = 2,
    XmlWriterProperty_OmitXmlDeclaration = 3,
    XmlWriterProperty_ConformanceLevel = 4
};

enum XmlReaderProperty {
    XmlReaderProperty_MultiLanguage = 0,
    XmlReaderProperty_ConformanceLevel = 1,
    XmlReaderProperty_RandomAccess = 2,
    XmlReaderProperty_XmlResolver = 3,
    XmlReaderProperty_DtdProcessing = 4,
    XmlReaderProperty_ReadState = 5,
    XmlReaderProperty_MaxElementDepth = 6,
    XmlReaderProperty_MaxEntityExpansion = 7
};

// Result codes of the originals.
inline constexpr HRESULT MX_E_INPUTEND = FOLIOPORT_HR(0xC00CEE00);
inline constexpr HRESULT WC_E_SYNTAX = FOLIOPORT_HR(0xC00CEE2D);
inline constexpr HRESULT WC_E_DTDPROHIBITED = FOLIOPORT_HR(0xC00CEE3A);
inline constexpr HRESULT WR_E_INVALIDACTION = FOLIOPORT_HR(0xC00CEF05);
inline constexpr HRESULT XML_E_INVALID_DECIMAL = FOLIOPORT_HR(0xC00CE01D);

// Reads up to `size` bytes into `buffer`, sets `read` (0 at the end); S_OK or a failure.
using XmlReadFn = std::function<HRESULT(void* buffer, ULONG size, ULONG* read)>;
// Writes all `size` bytes; S_OK or a failure.
using XmlWriteFn = std::function<HRESULT(const void* data, ULONG size)>;

class IXmlReader : public RefCounted {
public:
    ~IXmlReader() override;

    // The input is read lazily, by Read. The File form answers STG_E_FILENOTFOUND when the
    // file cannot be opened.
    HRESULT SetInput(XmlReadFn read);
    HRESULT SetInputBuffer(std::string_view bytes); // copied
    HRESULT SetInputFile(const std::string& path);
    HRESULT SetInputFile(std::u16string_view path);
    // DtdProcessing: 0 prohibits DOCTYPE (the default), 1 accepts one without entity
    // declarations; MaxElementDepth (0: the layer's bound). Others answer E_INVALIDARG.
    HRESULT SetProperty(UINT property, LONG_PTR value);

    // S_OK with the next node, S_FALSE at the end, a failure for bad input (and from then
    // on). `nodeType` may be null.
    HRESULT Read(XmlNodeType* nodeType);
    HRESULT GetNodeType(XmlNodeType* nodeType) const;
    // Pointers stay valid until the next move. `length` may be null.
    HRESULT GetLocalName(const char16_t** name, UINT* length) const;
    HRESULT GetPrefix(const char16_t** prefix, UINT* length) const;
    HRESULT GetNamespaceUri(const char16_t** uri, UINT* length) const;
    HRESULT GetQualifiedName(const char16_t** name, UINT* length) const;
    HRESULT GetValue(const char16_t** value, UINT* length) const;
    // On an element: moves to its attributes (namespace declarations included). S_FALSE
    // when there is none left.
    HRESULT MoveToFirstAttribute();
    HRESULT MoveToNextAttribute();
    HRESULT MoveToAttributeByName(const char16_t* localName, const char16_t* namespaceUri);
    HRESULT MoveToElement();
    HRESULT GetAttributeCount(UINT* count) const;
    HRESULT GetDepth(UINT* depth) const;
    BOOL IsEmptyElement() const;
    BOOL IsDefault() const { return FALSE; }
    BOOL IsEOF() const;
    HRESULT GetLineNumber(UINT* line) const;
    HRESULT GetLinePosition(UINT* column) const;

    // Conveniences over the same state.
    XmlNodeType NodeType() const;
    std::u16string LocalName() const;
    std::u16string Prefix() const;
    std::u16string NamespaceUri() const;
    std::u16string QualifiedName() const;
    std::u16string Value() const;
    UINT Depth() const;

    struct Impl;

private:
    friend HRESULT CreateXmlReader(Ptr<IXmlReader>& reader);
    IXmlReader();
    std::unique_ptr<Impl> impl_;
};

class IXmlWriter : public RefCounted {
public:
    ~IXmlWriter() override;

    // Output: appended to *buffer (which must outlive the writer's use), written to a file
    // (created or replaced when the first byte is written), or handed to a callback.
    HRESULT SetOutput(XmlWriteFn write);
    HRESULT SetOutputBuffer(std::string* buffer);
    HRESULT SetOutputFile(const std::string& path);
    // Indent, ByteOrderMark (default off here), OmitXmlDeclaration.
    HRESULT SetProperty(UINT property, LONG_PTR value);

    HRESULT WriteStartDocument(XmlStandalone standalone);
    HRESULT WriteEndDocument(); // closes every open element
    // A namespace URI that the prefix does not map to in scope is declared on the element.
    HRESULT WriteStartElement(const char16_t* prefix, const char16_t* localName,
                              const char16_t* namespaceUri);
    HRESULT WriteEndElement();     // "/>" when the element is still empty
    HRESULT WriteFullEndElement(); // always "</name>"
    HRESULT WriteAttributeString(const char16_t* prefix, const char16_t* localName,
                                 const char16_t* namespaceUri, const char16_t* value);
    HRESULT WriteElementString(const char16_t* prefix, const char16_t* localName,
                               const char16_t* namespaceUri, const char16_t* value);
    HRESULT WriteString(const char16_t* text);
    HRESULT WriteRaw(const char16_t* data);
    HRESULT WriteComment(const char16_t* text);
    HRESULT WriteCData(const char16_t* text);
    HRESULT WriteProcessingInstruction(const char16_t* name, const char16_t* text);
    HRESULT WriteWhitespace(const char16_t* whitespace);
    // Copies the reader's current node with its subtree and moves the reader past it; on a
    // reader that has not started, copies the whole document. XML declarations and DOCTYPEs
    // are not copied (they cannot stand inside an element).
    HRESULT WriteNode(IXmlReader* reader, BOOL writeDefaultAttributes);
    // Copies the current node only (an element with its attributes, left open).
    HRESULT WriteNodeShallow(IXmlReader* reader, BOOL writeDefaultAttributes);
    HRESULT WriteAttributes(IXmlReader* reader, BOOL writeDefaultAttributes);
    HRESULT Flush();

    struct Impl;

private:
    friend HRESULT CreateXmlWriter(Ptr<IXmlWriter>& writer);
    IXmlWriter();
    std::unique_ptr<Impl> impl_;
};

using IXmlReaderPtr = Ptr<IXmlReader>;
using IXmlWriterPtr = Ptr<IXmlWriter>;

HRESULT CreateXmlReader(IXmlReaderPtr& reader);
HRESULT CreateXmlWriter(IXmlWriterPtr& writer);

} // namespace xml
