// Documents: creation, loading, saving, properties and node factories.
#include "platform/text/Text.h"
#include "platform/xml/XmlInternal.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace MSXML2 {

using namespace xml::detail;

namespace {

// Stored in parseError when load cannot read the file, which sets that case apart from a parse
// failure.
constexpr HRESULT INET_E_RESOURCE_NOT_FOUND = FOLIOPORT_HR(0x800C0005);

// Being noreturn, it can end functions that must answer a value, such as getProperty, without a
// dummy return.
[[noreturn]] void Fail(HRESULT hr, const std::string& what) {
    xml::ThrowXmlError(hr, what);
}

// xmlValidateName answers 0 for a valid name, and its second argument 0 forbids surrounding
// blanks. Colons are allowed, so a literal "w:p" passes.
void CheckName(const std::string& name) {
    if (name.empty() || xmlValidateName(X(name), 0) != 0)
        Fail(E_FAIL, "invalid XML name: " + name);
}

// Moves the namespace records that libxml2 keeps on the document itself. Nodes moved to the other
// document may still point to them, so they must not be freed along with the source.
void AppendOldNs(xmlDocPtr to, xmlDocPtr from) {
    if (!from->oldNs)
        return;
    if (!to->oldNs) {
        to->oldNs = from->oldNs;
    } else {
        xmlNsPtr last = to->oldNs;
        while (last->next)
            last = last->next;
        // Appended at the tail, so the records the target already had keep their places.
        last->next = from->oldNs;
    }
    // Without this both documents would own the list and free it twice.
    from->oldNs = nullptr;
}

} // namespace

// ---- creation ----

IXMLDOMDocument::IXMLDOMDocument(int version) : IXMLDOMNode(nullptr), state_(new State) {
    EnsureLibxml();
    state_->version = version;
    // Versions 4 and 6 start with XPath selection, version 3 with XSLPattern; setProperty can
    // change it later.
    state_->xpath = version >= 4;
    xmlDocPtr d = xmlNewDoc(BAD_CAST "1.0");
    if (!d) {
        // A constructor that throws never reaches its own destructor, so the state is released by
        // hand.
        delete state_;
        throw std::bad_alloc();
    }
    // Back pointer from the libxml2 document to this object; LastRelease clears it before the tree
    // is freed.
    d->_private = this;
    node_ = d;
    state_->doc = d;
    state_->parseError = IXMLDOMParseErrorPtr(new IXMLDOMParseError);
}

void IXMLDOMDocument::shareNames() {
    ShareNames(state_->doc);
}

// Makes both documents use one name dictionary. A null argument, the document itself, or a
// dictionary already common to both changes nothing; a different dictionary of its own raises
// E_INVALIDARG.
void IXMLDOMDocument::shareNamesWith(IXMLDOMDocument* other) {
    xmlDocPtr d = state_->doc;
    if (!other || other == this)
        return;
    // The other document may not have a dictionary yet, so it is given one before it can be
    // shared.
    if (!other->state_->doc->dict)
        other->shareNames();
    xmlDictPtr dict = other->state_->doc->dict;
    if (d->dict == dict)
        return;
    // Names already in a dictionary of this document's own stay with it.
    if (d->dict)
        xml::ThrowXmlError(E_INVALIDARG, "the document shares its names already");
    d->dict = dict;
    // Each document drops one reference when it is freed, so the second holder needs a reference
    // of its own.
    xmlDictReference(dict);
    ShareNames(d);
}

IXMLDOMDocument::~IXMLDOMDocument() {
    delete state_;
}

void IXMLDOMDocument::LastRelease() noexcept {
    // Every node proxy holds its document, so no detached node of this document is left.
    xmlDocPtr d = state_->doc;
    // The order matters: first the back pointer, so the libxml2 document no longer leads to an
    // object being torn down, then the tree, and last this object, whose destructor deletes the
    // state.
    d->_private = nullptr;
    xmlFreeDoc(d);
    delete this;
}

// The constructor is protected, so creation goes through this friend class.
IXMLDOMDocumentPtr DomAccess::NewDocument(int version) {
    return IXMLDOMDocumentPtr(new IXMLDOMDocument(version));
}

IXMLDOMDocumentPtr CreateDOMDocument() {
    return DomAccess::NewDocument(3);
}

