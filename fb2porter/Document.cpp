#include "fb2porter/Document.h"

#include "fb2porter/Attributes.h"
#include "platform/text/Text.h"

#include <algorithm>

namespace FB2Converter {

namespace {
constexpr int32_t kSectionBookmarkBase = 1000000;
// Page width less the margins of the template's section, in twentieths of a point.
constexpr long kTextWidth = 11906 - 850 - 850;
} // namespace

Document::Document(std::string originFolder, bool allowContents, bool generateContents)
    : File(originFolder, "/word/document.xml"), footnotes_(originFolder), endnotes_(originFolder),
      documentRels_(originFolder), theme_(originFolder), settings_(originFolder),
      webSettings_(originFolder), styles_(originFolder), fontTable_(originFolder),
      allowContents_(allowContents), generateContents_(generateContents) {
    builtBody_ = El("w:body");
    if (generateContents_) {
        contentsContent_ = El("w:sdtContent");
        WriteTextParagraph(u"Contents", u"TOC", contentsContent_);
        IXMLDOMElementPtr start = El("w:p");
        start->appendChild(MakeFieldChar("begin"));
        start->appendChild(MakeInstrText(" TOC \\o \"1-3\" \\h \\z \\u "));
        start->appendChild(MakeFieldChar("separate"));
        contentsContent_->appendChild(start);
    }
}

Document::~Document() = default;

IXMLDOMElementPtr Document::El(std::string_view name) {
    return dom_->createElement(name);
}

void Document::SetAttr(IXMLDOMElement* el, std::string_view name, std::string_view value) {
    el->setAttribute(name, value);
}

void Document::SetAttr(IXMLDOMElement* el, std::string_view name, std::u16string_view value) {
    el->setAttribute(text::Utf8ToUtf16(name), value);
}

void Document::MakeWhiteSpacePreserving(IXMLDOMNode* node) {
    if (IXMLDOMElementPtr el = IXMLDOMNodePtr(node))
        el->setAttribute(std::string_view("xml:space"), std::string_view("preserve"));
}

bool Document::IsBookImage(IXMLDOMNode* node) {
    return node->nodeType() == NODE_ELEMENT && node->nodeName() == u"image";
}

bool Document::Read() {
    if (!Load())
        return false;
    File* owned[] = {&footnotes_, &endnotes_,    &documentRels_, &theme_,
                     &settings_,  &webSettings_, &styles_,       &fontTable_};
    for (File* part : owned)
        if (!part->Read())
            return false;
    return true;
}

bool Document::Write(const std::string& folder) {
    if (!loaded_)
        xml::ThrowXmlError(E_POINTER, "document part was not read");
    IXMLDOMElementPtr root = loaded_->selectSingleNode(std::string_view("w:document"));
    if (!root)
        xml::ThrowXmlError(E_POINTER, "template document has no root");
    IXMLDOMNodePtr body = root->selectSingleNode(std::string_view("w:body"));
    if (!body)
        xml::ThrowXmlError(E_POINTER, "template document has no body");
    IXMLDOMNodePtr sectPr = body->selectSingleNode(std::string_view("w:sectPr"));
    if (!sectPr)
        xml::ThrowXmlError(E_POINTER, "template body has no section properties");

    root->removeChild(body);
    builtBody_->appendChild(sectPr);
    for (const IXMLDOMNodePtr& node : Nodes(builtBody_->childNodes()))
        FinishNode(node, body, folder);
    root->appendChild(body);

    Save(folder);
    footnotes_.Write(folder);
    endnotes_.Write(folder);
    documentRels_.Write(folder);
    styles_.Write(folder);
    theme_.Write(folder);
    settings_.Write(folder);
    webSettings_.Write(folder);
    fontTable_.Write(folder);
    return true;
}

bool Document::ConvertBodyNode(IXMLDOMNode* node, const std::u16string& context) {
    return ConvertNode(node, context, builtBody_);
}

std::u16string Document::StyleForElement(std::u16string_view c) {
    if (c == u"epigraph")
        return u"EpigraphStyle";
    if (c == u"title")
        return u"Heading1";
    if (c == u"subtitle")
        return u"Heading2";
    if (c == u"annotation")
        return u"AnnotationStyle";
    if (c == u"strong")
        return u"StrongStyle";
    if (c == u"emphasis")
        return u"EmphasisStyle";
    if (c == u"a")
        return u"FootnoteReference";
    if (c == u"section" || c == u"body" || c == u"paragraph")
        return u"ParagraphStyle";
    if (c == u"v")
        return u"PoemLineStyle";
    if (c == u"TOC")
        return u"TOCHeading";
    return {};
}

bool Document::ConvertNode(IXMLDOMNode* node, const std::u16string& context, IXMLDOMNode* parent) {
    std::u16string name = node->nodeName();
    auto block = [&] {
        nothingWritten_ = false;
        titleJustWritten_ = false;
    };
    auto children = [&](const std::u16string& ctx) {
        for (const IXMLDOMNodePtr& child : Nodes(node->childNodes()))
            ConvertNode(child, ctx, parent);
    };
    if (name == u"p" || name == u"text-author") {
        block();
        WriteParagraph(context, node, parent);
    } else if (name == u"empty-line") {
        block();
        WriteEmptyLine(parent);
    } else if (name == u"table") {
        block();
        WriteTable(node, parent);
    } else if (name == u"#text") {
        block();
        WriteTextParagraph(node->text(), context, parent);
    } else if (name == u"poem") {
        block();
        WritePoem(node, parent);
    } else if (name == u"image") {
        block();
        WriteImagePlaceholder(node, parent);
    } else if (name == u"section") {
        std::u16string id;
        if (generateContents_)
            id = GetAttributeByLocalName(node, u"id");
        if (!id.empty())
            WriteSectionWithId(node, id, parent);
        else
            children(u"section");
    } else if (name == u"title") {
        if (!nothingWritten_ && inFirstBody && !titleJustWritten_)
            WritePageBreakParagraph(parent);
        contentsEntryPending_ = true;
        children(u"title");
        atBodyChild = false;
        titleJustWritten_ = true;
    } else if (name == u"subtitle") {
        contentsEntryPending_ = true;
        children(u"subtitle");
    } else {
        children(name);
    }
    return true;
}

void Document::WriteParagraph(const std::u16string& context, IXMLDOMNode* node,
                              IXMLDOMNode* parent) {
    std::u16string style = StyleForElement(context);
    if (style.empty())
        return;
    IXMLDOMElementPtr p = El("w:p");
    IXMLDOMElementPtr pPr = El("w:pPr");
    IXMLDOMElementPtr pStyle = El("w:pStyle");
    SetAttr(pStyle, "w:val", style);
    pPr->appendChild(pStyle);
    p->appendChild(pPr);
    MakeWhiteSpacePreserving(node);
    if ((context == u"title" || context == u"subtitle") && generateContents_ &&
        contentsEntryPending_) {
        contentsEntryPending_ = false;
        std::u16string_view level = context == u"title" && atBodyChild ? u"title" : u"subtitle";
        std::string bookmark = AddContentsEntry(level, node);
        AddBookmark(p, bookmarkCounter_, text::Utf8ToUtf16(bookmark), true);
        ++bookmarkCounter_;
    }
    for (const IXMLDOMNodePtr& child : Nodes(node->childNodes()))
        if (IXMLDOMNodePtr run = MakeInlineRun(child))
            p->appendChild(run);
    parent->appendChild(p);
}

void Document::AddBookmark(IXMLDOMNode* paragraph, long id, std::u16string_view name,
                           bool afterProps) {
    IXMLDOMElementPtr start = El("w:bookmarkStart");
    start->setAttribute(std::string_view("w:id"), id);
    SetAttr(start, "w:name", name);
    IXMLDOMElementPtr end = El("w:bookmarkEnd");
    end->setAttribute(std::string_view("w:id"), id);
    if (afterProps) {
        // Right after the paragraph properties, in front of the runs.
        IXMLDOMNodePtr first = paragraph->firstChild();
        IXMLDOMNodePtr ref = first && first->nodeName() == u"w:pPr" ? first->nextSibling() : first;
        paragraph->insertBefore(start, ref);
        paragraph->insertBefore(end, ref);
    } else {
        paragraph->appendChild(start);
        paragraph->appendChild(end);
    }
}

void Document::WriteTextParagraph(const std::u16string& text, const std::u16string& context,
                                  IXMLDOMNode* parent) {
    IXMLDOMElementPtr temp = El("paragraph");
    temp->appendChild(dom_->createTextNode(text));
    WriteParagraph(context, temp, parent);
}

void Document::WriteEmptyLine(IXMLDOMNode* parent) {
    IXMLDOMElementPtr p = El("w:p");
    IXMLDOMElementPtr pPr = El("w:pPr");
    IXMLDOMElementPtr spacing = El("w:spacing");
    SetAttr(spacing, "w:after", "0");
    pPr->appendChild(spacing);
    p->appendChild(pPr);
    parent->appendChild(p);
}

void Document::WritePageBreakParagraph(IXMLDOMNode* parent) {
    IXMLDOMElementPtr p = El("w:p");
    p->appendChild(MakePageBreakRun());
    parent->appendChild(p);
}

void Document::WriteTable(IXMLDOMNode* node, IXMLDOMNode* parent) {
    IXMLDOMElementPtr tbl = El("w:tbl");
    IXMLDOMElementPtr tblPr = El("w:tblPr");
    IXMLDOMElementPtr style = El("w:tblStyle");
    SetAttr(style, "w:val", "TableGrid");
    IXMLDOMElementPtr width = El("w:tblW");
    SetAttr(width, "w:w", "0");
    SetAttr(width, "w:type", "auto");
    IXMLDOMElementPtr look = El("w:tblLook");
    SetAttr(look, "w:val", "04A0");
    tblPr->appendChild(style);
    tblPr->appendChild(width);
    tblPr->appendChild(look);
    tbl->appendChild(tblPr);
    IXMLDOMElementPtr grid = El("w:tblGrid");
    tbl->appendChild(grid);
    long columns = 0;
    for (const IXMLDOMNodePtr& row : Nodes(node->childNodes())) {
        IXMLDOMElementPtr tr = El("w:tr");
        columns = std::max(columns, row->childNodes()->length());
        for (const IXMLDOMNodePtr& cell : Nodes(row->childNodes())) {
            IXMLDOMElementPtr tc = El("w:tc");
            IXMLDOMElementPtr tcPr = El("w:tcPr");
            IXMLDOMElementPtr tcW = El("w:tcW");
            SetAttr(tcW, "w:w", "0");
            SetAttr(tcW, "w:type", "auto");
            tcPr->appendChild(tcW);
            tc->appendChild(tcPr);
            for (const IXMLDOMNodePtr& child : Nodes(cell->childNodes()))
                ConvertNode(child, u"body", tc);
            tr->appendChild(tc);
        }
        tbl->appendChild(tr);
    }
    // Readers lay cells out by the grid: one column each, sharing the text width.
    for (long i = 0; i < columns; ++i) {
        IXMLDOMElementPtr col = El("w:gridCol");
        col->setAttribute(std::string_view("w:w"), kTextWidth / columns);
        grid->appendChild(col);
    }
    parent->appendChild(tbl);
}

void Document::WriteSectionWithId(IXMLDOMNode* node, const std::u16string& id,
                                  IXMLDOMNode* parent) {
    IXMLDOMElementPtr block = El("block");
    for (const IXMLDOMNodePtr& child : Nodes(node->childNodes()))
        ConvertNode(child, u"section", block);
    // Bookmark ids are numbers; the book's id stays the bookmark's name.
    long bookmarkId = kSectionBookmarkBase + sectionBookmarkCounter_++;
    IXMLDOMNodePtr firstP;
    for (const IXMLDOMNodePtr& child : Nodes(block->childNodes()))
        if (child->nodeName() == u"w:p") {
            firstP = child;
            break;
        }
    if (!firstP) {
        // Nothing to hold the bookmark: give it an empty paragraph of its own.
        IXMLDOMElementPtr empty = El("w:p");
        firstP = static_cast<IXMLDOMNode*>(empty.get());
        block->insertBefore(firstP, block->firstChild());
    }
    AddBookmark(firstP, bookmarkId, id, false);
    for (const IXMLDOMNodePtr& child : Nodes(block->childNodes()))
        parent->appendChild(child);
}

void Document::WritePoem(IXMLDOMNode* node, IXMLDOMNode* parent) {
    for (const IXMLDOMNodePtr& child : Nodes(node->childNodes())) {
        std::u16string name = child->nodeName();
        if (name == u"stanza") {
            WriteStanza(child, parent);
            WriteEmptyLine(parent);
        } else {
            WriteParagraph(name, child, parent);
        }
    }
}

void Document::WriteStanza(IXMLDOMNode* node, IXMLDOMNode* parent) {
    for (const IXMLDOMNodePtr& child : Nodes(node->childNodes()))
        WriteParagraph(child->nodeName(), child, parent);
}

IXMLDOMElementPtr Document::ImagePlaceholder(IXMLDOMNode* image) {
    // A stand-in made in this part's DOM, so the book's namespaces never reach the output.
    IXMLDOMElementPtr copy = El("image");
    SetAttr(copy, "href", GetAttributeByLocalName(image, u"href"));
    if (IXMLDOMElementPtr el = IXMLDOMNodePtr(image))
        if (auto cover = el->getAttribute(std::string_view("RuvCover")))
            SetAttr(copy, "RuvCover", *cover);
    return copy;
}

void Document::WriteImagePlaceholder(IXMLDOMNode* node, IXMLDOMNode* parent) {
    parent->appendChild(ImagePlaceholder(node));
}

void Document::WriteAnnotation(IXMLDOMNode* annotation) {
    WriteTextParagraph(u"Annotation", u"title", builtBody_);
    for (const IXMLDOMNodePtr& child : Nodes(annotation->childNodes()))
        if (child->nodeName() == u"p")
            WriteParagraph(u"annotation", child, builtBody_);
}

void Document::AddContentsPlaceholder() {
    builtBody_->appendChild(El("content"));
}

void Document::FinishNode(IXMLDOMNode* node, IXMLDOMNode* target, const std::string& folder) {
    std::u16string name = node->nodeName();
    if (IsBookImage(node)) {
        std::u16string href = GetAttributeByLocalName(node, u"href");
        IXMLDOMElementPtr p = MakeDrawing(href, node, true);
        // A picture whose file did not reach the package would leave a dangling reference.
        if (p && CopyMedia(href.substr(1), folder))
            target->appendChild(p);
        return;
    }
    if (name == u"w:tbl" || name == u"w:tr" || name == u"w:tc") {
        IXMLDOMElementPtr copy = dom_->createElement(name);
        for (const IXMLDOMNodePtr& child : Nodes(node->childNodes()))
            FinishNode(child, copy, folder);
        if (name == u"w:tc") {
            // A cell must end with a paragraph, even an empty one.
            IXMLDOMNodePtr last = copy->lastChild();
            if (!last || last->nodeName() != u"w:p")
                copy->appendChild(El("w:p"));
        }
        target->appendChild(copy);
        return;
    }
    if (name == u"content") {
        if (generateContents_ && allowContents_ && contentsContent_) {
            WritePageBreakParagraph(target);
            IXMLDOMElementPtr sdt = El("w:sdt");
            sdt->appendChild(MakeContentsProperties());
            IXMLDOMElementPtr end = El("w:p");
            end->appendChild(MakeFieldChar("end"));
            contentsContent_->appendChild(end);
            sdt->appendChild(contentsContent_);
            target->appendChild(sdt);
            WritePageBreakParagraph(target);
        }
        return;
    }
    ReplaceInlineImages(node, folder);
    target->appendChild(node);
}

} // namespace FB2Converter
