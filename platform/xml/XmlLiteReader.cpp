// IXmlReader over libxml2's text reader.
#include "platform/text/Text.h"
#include "platform/xml/XmlInternal.h"
#include "platform/xml/XmlLite.h"

#include <libxml/xmlreader.h>

#include <fstream>
#include <iterator>

namespace xml {

using namespace detail;

namespace {
// Serves as the default and as the ceiling, since SetProperty falls back to it for larger values.
// Read compares it with libxml2's zero-based depth, so 1000 admits elements at depths 0 to 999 and
// refuses one at depth 1000.
constexpr LONG kDefaultMaxDepth = 1000;
constexpr HRESULT NC_E_DEPTH = FOLIOPORT_HR(0xC00CEE53);
} // namespace

// Holds one input and the libxml2 reader built over it. The input setters just store a callback or
// bytes, and the first Read opens the reader; after that the accessors look at libxml2's current
// node, which Read and the Move methods shift. An error from Read is kept in failure and returned
// again by later Reads until a setter resets the state.
struct IXmlReader::Impl {
    std::string buffer;
    // Open prefers this over buffer. Reset empties both, so one source is set at a time.
    XmlReadFn read;
    bool haveInput = false;
    xmlTextReaderPtr reader = nullptr;
    HRESULT failure = S_OK;
    bool eof = false;
    bool started = false;
    bool prohibitDtd = true;
    LONG maxDepth = kDefaultMaxDepth;
    // Backing storage for the getters that hand out raw pointers. Each getter has its own string,
    // so a name and a value can be held side by side.
    mutable std::u16string localName, prefix, uri, qname, value;

    ~Impl() { Close(); }
    // Forgets the input and the reading state; the properties stay.
    void Reset() {
        // The reader may still point into buffer or call read, so it has to go before either is
        // cleared.
        Close();
        buffer.clear();
        read = nullptr;
        haveInput = false;
        failure = S_OK;
        eof = false;
        started = false;
    }
    void Close() {
        if (reader)
            xmlFreeTextReader(reader);
        reader = nullptr;
    }
    // Tells libxml2 how many bytes arrived, 0 at the end of the input and -1 on failure. The
    // source's own HRESULT stops here; Read sees a parser error instead.
    static int ReadCallback(void* ctx, char* out, int len) {
        auto* self = static_cast<Impl*>(ctx);
        ULONG got = 0;
        HRESULT hr = self->read(out, static_cast<ULONG>(len), &got);
        if (FAILED(hr))
            return -1;
        return static_cast<int>(got);
    }
    // The callback is a member of Impl, so libxml2 has nothing to close.
    static int CloseCallback(void*) { return 0; }