// The converted string is a temporary that lives until the call ends, which is long enough for the
// view passed on. The other forwarding overloads here rely on the same rule.
HRESULT CreateDOMDocument(std::string_view progIdOrClsid, IXMLDOMDocumentPtr& document) {
    return CreateDOMDocument(std::u16string_view(ToUtf16(progIdOrClsid)), document);
}

// The handle is nulled first, so any failure leaves it null. The identifier is compared in lower
// case: "MSXML2.DOMDocument.6.0" gives version 6, while an unlisted one leaves the version 0 and
// answers REGDB_E_CLASSNOTREG.
HRESULT CreateDOMDocument(std::u16string_view progIdOrClsid, IXMLDOMDocumentPtr& document) {
    document = nullptr;
    std::string id = text::AsciiLower(ToUtf8(progIdOrClsid));
    int version = 0;
    if (id == "msxml2.domdocument" || id == "msxml2.domdocument.3.0" || id == "microsoft.xmldom" ||
        id == "msxml.domdocument" || id == "msxml2.freethreadeddomdocument" ||
        id == "msxml2.freethreadeddomdocument.3.0" ||
        id == "{2933bf90-7b36-11d2-b20e-00c04f983e60}" ||
        id == "{f6d90f11-9c73-11d3-b32e-00c04f990bb4}" ||
        id == "{f5078f1b-c551-11d3-89b9-0000f81fe221}")
        version = 3;
    else if (id == "msxml2.domdocument.4.0" || id == "{88d969c0-f192-11d4-a65f-0040963251e5}")
        version = 4;
    else if (id == "msxml2.domdocument.6.0" || id == "{88d96a05-f192-11d4-a65f-0040963251e5}")
        version = 6;
    if (!version)
        return REGDB_E_CLASSNOTREG;
    try {
        document = DomAccess::NewDocument(version);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// ---- loading and saving ----

namespace {

// Empties the document but keeps the document node itself. Each child is unlinked before it is
// offered for freeing, so one that a caller still holds can live on detached.
void ClearContent(xmlDocPtr doc) {
    DomAccess::Touch(reinterpret_cast<xmlNodePtr>(doc));
    // Reads the head afresh each round; a saved next pointer is not needed, since unlinking
    // advances the list.
    while (xmlNodePtr c = doc->children) {
        xmlUnlinkNode(c);
        FreeIfUnreferenced(c);
    }
}

// Moves the parsed content into the lasting document and frees the source, so the caller must not
// use `from` afterwards.
void Transplant(xmlDocPtr from, xmlDocPtr to, const std::string& declaration) {
    AppendOldNs(to, from);
    xmlNodePtr c = from->children;
    // The source must forget its children before xmlFreeDoc, which would otherwise free nodes that
    // now belong to the target.
    from->children = from->last = nullptr;
    // The internal subset is reachable both from this field and from the child list, so both
    // references have to leave the source.
    if (from->intSubset) {
        to->intSubset = from->intSubset;
        from->intSubset = nullptr;
    }
    while (c) {
        // Saved before the links are cleared and the node is joined to its new siblings.
        xmlNodePtr next = c->next;
        c->next = c->prev = nullptr;
        LinkChild(reinterpret_cast<xmlNodePtr>(to), c, nullptr);
        xmlSetTreeDoc(c, to);
        c = next;
    }
    // The declaration arrives apart from the tree and is rebuilt as a processing instruction in
    // front of the other children. SaveEncoding later reads the encoding from it.
    if (!declaration.empty()) {
        xmlNodePtr pi = xmlNewDocPI(to, BAD_CAST "xml", X(declaration));
        if (pi)
            LinkChild(reinterpret_cast<xmlNodePtr>(to), pi, to->children);
    }
    xmlFreeDoc(from);
}

} // namespace

// Shared end of load and loadXML. The outcome goes into a parse error object and the content into
// the existing libxml2 document, which stays the same one because this object and its nodes refer
// to it.
static bool LoadBytes(IXMLDOMDocument::State& s, std::string_view bytes, bool utf8Only,
                      const std::string& url) {
    ParseOutcome o = SafeParse(bytes, utf8Only, s.preserveWhiteSpace,
                               url.empty() ? nullptr : url.c_str(), s.doc->dict);
    // Runs whether or not parsing succeeded, which is why a failed load leaves an empty document.
    ClearContent(s.doc);
    IXMLDOMParseErrorPtr error(new IXMLDOMParseError);
    // Each load gets a new error object, so a handle taken after an earlier load keeps its old
    // details. Left at its defaults, it means success.
    s.parseError = error;
    if (FAILED(o.hr) || !o.doc) {
        // A result code that reports success without a document still counts as failure, under the
        // general parse error.
        error->errorCode_ = FAILED(o.hr) ? o.hr : xml::XML_E_PARSEERROR;
        error->reason_ = ToUtf16(o.reason);
        error->line_ = o.line;
        error->linepos_ = o.column;
        error->filepos_ = o.filepos;
        error->srcText_ = ToUtf16(o.srcText);
        error->url_ = ToUtf16(url);
        return false;
    }
    Transplant(o.doc, s.doc, o.declaration);
    // Reached only on success, so a failed load keeps the former url. loadXML passes an empty one,
    // which clears it.
    s.url = ToUtf16(url);
    return true;
}

bool IXMLDOMDocument::load(std::u16string_view path) {
    return load(std::string_view(ToUtf8(path)));
}

bool IXMLDOMDocument::load(std::string_view path) {
    std::string p(path);
    std::ifstream in(p, std::ios::binary);
    std::string bytes;
    if (in) {
        // In blocks, not character by character: books run to tens of megabytes.
        char block[1 << 16];
        // The last block usually comes short: read then fails, but gcount still tells how much
        // arrived. A file of 70000 bytes gives 65536, then 4464, then 0, which ends the loop.
        while (in.read(block, sizeof block) || in.gcount() > 0)
            bytes.append(block, static_cast<size_t>(in.gcount()));
    }
    // Reading to the end also sets the fail state, but together with eof. Failure without eof
    // means the file could not be opened or read.
    if (!in && !in.eof()) {
        ClearContent(state_->doc);
        IXMLDOMParseErrorPtr error(new IXMLDOMParseError);
        error->errorCode_ = INET_E_RESOURCE_NOT_FOUND;
        error->reason_ = u"The system cannot locate the object specified.";
        error->url_ = ToUtf16(p);
        state_->parseError = error;
        return false;
    }
    // Here the encoding is left to the bytes; loadXML passes true instead, because its text is
    // UTF-8 by then, whatever its declaration names.
    return LoadBytes(*state_, bytes, false, p);
}

bool IXMLDOMDocument::loadXML(std::u16string_view text) {
    return LoadBytes(*state_, ToUtf8(text), true, {});
}

bool IXMLDOMDocument::loadXML(std::string_view utf8) {
    return LoadBytes(*state_, utf8, true, {});
}

namespace {

// The encoding the document's own declaration names, UTF-8 when none.
std::string SaveEncoding(xmlDocPtr doc) {
    // Only top-level nodes are searched and the first "xml" instruction decides; if it names no
    // encoding, UTF-8 is used.
    for (xmlNodePtr c = doc->children; c; c = c->next)
        if (c->type == XML_PI_NODE && xmlStrEqual(c->name, BAD_CAST "xml")) {
            std::string declared = DeclaredEncoding(c->content ? C(c->content) : "");
            if (!declared.empty())
                return declared;
            break;
        }
    return "UTF-8";
}

// libxml2 expects the number of bytes taken or -1, so a short write is reported as an error.
int WriteToFile(void* context, const char* buffer, int len) {
    return std::fwrite(buffer, 1, static_cast<size_t>(len), static_cast<FILE*>(context)) ==
                   static_cast<size_t>(len)
               ? len
               : -1;
}

} // namespace

// UTF-8 documents try SerializeUtf8 first. If it declines, or for another encoding, the whole text
// is made by SerializeDocument, and its assignment discards whatever the first attempt had
// gathered.
std::string IXMLDOMDocument::saveToString() const {
    std::string encoding = SaveEncoding(state_->doc);
    std::string bytes;
    // Made in pieces and appended: the result grows without touching spare room, so a large
    // part is held about once.
    std::string chunk;
    // Clearing the piece lets the serialiser fill the same buffer again; answering true tells it
    // to go on.
    auto append = [&bytes](std::string& piece) {
        bytes += piece;
        piece.clear();
        return true;
    };
    if (text::EqualsNoCase(encoding, "UTF-8") && SerializeUtf8(state_->doc, chunk, append))
        return bytes;
    bytes = SerializeDocument(state_->doc, encoding.c_str());
    // "UTF-16" needs a byte-order mark, here the little-endian one, added only if the serialiser
    // has not written it already.
    if (text::EqualsNoCase(encoding, "UTF-16") && bytes.substr(0, 2) != "\xFF\xFE")
        bytes.insert(0, "\xFF\xFE");
    return bytes;
}

// Streams UTF-8 straight to the sink and hands other encodings over as one string. The fallback
// sends the document from its start, so it relies on SerializeUtf8 declining before any piece has
// been passed on.
void IXMLDOMDocument::saveTo(const std::function<bool(std::string_view)>& sink) const {
    std::string encoding = SaveEncoding(state_->doc);
    if (text::EqualsNoCase(encoding, "UTF-8")) {
        std::string chunk;
        bool failed = false;
        auto pass = [&sink](std::string& piece) {
            bool taken = sink(piece);
            piece.clear();
            return taken;
        };
        if (SerializeUtf8(state_->doc, chunk, pass, &failed))
            return;
        // Tells a sink that refused a piece from a serialiser that declined the document; only the
        // second goes on to the fallback.
        if (failed)
            Fail(HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), "the document's bytes were refused");
    }
    if (!sink(saveToString()))
        Fail(HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), "the document's bytes were refused");
}

