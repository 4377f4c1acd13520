/*
 * Merges the parts of an unpacked package into one oox:package document, each part wrapped in an
 * oox:part element that carries its path. CollectPackageParts reads the document's relationships
 * for further parts, and PartList puts them after the fixed ones. Three builders take that list:
 * WritePackageXml streams through an XML writer into a StringStreamImpl, BuildPackageDocument
 * assembles a DOM, and WritePackageText copies raw text. They skip parts that cannot be opened,
 * but one malformed part fails the whole build.
 */
#include "foporter/PackageText.h"

#include "foporter/Transform.h"
#include "platform/com/ComPtr.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlEscape.h"
#include "platform/xml/XmlLite.h"

#include <cstdio>
#include <fstream>
#include <new>

namespace Ruv {

// Answers S_OK even when the allocation fails and the pointer is null, so callers must test the
// pointer, as WritePackageXml does.
HRESULT StringStreamImpl::Create(StringStreamImpl** out) {
    if (!out) {
        return E_POINTER;
    }
    *out = new (std::nothrow) StringStreamImpl;
    return S_OK;
}

HRESULT StringStreamImpl::QueryInterface(REFIID iid, void** ppv) {
    if (!ppv) {
        return E_POINTER;
    }
    *ppv = nullptr;
    // The output was cleared first, so an unknown interface leaves null behind. A successful query
    // adds a reference that the caller must release.
    if (iid == IID_IUnknown || iid == IID_IStringStream) {
        *ppv = static_cast<IStringStream*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG StringStreamImpl::AddRef() {
    return ++m_refs;
}

ULONG StringStreamImpl::Release() {
    // The count is kept in a local because the member is gone once the object deletes itself.
    ULONG left = --m_refs;
    if (left == 0) {
        delete this;
    }
    return left;
}

// Hands out a copy, so the buffer stays and later writes still add to it.
HRESULT StringStreamImpl::GetString(std::string* out) {
    if (!out) {
        return E_POINTER;
    }
    try {
        *out = m_buffer;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT StringStreamImpl::Write(const void* data, ULONG size, ULONG* written) {
    try {
        // Either all bytes are appended or, when memory runs out, none, so the written count is
        // simply the size.
        m_buffer.append(static_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (written) {
        *written = size;
    }
    return S_OK;
}

} // namespace Ruv

namespace foporter {

namespace {

// A relationship type is this prefix plus a short word such as "header".
const char kRelationshipBase[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string PartPath(std::u16string_view folder, const std::string& part) {
    return text::Utf16ToUtf8(folder) + "/" + part;
}

// The order here is the order of parts in the package. Duplicates are kept, so a part listed twice
// is also written twice.
std::vector<std::string> PartList(const std::vector<std::string>& related) {
    std::vector<std::string> parts = FixedPackageParts();
    parts.insert(parts.end(), related.begin(), related.end());
    return parts;
}

// True when the file is a well-formed XML document.
bool ParsesAsXml(const std::string& path) {
    xml::IXmlReaderPtr reader;
    if (FAILED(xml::CreateXmlReader(reader)) || FAILED(reader->SetInputFile(path))) {
        return false;
    }
    HRESULT hr;
    // Read gives S_OK for each node and S_FALSE at the end of input. Any other result is an error,
    // so only a run that reaches the end counts as well-formed.
    while ((hr = reader->Read(nullptr)) == S_OK) {
    }
    return hr == S_FALSE;
}

} // namespace

const std::vector<std::string>& FixedPackageParts() {
    // Paths are relative to the package folder. The list is built once, on first use, and shared
    // by reference.
    static const std::vector<std::string> parts = {
        "_rels/.rels",       "word/_rels/document.xml.rels",
        "word/settings.xml", "word/fontTable.xml",
        "word/styles.xml",   "word/numbering.xml",
        "word/document.xml", "docProps/app.xml",
        "docProps/core.xml"};
    return parts;
}

// Tells whether a relationship target, taken relative to the "word" folder, stays within the
// package folder. Rooted paths are refused outright, even those meant to start at the package
// root.
bool IsSafePartTarget(std::string_view target) {
    if (target.empty() || target.front() == '/' || target.front() == '\\') {
        return false;
    }
    // A scheme ("http:", "file:") or a drive letter makes the target external.
    if (target.find(':') != std::string_view::npos || target.find('\0') != std::string_view::npos) {
        return false;
    }
    // Relative to the "word" folder: one step up reaches the package root, two leave it.
    int depth = 1;
    size_t start = 0;
    // Both slashes separate pieces, and empty or "." pieces change nothing. The comparison
    // includes the size so that the piece after a trailing separator is still visited; the loop
    // ends once start passes it.
    while (start <= target.size()) {
        size_t end = target.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = target.size();
        }
        std::string_view piece = target.substr(start, end - start);
        if (piece == "..") {
            // Checked at every step, not just at the end: "../../word/x" goes 1, 0, -1 and is
            // refused here, although its later pieces would bring the count back to 1.
            // "../docProps/app.xml" goes 1, 0, 1, 2 and passes.
            if (--depth < 0) {
                return false;
            }
        } else if (!piece.empty() && piece != ".") {
            ++depth;
        }
        start = end + 1;
    }
    // Zero means the path ends at the package root itself, as ".." does, and so names no part.
    return depth > 0;
}

HRESULT CollectPackageParts(std::u16string_view folder, std::vector<std::string>& parts) {
    // Cleared at once and filled only at the end, so a failure leaves the caller an empty list,
    // not half of one.
    parts.clear();
    MSXML2::IXMLDOMDocument3Ptr dom;
    HRESULT hr = CreateDomDocument(dom, 6);
    if (FAILED(hr)) {
        return hr;
    }
    std::vector<std::string> collected;
    try {
        std::string path = text::Utf16ToUtf8(folder) + "/word/_rels/document.xml.rels";
        // Without a readable relationships file there are no related parts, which is not an error:
        // the fixed parts still make a package.
        if (!dom->load(path)) {
            return S_OK;
        }
        // Parts come out grouped by type in this order, not in the order of the relationships
        // file. Other types, such as images, are left out.
        for (const char* type : {"footer", "header", "theme", "footnotes", "endnotes"}) {
            std::string xpath = std::string("//*[@Type='") + kRelationshipBase + type +
                                "'][not(@TargetMode='External')]/@Target";
            MSXML2::IXMLDOMNodeListPtr nodes = dom->selectNodes(xpath);
            if (!nodes) {
                continue;
            }
            for (const MSXML2::IXMLDOMNodePtr& node : *nodes) {
                if (!node) {
                    continue;
                }
                std::string value = text::Utf16ToUtf8(node->nodeValue());
                // Targets come from the document: nothing outside the package is read.
                if (!IsSafePartTarget(value)) {
                    continue;
                }
                // The target "header1.xml" gives "word/header1.xml" and
                // "word/_rels/header1.xml.rels". The second often does not exist, and the builders
                // then skip it.
                collected.push_back("word/" + value);
                collected.push_back("word/_rels/" + value + ".rels");
            }
        }
    } catch (const xml::XmlError& e) {
        return e.hr();
    }
    parts = std::move(collected);
    return S_OK;
}

HRESULT WritePackageXml(std::string& out, std::u16string_view outputFileName,
                        std::u16string_view folder, const std::vector<std::string>& related) {
    Ruv::StringStreamImpl* raw = nullptr;
    Ruv::StringStreamImpl::Create(&raw);
    if (!raw) {
        return E_FAIL;
    }
    com::ComPtr<Ruv::StringStreamImpl> stream;
    // Attach takes over the reference without adding one, so the stream is released on each return
    // below.
    stream.Attach(raw);

    xml::IXmlWriterPtr writer;
    HRESULT hr = xml::CreateXmlWriter(writer);
    if (FAILED(hr)) {
        return hr;
    }
    // The writer's callback holds a plain pointer. The stream is declared before the writer and so
    // destroyed after it, which keeps the pointer valid for the writer's whole life.
    Ruv::StringStreamImpl* sink = stream.Get();
    hr = writer->SetOutput(
        [sink](const void* data, ULONG size) { return sink->Write(data, size, nullptr); });
// Returns from the function on the first failed call. The caller's string is then untouched,
// because it is filled only by the last statement.
#define FOPORTER_CHECK(call)                                                                       \
    do {                                                                                           \
        hr = (call);                                                                               \
        if (FAILED(hr))                                                                            \
            return hr;                                                                             \
    } while (0)
    FOPORTER_CHECK(hr);
    FOPORTER_CHECK(writer->WriteStartDocument(xml::XmlStandalone_Yes));
    FOPORTER_CHECK(writer->WriteStartElement(u"oox", u"package", u"urn:oox"));
    for (const std::string& part : PartList(related)) {
        xml::IXmlReaderPtr reader;
        FOPORTER_CHECK(xml::CreateXmlReader(reader));
        if (FAILED(reader->SetInputFile(PartPath(folder, part)))) {
            continue; // a part that is not there
        }
        std::u16string name = text::Utf8ToUtf16(part);
        FOPORTER_CHECK(writer->WriteStartElement(u"oox", u"part", u"urn:oox"));
        FOPORTER_CHECK(writer->WriteAttributeString(u"oox", u"name", u"urn:oox", name.c_str()));
        // The reader has not moved yet, so this copies the whole part. An error in the middle of a
        // part also surfaces here.
        if (FAILED(writer->WriteNode(reader, TRUE))) {
            return FOPORTER_E_PART_NOT_WELLFORMED;
        }
        // Writes a separate end tag even when the element has no content.
        FOPORTER_CHECK(writer->WriteFullEndElement());
    }
    // The writer takes NUL-terminated strings, which a view does not promise, hence the copies.
    std::u16string fileName(outputFileName);
    std::u16string folderText(folder);
    FOPORTER_CHECK(writer->WriteStartElement(u"oox", u"part", u"urn:oox"));
    FOPORTER_CHECK(writer->WriteAttributeString(u"oox", u"name", u"urn:oox", u"RuvProperties"));
    FOPORTER_CHECK(writer->WriteStartElement(u"oox", u"RuvProperties", u"urn:oox"));
    if (!fileName.empty()) {
        FOPORTER_CHECK(writer->WriteStartElement(u"oox", u"OutputFOFileName", u"urn:oox"));
        FOPORTER_CHECK(writer->WriteAttributeString(nullptr, u"value", nullptr, fileName.c_str()));
        FOPORTER_CHECK(writer->WriteEndElement());
    }
    FOPORTER_CHECK(writer->WriteStartElement(u"oox", u"TemploraryDirectory", u"urn:oox"));
    FOPORTER_CHECK(writer->WriteAttributeString(nullptr, u"value", nullptr, folderText.c_str()));
    FOPORTER_CHECK(writer->WriteEndElement());
    // The directory element is closed above; these three close RuvProperties, its part and the
    // package, in that order.
    FOPORTER_CHECK(writer->WriteEndElement());
    FOPORTER_CHECK(writer->WriteEndElement());
    FOPORTER_CHECK(writer->WriteEndElement());
    FOPORTER_CHECK(writer->WriteEndDocument());
    // The writer buffers its output, so the stream may lack the end of the document until this
    // call.
    FOPORTER_CHECK(writer->Flush());
#undef FOPORTER_CHECK

    com::ComPtr<Ruv::IStringStream> strings;
    hr = stream->QueryInterface(Ruv::IID_IStringStream, reinterpret_cast<void**>(&strings));
    if (FAILED(hr)) {
        return hr;
    }
    return strings->GetString(&out);
}

HRESULT BuildPackageDocument(MSXML2::IXMLDOMDocument3Ptr& out, std::u16string_view outputFileName,
                             std::u16string_view folder, const std::vector<std::string>& related) {
    // The deepest part the text reader takes (libxml2's default nesting bound without its
    // "huge" option): deeper parts were refused, and still are.
    constexpr long kMaxPartDepth = 257;
    const char kPackage[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                            "<oox:package xmlns:oox=\"urn:oox\"/>";
    try {
        MSXML2::IXMLDOMDocument3Ptr dom;
        HRESULT hr = CreateDomDocument(dom, 6);
        if (FAILED(hr)) {
            return hr;
        }
        // Parsing checks well-formedness only and does not validate against a document type.
        dom->put_validateOnParse(false);
        // The transform tests names all the time: one copy of each, for the parts too, keeps
        // them in cache.
        dom->shareNames();
        if (!dom->loadXML(std::string_view(kPackage))) {
            return E_FAIL;
        }
        MSXML2::IXMLDOMElementPtr root = dom->documentElement();
        // Creates a named part element already attached to the root. Callers add content to it
        // afterwards, so parts appear in the order of these calls.
        auto addPart = [&](std::string_view name) {
            MSXML2::IXMLDOMElementPtr part = dom->createNode(
                MSXML2::NODE_ELEMENT, std::string_view("oox:part"), std::string_view("urn:oox"));
            part->setAttribute(std::string_view("oox:name"), name);
            root->appendChild(part);
            return part;
        };
        for (const std::string& name : PartList(related)) {
            std::string path = PartPath(folder, name);
            // Opening the file first tells an absent part, which is skipped, from one that load
            // refuses, which is an error.
            if (!std::ifstream(path, std::ios::binary)) {
                continue; // a part that is not there
            }
            MSXML2::IXMLDOMDocument3Ptr part;
            hr = CreateDomDocument(part, 6);
            if (FAILED(hr)) {
                return hr;
            }
            // Must come before load, so that names are shared while the part is being parsed.
            part->shareNamesWith(dom.get());
            if (!part->load(path)) {
                return FOPORTER_E_PART_NOT_WELLFORMED;
            }
            MSXML2::IXMLDOMNodeListPtr list = part->childNodes();
            // A copy, because appendChild below moves each node out of the part, and that would
            // change the child list during the loop.
            std::vector<MSXML2::IXMLDOMNodePtr> children(list->begin(), list->end());
            for (const MSXML2::IXMLDOMNodePtr& child : children) {
                // The text reader refuses document types, whatever they declare.
                if (child->nodeType() == MSXML2::NODE_DOCUMENT_TYPE) {
                    return FOPORTER_E_PART_NOT_WELLFORMED;
                }
            }
            // With the limit of 257, a part nested 257 levels deep is accepted and one of 258 is
            // refused. Both checks come before the part element is added.
            if (part->elementDepth() > kMaxPartDepth) {
                return FOPORTER_E_PART_NOT_WELLFORMED;
            }
            MSXML2::IXMLDOMElementPtr holder = addPart(name);
            // All top-level nodes move over, so comments and processing instructions around the
            // root element are kept along with it.
            for (const MSXML2::IXMLDOMNodePtr& child : children) {
                // The declaration stays behind, as the writer leaves it out.
                if (child->nodeType() == MSXML2::NODE_PROCESSING_INSTRUCTION &&
                    child->nodeName() == u"xml") {
                    continue;
                }
                holder->appendChild(child);
            }
        }
        MSXML2::IXMLDOMElementPtr holder = addPart("RuvProperties");
        MSXML2::IXMLDOMElementPtr properties =
            dom->createElement(std::string_view("oox:RuvProperties"));
        holder->appendChild(properties);
        // Without an output name the element is omitted, but the directory below is always
        // written.
        if (!outputFileName.empty()) {
            MSXML2::IXMLDOMElementPtr file =
                dom->createElement(std::string_view("oox:OutputFOFileName"));
            properties->appendChild(file);
            file->setAttribute(u"value", outputFileName);
        }
        MSXML2::IXMLDOMElementPtr temp =
            dom->createElement(std::string_view("oox:TemploraryDirectory"));
        properties->appendChild(temp);
        temp->setAttribute(u"value", folder);
        // Assigned last, so a failed build leaves the caller's document as it was.
        out = dom;
        return S_OK;
    } catch (const xml::XmlError& e) {
        return e.hr();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT WritePackageText(std::string& out, std::u16string_view outputFileName,
                         const char16_t* folder, const std::vector<std::string>& related) {
    // Tested before the view is made, since building a view from a null pointer is undefined.
    if (!folder) {
        return E_INVALIDARG;
    }
    std::u16string_view folderView(folder);
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>"
                       "<oox:package xmlns:oox=\"urn:oox\">";
    for (const std::string& part : PartList(related)) {
        std::string path = PartPath(folderView, part);
        // The length is counted in UTF-16 units, not bytes: a path of 511 units is read, one of
        // 512 is skipped like an absent part.
        if (text::Utf8ToUtf16(path).size() >= 512) {
            continue;
        }
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            continue;
        }
        // Raw text is only copied when it is a document of its own; anything else could
        // change the structure of the package text.
        if (!ParsesAsXml(path)) {
            std::fclose(f);
            return FOPORTER_E_PART_NOT_WELLFORMED;
        }
        text += "<oox:part oox:name=\"" + xml::EscapeAttribute(part) + "\">";
        // Skips the XML declaration, which may not occur inside another document. Copying starts
        // after the first "?>": in <?xml version="1.0"?><a/> the first '?' arms, the 'x' disarms,
        // the second '?' arms again and the '>' starts copying, so <a/> is taken.
        bool armed = false, copying = false;
        // An int, so that EOF stays distinct from a byte of value 255.
        int c;
        while ((c = std::fgetc(f)) != EOF) {
            if (copying) {
                // Dropping carriage returns turns CR LF line ends into plain LF.
                if (c != '\r') {
                    text += char(c);
                }
            } else if (armed && c == '>') {
                copying = true;
            } else {
                armed = c == '?';
            }
        }
        std::fclose(f);
        text += "</oox:part>";
    }
    // Here the RuvProperties part appears only with an output name and carries no directory,
    // unlike in the other two builders.
    if (!outputFileName.empty()) {
        text += "<oox:part oox:name=\"RuvProperties\"><oox:RuvProperties>"
                "<oox:OutputFOFileName value=\"" +
                xml::EscapeAttribute(text::Utf16ToUtf8(outputFileName)) +
                "\"/></oox:RuvProperties></oox:part>";
    }
    text += "</oox:package>";
    out = std::move(text);
    return S_OK;
}

// Accepts both separators, even mixed: "out\docs/a.fo" gives "a.fo". A path without a separator is
// returned whole, and one that ends in a separator gives an empty name.
std::u16string FileNameOfPath(std::u16string_view path) {
    size_t cut = path.find_last_of(u"\\/");
    return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

} // namespace foporter
