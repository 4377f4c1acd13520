#include "fb2porter/Document.h"

#include "fb2porter/Attributes.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <map>
#include <utility>

namespace FB2Converter {

namespace {
constexpr int32_t kSectionBookmarkBase = 1000000;
// Page width less the margins of the template's section, in twentieths of a point.
constexpr long kTextWidth = 11906 - 850 - 850;
// Wider or taller spans than this are taken as this.
constexpr long kMaxSpan = 1000;

IXMLDOMNodePtr ChildNamed(IXMLDOMNode* node, std::u16string_view name) {
    for (IXMLDOMNodePtr child = node->firstChild(); child; child = child->nextSibling())
        if (child->nodeName() == name)
            return child;
    return nullptr;
}

bool IsPageBreakRun(IXMLDOMNode* node) {
    if (node->nodeName() != u"w:r")
        return false;
    IXMLDOMElementPtr br = ChildNamed(node, u"w:br");
    return br && br->getAttribute(std::string_view("w:type")) == u"page";
}

bool HasPageBreakRun(IXMLDOMNode* p) {
    for (IXMLDOMNodePtr child = p->firstChild(); child; child = child->nextSibling())
        if (IsPageBreakRun(child))
            return true;
    return false;
}

// A paragraph after which the next one starts a page: a page break, or the end of a section
// of its own (the cover's).
bool EndsPage(IXMLDOMNode* node) {
    if (!node || node->nodeName() != u"w:p")
        return false;
    if (IXMLDOMNodePtr pPr = ChildNamed(node, u"w:pPr"); pPr && ChildNamed(pPr, u"w:sectPr"))
        return true;
    return HasPageBreakRun(node);
}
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
    el->setAttribute(name, std::string_view(text::Utf16ToUtf8(value)));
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

bool Document::Write(PackageOutput& out) {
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

    // The body ends the document: blocks go into it where it stands and take the root's
    // declarations at once, instead of the body leaving and coming back (which binds the
    // whole body a second time).
    bool last = !body->nextSibling();
    if (!last)
        root->removeChild(body);
    builtBody_->appendChild(sectPr);
    for (const IXMLDOMNodePtr& node : Nodes(builtBody_->childNodes()))
        FinishNode(node, body, out);
    if (!last)
        root->appendChild(body);

    Save(out);
    footnotes_.Write(out);
    endnotes_.Write(out);
    documentRels_.Write(out);
    styles_.Write(out);
    theme_.Write(out);
    settings_.Write(out);
    webSettings_.Write(out);
    fontTable_.Write(out);
    return true;
}

bool Document::ConvertBodyNode(IXMLDOMNode* node, const std::u16string& context) {
    return ConvertNode(node, context, builtBody_);
}

std::u16string Document::StyleForElement(std::u16string_view c) {
    static constexpr std::pair<std::u16string_view, std::u16string_view> kStyles[] = {
        {u"epigraph", u"EpigraphStyle"}, {u"title", u"Heading1"},
        {u"subtitle", u"Heading2"},      {u"annotation", u"AnnotationStyle"},
        {u"strong", u"StrongStyle"},     {u"emphasis", u"EmphasisStyle"},
        {u"a", u"FootnoteReference"},    {u"section", u"ParagraphStyle"},
        {u"body", u"ParagraphStyle"},    {u"paragraph", u"ParagraphStyle"},
        {u"v", u"PoemLineStyle"},        {u"TOC", u"TOCHeading"},
        {u"cite", u"CiteStyle"},         {u"text-author", u"TextAuthorStyle"},
    };
    for (const auto& [element, style] : kStyles)
        if (c == element)
            return std::u16string(style);
    return {};
}

bool Document::ConvertNode(IXMLDOMNode* node, const std::u16string& context, IXMLDOMNode* parent) {
    CheckStop();
    std::u16string name = node->nodeName();
    // Links may name these blocks too. The name is taken before the content is converted, so
    // that of a repeated id the first in the book keeps it.
    std::u16string anchor;
    IXMLDOMNodePtr before;
    if (name == u"cite" || name == u"poem" || name == u"epigraph" || name == u"table") {
        anchor = GetAttributeByLocalName(node, u"id");
        if (!anchor.empty() && bookmarkNames_.insert(anchor).second)
            before = parent->lastChild();
        else
            anchor.clear();
    }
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
        WriteParagraph(name == u"text-author" && context == u"cite" ? name : context, node, parent);
    } else if (name == u"empty-line") {
        block();
        WriteEmptyLine(parent);
    } else if (name == u"table") {
        block();
        WriteTable(node, parent);
    } else if (name == u"#text") {
        // Spacing kept between inline elements is no paragraph of its own.
        if (IsBlank(node->text()))
            return true;
        block();
        WriteTextParagraph(node->text(), context, parent);
    } else if (name == u"poem") {
        block();
        WritePoem(node, parent);
    } else if (name == u"image") {
        block();
        WriteImagePlaceholder(node, parent);
    } else if (name == u"section") {
        // Note links point at section ids, with or without a table of contents.
        std::u16string id = GetAttributeByLocalName(node, u"id");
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
    } else if (IsInlineElement(name)) {
        // Formatting met at block level is a run of a paragraph of its own: character styles
        // are no paragraph styles, and a link keeps its address.
        block();
        WriteParagraph(context, node, parent, true);
    } else {
        children(name);
    }
    if (!anchor.empty()) {
        IXMLDOMNodePtr first = before ? before->nextSibling() : parent->firstChild();
        AddBookmark(ParagraphForBookmark(parent, first),
                    kSectionBookmarkBase + sectionBookmarkCounter_++, anchor, true);
    }
    return true;
}

IXMLDOMNodePtr Document::ParagraphForBookmark(IXMLDOMNode* container, IXMLDOMNode* first) {
    if (first && first->nodeName() == u"w:p")
        return first;
    if (first && first->nodeName() == u"w:tbl") {
        // Readers take a bookmark inside a cell's paragraph; the table's first cell holds it.
        auto child = [](IXMLDOMNode* node, std::u16string_view name) -> IXMLDOMNodePtr {
            for (const IXMLDOMNodePtr& c : Nodes(node->childNodes()))
                if (c->nodeName() == name)
                    return c;
            return nullptr;
        };
        IXMLDOMNodePtr row = child(first, u"w:tr");
        IXMLDOMNodePtr cell = row ? child(row, u"w:tc") : nullptr;
        if (cell) {
            IXMLDOMNodePtr content = cell->firstChild();
            if (content && content->nodeName() == u"w:tcPr")
                content = content->nextSibling();
            return ParagraphForBookmark(cell, content);
        }
    }
    // Nothing that holds text comes first (a picture, a table without cells, nothing at all):
    // an empty paragraph of its own holds the bookmark.
    IXMLDOMElementPtr empty = El("w:p");
    IXMLDOMNodePtr p = static_cast<IXMLDOMNode*>(empty.get());
    if (first)
        container->insertBefore(p, first);
    else
        container->appendChild(p);
    return p;
}

void Document::WriteParagraph(const std::u16string& context, IXMLDOMNode* node, IXMLDOMNode* parent,
                              bool nodeIsRun) {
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
    if (nodeIsRun) {
        if (IXMLDOMNodePtr run = MakeInlineRun(node))
            p->appendChild(run);
    } else {
        for (const IXMLDOMNodePtr& child : Nodes(node->childNodes()))
            if (IXMLDOMNodePtr run = MakeInlineRun(child))
                p->appendChild(run);
        // Links may name a paragraph or a verse line too.
        std::u16string id = GetAttributeByLocalName(node, u"id");
        if (!id.empty() && bookmarkNames_.insert(id).second)
            AddBookmark(p, kSectionBookmarkBase + sectionBookmarkCounter_++, id, false);
    }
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
    auto span = [](IXMLDOMNode* cell, std::u16string_view name) {
        std::u16string v = GetAttributeByLocalName(cell, name);
        long n = 0;
        for (char16_t c : v) {
            if (c < u'0' || c > u'9')
                break;
            n = std::min<long>(n * 10 + (c - u'0'), kMaxSpan);
        }
        return std::max<long>(n, 1);
    };
    auto makeCell = [&](long columns, bool mergeStart, bool mergeContinue) {
        IXMLDOMElementPtr tc = El("w:tc");
        IXMLDOMElementPtr tcPr = El("w:tcPr");
        IXMLDOMElementPtr tcW = El("w:tcW");
        SetAttr(tcW, "w:w", "0");
        SetAttr(tcW, "w:type", "auto");
        tcPr->appendChild(tcW);
        if (columns > 1) {
            IXMLDOMElementPtr gridSpan = El("w:gridSpan");
            gridSpan->setAttribute(std::string_view("w:val"), columns);
            tcPr->appendChild(gridSpan);
        }
        if (mergeStart || mergeContinue) {
            IXMLDOMElementPtr vMerge = El("w:vMerge");
            if (mergeStart)
                SetAttr(vMerge, "w:val", "restart");
            tcPr->appendChild(vMerge);
        }
        tc->appendChild(tcPr);
        return tc;
    };
    // The grid is laid out first, without building anything: spans let a small book ask for
    // a grid of millions of cells, which must fail before it takes the memory.
    struct Planned {
        IXMLDOMNodePtr cell; // null: continuation of a merge from the rows above
        long wide;
        bool mergeStart;
    };
    struct PlannedRow {
        std::vector<Planned> cells;
        long width = 0;
    };
    std::vector<PlannedRow> plan;
    auto cover = [&](long wide) {
        gridPositions_ += wide;
        if (gridPositions_ > kGridAllowance + kGridPerCell * tableCells_)
            throw BookTooLarge();
    };
    // Cells that rowspan carries down: grid column -> (rows still covered, columns wide).
    std::map<long, std::pair<long, long>> carried;
    long columns = 0;
    for (const IXMLDOMNodePtr& row : Nodes(node->childNodes())) {
        // Only elements are rows and cells: a comment must not become one.
        if (row->nodeType() != NODE_ELEMENT)
            continue;
        CheckStop();
        PlannedRow& planned = plan.emplace_back();
        long col = 0;
        std::set<long> emitted;
        // Continuation cells of merges from the rows above, at the grid column `col`.
        auto fillCarried = [&](bool all) {
            for (auto it = carried.lower_bound(col); it != carried.end();) {
                if (!all && it->first != col)
                    break;
                if (it->first > col && all)
                    col = it->first;
                auto& [left, wide] = it->second;
                cover(wide);
                planned.cells.push_back({nullptr, wide, false});
                emitted.insert(it->first);
                col += wide;
                it = --left == 0 ? carried.erase(it) : std::next(it);
            }
        };
        for (const IXMLDOMNodePtr& cell : Nodes(row->childNodes())) {
            if (cell->nodeType() != NODE_ELEMENT)
                continue;
            fillCarried(false);
            ++tableCells_;
            const long wide = span(cell, u"colspan");
            const long tall = span(cell, u"rowspan");
            cover(wide);
            planned.cells.push_back({cell, wide, tall > 1});
            if (tall > 1) {
                carried[col] = {tall - 1, wide};
                emitted.insert(col);
            }
            col += wide;
        }
        fillCarried(true);
        // A merge that this row's own cells overlapped still covers the row.
        for (auto it = carried.begin(); it != carried.end();)
            it = emitted.count(it->first) || --it->second.first > 0 ? std::next(it)
                                                                    : carried.erase(it);
        columns = std::max(columns, col);
        planned.width = col;
    }
    for (const PlannedRow& planned : plan) {
        // Readers refuse a row without cells; an empty row shows nothing anyway.
        if (planned.width == 0)
            continue;
        CheckStop();
        IXMLDOMElementPtr tr = El("w:tr");
        for (const Planned& c : planned.cells) {
            IXMLDOMElementPtr tc = makeCell(c.wide, c.mergeStart, !c.cell);
            if (!c.cell) {
                tc->appendChild(El("w:p"));
                tr->appendChild(tc);
                continue;
            }
            // A cell of text and formatting is one paragraph, as its words run; cells that
            // hold blocks (which some books have) go block by block.
            bool blocks = false;
            for (const IXMLDOMNodePtr& child : Nodes(c.cell->childNodes())) {
                std::u16string childName = child->nodeName();
                if (child->nodeType() == NODE_ELEMENT && !IsInlineElement(childName) &&
                    childName != u"image")
                    blocks = true;
            }
            if (blocks) {
                for (const IXMLDOMNodePtr& child : Nodes(c.cell->childNodes()))
                    ConvertNode(child, u"body", tc);
            } else {
                WriteParagraph(u"body", c.cell, tc);
            }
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
    // Nor do they take a table without rows.
    if (columns > 0)
        parent->appendChild(tbl);
}

void Document::WriteSectionWithId(IXMLDOMNode* node, const std::u16string& id,
                                  IXMLDOMNode* parent) {
    // A repeated id keeps its first bookmark: names must be unique, links go to the first. The
    // name is taken before the content is converted, which may repeat it.
    bool first = bookmarkNames_.insert(id).second;
    // The content goes straight into the parent (no holding element whose children move
    // again); `before` marks where the section's blocks start.
    IXMLDOMNodePtr before = parent->lastChild();
    for (const IXMLDOMNodePtr& child : Nodes(node->childNodes()))
        ConvertNode(child, u"section", parent);
    if (!first)
        return;
    // Bookmark ids are numbers; the book's id stays the bookmark's name.
    long bookmarkId = kSectionBookmarkBase + sectionBookmarkCounter_++;
    IXMLDOMNodePtr start = before ? before->nextSibling() : parent->firstChild();
    IXMLDOMNodePtr firstP;
    for (IXMLDOMNodePtr child = start; child; child = child->nextSibling())
        if (child->nodeName() == u"w:p") {
            firstP = child;
            break;
        }
    if (!firstP) {
        // Nothing to hold the bookmark: give it an empty paragraph of its own.
        IXMLDOMElementPtr empty = El("w:p");
        firstP = static_cast<IXMLDOMNode*>(empty.get());
        parent->insertBefore(firstP, start);
    }
    AddBookmark(firstP, bookmarkId, id, false);
}

void Document::WritePoem(IXMLDOMNode* node, IXMLDOMNode* parent) {
    for (const IXMLDOMNodePtr& child : Nodes(node->childNodes())) {
        std::u16string name = child->nodeName();
        if (name == u"stanza") {
            WriteStanza(child, parent);
            WriteEmptyLine(parent);
        } else {
            WriteVerseChild(child, parent);
        }
    }
}

void Document::WriteStanza(IXMLDOMNode* node, IXMLDOMNode* parent) {
    for (const IXMLDOMNodePtr& child : Nodes(node->childNodes()))
        WriteVerseChild(child, parent);
}

void Document::WriteVerseChild(IXMLDOMNode* child, IXMLDOMNode* parent) {
    std::u16string name = child->nodeName();
    if (name == u"title") {
        // A title holds paragraphs: each is a heading line of its own.
        for (const IXMLDOMNodePtr& line : Nodes(child->childNodes())) {
            if (line->nodeName() == u"p")
                WriteParagraph(u"title", line, parent);
            else if (line->nodeName() == u"empty-line")
                WriteEmptyLine(parent);
        }
    } else if (name == u"epigraph") {
        for (const IXMLDOMNodePtr& part : Nodes(child->childNodes()))
            ConvertNode(part, u"epigraph", parent);
    } else if (name == u"date") {
        WriteParagraph(u"text-author", child, parent);
    } else {
        WriteParagraph(name, child, parent);
    }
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
    for (const IXMLDOMNodePtr& child : Nodes(annotation->childNodes())) {
        std::u16string name = child->nodeName();
        if (name == u"p") {
            WriteParagraph(u"annotation", child, builtBody_);
            continue;
        }
        // The rest of the annotation is kept too, without moving the body's flags.
        bool nothing = nothingWritten_, title = titleJustWritten_, pending = contentsEntryPending_;
        if (name == u"subtitle")
            WriteParagraph(u"subtitle", child, builtBody_);
        else
            ConvertNode(child, u"annotation", builtBody_);
        nothingWritten_ = nothing;
        titleJustWritten_ = title;
        contentsEntryPending_ = pending;
    }
}

void Document::AddContentsPlaceholder() {
    builtBody_->appendChild(El("content"));
}

void Document::FinishNode(IXMLDOMNode* node, IXMLDOMNode* target, PackageOutput& out) {
    CheckStop();
    std::u16string name = node->nodeName();
    if (IsBookImage(node)) {
        std::u16string href = GetAttributeByLocalName(node, u"href");
        IXMLDOMElementPtr p = MakeDrawing(href, node, true);
        // A picture whose file did not reach the package would leave a dangling reference.
        if (p && CopyMedia(href.substr(1), out))
            target->appendChild(p);
        return;
    }
    if (name == u"w:tbl" || name == u"w:tr" || name == u"w:tc") {
        IXMLDOMElementPtr copy = dom_->createElement(name);
        for (const IXMLDOMNodePtr& child : Nodes(node->childNodes()))
            FinishNode(child, copy, out);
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
            if (!EndsPage(target->lastChild()))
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
    // A second page break in a row would leave an empty page (after the cover, after the
    // contents). The paragraph stays when it holds more than the break (a section's bookmark).
    if (name == u"w:p" && EndsPage(target->lastChild()) && HasPageBreakRun(node)) {
        for (const IXMLDOMNodePtr& child : Nodes(node->childNodes()))
            if (IsPageBreakRun(child))
                node->removeChild(child);
        if (!node->firstChild())
            return;
    }
    ReplaceInlineImages(node, out);
    target->appendChild(node);
}

} // namespace FB2Converter