void IXMLDOMDocument::save(std::u16string_view path) const {
    save(std::string_view(ToUtf8(path)));
}

// Writes by one of three routes: the UTF-8 serialiser, libxml2's own streaming, or, for "UTF-16",
// bytes prepared beforehand. Two flags keep write errors apart from serialising errors until the
// file is closed.
void IXMLDOMDocument::save(std::string_view path) const {
    std::string p(path);
    std::string encoding = SaveEncoding(state_->doc);
    bool streamed = !text::EqualsNoCase(encoding, "UTF-16");
    // UTF-16 may need a byte-order mark in front; other encodings stream straight into the
    // file, so a large document is never held twice in memory. An unknown encoding fails
    // before the file is touched.
    std::string bytes;
    // Everything that can fail without the file is done before fopen, since opening with "wb"
    // empties an existing file. The handler is looked up only to prove the encoding is known and
    // is closed at once.
    if (!streamed)
        bytes = saveToString();
    else if (xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str()))
        xmlCharEncCloseFunc(handler);
    else
        Fail(E_INVALIDARG, "unknown encoding: " + encoding);
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f)
        Fail(E_ACCESSDENIED, "cannot write " + p);
    bool ok = true, serialised = true;
    bool fast = false;
    if (text::EqualsNoCase(encoding, "UTF-8")) {
        std::string chunk;
        bool failed = false;
        fast = SerializeUtf8(
            state_->doc, chunk,
            [f](std::string& c) {
                bool written = std::fwrite(c.data(), 1, c.size(), f) == c.size();
                c.clear();
                return written;
            },
            &failed);
        // After a write error `fast` is set too, so that the libxml2 route does not start over on
        // the same file; `ok` carries the error to the end.
        if (failed) {
            fast = true;
            ok = false;
        }
    }
    if (!fast && streamed) {
        // The tree already holds its declaration as a node, so libxml2 is told not to write one of
        // its own.
        xmlSaveCtxtPtr save = xmlSaveToIO(WriteToFile, nullptr, f, encoding.c_str(),
                                          XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
        long rc = save ? xmlSaveDoc(save, state_->doc) : -1;
        // Closing flushes what libxml2 still buffers, so a failure here counts as a write error.
        if (save && xmlSaveClose(save) < 0)
            ok = false;
        serialised = rc >= 0;
    } else if (!fast) {
        ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    // fclose stands first, so the file is closed even when an earlier write failed. Its result
    // matters too, because buffered data may reach the disk only now.
    ok = std::fclose(f) == 0 && ok;
    // A document that could not be serialised leaves no partial file behind.
    if (!serialised) {
        std::remove(p.c_str());
        Fail(E_FAIL, "the document could not be serialised");
    }
    if (!ok)
        Fail(HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), "cannot write " + p);
}

