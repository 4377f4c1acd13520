// Inline runs, text, fields and hyperlinks of the main document part.
#include "fb2porter/Attributes.h"
#include "fb2porter/Document.h"
#include "platform/text/Text.h"

namespace FB2Converter {

namespace {

// The properties go in before anything else, since rPr has to be the first child of a run; callers
// append the text afterwards.
IXMLDOMElementPtr RunWithProps(IXMLDOMDocument* dom, IXMLDOMElement* prop) {
    IXMLDOMElementPtr r = dom->createElement(std::string_view("w:r"));
    IXMLDOMElementPtr rPr = dom->createElement(std::string_view("w:rPr"));
    rPr->appendChild(prop);
    r->appendChild(rPr);
    return r;
}

} // namespace

// Turns one child of a paragraph or heading into a run or hyperlink, chosen by node name.
// Formatted elements are flattened: their whole text goes into a single run, so an emphasis nested
// in strong comes out just bold. Callers must expect null, which titles, subtitles and nodes such
// as comments give.
IXMLDOMNodePtr Document::MakeInlineRun(IXMLDOMNode* node) {
    std::u16string name = node->nodeName();
    if (name == u"#text") {
        IXMLDOMElementPtr r = El("w:r");
        r->appendChild(MakeText(std::string_view(node->textUtf8())));
        return r;
    }
    if (name == u"strong") {
        IXMLDOMElementPtr r = RunWithProps(dom_, El("w:b"));
        r->appendChild(MakeText(std::string_view(node->textUtf8())));
        return r;
    }
    if (name == u"sup" || name == u"sub") {
        IXMLDOMElementPtr align = El("w:vertAlign");
        SetAttr(align, "w:val", name == u"sup" ? "superscript" : "subscript");
        IXMLDOMElementPtr r = RunWithProps(dom_, align);
        r->appendChild(MakeText(std::string_view(node->textUtf8())));
        return r;
    }
    if (name == u"image")
        return ImagePlaceholder(node);
    std::u16string style = StyleForElement(name);
    if (name == u"title" || name == u"subtitle" || node->nodeType() != NODE_ELEMENT)
        return nullptr;
    // Reached with the simple cases already handled. Strikethrough and code get direct formatting
    // here if they have no style or are not inline; other such elements become a plain run.
    if (style.empty() || !IsInlineElement(name)) {
        // Formatting without a style of its own still carries the book's words.
        IXMLDOMElementPtr r = El("w:r");
        if (name == u"strikethrough") {
            r = RunWithProps(dom_, El("w:strike"));
        } else if (name == u"code") {
            IXMLDOMElementPtr fonts = El("w:rFonts");
            SetAttr(fonts, "w:ascii", "Courier New");
            SetAttr(fonts, "w:hAnsi", "Courier New");
            SetAttr(fonts, "w:cs", "Courier New");
            r = RunWithProps(dom_, fonts);
        }
        r->appendChild(MakeText(std::string_view(node->textUtf8())));
        return r;
    }
    if (name == u"a") {
        std::u16string href = GetAttributeByLocalName(node, u"href");
        if (href.empty() || href == u"#") {
            // A link to nowhere gets no relationship (an empty target is no address);
            // its text stays as a plain run.
            IXMLDOMElementPtr r = El("w:r");
            r->appendChild(MakeText(std::string_view(node->textUtf8())));
            return r;
        }
        IXMLDOMElementPtr link = El("w:hyperlink");
        // A reference within the book becomes a bookmark anchor, #note1 giving note1, and needs no
        // relationship. Any other address goes through the relationships part and is linked by Id.
        if (!href.empty() && href[0] == u'#') {
            SetAttr(link, "w:anchor", std::u16string_view(href).substr(1));
        } else {
            std::string id = documentRels_.AddHyperlink(href);
            SetAttr(link, "r:id", std::string_view(id));
        }
        SetAttr(link, "w:history", "1");
        IXMLDOMElementPtr rStyle = El("w:rStyle");
        SetAttr(rStyle, "w:val", "Hyperlink");
        IXMLDOMElementPtr r = RunWithProps(dom_, rStyle);
        r->appendChild(MakeText(std::string_view(node->textUtf8())));
        link->appendChild(r);
        return link;
    }
    // What is left is an inline element with a style, applied as a character style.
    IXMLDOMElementPtr rStyle = El("w:rStyle");
    SetAttr(rStyle, "w:val", style);
    IXMLDOMElementPtr r = RunWithProps(dom_, rStyle);
    r->appendChild(MakeText(std::string_view(node->textUtf8())));
    return r;
}

// Without xml:space, Word drops spaces at the ends of the text, and words in neighbouring runs
// would join up: "very " followed by a bold "old" would read "veryold".
IXMLDOMElementPtr Document::MakeText(std::string_view utf8) {
    IXMLDOMElementPtr t = El("w:t");
    SetAttr(t, "xml:space", "preserve");
    t->appendChild(dom_->createTextNode(utf8));
    return t;
}

// Makes one mark of a complex field in a run of its own. Callers must emit begin, separate and end
// in that order, with the instruction after begin, as AddContentsEntry does.
IXMLDOMElementPtr Document::MakeFieldChar(std::string_view type) {
    IXMLDOMElementPtr r = El("w:r");
    IXMLDOMElementPtr fld = El("w:fldChar");
    SetAttr(fld, "w:fldCharType", type);
    r->appendChild(fld);
    return r;
}

// The instruction is added as a text node, so characters special to XML are escaped on saving.
// Word treats w:instrText as field code and does not show it as body text.
IXMLDOMElementPtr Document::MakeInstrText(std::string_view instruction) {
    IXMLDOMElementPtr r = El("w:r");
    IXMLDOMElementPtr instr = El("w:instrText");
    SetAttr(instr, "xml:space", "preserve");
    instr->appendChild(dom_->createTextNode(instruction));
    r->appendChild(instr);
    return r;
}

IXMLDOMElementPtr Document::MakeTabRun() {
    IXMLDOMElementPtr r = El("w:r");
    // Inside a run w:tab is a tab character; the same element name inside w:tabs defines a tab
    // stop.
    r->appendChild(El("w:tab"));
    return r;
}

IXMLDOMElementPtr Document::MakePageBreakRun() {
    IXMLDOMElementPtr r = El("w:r");
    IXMLDOMElementPtr br = El("w:br");
    // Without this type a w:br is only a line break.
    SetAttr(br, "w:type", "page");
    r->appendChild(br);
    return r;
}

} // namespace FB2Converter
