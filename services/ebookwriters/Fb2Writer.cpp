// FictionBook 2.0: the description, one body of sections nested by the page's headings, a
// notes body for its footnotes and endnotes, and the pictures as base64 binaries.
#include "services/ebookwriters/BookModel.h"
#include "services/ebookwriters/EbookWriters.h"
#include "services/ebookwriters/InlineWriter.h"
#include "services/ebookwriters/Pictures.h"
#include "services/ebookwriters/Writers.h"

#include "platform/xml/XmlEscape.h"

#include <ctime>
#include <deque>
#include <map>
#include <random>
#include <set>

namespace ebookwriters {
namespace {

// Stricter than MarkupText: tabs and line ends go too, since a parser would turn them into spaces
// inside an attribute. The unsigned cast keeps UTF-8 bytes from 0x80 up, which a signed char would
// compare as negative.
std::string XmlAttr(std::string_view s) {
    std::string clean;
    for (char c : s)
        if (static_cast<uint8_t>(c) >= 0x20)
            clean += c;
    return xml::EscapeAttribute(clean);
}

// The page's ids made into XML names, unique in the book.
class Ids {
public:
    // The same anchor gives the same id on each call. Bytes that a name cannot hold become "_",
    // and a name may not start with a digit, dash or dot, so "_" is put in front. For example "1
    // a" becomes "_1_a"; if "1?a" comes later it cleans to the same name and gets "_1_a_2".
    std::string Make(const std::string& anchor) {
        auto it = map_.find(anchor);
        if (it != map_.end())
            return it->second;
        std::string id;
        for (char c : anchor) {
            const auto u = static_cast<uint8_t>(c);
            id += std::isalnum(u) || c == '_' || c == '-' || c == '.' || u >= 0x80 ? c : '_';
        }
        if (id.empty() || !(std::isalpha(static_cast<uint8_t>(id[0])) || id[0] == '_' ||
                            static_cast<uint8_t>(id[0]) >= 0x80))
            id = "_" + id;
        std::string unique = id;
        // The insert both tests the name and claims it. Each try is built from `id`, not from the
        // last try, so a third clash ends in "_3" and not in "_2_3".
        for (int n = 2; !used_.insert(unique).second; ++n)
            unique = id + "_" + std::to_string(n);
        return map_[anchor] = unique;
    }
    std::string Find(const std::string& anchor) const {
        auto it = map_.find(anchor);
        return it == map_.end() ? std::string() : it->second;
    }
    // Claims a name that belongs to no anchor. It helps only when called before Make, which does
    // not look back at ids already given out.
    void Reserve(const std::string& id) { used_.insert(id); }

private:
    std::map<std::string, std::string> map_;
    std::set<std::string> used_;
};

// A node of the outline. The blocks are borrowed from the Book, so it has to outlive the tree.
// `heading` is null for the root and for the untitled section that takes leading text.
struct Section {
    int level = 0;
    const Block* heading = nullptr;
    std::vector<const Block*> content;
    std::vector<Section> children;
};

// Good for one Build: the text gathers in `out_`, which Build moves away, and the id tables are
// not reset. The base class walks the inlines and calls back into Link, NoteReference, LineBreak
// and InlinePicture here.
class Fb2Builder : InlineWriter {
public:
    Fb2Builder(const Book& book, const BookInfo& info)
        : InlineWriter({"strong", "emphasis", "strikethrough"}), book_(book), info_(info) {}