IXMLDOMParseErrorPtr IXMLDOMDocument::parseError() const {
    return state_->parseError;
}
std::u16string IXMLDOMDocument::url() const {
    return state_->url;
}

// ---- properties ----

IXMLDOMElementPtr IXMLDOMDocument::documentElement() const {
    // Callers here, such as putref_documentElement, take a null handle to mean that the document
    // has no root.
    return IXMLDOMElementPtr(DomAccess::Wrap(xmlDocGetRootElement(state_->doc)));
}

// An existing root is replaced in place, so comments and instructions around it keep their order;
// otherwise the element goes after the present children.
void IXMLDOMDocument::putref_documentElement(IXMLDOMElement* root) {
    if (!root)
        Fail(E_INVALIDARG, "no element");
    if (IXMLDOMElementPtr old = documentElement())
        replaceChild(root, old);
    else
        appendChild(root);
}

bool IXMLDOMDocument::preserveWhiteSpace() const {
    return state_->preserveWhiteSpace;
}
// Handed to the parser by the next load; content already in the tree is not parsed again.
void IXMLDOMDocument::put_preserveWhiteSpace(bool value) {
    state_->preserveWhiteSpace = value;
}
bool IXMLDOMDocument::async() const {
    return state_->async;
}
void IXMLDOMDocument::put_async(bool value) {
    state_->async = value;
}
bool IXMLDOMDocument::validateOnParse() const {
    return state_->validateOnParse;
}
void IXMLDOMDocument::put_validateOnParse(bool value) {
    state_->validateOnParse = value;
}

