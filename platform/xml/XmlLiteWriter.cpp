// IXmlWriter over libxml2's text writer, with the namespace scope kept here so that a prefix
// already declared by an ancestor is not declared again.
#include "platform/text/Text.h"
#include "platform/xml/XmlInternal.h"
#include "platform/xml/XmlLite.h"

#include <libxml/xmlIO.h>
#include <libxml/xmlwriter.h>

#include <cstdio>
#include <vector>

namespace xml {

using namespace detail;

namespace {
// Null and empty both become an empty string, so callers that must tell them apart test the
// pointer themselves.
std::string U8(const char16_t* s) {
    return s ? text::Utf16ToUtf8(s) : std::string();
}
} // namespace

// Connects libxml2's text writer to one of three sinks: a caller's string, a file or a callback.
// Data goes from a Write method into libxml2's buffer and, when that is flushed, through
// WriteCallback to Sink. A non-null writer means an output is open. scopes has one entry per open
// element, so the start and end methods must keep it in step with libxml2's own element stack.
struct IXmlWriter::Impl {
    XmlWriteFn write;
    // Not owned. The string must live until another output is set or the writer is destroyed,
    // since Close still flushes into it.
    std::string* buffer = nullptr;
    FILE* file = nullptr;
    std::string filePath;
    xmlTextWriterPtr writer = nullptr;
    bool indent = false;
    bool bom = false;
    bool omitDeclaration = false;
    // Stays set until a new output is chosen, so a write that failed during a late flush still
    // reaches the next call that goes through Check.
    bool sinkFailed = false;
    // Namespace declarations per open element: prefix, uri.
    std::vector<std::vector<std::pair<std::string, std::string>>> scopes;