    std::string Build() {
        // Has to come before any Make, because it reserves the binaries' ids. An anchor called
        // "picture1.png" then becomes "picture1.png_2" instead of sharing an id with the picture.
        PreparePictures();
        // Anchors first: a link may lead forward.
        for (const Note& n : book_.notes)
            noteIds_[n.id] = ids_.Make("note:" + n.id);
        // Every anchor of a block leads to the one id the block carries.
        for (const Block& b : book_.blocks) {
            // A rule is written as an empty line, which carries no id, so its anchors are not
            // registered and Link turns a reference to them into plain words.
            if (b.anchors.empty() || b.kind == Block::Kind::Rule)
                continue;
            // The first anchor names the block and the others become aliases: with "intro" and
            // "top" on one block, both lead to "intro". As emplace keeps an existing entry, an
            // anchor repeated on a later block still leads to the first one.
            const std::string id = ids_.Make(b.anchors.front());
            for (const std::string& a : b.anchors)
                anchorIds_.emplace(a, id);
        }

        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
               "xmlns:l=\"http://www.w3.org/1999/xlink\">\n";
        Description();
        out_ += "<body>\n";
        if (!Title().empty())
            out_ += "<title><p>" + MarkupText(Title()) + "</p></title>\n";
        Section root;
        for (const Block& b : book_.blocks) {
            if (b.kind == Block::Kind::Heading) {
                Section* parent = &root;
                // Goes down the chain of last sections while they are of a higher rank than the
                // new heading. After h1 and h3, an h2 passes the h1 (1 < 2) and stops before the
                // h3 (3 is not below 2), so it becomes the h3's sibling inside the h1. A skipped
                // level adds no empty section between.
                while (!parent->children.empty() && parent->children.back().level < b.level)
                    parent = &parent->children.back();
                // The pointers used for the descent stay valid because the tree grows only here,
                // once the descent is over.
                parent->children.push_back(Section{b.level, &b, {}, {}});
            } else {
                // Text belongs to the last section opened, the deepest.
                Section* top = &root;
                while (!top->children.empty())
                    top = &top->children.back();
                top->content.push_back(&b);
            }
        }
        // The first test also covers a page without blocks: the body still gets one section, which
        // WriteSection fills with an empty line.
        if (root.children.empty() || !root.content.empty()) {
            // A body holds sections only: leading text gets an untitled one.
            Section lead{1, nullptr, std::move(root.content), {}};
            root.children.insert(root.children.begin(), std::move(lead));
        }
        for (const Section& s : root.children)
            WriteSection(s);
        out_ += "</body>\n";
        if (!book_.notes.empty()) {
            out_ += "<body name=\"notes\">\n";
            for (const Note& n : book_.notes) {
                out_ += "<section id=\"" + XmlAttr(noteIds_[n.id]) + "\">\n<title><p>" +
                        MarkupText(n.label.empty() ? "*" : n.label) + "</p></title>\n";
                bool any = false;
                // WriteBlock stands on the left of `||` on purpose: the other way round, the first
                // block written would stop all later ones from being written.
                for (const Block& b : n.blocks)
                    any = WriteBlock(b) || any;
                if (!any)
                    out_ += "<empty-line/>\n";
                out_ += "</section>\n";
            }
            out_ += "</body>\n";
        }
        // The binaries follow the bodies, and their ids are the ones PictureBlock has put into the
        // image references.
        for (size_t i = 0; i < pictures_.size(); ++i) {
            if (pictures_[i].id.empty())
                continue;
            out_ += "<binary id=\"" + pictures_[i].id + "\" content-type=\"" + pictures_[i].type +
                    "\">" + Base64(*pictures_[i].bytes, 76, false) + "</binary>\n";
        }
        out_ += "</FictionBook>\n";
        // `out_` is a member, so without the move the whole book, pictures included, would be
        // copied.
        return std::move(out_);
    }

private:
    struct Binary {
        // An empty id marks a picture that cannot be shown. PictureId passes it on, PictureBlock
        // then writes nothing, and Build leaves the binary out.
        std::string id, type;
        const std::string* bytes = nullptr; // the book's own, or `converted`
        std::string converted;
    };

    // The caller's title wins over the page's own. Both may be empty: the body then has no title,
    // while the description, which needs one, says "Untitled".
    std::string Title() const { return info_.title.empty() ? book_.title : info_.title; }

    // FictionBook readers take JPEG and PNG; other pictures become PNG or are left out.
    void PreparePictures() {
        for (size_t i = 0; i < book_.pictures.size(); ++i) {
            const Picture& p = book_.pictures[i];
            // An entry is added even when the picture turns out unusable, so that indexes here
            // match those in Book::pictures. If the first picture cannot be converted, the second
            // is still entry 1, with the id "picture2.jpg" or "picture2.png".
            Binary& b = pictures_.emplace_back();
            b.type = p.type;
            if (p.type == "image/jpeg" || p.type == "image/png") {
                // Borrowed, not copied: the book's bytes have to stay in place until Build has
                // written the binaries.
                b.bytes = &p.bytes;
            } else if (auto png = ConvertToPng(p.bytes)) {
                b.type = "image/png";
                b.converted = std::move(*png);
                b.bytes = &b.converted;
            }
            // The id is given last, after conversion has settled the type its ending depends on. A
            // failed conversion leaves `bytes` null and so no id.
            if (b.bytes && !b.bytes->empty()) {
                b.id = "picture" + std::to_string(i + 1) + "." +
                       (b.type == "image/png" ? "png" : "jpg");
                ids_.Reserve(b.id);
            }
        }
    }