namespace {

// "xmlns:a='uri' xmlns:b=\"uri\"" into pairs; nullopt when malformed.
std::optional<std::vector<std::pair<std::string, std::string>>>
ParseNamespaces(std::string_view s) {
    // Pairs of prefix and URI in the order written: "xmlns:w='u' xmlns='v'" gives ("w", "u") and
    // ("", "v"). Blank input gives an empty list and not nullopt, so setting an empty value clears
    // the namespaces.
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    auto ws = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
            ++i;
    };
    for (ws(); i < s.size(); ws()) {
        // A remainder shorter than five characters simply compares unequal, and i is below the
        // size here, so substr cannot throw.
        if (s.substr(i, 5) != "xmlns")
            return std::nullopt;
        i += 5;
        std::string prefix;
        if (i < s.size() && s[i] == ':') {
            size_t start = ++i;
            while (i < s.size() && s[i] != '=' && s[i] != ' ' && s[i] != '\t')
                ++i;
            prefix = std::string(s.substr(start, i - start));
            // A colon promises a prefix, so "xmlns:='u'" is malformed, while plain "xmlns='u'" is
            // accepted with an empty one.
            if (prefix.empty())
                return std::nullopt;
        }
        ws();
        if (i >= s.size() || s[i] != '=')
            return std::nullopt;
        ++i;
        ws();
        if (i >= s.size() || (s[i] != '\'' && s[i] != '"'))
            return std::nullopt;
        // Looks for the same quote that opened the value, so the other kind may occur inside the
        // URI.
        size_t close = s.find(s[i], i + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        out.emplace_back(prefix, std::string(s.substr(i + 1, close - i - 1)));
        i = close + 1;
    }
    return out;
}

} // namespace

void IXMLDOMDocument::setProperty(std::string_view name, std::string_view value) {
    setProperty(std::u16string_view(ToUtf16(name)), std::u16string_view(ToUtf16(value)));
}

// Property names and selection languages are matched without regard to case. A rejected value
// raises before anything is stored, so the former setting stays in force.
void IXMLDOMDocument::setProperty(std::u16string_view name, std::u16string_view value) {
    std::string n = ToUtf8(name);
    std::string v = ToUtf8(value);
    if (text::EqualsNoCase(n, "SelectionLanguage")) {
        if (text::EqualsNoCase(v, "XPath"))
            state_->xpath = true;
        else if (text::EqualsNoCase(v, "XSLPattern"))
            state_->xpath = false;
        else
            Fail(E_INVALIDARG, "unknown selection language: " + v);
        return;
    }
    if (text::EqualsNoCase(n, "SelectionNamespaces")) {
        auto parsed = ParseNamespaces(v);
        if (!parsed)
            Fail(E_INVALIDARG, "malformed selection namespaces: " + v);
        state_->namespaces = std::move(*parsed);
        // The text is kept as given beside the parsed pairs, so getProperty answers exactly what
        // was set.
        state_->selectionNamespaces = std::u16string(value);
        return;
    }
    // Accepted so that callers setting them do not fail, but not stored: getProperty raises for
    // these names as for unknown ones.
    static const char* const kIgnored[] = {
        "ProhibitDTD",      "AllowDocumentFunction", "AllowXsltScript", "NewParser",
        "ResolveExternals", "ServerHTTPRequest",     "ValidateOnParse", "MaxElementDepth",
        "UseInlineSchema",  "MultipleErrorMessages"};
    for (const char* ignored : kIgnored)
        if (text::EqualsNoCase(n, ignored))
            return;
    Fail(E_INVALIDARG, "unknown property: " + n);
}

