/*
 * Turns the text of a conversion task into plain records: documents, their destinations and the
 * options of each destination. ParseTask loads the XML, walks from the root through each Document
 * to its Source and Destinations, and hands an Options element to ReadOptions. The small helpers
 * read attributes and numbers so that a missing or malformed value shows up as nullopt, and the
 * caller decides whether that is an error or a default. Identity and routing values are mandatory,
 * and one bad entry rejects the whole task, while most options fall back quietly. No state is kept
 * between calls.
 */
#include "services/officeconverter/ConvertTask.h"

#include "services/interfaces/FormatTable.h"

#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

#include <algorithm>
#include <charconv>

namespace officeconv {

using namespace MSXML2;

namespace {

std::string Trim(std::string s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Keeps a missing attribute (nullopt) apart from one that is present but empty. A node that is not
// an element also gives nullopt.
std::optional<std::string> Attr(const IXMLDOMNodePtr& node, std::string_view name) {
    IXMLDOMElementPtr el = node;
    if (!el)
        return std::nullopt;
    auto v = el->getAttribute(name);
    if (!v)
        return std::nullopt;
    return text::Utf16ToUtf8(*v);
}

// The whole trimmed text must be a number: " 42 " gives 42, but "42px" stops short of the end and
// gives nullopt, as does a value too large for long.
std::optional<long> ToLong(const std::string& raw) {
    std::string s = Trim(raw);
    long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

// As strict as ToLong and independent of the locale: "2.5" is read, "2,5" is refused because
// parsing stops at the comma.
std::optional<double> ToDouble(const std::string& raw) {
    std::string s = Trim(raw);
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

// A malformed number counts as a missing one; both give the fallback.
long LongAttr(const IXMLDOMNodePtr& node, std::string_view name, long fallback) {
    auto v = Attr(node, name);
    auto n = v ? ToLong(*v) : std::nullopt;
    return n ? *n : fallback;
}

std::optional<long> ChildNumber(const IXMLDOMNodePtr& parent, std::string_view path) {
    IXMLDOMNodePtr n = parent->selectSingleNode(path);
    if (!n)
        return std::nullopt;
    return ToLong(text::Utf16ToUtf8(n->text()));
}

// Encryption belongs to PDF output only; the program writes the element for e-book targets too,
// where it must not fail the task.
bool ReadOptions(const IXMLDOMNodePtr& options, bool pdfTarget, ConvertOptions& out,
                 std::string* error) {
    // Out-of-range quality is pulled to the nearest end, so 250 becomes 100. An absent or
    // non-numeric element leaves the default in `out`.
    if (auto q = ChildNumber(options, std::string_view("JPGOptions/Quality")))
        out.jpegQuality = static_cast<int>(std::clamp(*q, 0L, 100L));
    // The range is checked before the cast so the enum never holds an unnamed value; 7 becomes
    // None.
    if (auto c = ChildNumber(options, std::string_view("TIFFOptions/Compression")))
        out.tiffCompression =
            *c >= 0 && *c <= 4 ? static_cast<TiffCompression>(*c) : TiffCompression::None;
    // Any number other than 0 and 1 selects Ansi, whereas an absent element keeps the default
    // Utf8.
    if (auto e = ChildNumber(options, std::string_view("TXTOptions/Encoding")))
        out.textEncoding = *e == 0   ? TextEncoding::Utf8
                           : *e == 1 ? TextEncoding::Unicode
                                     : TextEncoding::Ansi;
    IXMLDOMNodePtr enc;
    if (pdfTarget)
        enc = options->selectSingleNode(std::string_view("PDFOptions/Encryption"));
    if (enc) {
        IXMLDOMNodePtr owner = enc->selectSingleNode(std::string_view("OwnerPassword"));
        IXMLDOMNodePtr user = enc->selectSingleNode(std::string_view("UserPassword"));
        PdfSecurity sec;
        if (owner)
            sec.ownerPassword = Attr(owner, "value").value_or("");
        // Without a UserPassword element the user password stays empty and all three rights stay
        // granted.
        if (user) {
            sec.userPassword = Attr(user, "value").value_or("");
            // "1" keeps a right, "0" takes it away.
            sec.allowPrint = LongAttr(user, "print", 1) != 0;
            sec.allowModify = LongAttr(user, "modify", 1) != 0;
            sec.allowCopy = LongAttr(user, "copy", 1) != 0;
        }
        // A missing element, a missing attribute and an empty value all end here, before
        // `out.security` is set.
        if (sec.ownerPassword.empty()) {
            if (error)
                *error = "PDFOptions without an owner password";
            return false;
        }
        out.security = std::move(sec);
    }
    // The wildcard takes the first child element whatever its name; further ones are ignored.
    if (IXMLDOMNodePtr wm = options->selectSingleNode(std::string_view("WaterMarks/*"))) {
        Watermark w;
        w.text = Attr(wm, "text").value_or("");
        w.fontName = Attr(wm, "font-name").value_or(w.fontName);
        w.fontSize = static_cast<int>(std::clamp(LongAttr(wm, "font-size", 96), 1L, 2000L));
        // The mask keeps the low 24 bits, the 0x00BBGGRR layout of the field: 255 is pure red.
        w.color = static_cast<unsigned>(LongAttr(wm, "brush-color1", 0)) & 0xFFFFFF;
        w.bold = LongAttr(wm, "font-bold", 0) != 0;
        w.italic = LongAttr(wm, "font-italic", 0) != 0;
        w.underline = LongAttr(wm, "font-underline", 0) != 0;
        w.strikeout = LongAttr(wm, "font-strikeout", 0) != 0;
        w.alpha = static_cast<int>(std::clamp(LongAttr(wm, "brush-alpha1", 102), 0L, 255L));
        // Each coordinate passes its own current value as the fallback, so the defaults stay
        // defined in Watermark alone.
        auto d = [&](std::string_view name, double fallback) {
            auto v = Attr(wm, name);
            auto n = v ? ToDouble(*v) : std::nullopt;
            return n ? *n : fallback;
        };
        w.x1 = d("text-dir-x1", w.x1);
        w.y1 = d("text-dir-y1", w.y1);
        w.x2 = d("text-dir-x2", w.x2);
        w.y2 = d("text-dir-y2", w.y2);
        // A watermark with no text is dropped without failing the task.
        if (!w.text.empty())
            out.watermark = std::move(w);
    }
    return true;
}

// Callers may pass a null `error`; the message is then discarded.
bool Fail(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
    return false;
}

} // namespace

// Stops at the first problem and returns nullopt, so a caller never receives a partly read task.
std::optional<ConvertTask> ParseTask(std::u16string_view xml, std::string* error) {
    IXMLDOMDocumentPtr doc = CreateDOMDocument();
    if (!doc->loadXML(xml)) {
        auto pe = doc->parseError();
        Fail(error, "task XML does not parse: " + (pe ? text::Utf16ToUtf8(pe->reason()) : ""));
        return std::nullopt;
    }
    IXMLDOMNodePtr root = doc->selectSingleNode(std::string_view("/Paperwick"));
    if (!root) {
        Fail(error, "task XML has no Paperwick root");
        return std::nullopt;
    }
    ConvertTask task;
    for (auto& node : root->selectNodes(std::string_view("Document"))) {
        TaskDocument d;
        IXMLDOMNodePtr src = node->selectSingleNode(std::string_view("Source"));
        if (!src) {
            Fail(error, "Document without Source");
            return std::nullopt;
        }
        auto name = Attr(src, "filename");
        auto id = Attr(src, "id");
        auto type = Attr(src, "filetype");
        std::optional<long> idNum = id ? ToLong(*id) : std::nullopt;
        std::optional<long> typeNum = type ? ToLong(*type) : std::nullopt;
        // Zero is accepted as an id or filetype; only absent or non-numeric values are refused.
        // The filetype is not compared with the known format codes here.
        if (!name || name->empty() || !idNum || !typeNum) {
            Fail(error, "Source needs filename, id and filetype");
            return std::nullopt;
        }
        d.filename = *name;
        d.id = *idNum;
        d.filetype = *typeNum;
        for (auto& dn : node->selectNodes(std::string_view("Destinations/Destination"))) {
            TaskDestination dest;
            auto dname = Attr(dn, "filename");
            auto dtype = Attr(dn, "filetype");
            std::optional<long> dtypeNum = dtype ? ToLong(*dtype) : std::nullopt;
            if (!dname || dname->empty() || !dtypeNum) {
                Fail(error, "Destination needs filename and filetype");
                return std::nullopt;
            }
            // A relative name would land wherever the service's process happens to stand.
            if (dname->front() != '/') {
                Fail(error, "Destination filename must be an absolute path");
                return std::nullopt;
            }
            dest.filename = *dname;
            dest.filetype = *dtypeNum;
            // Options may be absent, leaving the defaults. The filetype must already be set, since
            // it decides whether encryption is read, and ReadOptions has filled `error` when it
            // fails.
            if (IXMLDOMNodePtr opts = dn->selectSingleNode(std::string_view("Options")))
                if (!ReadOptions(opts, dest.filetype == kPdf, dest.options, error))
                    return std::nullopt;
            d.destinations.push_back(std::move(dest));
        }
        // Also catches a Document with no Destinations element, as the query then yields no nodes.
        if (d.destinations.empty()) {
            Fail(error, "Document without Destination");
            return std::nullopt;
        }
        task.documents.push_back(std::move(d));
    }
    if (task.documents.empty()) {
        Fail(error, "task XML names no Document");
        return std::nullopt;
    }
    return task;
}

std::string FormatExtension(LONG code) {
    return std::string(formats::SourceExtension(static_cast<int>(code)));
}

} // namespace officeconv