    std::string PictureId(int index) const {
        // Inline and Block use -1 for "no picture". It ends here as an empty id, just like an
        // index past the end.
        return index >= 0 && static_cast<size_t>(index) < pictures_.size()
                   ? pictures_[static_cast<size_t>(index)].id
                   : std::string();
    }

    void Description() {
        const std::string title = Title().empty() ? std::string("Untitled") : Title();
        out_ += "<description>\n<title-info>\n<genre>nonfiction</genre>\n";
        out_ += "<author>" + Author(info_.author) + "</author>\n";
        out_ += "<book-title>" + MarkupText(title) + "</book-title>\n";
        if (!info_.date.empty())
            out_ += Date(info_.date);
        // The caller's language comes first, then the page's own, then "en", so the element is
        // never empty.
        std::string lang = info_.language.empty() ? book_.language : info_.language;
        out_ += "<lang>" + MarkupText(lang.empty() ? std::string("en") : lang) + "</lang>\n";
        out_ += "</title-info>\n<document-info>\n"
                "<author><nickname>Folioport</nickname></author>\n"
                "<program-used>Folioport</program-used>\n";
        // Room for the ten characters of a date such as "2024-05-01" and the closing null. The day
        // is taken in UTC, so it can differ from the local one around midnight.
        char today[16];
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&now, &tm);
        std::strftime(today, sizeof today, "%Y-%m-%d", &tm);
        out_ += std::string("<date value=\"") + today + "\">" + today + "</date>\n";
        out_ += "<id>" + NewId() + "</id>\n<version>1.0</version>\n</document-info>\n";
        out_ += "</description>\n";
    }

    // "First Middle Last" as the schema's parts; one word is a nickname.
    static std::string Author(const std::string& name) {
        std::vector<std::string> words;
        std::string w;
        // The added blank closes the last word, which would otherwise never be pushed.
        for (char c : name + " ") {
            if (c == ' ' || c == '\t') {
                if (!w.empty())
                    words.push_back(std::move(w));
                // A moved-from string has no defined content, so it is emptied before the next
                // word begins.
                w.clear();
            } else {
                w += c;
            }
        }
        // A missing name, or one of blanks alone, still yields the two name elements, so that the
        // author element has the children it needs.
        if (words.empty())
            return "<first-name></first-name><last-name></last-name>";
        if (words.size() == 1)
            return "<nickname>" + MarkupText(words[0]) + "</nickname>";
        std::string out = "<first-name>" + MarkupText(words.front()) + "</first-name>";
        if (words.size() > 2) {
            std::string middle;
            // All words between the first and the last are joined by single spaces: "One Two Three
            // Four" has "Two Three" as its middle name. With three words the loop runs once.
            for (size_t i = 1; i + 1 < words.size(); ++i)
                middle += (middle.empty() ? "" : " ") + words[i];
            out += "<middle-name>" + MarkupText(middle) + "</middle-name>";
        }
        return out + "<last-name>" + MarkupText(words.back()) + "</last-name>";
    }

    // An ISO date keeps its machine form in the value attribute.
    static std::string Date(const std::string& date) {
        // Looks at the shape and not at the calendar; the length test comes first so that the
        // indexes are in range. "2024-05-01T10:00" gets the value "2024-05-01" and keeps its full
        // text, while "May 2024" is written as text without a value.
        const bool iso = date.size() >= 10 && std::isdigit(static_cast<uint8_t>(date[0])) &&
                         date[4] == '-' && date[7] == '-';
        std::string out = "<date";
        if (iso)
            out += " value=\"" + XmlAttr(date.substr(0, 10)) + "\"";
        return out + ">" + MarkupText(date) + "</date>\n";
    }

    // 32 random hex digits in groups of 8, 4, 4, 4 and 12, the low four bits of a draw choosing
    // each digit. The id is new on each run, so writing the same page twice gives two different
    // document ids.
    static std::string NewId() {
        std::mt19937_64 rng(std::random_device{}());
        std::string id;
        for (int i = 0; i < 32; ++i) {
            if (i == 8 || i == 12 || i == 16 || i == 20)
                id += '-';
            id += "0123456789abcdef"[rng() & 15];
        }
        return id;
    }