std::u16string IXMLDOMDocument::getProperty(std::u16string_view name) const {
    std::string n = ToUtf8(name);
    if (text::EqualsNoCase(n, "SelectionLanguage"))
        return state_->xpath ? u"XPath" : u"XSLPattern";
    if (text::EqualsNoCase(n, "SelectionNamespaces"))
        return state_->selectionNamespaces;
    Fail(E_INVALIDARG, "unknown property: " + n);
}

// ---- factories ----

IXMLDOMElementPtr IXMLDOMDocument::createElement(std::u16string_view tagName) {
    return createElement(std::string_view(ToUtf8(tagName)));
}

// The name is kept whole, prefix included, and no namespace is attached: "w:p" becomes an element
// literally named that. createNode with a URI splits the name instead.
IXMLDOMElementPtr IXMLDOMDocument::createElement(std::string_view tagName) {
    std::string name(tagName);
    CheckName(name);
    xmlNodePtr e = xmlNewDocNode(state_->doc, nullptr, X(name), nullptr);
    if (!e)
        Fail(E_OUTOFMEMORY, "out of memory");
    return IXMLDOMElementPtr(DomAccess::Wrap(e));
}

IXMLDOMNodePtr IXMLDOMDocument::createNode(DOMNodeType type, std::string_view name,
                                           std::string_view namespaceURI) {
    return createNode(type, std::u16string_view(ToUtf16(name)),
                      std::u16string_view(ToUtf16(namespaceURI)));
}

IXMLDOMNodePtr IXMLDOMDocument::createNode(DOMNodeType type, std::u16string_view name,
                                           std::u16string_view namespaceURI) {
    switch (type) {
    case NODE_ELEMENT: {
        if (namespaceURI.empty())
            return createElement(name);
        std::string qname = ToUtf8(name);
        CheckName(qname);
        // Splits at the first colon: "w:p" gives prefix "w" and local name "p". Without a colon
        // the prefix is empty and the URI becomes the element's default namespace.
        size_t colon = qname.find(':');
        std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
        std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
        xmlNodePtr e = xmlNewDocNode(state_->doc, nullptr, X(local), nullptr);
        if (!e)
            Fail(E_OUTOFMEMORY, "out of memory");
        std::string uri = ToUtf8(namespaceURI);
        // xmlNewNs puts the declaration on the element but does not bind the element to it; the
        // assignment to ns does that.
        e->ns = xmlNewNs(e, X(uri), prefix.empty() ? nullptr : X(prefix));
        return DomAccess::Wrap(e);
    }
    case NODE_ATTRIBUTE:
        return createAttribute(name);
    // Text, CDATA and comment nodes ignore the name and start empty; their content is set
    // afterwards.
    case NODE_TEXT:
        return createTextNode(std::u16string_view());
    case NODE_CDATA_SECTION:
        return createCDATASection(u"");
    case NODE_COMMENT:
        return createComment(u"");
    case NODE_PROCESSING_INSTRUCTION:
        return createProcessingInstruction(name, u"");
    case NODE_DOCUMENT_FRAGMENT:
        return createDocumentFragment();
    default:
        Fail(E_INVALIDARG, "this kind of node cannot be created");
    }
}

IXMLDOMAttributePtr IXMLDOMDocument::createAttribute(std::u16string_view name) {
    return createAttribute(std::string_view(ToUtf8(name)));
}

