// The table of contents of the main document part.
#include "fb2porter/Document.h"

namespace FB2Converter {

// Appends one paragraph to contentsContent_ and returns the bookmark name that its link and page
// field point at. bookmarkCounter_ is read but not advanced here: with a counter of 3 the name is
// heading3, and stays so until the counter changes elsewhere. The link and the page number work
// once the heading carries a bookmark of exactly the returned name.
std::string Document::AddContentsEntry(std::u16string_view level, IXMLDOMNode* heading) {
    std::string name = "heading" + std::to_string(bookmarkCounter_);
    IXMLDOMElementPtr p = El("w:p");
    IXMLDOMElementPtr pPr = El("w:pPr");
    IXMLDOMElementPtr pStyle = El("w:pStyle");
    SetAttr(pStyle, "w:val", level == u"title" ? "TOC1" : "TOC2");
    IXMLDOMElementPtr tabs = El("w:tabs");
    IXMLDOMElementPtr tab = El("w:tab");
    SetAttr(tab, "w:val", "right");
    SetAttr(tab, "w:leader", "dot");
    SetAttr(tab, "w:pos", "9345");
    tabs->appendChild(tab);
    pPr->appendChild(pStyle);
    pPr->appendChild(tabs);
    p->appendChild(pPr);

    IXMLDOMElementPtr link = El("w:hyperlink");
    SetAttr(link, "w:anchor", std::string_view(name));
    MakeWhiteSpacePreserving(heading);
    for (const IXMLDOMNodePtr& child : Nodes(heading->childNodes())) {
        // A picture stays in the heading itself; the entry shows the text.
        if (child->nodeName() == u"image")
            continue;
        // MakeInlineRun gives null for nested titles, subtitles and comments; these leave nothing
        // in the entry.
        if (IXMLDOMNodePtr run = MakeInlineRun(child))
            link->appendChild(run);
    }
    link->appendChild(MakeTabRun());
    // A complex field needs its marks in this order. Nothing stands between separate and end, so a
    // page number shows up once Word updates the field.
    link->appendChild(MakeFieldChar("begin"));
    link->appendChild(MakeInstrText(" PAGEREF " + name + " \\h "));
    link->appendChild(MakeFieldChar("separate"));
    link->appendChild(MakeFieldChar("end"));
    p->appendChild(link);
    contentsContent_->appendChild(p);
    return name;
}

IXMLDOMElementPtr Document::MakeContentsProperties() {
    IXMLDOMElementPtr sdtPr = El("w:sdtPr");
    IXMLDOMElementPtr id = El("w:id");
    SetAttr(id, "w:val", "15801580");
    IXMLDOMElementPtr docPart = El("w:docPartObj");
    IXMLDOMElementPtr gallery = El("w:docPartGallery");
    // This gallery name is how Word recognises the block as a table of contents.
    SetAttr(gallery, "w:val", "Table of Contents");
    docPart->appendChild(gallery);
    docPart->appendChild(El("w:docPartUnique"));
    sdtPr->appendChild(id);
    sdtPr->appendChild(docPart);
    return sdtPr;
}

} // namespace FB2Converter