    void WriteSection(const Section& s) {
        out_ += "<section";
        if (s.heading)
            out_ += IdAttr(*s.heading);
        out_ += ">\n";
        if (s.heading) {
            out_ += "<title><p>";
            // Pictures in the heading leave no trace in its words, because InlinePicture writes
            // nothing. They are collected again below and placed after the title.
            Inlines(s.heading->content, false);
            out_ += "</p></title>\n";
            for (int p : PicturesOf(s.heading->content))
                PictureBlock(p);
        }
        // A section holds either text or sections: text before its subsections gets one of
        // its own.
        std::vector<const Block*> content = s.content;
        // For a heading with two paragraphs and then a subheading, the paragraphs go into an
        // untitled section that comes before the subheading's. Clearing the copy makes the loop
        // below pass over them, and `s` itself stays as it was.
        if (!s.children.empty() && !content.empty()) {
            out_ += "<section>\n";
            bool any = false;
            for (const Block* b : content)
                any = WriteBlock(*b) || any;
            if (!any)
                out_ += "<empty-line/>\n";
            out_ += "</section>\n";
            content.clear();
        }
        bool any = false;
        for (const Block* b : content)
            any = WriteBlock(*b) || any;
        for (const Section& c : s.children)
            WriteSection(c);
        // Reached for a heading with nothing under it, or with blocks that wrote nothing, such as
        // a picture left out. The empty line keeps the section from holding a title alone.
        if (!any && s.children.empty())
            out_ += "<empty-line/>\n";
        out_ += "</section>\n";
    }

    // Walks depth first, so pictures come out in reading order, including those inside links and
    // formatting.
    static void CollectPictures(const std::vector<Inline>& content, std::vector<int>& out) {
        for (const Inline& i : content) {
            if (i.kind == Inline::Kind::Picture)
                out.push_back(i.picture);
            CollectPictures(i.children, out);
        }
    }
    static std::vector<int> PicturesOf(const std::vector<Inline>& content) {
        std::vector<int> out;
        CollectPictures(content, out);
        return out;
    }

    // A false answer means nothing was written, which lets the caller decide whether its section
    // still needs an empty line.
    bool PictureBlock(int picture, const std::string& idAttr = {}) {
        const std::string id = PictureId(picture);
        if (id.empty())
            return false;
        out_ += "<image l:href=\"#" + id + "\"" + idAttr + "/>\n";
        return true;
    }

    // Gives each id out once, because a second element with the same id would make the XML
    // invalid. Blocks that share their first anchor share an id, and the first one written gets
    // it. Asking uses the id up, so call this only while writing the block's own tag.
    std::string IdAttr(const Block& b) {
        if (b.anchors.empty())
            return {};
        // Build registers the anchors of the body's blocks alone, so a block inside a note
        // normally finds nothing here and is written without an id.
        auto it = anchorIds_.find(b.anchors.front());
        if (it == anchorIds_.end() || !written_.insert(it->second).second)
            return {};
        return " id=\"" + XmlAttr(it->second) + "\"";
    }