    HRESULT Open() {
        EnsureLibxml();
        // No network access, and no libxml2 messages printed; errors come back through return
        // codes.
        int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
        if (read)
            reader = xmlReaderForIO(ReadCallback, CloseCallback, this, nullptr, nullptr, options);
        else
            reader = xmlReaderForMemory(buffer.data(), static_cast<int>(buffer.size()), nullptr,
                                        nullptr, options);
        return reader ? S_OK : E_OUTOFMEMORY;
    }
    // False before the first Read, after the end and after a failure. The accessors test it, which
    // is why they give empty values at those times.
    bool Ready() const { return reader && started && !eof && SUCCEEDED(failure); }
};

IXmlReader::IXmlReader() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr can destroy Impl only where the type is complete.
IXmlReader::~IXmlReader() = default;

HRESULT CreateXmlReader(IXmlReaderPtr& reader) {
    try {
        reader = IXmlReaderPtr(new IXmlReader());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT IXmlReader::SetInput(XmlReadFn read) {
    if (!read)
        return E_INVALIDARG;
    Impl& m = *impl_;
    m.Reset();
    m.read = std::move(read);
    m.haveInput = true;
    return S_OK;
}

// Copies the bytes, so the caller's view need not outlive the call.
HRESULT IXmlReader::SetInputBuffer(std::string_view bytes) {
    Impl& m = *impl_;
    m.Reset();
    m.buffer.assign(bytes);
    m.haveInput = true;
    return S_OK;
}

HRESULT IXmlReader::SetInputFile(std::u16string_view path) {
    return SetInputFile(text::Utf16ToUtf8(path));
}

HRESULT IXmlReader::SetInputFile(const std::string& path) {
    // The file is read whole before the current input is touched, so a failed open or read leaves
    // the earlier input in place.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return STG_E_FILENOTFOUND;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return HRESULT_FROM_WIN32(ERROR_READ_FAULT);
    return SetInputBuffer(bytes);
}

HRESULT IXmlReader::SetProperty(UINT property, LONG_PTR value) {
    switch (property) {
    case XmlReaderProperty_DtdProcessing:
        if (value != 0 && value != 1)
            return E_INVALIDARG;
        // 0 prohibits document types, which is the initial state, and 1 admits them. Read consults
        // the flag as nodes arrive, so a change also affects a document in progress.
        impl_->prohibitDtd = value == 0;
        return S_OK;
    case XmlReaderProperty_MaxElementDepth:
        // Out-of-range values are no error: 0 and 5000 both give 1000, while 64 stays 64.
        impl_->maxDepth =
            value <= 0 || value > kDefaultMaxDepth ? kDefaultMaxDepth : static_cast<LONG>(value);
        return S_OK;
    default:
        return E_INVALIDARG;
    }
}

HRESULT IXmlReader::Read(XmlNodeType* nodeType) {
    Impl& m = *impl_;
    if (nodeType)
        *nodeType = XmlNodeType_None;
    if (FAILED(m.failure))
        return m.failure;
    if (!m.haveInput)
        return E_UNEXPECTED;
    if (m.eof)
        return S_FALSE;
    if (!m.reader) {
        HRESULT hr = m.Open();
        if (FAILED(hr))
            return m.failure = hr;
    }
    // Has to be set before NodeType is called below, because that goes through Ready.
    m.started = true;
    int rc = xmlTextReaderRead(m.reader);
    if (rc < 0)
        return m.failure = WC_E_SYNTAX;
    if (rc == 0) {
        // Zero normally means the end of the document; the state is checked too, so that a parse
        // error is not taken for a normal end.
        if (xmlTextReaderReadState(m.reader) == XML_TEXTREADER_MODE_ERROR)
            return m.failure = WC_E_SYNTAX;
        m.eof = true;
        return S_FALSE;
    }
    int type = xmlTextReaderNodeType(m.reader);
    if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
        if (m.prohibitDtd)
            return m.failure = WC_E_DTDPROHIBITED;
        // Even where document types are admitted, one that declares general or parameter entities
        // is refused.
        auto* dtd = reinterpret_cast<xmlDtdPtr>(xmlTextReaderCurrentNode(m.reader));
        if (dtd && (dtd->entities || dtd->pentities))
            return m.failure = WC_E_DTDPROHIBITED;
    }
    // The options in Open do not ask for entity substitution, so a reference to an entity outside
    // the predefined ones can arrive as a node of its own.
    if (type == XML_READER_TYPE_ENTITY_REFERENCE)
        return m.failure = WC_E_DTDPROHIBITED;
    if (type == XML_READER_TYPE_ELEMENT && xmlTextReaderDepth(m.reader) >= m.maxDepth)
        return m.failure = NC_E_DEPTH;
    if (nodeType)
        *nodeType = NodeType();
    return S_OK;
}

XmlNodeType IXmlReader::NodeType() const {
    const Impl& m = *impl_;
    if (!m.Ready())
        return XmlNodeType_None;
    switch (xmlTextReaderNodeType(m.reader)) {
    case XML_READER_TYPE_ELEMENT:
        return XmlNodeType_Element;
    case XML_READER_TYPE_ATTRIBUTE:
        return XmlNodeType_Attribute;
    case XML_READER_TYPE_TEXT:
        return XmlNodeType_Text;
    case XML_READER_TYPE_CDATA:
        return XmlNodeType_CDATA;
    case XML_READER_TYPE_PROCESSING_INSTRUCTION:
        return XmlNodeType_ProcessingInstruction;
    case XML_READER_TYPE_COMMENT:
        return XmlNodeType_Comment;
    case XML_READER_TYPE_DOCUMENT_TYPE:
        return XmlNodeType_DocumentType;
    // Both of libxml2's whitespace kinds become one. Kinds without a counterpart here come out as
    // None.
    case XML_READER_TYPE_WHITESPACE:
    case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        return XmlNodeType_Whitespace;
    case XML_READER_TYPE_END_ELEMENT:
        return XmlNodeType_EndElement;
    default:
        return XmlNodeType_None;
    }
}

HRESULT IXmlReader::GetNodeType(XmlNodeType* nodeType) const {
    if (!nodeType)
        return E_INVALIDARG;
    *nodeType = NodeType();
    return S_OK;
}

namespace {
std::u16string Str(const xmlChar* s) {
    return s ? text::Utf8ToUtf16(C(s)) : std::u16string();
}

// Points out at the cached string without copying it. The pointer holds until the same getter runs
// again or the reader is destroyed; length counts UTF-16 units and may be null.
HRESULT Hand(const std::u16string& s, const char16_t** out, UINT* length) {
    if (!out)
        return E_INVALIDARG;
    *out = s.c_str();
    if (length)
        *length = static_cast<UINT>(s.size());
    return S_OK;
}
} // namespace

std::u16string IXmlReader::LocalName() const {
    if (!impl_->Ready())
        return {};
    int type = xmlTextReaderNodeType(impl_->reader);
    // libxml2 gives such nodes made-up names like #text and #comment, which are hidden here.
    if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
        type == XML_READER_TYPE_COMMENT || type == XML_READER_TYPE_WHITESPACE ||
        type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)
        return {};
    return Str(xmlTextReaderConstLocalName(impl_->reader));
}
std::u16string IXmlReader::Prefix() const {
    return impl_->Ready() ? Str(xmlTextReaderConstPrefix(impl_->reader)) : std::u16string();
}
std::u16string IXmlReader::NamespaceUri() const {
    return impl_->Ready() ? Str(xmlTextReaderConstNamespaceUri(impl_->reader)) : std::u16string();
}
std::u16string IXmlReader::QualifiedName() const {
    if (!impl_->Ready())
        return {};
    // Borrows LocalName's filter, so text and comments have no qualified name either.
    if (LocalName().empty())
        return {};
    return Str(xmlTextReaderConstName(impl_->reader));
}
std::u16string IXmlReader::Value() const {
    return impl_->Ready() ? Str(xmlTextReaderConstValue(impl_->reader)) : std::u16string();
}
UINT IXmlReader::Depth() const {
    if (!impl_->Ready())
        return 0;
    // The root element is at 0, and an end tag reports the depth of its start tag, which
    // IXmlWriter::WriteNode relies on. An error result of -1 becomes 0.
    int d = xmlTextReaderDepth(impl_->reader);
    return d < 0 ? 0 : static_cast<UINT>(d);
}

HRESULT IXmlReader::GetLocalName(const char16_t** name, UINT* length) const {
    impl_->localName = LocalName();
    return Hand(impl_->localName, name, length);
}
HRESULT IXmlReader::GetPrefix(const char16_t** prefix, UINT* length) const {
    impl_->prefix = Prefix();
    return Hand(impl_->prefix, prefix, length);
}
HRESULT IXmlReader::GetNamespaceUri(const char16_t** uri, UINT* length) const {
    impl_->uri = NamespaceUri();
    return Hand(impl_->uri, uri, length);
}
HRESULT IXmlReader::GetQualifiedName(const char16_t** name, UINT* length) const {
    impl_->qname = QualifiedName();
    return Hand(impl_->qname, name, length);
}
HRESULT IXmlReader::GetValue(const char16_t** value, UINT* length) const {
    impl_->value = Value();
    return Hand(impl_->value, value, length);
}

HRESULT IXmlReader::MoveToFirstAttribute() {
    if (!impl_->Ready())
        return S_FALSE;
    int rc = xmlTextReaderMoveToFirstAttribute(impl_->reader);
    // libxml2 answers 1 for moved, 0 for nothing to move to and -1 for an error. The other Move
    // methods map it the same way.
    return rc == 1 ? S_OK : rc == 0 ? S_FALSE : E_FAIL;
}
HRESULT IXmlReader::MoveToNextAttribute() {
    if (!impl_->Ready())
        return S_FALSE;
    int rc = xmlTextReaderMoveToNextAttribute(impl_->reader);
    return rc == 1 ? S_OK : rc == 0 ? S_FALSE : E_FAIL;
}
HRESULT IXmlReader::MoveToAttributeByName(const char16_t* localName, const char16_t* namespaceUri) {
    if (!localName)
        return E_INVALIDARG;
    if (!impl_->Ready())
        return S_FALSE;
    std::string local = text::Utf16ToUtf8(localName);
    int rc;
    // With a URI the match is on namespace and local name; a null or empty URI looks the name up
    // as written.
    if (namespaceUri && *namespaceUri)
        rc = xmlTextReaderMoveToAttributeNs(impl_->reader, X(local),
                                            X(text::Utf16ToUtf8(namespaceUri)));
    else
        rc = xmlTextReaderMoveToAttribute(impl_->reader, X(local));
    return rc == 1 ? S_OK : rc == 0 ? S_FALSE : E_FAIL;
}
HRESULT IXmlReader::MoveToElement() {
    if (!impl_->Ready())
        return S_FALSE;
    int rc = xmlTextReaderMoveToElement(impl_->reader);
    return rc == 1 ? S_OK : rc == 0 ? S_FALSE : E_FAIL;
}
HRESULT IXmlReader::GetAttributeCount(UINT* count) const {
    if (!count)
        return E_INVALIDARG;
    // libxml2 counts namespace declarations as attributes, in line with what the Move methods
    // visit.
    int c = impl_->Ready() ? xmlTextReaderAttributeCount(impl_->reader) : 0;
    *count = c < 0 ? 0 : static_cast<UINT>(c);
    return S_OK;
}
HRESULT IXmlReader::GetDepth(UINT* depth) const {
    if (!depth)
        return E_INVALIDARG;
    *depth = Depth();
    return S_OK;
}
BOOL IXmlReader::IsEmptyElement() const {
    // True for a self-closing tag, after which Read delivers no separate EndElement.
    return impl_->Ready() && xmlTextReaderIsEmptyElement(impl_->reader) == 1;
}
BOOL IXmlReader::IsEOF() const {
    return impl_->eof;
}
HRESULT IXmlReader::GetLineNumber(UINT* line) const {
    if (!line)
        return E_INVALIDARG;
    // Tests reader and not Ready, so the position is still available after a failure, to tell
    // where parsing stopped.
    int l = impl_->reader ? xmlTextReaderGetParserLineNumber(impl_->reader) : 0;
    *line = l < 0 ? 0 : static_cast<UINT>(l);
    return S_OK;
}
HRESULT IXmlReader::GetLinePosition(UINT* column) const {
    if (!column)
        return E_INVALIDARG;
    int c = impl_->reader ? xmlTextReaderGetParserColumnNumber(impl_->reader) : 0;
    *column = c < 0 ? 0 : static_cast<UINT>(c);
    return S_OK;
}

} // namespace xml