    ~Impl() { Close(); }
    void Close() {
        if (writer) {
            // Flushing and freeing push the remaining bytes through WriteCallback, so the sink and
            // the file must stay intact until both are done.
            xmlTextWriterFlush(writer);
            xmlFreeTextWriter(writer); // closes the output buffer
        }
        writer = nullptr;
        if (file)
            std::fclose(file);
        file = nullptr;
        scopes.clear();
    }
    HRESULT Sink(const char* data, size_t size) {
        if (buffer) {
            buffer->append(data, size);
            return S_OK;
        }
        if (!filePath.empty()) {
            // Opened at the first bytes and not in SetOutputFile, so a path that cannot be written
            // shows up as a failed write. Opening also truncates an existing file.
            if (!file)
                file = std::fopen(filePath.c_str(), "wb");
            if (!file || std::fwrite(data, 1, size, file) != size)
                return E_ACCESSDENIED;
            return S_OK;
        }
        if (write)
            return write(data, static_cast<ULONG>(size));
        return E_UNEXPECTED;
    }
    static int WriteCallback(void* ctx, const char* data, int len) {
        auto* self = static_cast<Impl*>(ctx);
        if (FAILED(self->Sink(data, static_cast<size_t>(len)))) {
            // libxml2 only learns that the write failed; the flag lets Check report E_FAIL instead
            // of WR_E_INVALIDACTION.
            self->sinkFailed = true;
            return -1;
        }
        return len;
    }
    static int CloseCallback(void*) { return 0; }
    HRESULT Open() {
        EnsureLibxml();
        xmlOutputBufferPtr out =
            xmlOutputBufferCreateIO(WriteCallback, CloseCallback, this, nullptr);
        if (!out)
            return E_OUTOFMEMORY;
        writer = xmlNewTextWriter(out);
        if (!writer) {
            // The writer takes over the output buffer only when it is created successfully, so on
            // this path the buffer has to be closed by hand.
            xmlOutputBufferClose(out);
            return E_OUTOFMEMORY;
        }
        // Indentation may have been requested before there was a writer to apply it to.
        if (indent)
            xmlTextWriterSetIndent(writer, 1);
        return S_OK;
    }
    HRESULT Check(int rc) const {
        // Output is buffered, so the failed write may stem from an earlier call than the one that
        // returned rc.
        if (sinkFailed)
            return E_FAIL;
        return rc < 0 ? WR_E_INVALIDACTION : S_OK;
    }
    // The URI `prefix` maps to in scope; nullptr when unmapped.
    const std::string* Lookup(const std::string& prefix) const {
        // The namespace standard binds this prefix without a declaration, so it is never in scopes
        // by necessity.
        if (prefix == "xml") {
            static const std::string xmlNs = "http://www.w3.org/XML/1998/namespace";
            return &xmlNs;
        }
        // Innermost element first, so a redeclared prefix hides the outer one. The result points
        // into scopes and is good until they change.
        for (auto s = scopes.rbegin(); s != scopes.rend(); ++s)
            for (const auto& [p, u] : *s)
                if (p == prefix)
                    return &u;
        return nullptr;
    }
    // Finds a prefix that can stand for uri at this point. The default namespace is passed over
    // because it does not apply to attributes. Comparing addresses rules out hidden prefixes: if
    // an outer element maps a to X and an inner one maps a to Y, a search for X meets the outer a,
    // but Lookup returns the string holding Y, so a is refused.
    const std::string* PrefixFor(const std::string& uri) const {
        for (auto s = scopes.rbegin(); s != scopes.rend(); ++s)
            for (const auto& [p, u] : *s)
                if (u == uri && !p.empty() && Lookup(p) == &u)
                    return &p;
        return nullptr;
    }
    // Looks at the innermost element alone; a declaration further out does not prevent a new one
    // here.
    bool DeclaredHere(const std::string& prefix) const {
        if (scopes.empty())
            return false;
        for (const auto& [p, u] : scopes.back())
            if (p == prefix)
                return true;
        return false;
    }
    HRESULT Declare(const std::string& prefix, const std::string& uri) {
        // A prefix can be declared once per element, and the first declaration stands. Copying a
        // node depends on this: WriteStartElement may declare the prefix, and the source's own
        // xmlns attribute that follows is then dropped.
        if (DeclaredHere(prefix))
            return S_OK;
        if (scopes.empty())
            return WR_E_INVALIDACTION;
        scopes.back().emplace_back(prefix, uri);
        std::string name = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
        // Written as an ordinary attribute, so the start tag must still be open.
        return Check(xmlTextWriterWriteAttribute(writer, X(name), X(uri)));
    }
};

IXmlWriter::IXmlWriter() : impl_(std::make_unique<Impl>()) {}
IXmlWriter::~IXmlWriter() = default;

HRESULT CreateXmlWriter(IXmlWriterPtr& writer) {
    try {
        writer = IXmlWriterPtr(new IXmlWriter());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT IXmlWriter::SetOutput(XmlWriteFn write) {
    if (!write)
        return E_INVALIDARG;
    Impl& m = *impl_;
    // Close flushes the previous document and so must run while the old sink is still set.
    // sinkFailed is cleared afterwards because that flush can set it. The other two output setters
    // keep the same order.
    m.Close();
    m.buffer = nullptr;
    m.filePath.clear();
    m.write = std::move(write);
    m.sinkFailed = false;
    return m.Open();
}

HRESULT IXmlWriter::SetOutputBuffer(std::string* buffer) {
    if (!buffer)
        return E_INVALIDARG;
    Impl& m = *impl_;
    m.Close();
    m.write = nullptr;
    m.filePath.clear();
    m.buffer = buffer;
    m.sinkFailed = false;
    return m.Open();
}

HRESULT IXmlWriter::SetOutputFile(const std::string& path) {
    if (path.empty())
        return E_INVALIDARG;
    Impl& m = *impl_;
    m.Close();
    m.write = nullptr;
    m.buffer = nullptr;
    m.filePath = path;
    m.sinkFailed = false;
    return m.Open();
}

HRESULT IXmlWriter::SetProperty(UINT property, LONG_PTR value) {
    Impl& m = *impl_;
    switch (property) {
    case XmlWriterProperty_Indent:
        m.indent = value != 0;
        // Takes effect at once on an open writer, whereas the byte order mark and declaration
        // settings are consulted in WriteStartDocument.
        if (m.writer)
            xmlTextWriterSetIndent(m.writer, m.indent ? 1 : 0);
        return S_OK;
    case XmlWriterProperty_ByteOrderMark:
        m.bom = value != 0;
        return S_OK;
    case XmlWriterProperty_OmitXmlDeclaration:
        m.omitDeclaration = value != 0;
        return S_OK;
    // Accepted without effect.
    case XmlWriterProperty_MultiLanguage:
    case XmlWriterProperty_ConformanceLevel:
        return S_OK;
    default:
        return E_INVALIDARG;
    }
}

// Belongs at the start of a method that returns HRESULT: it defines m for the rest of the body and
// leaves with E_UNEXPECTED when no output is open.
#define FOLIOPORT_NEED_WRITER()                                                                    \
    Impl& m = *impl_;                                                                              \
    if (!m.writer)                                                                                 \
        return E_UNEXPECTED;

HRESULT IXmlWriter::WriteStartDocument(XmlStandalone standalone) {
    FOLIOPORT_NEED_WRITER();
    if (m.bom) {
        // Goes straight to the sink, ahead of whatever libxml2 still buffers, so
        // WriteStartDocument has to come before other output. The mark is written even if the
        // declaration is omitted.
        HRESULT hr = m.Sink("\xEF\xBB\xBF", 3);
        if (FAILED(hr))
            return hr;
    }
    if (m.omitDeclaration)
        return S_OK;
    // A value other than yes or no leaves the standalone part out of the declaration.
    const char* sa = standalone == XmlStandalone_Yes  ? "yes"
                     : standalone == XmlStandalone_No ? "no"
                                                      : nullptr;
    return m.Check(xmlTextWriterStartDocument(m.writer, "1.0", "UTF-8", sa));
}

HRESULT IXmlWriter::WriteEndDocument() {
    FOLIOPORT_NEED_WRITER();
    HRESULT hr = S_OK;
    // Elements may still be open at this point. Each successful call pops one scope, so the loop
    // ends.
    while (!m.scopes.empty() && SUCCEEDED(hr))
        hr = WriteEndElement();
    if (FAILED(hr))
        return hr;
    return Flush();
}

// A null prefix with a URI leaves the choice to the writer: it takes a prefix already in scope for
// that URI, or else no prefix. An empty prefix asks for none. A null URI writes the name as given
// and declares nothing.
HRESULT IXmlWriter::WriteStartElement(const char16_t* prefix, const char16_t* localName,
                                      const char16_t* namespaceUri) {
    FOLIOPORT_NEED_WRITER();
    if (!localName || !*localName)
        return E_INVALIDARG;
    std::string p = U8(prefix), local = U8(localName);
    bool hasUri = namespaceUri != nullptr;
    std::string uri = U8(namespaceUri);
    if (hasUri && !prefix) {
        if (const std::string* found = m.PrefixFor(uri))
            p = *found;
    }
    std::string qname = p.empty() ? local : p + ":" + local;
    HRESULT hr = m.Check(xmlTextWriterStartElement(m.writer, X(qname)));
    if (FAILED(hr))
        return hr;
    // Pushed after libxml2 has accepted the element, and before Declare, which records into the
    // innermost scope.
    m.scopes.emplace_back();
    if (hasUri) {
        const std::string* current = m.Lookup(p);
        // An unmapped prefix is declared unless prefix and URI are both empty, as having no
        // namespace is the starting state. A mapped one is declared when its URI differs: an
        // element with empty prefix and URI below a default namespace X gets xmlns="" to leave X.
        if (!current ? !(p.empty() && uri.empty()) : *current != uri)
            return m.Declare(p, uri);
    }
    return S_OK;
}

HRESULT IXmlWriter::WriteEndElement() {
    FOLIOPORT_NEED_WRITER();
    if (m.scopes.empty())
        return WR_E_INVALIDACTION;
    // The element's declarations go out of scope with it. If nothing was written after the start
    // tag, libxml2 uses the self-closing form.
    m.scopes.pop_back();
    return m.Check(xmlTextWriterEndElement(m.writer));
}

HRESULT IXmlWriter::WriteFullEndElement() {
    FOLIOPORT_NEED_WRITER();
    if (m.scopes.empty())
        return WR_E_INVALIDACTION;
    m.scopes.pop_back();
    // Writes a separate end tag even for an element without content.
    return m.Check(xmlTextWriterFullEndElement(m.writer));
}

HRESULT IXmlWriter::WriteAttributeString(const char16_t* prefix, const char16_t* localName,
                                         const char16_t* namespaceUri, const char16_t* value) {
    FOLIOPORT_NEED_WRITER();
    if (!localName || !*localName)
        return E_INVALIDARG;
    std::string p = U8(prefix), local = U8(localName), v = U8(value);
    // Declarations go through Declare so that scopes learns of them and later elements do not
    // repeat them.
    if (p == "xmlns")
        return m.Declare(local, v);
    if (p.empty() && local == "xmlns")
        return m.Declare("", v);
    if (namespaceUri && *namespaceUri) {
        std::string uri = U8(namespaceUri);
        if (p.empty()) {
            if (const std::string* found = m.PrefixFor(uri))
                p = *found;
        } else {
            const std::string* current = m.Lookup(p);
            // The missing or differing declaration goes onto the same start tag, ahead of the
            // attribute that uses it.
            if (!current || *current != uri) {
                HRESULT hr = m.Declare(p, uri);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    std::string qname = p.empty() ? local : p + ":" + local;
    return m.Check(xmlTextWriterWriteAttribute(m.writer, X(qname), X(v)));
}

HRESULT IXmlWriter::WriteElementString(const char16_t* prefix, const char16_t* localName,
                                       const char16_t* namespaceUri, const char16_t* value) {
    // A null and an empty value both end as a self-closing element, because WriteString writes
    // nothing for an empty string.
    HRESULT hr = WriteStartElement(prefix, localName, namespaceUri);
    if (SUCCEEDED(hr) && value)
        hr = WriteString(value);
    if (SUCCEEDED(hr))
        hr = WriteEndElement();
    return hr;
}

HRESULT IXmlWriter::WriteString(const char16_t* text) {
    FOLIOPORT_NEED_WRITER();
    std::string t = U8(text);
    // Even an empty write would make libxml2 finish the start tag, and WriteEndElement could then
    // no longer use the self-closing form.
    if (t.empty())
        return S_OK;
    return m.Check(xmlTextWriterWriteString(m.writer, X(t)));
}

HRESULT IXmlWriter::WriteWhitespace(const char16_t* whitespace) {
    return WriteString(whitespace);
}

// The text goes out unescaped, so the caller must supply well-formed markup. Declarations inside
// it are not entered in scopes, and later lookups do not know their prefixes.
HRESULT IXmlWriter::WriteRaw(const char16_t* data) {
    FOLIOPORT_NEED_WRITER();
    std::string t = U8(data);
    if (t.empty())
        return S_OK;
    return m.Check(xmlTextWriterWriteRaw(m.writer, X(t)));
}

HRESULT IXmlWriter::WriteComment(const char16_t* text) {
    FOLIOPORT_NEED_WRITER();
    return m.Check(xmlTextWriterWriteComment(m.writer, X(U8(text))));
}

HRESULT IXmlWriter::WriteCData(const char16_t* text) {
    FOLIOPORT_NEED_WRITER();
    return m.Check(xmlTextWriterWriteCDATA(m.writer, X(U8(text))));
}

HRESULT IXmlWriter::WriteProcessingInstruction(const char16_t* name, const char16_t* text) {
    FOLIOPORT_NEED_WRITER();
    if (!name || !*name)
        return E_INVALIDARG;
    // libxml2 refuses xml as a target; the declaration is the business of WriteStartDocument.
    return m.Check(xmlTextWriterWritePI(m.writer, X(U8(name)), X(U8(text))));
}

// Copies the attributes of the reader's element onto the open start tag, namespace declarations
// included. libxml2 reports those with the prefix xmlns or the bare name xmlns, which
// WriteAttributeString recognises.
HRESULT IXmlWriter::WriteAttributes(IXmlReader* reader, BOOL) {
    if (!reader)
        return E_INVALIDARG;
    HRESULT hr = reader->MoveToFirstAttribute();
    while (hr == S_OK) {
        std::u16string prefix = reader->Prefix(), local = reader->LocalName(),
                       uri = reader->NamespaceUri(), value = reader->Value();
        HRESULT w = WriteAttributeString(prefix.empty() ? nullptr : prefix.c_str(), local.c_str(),
                                         uri.empty() ? nullptr : uri.c_str(), value.c_str());
        if (FAILED(w))
            return w;
        hr = reader->MoveToNextAttribute();
    }
    if (FAILED(hr))
        return hr;
    // Returns to the element, so that later calls on the reader see it and not its last attribute.
    reader->MoveToElement();
    return S_OK;
}

// Writes the current node alone and does not advance the reader; for an element that means the
// start tag with its attributes.
HRESULT IXmlWriter::WriteNodeShallow(IXmlReader* reader, BOOL writeDefaultAttributes) {
    if (!reader)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    switch (reader->NodeType()) {
    case XmlNodeType_Element: {
        std::u16string prefix = reader->Prefix(), local = reader->LocalName(),
                       uri = reader->NamespaceUri();
        bool empty = reader->IsEmptyElement();
        // uri is passed even when empty, unlike the null used in WriteAttributes, so an element in
        // no namespace can undo an inherited default one.
        hr = WriteStartElement(prefix.empty() ? nullptr : prefix.c_str(), local.c_str(),
                               uri.c_str());
        if (SUCCEEDED(hr))
            hr = WriteAttributes(reader, writeDefaultAttributes);
        // The reader sends no EndElement for a self-closing element, so it is closed here.
        if (SUCCEEDED(hr) && empty)
            hr = WriteEndElement();
        return hr;
    }
    case XmlNodeType_EndElement:
        return WriteFullEndElement();
    case XmlNodeType_Text:
    case XmlNodeType_Whitespace:
        return WriteString(reader->Value().c_str());
    case XmlNodeType_CDATA:
        return WriteCData(reader->Value().c_str());
    case XmlNodeType_Comment:
        return WriteComment(reader->Value().c_str());
    case XmlNodeType_ProcessingInstruction:
        return WriteProcessingInstruction(reader->LocalName().c_str(), reader->Value().c_str());
    default:
        return S_OK; // declarations and document types have no place inside an element
    }
}

// Copies the current node with its contents and leaves the reader on the node after it, so a
// calling loop must not call Read again for that step. At the end of the input it writes nothing
// and returns S_OK.
HRESULT IXmlWriter::WriteNode(IXmlReader* reader, BOOL writeDefaultAttributes) {
    if (!reader)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    if (reader->NodeType() == XmlNodeType_None && !reader->IsEOF()) {
        // Not started: the whole document.
        while ((hr = reader->Read(nullptr)) == S_OK) {
            HRESULT w = WriteNodeShallow(reader, writeDefaultAttributes);
            if (FAILED(w))
                return w;
        }
        return FAILED(hr) ? hr : S_OK;
    }
    bool element = reader->NodeType() == XmlNodeType_Element && !reader->IsEmptyElement();
    UINT depth = reader->Depth();
    hr = WriteNodeShallow(reader, writeDefaultAttributes);
    if (FAILED(hr))
        return hr;
    if (element) {
        for (;;) {
            hr = reader->Read(nullptr);
            // Running out of input here would leave the copied element open, so S_FALSE is turned
            // into an error.
            if (hr != S_OK)
                return FAILED(hr) ? hr : WR_E_INVALIDACTION;
            HRESULT w = WriteNodeShallow(reader, writeDefaultAttributes);
            if (FAILED(w))
                return w;
            // Depth singles out the matching end tag. For an element at depth 1, the end tag of a
            // child at depth 2 is copied and the loop goes on; the one at depth 1 stops it.
            if (reader->NodeType() == XmlNodeType_EndElement && reader->Depth() == depth)
                break;
        }
    }
    hr = reader->Read(nullptr);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT IXmlWriter::Flush() {
    FOLIOPORT_NEED_WRITER();
    HRESULT hr = m.Check(xmlTextWriterFlush(m.writer));
    // The line above moved libxml2's buffer into the file; this empties the C library's buffer as
    // well. file is null as long as no bytes have reached it.
    if (SUCCEEDED(hr) && m.file && std::fflush(m.file) != 0)
        hr = E_FAIL;
    return hr;
}

} // namespace xml