    // Answers whether anything was written.
    bool WriteBlock(const Block& b) {
        switch (b.kind) {
        case Block::Kind::Heading: // only inside notes; in the body headings open sections
        case Block::Kind::Paragraph: {
            out_ +=
                std::string(b.kind == Block::Kind::Heading ? "<subtitle" : "<p") + IdAttr(b) + ">";
            // Taken after the opening tag, so that squeezing spaces starts with this block's
            // content and leaves earlier output alone. The search resumes at the same place after
            // each erase, which brings three spaces in a row down to one.
            const size_t start = out_.size();
            Inlines(b.content, false);
            // A picture taken out of the line leaves the spaces either side of it.
            for (size_t at = out_.find("  ", start); at != std::string::npos;
                 at = out_.find("  ", at))
                out_.erase(at, 1);
            out_ += b.kind == Block::Kind::Heading ? "</subtitle>\n" : "</p>\n";
            // Pictures inside a line stand after it: not every reader shows them inline.
            for (int p : PicturesOf(b.content))
                PictureBlock(p);
            // Even an empty paragraph counts as written, since its element stands in the section.
            return true;
        }
        case Block::Kind::Picture:
            return PictureBlock(b.picture, IdAttr(b));
        case Block::Kind::Rule:
            out_ += "<empty-line/>\n";
            return true;
        case Block::Kind::Table: {
            out_ += "<table" + IdAttr(b) + ">\n";
            // Pictures are gathered over all cells and written after the table closes, in the
            // order of the cells.
            std::vector<int> pictures;
            for (const auto& row : b.rows) {
                out_ += "<tr>";
                for (const Cell& c : row) {
                    const char* tag = c.header ? "th" : "td";
                    out_ += std::string("<") + tag;
                    if (c.colspan > 1)
                        out_ += " colspan=\"" + std::to_string(c.colspan) + "\"";
                    if (c.rowspan > 1)
                        out_ += " rowspan=\"" + std::to_string(c.rowspan) + "\"";
                    out_ += ">";
                    // No link is open here, but passing true makes Link and NoteReference write
                    // just their words, so cells hold no links.
                    Inlines(c.content, true);
                    out_ += std::string("</") + tag + ">";
                    CollectPictures(c.content, pictures);
                }
                out_ += "</tr>\n";
            }
            out_ += "</table>\n";
            for (int p : pictures)
                PictureBlock(p);
            return true;
        }
        }
        return false;
    }

    void LineBreak() override { out_ += ' '; } // a paragraph has no line breaks
    void InlinePicture(int) override {}        // written after the paragraph

    void NoteReference(const Inline& ref, bool inLink) override {
        // A reference to a note the book does not hold keeps its label as plain text, and so does
        // one inside a link, as links cannot nest.
        auto it = noteIds_.find(ref.text);
        if (it == noteIds_.end() || inLink) {
            Inlines(ref.children, inLink);
            return;
        }
        out_ += "<a l:href=\"#" + XmlAttr(it->second) + "\" type=\"note\">";
        Inlines(ref.children, true);
        out_ += "</a>";
    }

    void Link(const Inline& link, bool inLink) override {
        std::string target = link.text;
        // An inner target is swapped for the id its block really carries: if "top" is an alias on
        // the block named "intro", "#top" becomes "#intro". An unknown anchor gives an empty
        // target. Outside addresses pass through unchanged apart from XmlAttr.
        if (target.starts_with("#")) {
            auto it = anchorIds_.find(target.substr(1));
            target = it == anchorIds_.end() ? std::string() : "#" + it->second;
        }
        if (target.empty() || inLink) { // a link nowhere, or inside a link, is text
            Inlines(link.children, inLink);
            return;
        }
        out_ += "<a l:href=\"" + XmlAttr(target) + "\">";
        // From here down inLink is true, so a link or note reference among the children cannot
        // open a second anchor.
        Inlines(link.children, true);
        out_ += "</a>";
    }

    // Both are references to the caller's objects, which have to outlive the builder.
    const Book& book_;
    const BookInfo& info_;
    std::deque<Binary> pictures_; // stable: a binary may point at its own converted bytes
    Ids ids_;
    // Two maps, so that a note and an anchor with the same name stay apart. Their ids still come
    // from one pool: note "1" is made from "note:1" and becomes "note_1", while anchor "1" becomes
    // "_1".
    std::map<std::string, std::string> noteIds_, anchorIds_;
    // Ids already placed on an element, kept by IdAttr.
    std::set<std::string> written_;
};

} // namespace

// Makes a new builder for each book, as one builder serves a single Build. WriteBook takes this
// function as the step from book to text.
std::string Fb2Text(const Book& book, const BookInfo& info) {
    return Fb2Builder(book, info).Build();
}

// The other two overloads end here. They pass default limits, and one of them hands on the address
// of the caller's flag.
std::string WriteFb2(const std::filesystem::path& html, const BookInfo& info,
                     const std::filesystem::path& out, const Limits& limits, bool* overLimit) {
    return WriteBook("FB2", html, info, out, limits, Fb2Text, overLimit);
}

std::string WriteFb2(const std::filesystem::path& html, const BookInfo& info,
                     const std::filesystem::path& out) {
    return WriteFb2(html, info, out, Limits{});
}

std::string WriteFb2(const std::filesystem::path& html, const BookInfo& info,
                     const std::filesystem::path& out, bool& overLimit) {
    return WriteFb2(html, info, out, Limits{}, &overLimit);
}

} // namespace ebookwriters