IXMLDOMAttributePtr IXMLDOMDocument::createAttribute(std::string_view name) {
    std::string n(name);
    CheckName(n);
    // The attribute has no owner element and no value yet. libxml2 gives xmlAttr and xmlNode the
    // same leading fields, which is what allows the cast below.
    xmlAttrPtr a = xmlNewDocProp(state_->doc, X(n), nullptr);
    if (!a)
        Fail(E_OUTOFMEMORY, "out of memory");
    return IXMLDOMAttributePtr(DomAccess::Wrap(reinterpret_cast<xmlNodePtr>(a)));
}

IXMLDOMTextPtr IXMLDOMDocument::createTextNode(std::u16string_view data) {
    return createTextNode(std::string_view(ToUtf8(data)));
}

IXMLDOMTextPtr IXMLDOMDocument::createTextNode(std::string_view data) {
    // The length is passed because a string_view need not end in NUL. The data is taken literally,
    // so "a & b" is stored as written and escaped only when serialised.
    xmlNodePtr t = xmlNewDocTextLen(state_->doc, reinterpret_cast<const xmlChar*>(data.data()),
                                    static_cast<int>(data.size()));
    if (!t)
        Fail(E_OUTOFMEMORY, "out of memory");
    return IXMLDOMTextPtr(DomAccess::Wrap(t));
}

IXMLDOMCommentPtr IXMLDOMDocument::createComment(std::u16string_view data) {
    xmlNodePtr c = xmlNewDocComment(state_->doc, X(ToUtf8(data)));
    if (!c)
        Fail(E_OUTOFMEMORY, "out of memory");
    return IXMLDOMCommentPtr(DomAccess::Wrap(c));
}

IXMLDOMCDATASectionPtr IXMLDOMDocument::createCDATASection(std::u16string_view data) {
    // Kept in a variable because both its pointer and its byte length are needed; the length
    // counts UTF-8 bytes, not UTF-16 units.
    std::string d = ToUtf8(data);
    xmlNodePtr c = xmlNewCDataBlock(state_->doc, X(d), static_cast<int>(d.size()));
    if (!c)
        Fail(E_OUTOFMEMORY, "out of memory");
    return IXMLDOMCDATASectionPtr(DomAccess::Wrap(c));
}

IXMLDOMProcessingInstructionPtr
IXMLDOMDocument::createProcessingInstruction(std::string_view target, std::string_view data) {
    return createProcessingInstruction(std::u16string_view(ToUtf16(target)),
                                       std::u16string_view(ToUtf16(data)));
}

IXMLDOMProcessingInstructionPtr
IXMLDOMDocument::createProcessingInstruction(std::u16string_view target, std::u16string_view data) {
    // The target must be a valid name; the data is passed on as given. With target "xml" at the
    // top level, the node acts as the declaration and decides the encoding used by save.
    std::string t = ToUtf8(target);
    CheckName(t);
    xmlNodePtr pi = xmlNewDocPI(state_->doc, X(t), X(ToUtf8(data)));
    if (!pi)
        Fail(E_OUTOFMEMORY, "out of memory");
    return IXMLDOMProcessingInstructionPtr(DomAccess::Wrap(pi));
}

IXMLDOMDocumentFragmentPtr IXMLDOMDocument::createDocumentFragment() {
    // A detached container; inserting it moves its children and not the fragment itself.
    xmlNodePtr f = xmlNewDocFragment(state_->doc);
    if (!f)
        Fail(E_OUTOFMEMORY, "out of memory");
    return IXMLDOMDocumentFragmentPtr(DomAccess::Wrap(f));
}

IXMLDOMNodeListPtr IXMLDOMDocument::getElementsByTagName(std::u16string_view name) const {
    return getElementsByTagName(std::string_view(ToUtf8(name)));
}

// The element's own method covers only descendants, so the root is tested here and put first,
// which keeps document order. Without a root the list is empty.
IXMLDOMNodeListPtr IXMLDOMDocument::getElementsByTagName(std::string_view name) const {
    std::vector<IXMLDOMNodePtr> nodes;
    if (IXMLDOMElementPtr root = documentElement()) {
        // Compares the qualified name as written, so "p" does not match an element named "w:p".
        if (name == "*" || QName(DomAccess::NodeOf(root)) == name)
            nodes.push_back(root);
        for (const auto& n : root->getElementsByTagName(name))
            nodes.push_back(n);
    }
    return IXMLDOMNodeListPtr(new IXMLDOMNodeList(std::move(nodes)));
}

} // namespace MSXML2
