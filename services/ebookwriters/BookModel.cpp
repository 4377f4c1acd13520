/*
 * Turns a parsed web page into a Book of blocks, notes and pictures. Two passes over the tree
 * first find the note bodies and the references to them; a third walk then reads the content and
 * relies on what they found. In that walk, inline content gathers in a pending paragraph, which
 * Flush trims and hands to Emit as a block when a block element begins or ends. Emit adds to the
 * book or to the note being read, whichever is the current target, and gives the block the anchors
 * met since the last one.
 */
#include "services/ebookwriters/BookModel.h"

#include "platform/text/Text.h"

#include <libxml/tree.h>

#include <algorithm>
#include <map>
#include <set>

namespace ebookwriters {
namespace {

// Lower case, so that the comparisons with literals in this code hold however the page writes its
// tags.
std::string Name(const xmlNode* n) {
    return n->name ? text::AsciiLower(reinterpret_cast<const char*>(n->name)) : std::string();
}

// The name is matched without regard to case and the first match wins. A missing attribute and an
// empty one both give an empty string, so callers can't tell them apart. libxml2 allocates the
// value, hence the copy and xmlFree.
std::string Attr(const xmlNode* n, const char* name) {
    for (xmlAttr* a = n->properties; a; a = a->next) {
        if (!a->name || !text::EqualsNoCase(reinterpret_cast<const char*>(a->name), name))
            continue;
        xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
        std::string out = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
        return out;
    }
    return {};
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Left out with everything inside them.
bool Dropped(std::string_view n) {
    return OneOf(n,
                 {"script",   "style",  "head",   "title",  "meta",     "link", "base", "noscript",
                  "template", "iframe", "object", "embed",  "applet",   "svg",  "math", "audio",
                  "video",    "input",  "button", "select", "textarea", "map"});
}

bool BlockElement(std::string_view n) {
    // Names on this list end the paragraph being gathered in BlockNode and start a new line in
    // InlineNode; a tag on neither this list nor Dropped's is read as part of the line.
    return OneOf(n, {"p",       "div",        "h1",    "h2",    "h3",       "h4",      "h5",
                     "h6",      "ul",         "ol",    "li",    "dl",       "dt",      "dd",
                     "table",   "blockquote", "pre",   "hr",    "center",   "section", "article",
                     "header",  "footer",     "aside", "nav",   "main",     "figure",  "figcaption",
                     "address", "body",       "html",  "form",  "fieldset", "caption", "tr",
                     "td",      "th",         "thead", "tbody", "tfoot",    "details", "summary"});
}

bool IsSpace(char c) {
    // A no-break space is two other bytes in UTF-8, so it is not matched and Collapse keeps it.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whitespace runs become one space, as a browser shows them.
std::string Collapse(std::string_view s) {
    std::string out;
    // A run is written out only when the next character or the end is reached. "a \n b " becomes
    // "a b ": one space stays at either end, since the neighbouring inline may need it to keep two
    // words apart.
    bool space = false;
    for (char c : s) {
        if (IsSpace(c)) {
            space = true;
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    if (space)
        out += ' ';
    return out;
}

bool Empty(const std::vector<Inline>& content) {
    // Line breaks alone count as nothing, while a picture at any depth counts as content.
    for (const Inline& i : content) {
        if (i.kind == Inline::Kind::Picture)
            return false;
        if (i.kind == Inline::Kind::Text &&
            i.text.find_first_not_of(" \t\r\n") != std::string::npos)
            return false;
        if (!Empty(i.children))
            return false;
    }
    return true;
}

// The outermost text at either end of the inlines, for trimming.
Inline* EdgeText(std::vector<Inline>& content, bool front) {
    // Walks from the chosen end and goes down into nested inlines, so the last text of "a <b>b
    // </b>" is the one inside the bold part. Empty texts are passed over. A picture or a line
    // break is itself the edge, and spaces beyond it must stay.
    for (size_t k = 0; k < content.size(); ++k) {
        Inline& i = content[front ? k : content.size() - 1 - k];
        if (i.kind == Inline::Kind::Text) {
            if (!i.text.empty())
                return &i;
            continue;
        }
        if (i.kind == Inline::Kind::Picture || i.kind == Inline::Kind::Break)
            return nullptr;
        if (Inline* t = EdgeText(i.children, front))
            return t;
        // This inline has children but no text at its edge, for example a linked picture, so it
        // ends the search as well.
        if (!i.children.empty())
            return nullptr;
    }
    return nullptr;
}

bool Blank(const Inline& i) {
    return i.kind == Inline::Kind::Break ||
           (i.kind == Inline::Kind::Text && i.text.find_first_not_of(' ') == std::string::npos);
}

// Drops line breaks and spaces at either end.
void Trim(std::vector<Inline>& content) {
    // Whole blank inlines go first, then the spaces inside the first and last text that remain. A
    // space, a break and "a " leave just "a".
    while (!content.empty() && Blank(content.back()))
        content.pop_back();
    size_t lead = 0;
    while (lead < content.size() && Blank(content[lead]))
        ++lead;
    content.erase(content.begin(), content.begin() + static_cast<long>(lead));
    // A nested text may consist of spaces only; the search then finds nothing and the minimum
    // erases the whole text.
    if (Inline* t = EdgeText(content, true))
        t->text.erase(0, std::min(t->text.find_first_not_of(' '), t->text.size()));
    if (Inline* t = EdgeText(content, false)) {
        const size_t last = t->text.find_last_not_of(' ');
        t->text.erase(last == std::string::npos ? 0 : last + 1);
    }
}

// Only a picture and whitespace: shown as a picture of its own.
int LonePicture(const std::vector<Inline>& content) {
    // A second picture falls into the other branch and gives -1, as do a line break and a picture
    // wrapped in a link or in bold, which then stays in its paragraph together with its wrapping.
    int picture = -1;
    for (const Inline& i : content) {
        if (i.kind == Inline::Kind::Picture && picture < 0)
            picture = i.picture;
        else if (i.kind != Inline::Kind::Text || i.text.find_first_not_of(' ') != std::string::npos)
            return -1;
    }
    return picture;
}

// Serves one page, once: Build moves the book and its notes out of the members. The page folder is
// held by reference and must outlive the builder, since node pointers into its document are kept.
class BookBuilder {
public:
    explicit BookBuilder(PageFolder& page) : page_(page) {}

    Book Build() {
        xmlNode* root = xmlDocGetRootElement(page_.Doc());
        book_.language = Attr(root, "lang");
        if (book_.language.empty())
            book_.language = Attr(root, "xml:lang");
        // The order matters: FindReferences needs the nodes and anchors FindNotes records, and the
        // walk below asks for the results of both when it meets a note or a link.
        FindNotes(root, nullptr);
        FindReferences(root, false);
        xmlNode* body = nullptr;
        for (xmlNode* c = root->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE && Name(c) == "body")
                body = c;
            if (c->type == XML_ELEMENT_NODE && Name(c) == "head")
                for (xmlNode* h = c->children; h; h = h->next)
                    if (h->type == XML_ELEMENT_NODE && Name(h) == "title") {
                        xmlChar* t = xmlNodeGetContent(h);
                        book_.title = Collapse(t ? reinterpret_cast<const char*>(t) : "");
                        xmlFree(t);
                    }
        }
        // An untitled page is called after its file.
        if (book_.title.find_first_not_of(' ') == std::string::npos)
            book_.title = page_.Stem();
        // Must be set before the walk, because Emit writes through it.
        target_ = &book_.blocks;
        // Without a body the root's own children are read; a head among them is skipped by
        // Dropped.
        Blocks(body ? body->children : root->children);
        // Text at the very end that no block element closed is still pending here.
        Flush();
        // Notes in the order the text first refers to them; ones never referred to follow.
        std::vector<Note> ordered;
        // Link enters an id here only once, so no note is moved out twice. A note that is referred
        // to stays even if its body is empty, so its reference has something to lead to.
        for (const std::string& id : noteOrder_)
            ordered.push_back(std::move(notes_[id]));
        // These come in the map's order, which compares ids as text: sdfootnote10 stands before
        // sdfootnote2.
        for (auto& [id, note] : notes_)
            if (std::find(noteOrder_.begin(), noteOrder_.end(), id) == noteOrder_.end() &&
                !note.blocks.empty())
                ordered.push_back(std::move(note));
        book_.notes = std::move(ordered);
        return std::move(book_);
    }

private:
    // Note bodies: the word processor's export ("sdfootnote1", "sdendnote2") and e-book markup
    // (epub:type or role naming a footnote or endnote). `note` is the enclosing one.
    void FindNotes(xmlNode* n, xmlNode* note) {
        for (; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            xmlNode* inside = note;
            const std::string id = Attr(n, "id");
            // Inside a note no further note is recognised; the inner element remains part of the
            // outer note's body.
            if (!note && IsNote(n, id)) {
                inside = n;
                noteNodes_.insert(n);
                notes_[id].id = id;
            }
            if (inside) {
                // The note's own id and the anchors within it lead to the note's id. With an
                // element sdfootnote1 that holds an anchor named sdfootnote1sym, both names map to
                // sdfootnote1.
                const std::string inner = id.empty() ? Attr(n, "name") : id;
                if (!inner.empty())
                    anchorNote_[inner] = Attr(inside, "id");
            }
            FindNotes(n->children, inside);
        }
    }

    // The anchors of references to notes: a note's link to one of them is its way back.
    void FindReferences(xmlNode* n, bool inNote) {
        for (; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            // Links within a note are no references from the text, so their anchors are not
            // recorded.
            const bool inside = inNote || noteNodes_.count(n);
            const std::string href = Attr(n, "href");
            if (!inside && Name(n) == "a" && href.starts_with("#") &&
                anchorNote_.count(href.substr(1)))
                for (const char* key : {"id", "name"})
                    if (std::string a = Attr(n, key); !a.empty())
                        backAnchors_.insert(a);
            FindReferences(n->children, inside);
        }
    }

    static bool IsNote(const xmlNode* n, const std::string& id) {
        // The id is the key under which the note is stored and found, so an element without one
        // can't be a note here.
        if (id.empty())
            return false;
        // Only digits may follow the prefix: sdfootnote1 is a note, sdfootnote1sym is an anchor
        // inside one.
        for (std::string_view prefix : {"sdfootnote", "sdendnote"})
            if (id.size() > prefix.size() && id.starts_with(prefix) &&
                std::all_of(id.begin() + static_cast<long>(prefix.size()), id.end(),
                            [](char c) { return c >= '0' && c <= '9'; }))
                return true;
        // The spaces between the three values keep a word from forming across two of them.
        const std::string kind =
            text::AsciiLower(Attr(n, "epub:type") + " " + Attr(n, "type") + " " + Attr(n, "role"));
        return kind.find("footnote") != std::string::npos ||
               kind.find("endnote") != std::string::npos ||
               kind.find("rearnote") != std::string::npos;
    }

    void Anchor(const xmlNode* n) {
        // An id counts on any element passed in, a name on links only. The anchors wait for the
        // next emitted block, so a link to an element that gives no block of its own lands on the
        // content after it.
        for (const char* key : {"id", "name"}) {
            std::string a = Attr(n, key);
            if (!a.empty() && (key[0] == 'i' || Name(n) == "a"))
                anchors_.push_back(std::move(a));
        }
    }

    void Emit(Block b) {
        b.anchors = std::move(anchors_);
        // A moved-from vector has no promised contents, so it is emptied before new anchors are
        // gathered.
        anchors_.clear();
        target_->push_back(std::move(b));
    }

    // Ends the paragraph being gathered.
    void Flush() {
        Trim(para_);
        if (Empty(para_)) {
            // Anchors and the list mark are kept for the next block. In an item whose text sits in
            // its own paragraph element, that element's opening flush finds nothing yet, and the
            // mark must survive it.
            para_.clear();
            return;
        }
        Block b;
        if (const int picture = LonePicture(para_); picture >= 0) {
            b.kind = Block::Kind::Picture;
            b.picture = picture;
        } else {
            // The mark is added only after the test for emptiness, or an item without content
            // would become a paragraph of its own.
            if (!prefix_.empty())
                para_.insert(para_.begin(), Inline::Of(Inline::Kind::Text, prefix_));
            b.content = std::move(para_);
        }
        // Used up by the first block, so further paragraphs of the same item carry no mark.
        prefix_.clear();
        para_.clear();
        Emit(std::move(b));
    }

    void Blocks(xmlNode* n) {
        for (; n; n = n->next)
            BlockNode(n);
    }

    void BlockNode(xmlNode* n) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            Text(n, para_);
            return;
        }
        if (n->type != XML_ELEMENT_NODE)
            return;
        const std::string name = Name(n);
        if (Dropped(name))
            return;
        // Comes before the test for block elements, because a note's body may be an element of
        // either sort.
        if (noteNodes_.count(n)) {
            ReadNote(n);
            return;
        }
        if (!BlockElement(name)) {
            InlineNode(n, para_);
            return;
        }
        // Flush goes before Anchor, or the paragraph that ends here would take this element's
        // anchor with it.
        Flush();
        Anchor(n);
        // The length test keeps "html" out and the digit test "hr". The level is the digit itself,
        // so h3 gives 3.
        if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
            Block b;
            b.kind = Block::Kind::Heading;
            b.level = name[1] - '0';
            // A heading fills its block directly and leaves the pending paragraph alone. If it
            // turns out empty, nothing is emitted and its anchors pass to the next block.
            InlineChildren(n, b.content);
            Trim(b.content);
            if (!Empty(b.content))
                Emit(std::move(b));
            return;
        }
        if (name == "table") {
            Table(n);
            return;
        }
        if (name == "hr") {
            Block b;
            b.kind = Block::Kind::Rule;
            Emit(std::move(b));
            return;
        }
        if (name == "pre") {
            // While this is above zero, Text keeps spaces and turns line feeds into breaks.
            ++pre_;
            InlineChildren(n, para_);
            --pre_;
            Flush();
            return;
        }
        if (name == "li") {
            const xmlNode* list = n->parent;
            if (list && Name(list) == "ol") {
                // The number is the item's place among its siblings: one plus the li elements
                // before it, so the third item gets "3. " whatever text or comments lie between
                // them.
                int number = 1;
                for (const xmlNode* s = n->prev; s; s = s->prev)
                    number += s->type == XML_ELEMENT_NODE && Name(s) == "li";
                prefix_ = std::to_string(number) + ". ";
            } else {
                prefix_ = "\xE2\x80\xA2 ";
            }
        }
        Blocks(n->children);
        Flush();
        // Drops a mark that no paragraph took, which would otherwise pass from an empty item to
        // the next text.
        prefix_.clear();
    }

    void ReadNote(xmlNode* n) {
        // Ends the paragraph before the note while the target is still the outer one, so that its
        // text doesn't run into the note.
        Flush();
        const std::string id = Attr(n, "id");
        std::vector<Block>* outer = target_;
        // Anchors still waiting belong to the text around the note. They are set aside, so that
        // the note's first block doesn't take them, and put back at the end.
        std::vector<std::string> outerAnchors = std::move(anchors_);
        anchors_.clear();
        // Entries of a std::map don't move when others are added, so this pointer stays good while
        // the note is read.
        target_ = &notes_[id].blocks;
        ++inNote_;
        Blocks(n->children);
        Flush();
        --inNote_;
        anchors_.clear(); // a note's inner anchors all lead to the note itself
        target_ = outer;
        anchors_ = std::move(outerAnchors);
    }

    void Text(const xmlNode* n, std::vector<Inline>& out) {
        if (!n->content)
            return;
        const std::string_view raw = reinterpret_cast<const char*>(n->content);
        // Each line feed becomes a break and empty lines give no text of their own: "a\n\nb"
        // yields a text, two breaks and a text.
        if (pre_ > 0) {
            size_t start = 0;
            for (size_t nl; (nl = raw.find('\n', start)) != std::string_view::npos;
                 start = nl + 1) {
                if (nl > start)
                    out.push_back(
                        Inline::Of(Inline::Kind::Text, std::string(raw.substr(start, nl - start))));
                out.push_back(Inline::Of(Inline::Kind::Break));
            }
            if (start < raw.size())
                out.push_back(Inline::Of(Inline::Kind::Text, std::string(raw.substr(start))));
            return;
        }
        std::string t = Collapse(raw);
        if (t.empty())
            return;
        // Neighbouring texts are joined and a space on both sides is reduced to one: "a " followed
        // by " b" gives "a b". This looks only at the same list, not into a neighbouring bold or
        // linked part.
        if (!out.empty() && out.back().kind == Inline::Kind::Text) {
            if (out.back().text.ends_with(' ') && t[0] == ' ')
                t.erase(0, 1);
            out.back().text += t;
        } else {
            out.push_back(Inline::Of(Inline::Kind::Text, std::move(t)));
        }
    }

    void InlineChildren(xmlNode* n, std::vector<Inline>& out) {
        for (xmlNode* c = n->children; c; c = c->next)
            InlineNode(c, out);
    }

    void InlineNode(xmlNode* n, std::vector<Inline>& out) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            Text(n, out);
            return;
        }
        if (n->type != XML_ELEMENT_NODE)
            return;
        const std::string name = Name(n);
        if (Dropped(name) || noteNodes_.count(n))
            return;
        // Done before the content is read, so an element that adds nothing, such as an empty a,
        // still leaves its anchor.
        Anchor(n);
        using K = Inline::Kind;
        auto wrap = [&](K kind) {
            // The children gather in the new inline first, and one that stays empty is dropped.
            Inline i = Inline::Of(kind);
            InlineChildren(n, i.children);
            if (!i.children.empty())
                out.push_back(std::move(i));
        };
        if (name == "br") {
            out.push_back(Inline::Of(K::Break));
        } else if (OneOf(name, {"b", "strong"})) {
            wrap(K::Strong);
        } else if (OneOf(name, {"i", "em", "cite", "dfn", "var"})) {
            wrap(K::Emphasis);
        } else if (OneOf(name, {"s", "strike", "del"})) {
            wrap(K::Strike);
        } else if (name == "sub") {
            wrap(K::Sub);
        } else if (name == "sup") {
            wrap(K::Sup);
        } else if (OneOf(name, {"code", "tt", "kbd", "samp"})) {
            wrap(K::Code);
        } else if (name == "img") {
            // A picture that can't be had gives -1 and leaves no trace in the line.
            const int picture = AddPicture(Attr(n, "src"));
            if (picture >= 0)
                out.push_back(Inline::Of(K::Picture, {}, picture));
        } else if (name == "a") {
            Link(n, out);
        } else if (BlockElement(name)) {
            // A block inside a line (a list in a table cell): its own line.
            if (!out.empty() && out.back().kind != K::Break)
                out.push_back(Inline::Of(K::Break));
            InlineChildren(n, out);
            // Two list items a and b become a, break, b, break: the second item finds the first
            // one's break and adds none before itself. The last break goes when the caller trims.
            if (OneOf(name, {"p", "div", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6"}))
                out.push_back(Inline::Of(K::Break));
        } else {
            InlineChildren(n, out); // span, font, u, small and the like
        }
    }

    void Link(xmlNode* n, std::vector<Inline>& out) {
        const std::string href = Attr(n, "href");
        std::string target;
        if (href.starts_with("#")) {
            target = href.substr(1);
            if (inNote_ > 0 && backAnchors_.count(target))
                return; // the note's own way back to the text: its label
            auto note = anchorNote_.find(target);
            if (note != anchorNote_.end()) {
                if (inNote_ > 0)
                    return; // the note's own way back to the text: its label
                // The reference holds the note's id and not the link's own target, since that
                // target may be an anchor somewhere inside the note.
                Inline ref = Inline::Of(Inline::Kind::NoteRef, note->second);
                InlineChildren(n, ref.children);
                // The first reference fixes both the note's place and its label, the plain text of
                // the link: a raised 1 gives "1". Later ones change neither.
                if (std::find(noteOrder_.begin(), noteOrder_.end(), note->second) ==
                    noteOrder_.end()) {
                    noteOrder_.push_back(note->second);
                    notes_[note->second].label = Collapse(PlainText(ref.children));
                }
                out.push_back(std::move(ref));
                return;
            }
        }
        const std::string lower = text::AsciiLower(href);
        // Kept are targets within the page and web or mail addresses in any case of letters; a
        // bare "#" names no target and isn't kept. The link stores the address as written, with
        // its "#" where it has one.
        const bool kept = href.starts_with("#")
                              ? href.size() > 1
                              : lower.starts_with("http://") || lower.starts_with("https://") ||
                                    lower.starts_with("mailto:");
        if (!kept) {
            // The words stay in the line; just the link around them goes.
            InlineChildren(n, out); // other files of the page go nowhere in a book
            return;
        }
        Inline link = Inline::Of(Inline::Kind::Link, href);
        InlineChildren(n, link.children);
        if (!link.children.empty())
            out.push_back(std::move(link));
    }

    void Table(xmlNode* table) {
        Block b;
        b.kind = Block::Kind::Table;
        std::vector<xmlNode*> rows;
        // Looks only at the table itself and its row groups, so rows of a table nested in a cell
        // don't mix with these; a nested table becomes lines of its cell. The lambda is handed to
        // itself because it can't name itself.
        auto collect = [&](xmlNode* parent, auto&& self) -> void {
            for (xmlNode* c = parent->children; c; c = c->next) {
                if (c->type != XML_ELEMENT_NODE)
                    continue;
                const std::string name = Name(c);
                if (name == "tr")
                    rows.push_back(c);
                else if (OneOf(name, {"thead", "tbody", "tfoot"}))
                    self(c, self);
                else if (name == "caption") {
                    // Emitted at once, ahead of the table, which follows when its rows are
                    // complete. The caption therefore takes the anchors waiting so far, the
                    // table's own id among them.
                    std::vector<Inline> caption;
                    InlineChildren(c, caption);
                    Trim(caption);
                    if (!Empty(caption)) {
                        Block p;
                        p.content = std::move(caption);
                        Emit(std::move(p));
                    }
                }
            }
        };
        collect(table, collect);
        for (xmlNode* tr : rows) {
            std::vector<Cell> cells;
            for (xmlNode* c = tr->children; c; c = c->next) {
                if (c->type != XML_ELEMENT_NODE || !OneOf(Name(c), {"td", "th"}))
                    continue;
                Cell cell;
                cell.header = Name(c) == "th";
                auto span = [&](const char* key) {
                    const std::string v = Attr(c, key);
                    // More than three characters count as 1, which also keeps atoi within its
                    // range. "250" becomes 100, while "0" and "abc" both read as 0 and become 1.
                    const int s = v.empty() || v.size() > 3 ? 1 : std::atoi(v.c_str());
                    return std::clamp(s, 1, 100);
                };
                cell.colspan = span("colspan");
                cell.rowspan = span("rowspan");
                // Anchors inside the cells wait as well and go to the table's block.
                InlineChildren(c, cell.content);
                Trim(cell.content);
                cells.push_back(std::move(cell));
            }
            if (!cells.empty())
                b.rows.push_back(std::move(cells));
        }
        // A table without a single cell leaves no block; its anchors pass to the next one.
        if (!b.rows.empty())
            Emit(std::move(b));
    }

    int AddPicture(const std::string& src) {
        // The key stays empty for a data: picture, so such pictures are stored anew at each use,
        // while a file is stored once and shared by its index.
        std::string bytes, key;
        if (text::EqualsNoCase(std::string_view(src).substr(0, std::min<size_t>(5, src.size())),
                               "data:")) {
            auto data = page_.DataUri(src);
            if (!data)
                return -1;
            bytes = std::move(*data);
        } else {
            auto file = page_.Resolve(src);
            if (!file)
                return -1;
            // The resolved path is the key, so two spellings of src that resolve to the same path
            // share one picture.
            key = file->relative;
            if (auto it = byFile_.find(key); it != byFile_.end())
                return it->second;
            bytes = page_.Read(*file);
        }
        // Not remembered in byFile_, so a later use of the same file tries it again.
        if (bytes.empty())
            return -1;
        // Braces evaluate from left to right, so the type is read from the bytes before they are
        // moved away.
        book_.pictures.push_back({PictureType(bytes), std::move(bytes)});
        const int index = static_cast<int>(book_.pictures.size()) - 1;
        if (!key.empty())
            byFile_[key] = index;
        return index;
    }

    PageFolder& page_;
    Book book_;
    // Where Emit adds blocks: the book's own list or, during ReadNote, that of a note.
    std::vector<Block>* target_ = nullptr;
    // The paragraph being gathered; it belongs to no block until Flush.
    std::vector<Inline> para_;
    // Anchors met since the last block, waiting for the next one.
    std::vector<std::string> anchors_;
    // The list mark for the first paragraph of the current item.
    std::string prefix_;
    // Depth counters that Text and Link read to know whether they are in preformatted text or in a
    // note.
    int pre_ = 0, inNote_ = 0;
    // These point into the page's document and don't own the nodes.
    std::set<const xmlNode*> noteNodes_;
    std::map<std::string, std::string> anchorNote_; // an anchor inside a note -> the note
    // Keyed by the note's id; FindNotes makes the entries and ReadNote fills them.
    std::map<std::string, Note> notes_;
    // Ids in the order of their first reference, each once.
    std::vector<std::string> noteOrder_;
    // From a file's resolved path to its index in the book's pictures, which are only ever
    // appended, so an index stays right.
    std::map<std::string, int> byFile_;
    std::set<std::string> backAnchors_;
};

} // namespace

// The page's document must have a root element, which Build reads at once.
Book BuildBook(PageFolder& page) {
    return BookBuilder(page).Build();
}

std::string PlainText(const std::vector<Inline>& content) {
    std::string out;
    for (const Inline& i : content) {
        // A break becomes a space so that words on two lines stay apart. Other kinds give the text
        // of their children, so a picture, which has none, adds nothing.
        if (i.kind == Inline::Kind::Text)
            out += i.text;
        else if (i.kind == Inline::Kind::Break)
            out += ' ';
        else
            out += PlainText(i.children);
    }
    return out;
}

} // namespace ebookwriters
