// A MOBI book: a Palm database whose record 0 holds the PalmDOC, MOBI and EXTH headers, then
// the markup in PalmDOC-compressed records of 4096 bytes, then the pictures. Links are byte
// offsets into the markup (filepos), and the book opens with a table of contents built the
// same way.
#include "services/ebookwriters/BookModel.h"
#include "services/ebookwriters/EbookWriters.h"
#include "services/ebookwriters/InlineWriter.h"
#include "services/ebookwriters/PalmDoc.h"
#include "services/ebookwriters/Pictures.h"
#include "services/ebookwriters/Writers.h"

#include "platform/text/Text.h"
#include "platform/xml/XmlEscape.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <random>
#include <set>

namespace ebookwriters {
namespace {

// Counts bytes of markup before compression. TextRecords cuts by it and record 0 announces it, so
// both must use the same value.
constexpr size_t kRecordSize = 4096;
constexpr uint32_t kNone = 0xFFFFFFFF;
// Placeholders and final offsets have the same width, so filling a link in moves nothing that
// follows it. Ten digits hold any offset below the 0xFFFFFFF0 bytes that MobiBytes accepts.
constexpr size_t kFileposWidth = 10;

// Appends the low 16 bits, high byte first: 0x1234 becomes 12 34. Higher bits are dropped
// silently, so callers check ranges beforehand.
void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v >> 16);
    Put16(s, v & 0xFFFF);
}
// Overwrites four bytes that must already be in the string; it does not grow it. Serves fields
// whose value is known only after later parts are written.
void Set32(std::string& s, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        s[at + static_cast<size_t>(k)] = static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
}

// Windows language identifiers of the languages a reader most likely shows; 0 for others.
uint32_t Locale(std::string_view language) {
    static const std::map<std::string, uint32_t> kCodes = {
        {"ar", 1},  {"bg", 2},  {"ca", 3},  {"zh", 4},  {"cs", 5},  {"da", 6},  {"de", 7},
        {"el", 8},  {"en", 9},  {"es", 10}, {"fi", 11}, {"fr", 12}, {"he", 13}, {"hu", 14},
        {"is", 15}, {"it", 16}, {"ja", 17}, {"ko", 18}, {"nl", 19}, {"no", 20}, {"nb", 20},
        {"pl", 21}, {"pt", 22}, {"ro", 24}, {"ru", 25}, {"hr", 26}, {"sk", 27}, {"sv", 29},
        {"tr", 31}, {"uk", 34}, {"be", 35}, {"sl", 36}, {"et", 37}, {"lv", 38}, {"lt", 39},
        {"sr", 26}, {"vi", 42}, {"hy", 43}, {"ka", 55}, {"kk", 63}};
    // Only the part before the first hyphen or underscore counts: "pt-BR" becomes "pt" and gives
    // 22. Without a separator the whole string is looked up.
    const std::string lower = text::AsciiLower(language.substr(0, language.find_first_of("-_")));
    auto it = kCodes.find(lower);
    return it == kCodes.end() ? 0 : it->second;
}

// The markup with its filepos links still to be filled in.
class MarkupBuilder : InlineWriter {
public:
    // The book and recordOf are kept by reference and must outlive the builder.
    MarkupBuilder(const Book& book, const std::vector<int>& recordOf, std::string title)
        : InlineWriter({"b", "i", "strike"}), book_(book), recordOf_(recordOf),
          title_(std::move(title)) {
        // All anchors are gathered before any markup is written, so that Link can tell whether a
        // link pointing forward will have a target.
        for (const Block& b : book_.blocks)
            anchors_.insert(b.anchors.begin(), b.anchors.end());
    }

    // Runs in two passes: the first writes the markup, noting where links and targets lie, and the
    // second fills in the offsets. It may be called once per builder, since it moves the result
    // out and leaves the lists filled.
    std::string Build() {
        // A book without headings has nothing to list.
        const bool contents = std::any_of(book_.blocks.begin(), book_.blocks.end(), Listed);
        out_ = "<html><head><guide>";
        if (contents) {
            out_ += "<reference type=\"toc\" title=\"Table of Contents\" ";
            // Generated keys begin with a control character to set them apart from the book's own
            // anchors: \x01 for fixed places, \x02 for notes, \x03 for numbered headings.
            Filepos("\x01toc");
            out_ += " />";
        }
        out_ += "<reference type=\"text\" title=\"Start\" ";
        Filepos("\x01start");
        out_ += " /></guide></head><body>";
        if (!title_.empty())
            out_ += "<h1 align=\"center\">" + MarkupText(title_) + "</h1>";
        if (contents)
            Contents();
        // Placed after the title and the table of contents, so the guide's "Start" entry leads to
        // the first block of the book itself.
        Target("\x01start");
        // The flag is false for the first block, so a book that opens with a level 1 heading gets
        // no extra page break there.
        for (size_t i = 0; i < book_.blocks.size(); ++i)
            WriteBlock(book_.blocks[i], i > 0);
        if (!book_.notes.empty()) {
            out_ += "<mbp:pagebreak/><h2>Notes</h2>";
            for (const Note& n : book_.notes) {
                // The same key that NoteReference builds from the reference's text, which must
                // therefore equal the note's id.
                Target("\x02" + n.id);
                out_ += "<p><sup>" + MarkupText(n.label.empty() ? "*" : n.label) + "</sup> ";
                // A note's blocks share one paragraph and are parted by line breaks, so that the
                // label stays on the line of the first block.
                bool first = true;
                for (const Block& b : n.blocks) {
                    if (!first)
                        out_ += "<br/>";
                    first = false;
                    if (b.kind == Block::Kind::Picture)
                        Image(b.picture);
                    else
                        Inlines(b.content, false);
                }
                out_ += "</p>";
            }
        }
        out_ += "</body></html>";
        // Every filepos now has its target's offset; ones without a target were not written.
        for (const auto& [at, key] : links_) {
            // A key that was never marked as a target yields ten zeros, which is an offset of 0.
            const auto it = targets_.find(key);
            std::string digits = std::to_string(it == targets_.end() ? 0 : it->second);
            // Pads on the left to the placeholder's width: 1234 becomes 0000001234.
            digits.insert(0, kFileposWidth - digits.size(), '0');
            out_.replace(at, kFileposWidth, digits);
        }
        return std::move(out_);
    }

private:
    // A link's place, to be filled with its target's byte offset.
    void Filepos(const std::string& key) {
        // The place is noted after "filepos=", so it points at the first digit. The digits are
        // written without quotes, and the caller must follow them with a space or the end of the
        // tag.
        out_ += "filepos=";
        links_.emplace_back(out_.size(), key);
        out_.append(kFileposWidth, '0');
    }
    // Marks the current end of the markup, so it must be called just before the element it names.
    // emplace keeps the first offset when a key comes twice, so a repeated anchor leads to its
    // first place.
    void Target(const std::string& key) { targets_.emplace(key, out_.size()); }

    bool Known(const std::string& anchor) const { return anchors_.count(anchor) > 0; }

    // One entry per heading of the first three levels.
    static bool Listed(const Block& b) { return b.kind == Block::Kind::Heading && b.level <= 3; }

    void Contents() {
        Target("\x01toc");
        out_ += "<h2>Table of Contents</h2>";
        int number = 0;
        for (const Block& b : book_.blocks) {
            if (!Listed(b))
                continue;
            // The number matches headings_ in WriteBlock, because both count the listed headings
            // in book order from 0.
            const std::string key = "\x03" + std::to_string(number++);
            out_ += "<p";
            // Each level below the first indents by 2em, so a level 3 heading gets 4em.
            if (b.level > 1)
                out_ += " style=\"margin-left: " + std::to_string((b.level - 1) * 2) + "em\"";
            out_ += "><a ";
            Filepos(key);
            out_ += ">" + MarkupText(PlainText(b.content)) + "</a></p>";
        }
        out_ += "<mbp:pagebreak/>";
    }

    void WriteBlock(const Block& b, bool notFirst) {
        // The break is written before the targets are marked, so a link to the heading lands after
        // the break, on the new page.
        if (b.kind == Block::Kind::Heading && b.level == 1 && notFirst)
            out_ += "<mbp:pagebreak/>";
        if (Listed(b))
            Target("\x03" + std::to_string(headings_++));
        // Anchors of a block all share the offset of its opening tag.
        for (const std::string& a : b.anchors)
            Target(a);
        switch (b.kind) {
        case Block::Kind::Heading: {
            const std::string tag = "h" + std::to_string(b.level);
            out_ += "<" + tag + ">";
            Inlines(b.content, false);
            out_ += "</" + tag + ">";
            break;
        }
        case Block::Kind::Paragraph:
            out_ += "<p>";
            Inlines(b.content, false);
            out_ += "</p>";
            break;
        case Block::Kind::Picture:
            out_ += "<p align=\"center\">";
            Image(b.picture);
            out_ += "</p>";
            break;
        case Block::Kind::Rule:
            out_ += "<hr/>";
            break;
        case Block::Kind::Table:
            out_ += "<table border=\"1\" cellpadding=\"2\">";
            for (const auto& row : b.rows) {
                out_ += "<tr>";
                for (const Cell& c : row) {
                    const std::string tag = c.header ? "th" : "td";
                    out_ += "<" + tag;
                    // Spans of 1 or less are left out, as 1 is the default in HTML.
                    if (c.colspan > 1)
                        out_ += " colspan=\"" + std::to_string(c.colspan) + "\"";
                    if (c.rowspan > 1)
                        out_ += " rowspan=\"" + std::to_string(c.rowspan) + "\"";
                    out_ += ">";
                    Inlines(c.content, false);
                    out_ += "</" + tag + ">";
                }
                out_ += "</tr>";
            }
            out_ += "</table>";
            break;
        }
    }

    // Writes nothing for an index outside the list or for a picture marked -1, which MobiBytes
    // left out of the book.
    void Image(int picture) {
        if (picture < 0 || static_cast<size_t>(picture) >= recordOf_.size() ||
            recordOf_[static_cast<size_t>(picture)] < 0)
            return;
        // recindex counts from 1 among the picture records, not among all records: the first
        // picture kept is "00001".
        std::string index = std::to_string(recordOf_[static_cast<size_t>(picture)] + 1);
        // The min keeps the subtraction from wrapping should the number ever have more than five
        // digits.
        index.insert(0, 5 - std::min<size_t>(5, index.size()), '0');
        out_ += "<img recindex=\"" + index + "\" />";
    }

    void LineBreak() override { out_ += "<br/>"; }
    void InlinePicture(int picture) override { Image(picture); }

    // Inside a link only the reference's content is written, because links cannot be nested in
    // HTML.
    void NoteReference(const Inline& ref, bool inLink) override {
        if (inLink) {
            Inlines(ref.children, true);
            return;
        }
        out_ += "<a ";
        Filepos("\x02" + ref.text);
        out_ += "><sup>" + MarkupText(PlainText(ref.children)) + "</sup></a>";
    }

    void Link(const Inline& link, bool inLink) override {
        const bool internal = link.text.starts_with("#");
        // A link within another link, or to an anchor that no block has, loses its tag but keeps
        // its text. inLink is passed on unchanged, so links inside a dropped one can still be
        // written.
        if (inLink || (internal && !Known(link.text.substr(1)))) {
            Inlines(link.children, inLink);
            return;
        }
        if (internal) {
            out_ += "<a ";
            Filepos(link.text.substr(1));
            out_ += ">";
        } else {
            out_ += "<a href=\"" + xml::EscapeAttribute(link.text) + "\">";
        }
        Inlines(link.children, true);
        out_ += "</a>";
    }

    const Book& book_;
    const std::vector<int>& recordOf_;
    std::string title_;
    // For each link, the offset of its ten digits in out_ and the key of its target.
    std::vector<std::pair<size_t, std::string>> links_;
    std::map<std::string, size_t> targets_;
    std::set<std::string> anchors_;
    // Number of listed headings written so far, which is also the number in the next heading's
    // key.
    int headings_ = 0;
};

// The text records: 4096 bytes of markup each, compressed, then the bytes of a character the
// record's end cuts (so a reader can show it whole) and their count.
std::vector<std::string> TextRecords(std::string_view markup) {
    std::vector<std::string> records;
    for (size_t at = 0; at < markup.size(); at += kRecordSize) {
        const size_t end = std::min(markup.size(), at + kRecordSize);
        // Each piece is compressed by a call of its own, from exactly 4096 bytes except for the
        // last.
        std::string record = PalmDocCompress(markup.substr(at, end - at));
        size_t overlap = 0;
        if (end < markup.size()) {
            // Continuation bytes (10xxxxxx) at the next record's start finish a cut character.
            while (overlap < 3 && end + overlap < markup.size() &&
                   (static_cast<uint8_t>(markup[end + overlap]) & 0xC0) == 0x80)
                ++overlap;
        }
        // The extra bytes go in uncompressed and also stay at the start of the next record, since
        // the loop still advances by 4096. If C3 A9 is cut after C3, this record ends in A9 01 and
        // the next one begins with A9.
        record.append(markup.substr(end, overlap));
        // Written even when it is 0, because record 0 declares the entry for all text records.
        record += static_cast<char>(overlap);
        records.push_back(std::move(record));
    }
    return records;
}

std::string Exth(const BookInfo& info, const std::string& title, const std::string& language) {
    std::vector<std::pair<uint32_t, std::string>> entries;
    if (!info.author.empty())
        entries.emplace_back(100, info.author);
    if (!info.date.empty())
        entries.emplace_back(106, info.date);
    entries.emplace_back(108, "Folioport");
    entries.emplace_back(503, title);
    // Author, date and language are left out when empty; title and entry 108 are written in any
    // case.
    if (!language.empty())
        entries.emplace_back(524, language);
    std::string body;
    for (const auto& [type, data] : entries) {
        Put32(body, type);
        // An entry's length includes the eight bytes of its type and length fields, so a five-byte
        // author gives 13.
        Put32(body, static_cast<uint32_t>(data.size() + 8));
        body += data;
    }
    std::string exth = "EXTH";
    const size_t length = 12 + body.size();
    // Rounds the block up to a multiple of 4: a length of 30 gets 2 zero bytes, and 32 gets none.
    const size_t padding = (4 - length % 4) % 4;
    Put32(exth, static_cast<uint32_t>(length)); // the padding is not counted
    Put32(exth, static_cast<uint32_t>(entries.size()));
    exth += body;
    exth.append(padding, '\0');
    return exth;
}

} // namespace

// The order of steps matters. Pictures come first because the markup holds their numbers, and
// record 0 is built last because it needs the counts, lengths and indexes of the rest. Everything
// is assembled in memory, and exceeded limits are thrown as WriteError.
std::string MobiBytes(const Book& book, const BookInfo& info) {
    std::string title = info.title.empty() ? book.title : info.title;
    if (title.empty())
        title = "Untitled";
    const std::string language = info.language.empty() ? book.language : info.language;

    // Readers show JPEG, GIF, PNG and BMP; other pictures become PNG or are left out.
    std::vector<std::string> pictures;
    // Maps a picture's index in the book to its position among the pictures kept, with -1 for
    // those left out. If the second of three cannot be converted, the result is 0, -1, 1.
    std::vector<int> recordOf(book.pictures.size(), -1);
    for (size_t i = 0; i < book.pictures.size(); ++i) {
        const Picture& p = book.pictures[i];
        std::optional<std::string> bytes;
        if (!p.type.empty())
            bytes = p.bytes;
        else
            bytes = ConvertToPng(p.bytes);
        if (!bytes)
            continue;
        recordOf[i] = static_cast<int>(pictures.size());
        pictures.push_back(std::move(*bytes));
    }

    const std::string markup = MarkupBuilder(book, recordOf, title).Build();
    // Offsets and the text length are stored in 32 bits, so larger markup could not be described.
    if (markup.size() > 0xFFFFFFF0u)
        throw WriteError{"the book's text is too large", true};
    std::vector<std::string> records = TextRecords(markup);
    const size_t textCount = records.size();
    // The 4 stands for record 0, FLIS, FCIS and the end record. The total must fit the 16-bit
    // record count of the database header, which also makes the narrower casts below lossless.
    if (textCount + pictures.size() + 4 > 0xFFFF)
        throw WriteError{"the book has too many records", true};
    // Record 0 is inserted in front at the end, so a record's final index is one more than its
    // present one. With 10 text records and 3 pictures, pictures start at 11, content ends at 13,
    // FLIS is 14 and FCIS is 15.
    const size_t firstImage = textCount + 1;
    for (std::string& p : pictures)
        records.push_back(std::move(p));
    const size_t lastContent = records.size();

    // FLIS, FCIS and the end-of-file record, which readers look for after the content.
    std::string flis = "FLIS";
    Put32(flis, 8);
    Put16(flis, 65);
    Put16(flis, 0);
    Put32(flis, 0);
    Put32(flis, kNone);
    Put16(flis, 1);
    Put16(flis, 3);
    Put32(flis, 3);
    Put32(flis, 1);
    Put32(flis, kNone);
    const size_t flisIndex = records.size() + 1;
    records.push_back(flis);
    std::string fcis = "FCIS";
    for (uint32_t v : {20u, 16u, 1u, 0u})
        Put32(fcis, v);
    // The length of the markup before compression, as in record 0.
    Put32(fcis, static_cast<uint32_t>(markup.size()));
    for (uint32_t v : {0u, 32u, 8u})
        Put32(fcis, v);
    Put16(fcis, 1);
    Put16(fcis, 1);
    Put32(fcis, 0);
    const size_t fcisIndex = records.size() + 1;
    records.push_back(fcis);
    records.push_back(std::string("\xE9\x8E\x0D\x0A", 4));

    // Gives the book a random number in the MOBI header, so the same input yields different bytes
    // on each run.
    std::mt19937 rng(std::random_device{}());
    // Record 0: PalmDOC header.
    std::string rec0;
    Put16(rec0, 2); // PalmDOC compression
    Put16(rec0, 0);
    Put32(rec0, static_cast<uint32_t>(markup.size()));
    Put16(rec0, static_cast<uint32_t>(textCount));
    Put16(rec0, kRecordSize);
    Put16(rec0, 0); // not encrypted
    Put16(rec0, 0);
    // MOBI header, 232 bytes.
    const size_t mobi = rec0.size();
    rec0 += "MOBI";
    Put32(rec0, 232);
    Put32(rec0, 2);     // a book
    Put32(rec0, 65001); // UTF-8
    Put32(rec0, rng());
    Put32(rec0, 6); // format version
    for (int k = 0; k < 10; ++k)
        Put32(rec0, kNone);                            // no indexes
    Put32(rec0, static_cast<uint32_t>(textCount + 1)); // first record after the text
    // The title lies after the EXTH block, whose length is not known yet, so a zero holds the
    // place until Set32 fills it in.
    const size_t nameOffsetAt = rec0.size();
    Put32(rec0, 0);
    // Length in bytes, not characters, and without the zero bytes that follow the title.
    Put32(rec0, static_cast<uint32_t>(title.size()));
    Put32(rec0, Locale(language));
    Put32(rec0, 0);
    Put32(rec0, 0);
    Put32(rec0, 6); // the oldest reader version that reads it
    Put32(rec0, pictures.empty() ? kNone : static_cast<uint32_t>(firstImage));
    for (int k = 0; k < 4; ++k)
        Put32(rec0, 0); // no Huffman records
    Put32(rec0, 0x40);  // EXTH follows
    rec0.append(32, '\0');
    Put32(rec0, kNone); // unknown
    Put32(rec0, kNone); // no DRM
    Put32(rec0, 0);
    Put32(rec0, 0);
    Put32(rec0, 0);
    rec0.append(8, '\0');
    Put16(rec0, 1);                                  // first content record
    Put16(rec0, static_cast<uint32_t>(lastContent)); // last content record
    Put32(rec0, 1);
    Put32(rec0, static_cast<uint32_t>(fcisIndex));
    Put32(rec0, 1);
    Put32(rec0, static_cast<uint32_t>(flisIndex));
    Put32(rec0, 1);
    rec0.append(8, '\0');
    Put32(rec0, kNone);
    Put32(rec0, 0);
    Put32(rec0, kNone);
    Put32(rec0, kNone);
    Put32(rec0, 1); // every text record ends with the multibyte entry
    Put32(rec0, kNone);
    // Readers find fields by their position, so a field added or dropped above would shift all
    // later ones. This check catches a change in total length, though not two fields swapped.
    if (rec0.size() != mobi + 232)
        throw WriteError{"internal: MOBI header of the wrong size"};
    rec0 += Exth(info, title, language);
    // Must run before the title is appended, while the size of rec0 is still the title's offset.
    Set32(rec0, nameOffsetAt, static_cast<uint32_t>(rec0.size()));
    rec0 += title;
    // At least two zero bytes end the title, and more bring it to a multiple of 4: a title of 5
    // bytes gets 3, one of 6 bytes gets 2.
    rec0.append(2 + (4 - (title.size() + 2) % 4) % 4, '\0');
    // Shifts the other records by one, which makes the indexes computed above correct.
    records.insert(records.begin(), std::move(rec0));

    // The Palm database header and record list.
    std::string name;
    for (char c : title) {
        // Stops at 31 bytes so that the 32-byte field ends in at least one zero.
        if (name.size() >= 31)
            break;
        const auto u = static_cast<uint8_t>(c);
        // Works byte by byte: a space, a control character or each byte of a non-ASCII character
        // becomes an underscore, so a two-byte letter gives two.
        name += u >= 0x20 && u < 0x7F ? (c == ' ' ? '_' : c) : '_';
    }
    std::string db = name;
    db.append(32 - name.size(), '\0');
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    Put16(db, 0);
    Put16(db, 0);
    Put32(db, now);
    Put32(db, now);
    Put32(db, 0);
    Put32(db, 0);
    Put32(db, 0);
    Put32(db, 0);
    db += "BOOKMOBI";
    // One more than the highest record id below: 17 records have ids 0 to 32, so this is 33.
    Put32(db, static_cast<uint32_t>(records.size() * 2 - 1));
    Put32(db, 0);
    Put16(db, static_cast<uint32_t>(records.size()));
    // Data starts after the 78 bytes written so far, 8 bytes per record in the list, and 2 closing
    // bytes. For 17 records that is 78 + 136 + 2 = 216.
    size_t offset = db.size() + records.size() * 8 + 2;
    for (size_t i = 0; i < records.size(); ++i) {
        if (offset > 0xFFFFFFFFu)
            throw WriteError{"the book is larger than 4 GB", true};
        Put32(db, static_cast<uint32_t>(offset));
        // The top byte holds the record's attributes and stays zero; the id takes the other three.
        Put32(db, static_cast<uint32_t>(2 * i) & 0x00FFFFFF);
        offset += records[i].size();
    }
    // The two bytes already counted in the first offset; without them every record would be found
    // two bytes off.
    Put16(db, 0);
    for (const std::string& r : records)
        db += r;
    return db;
}

std::string WriteMobi(const std::filesystem::path& html, const BookInfo& info,
                      const std::filesystem::path& out, const Limits& limits, bool* overLimit) {
    // MobiBytes is handed over as the step that turns the book into the bytes of this format.
    return WriteBook("MOBI", html, info, out, limits, MobiBytes, overLimit);
}

std::string WriteMobi(const std::filesystem::path& html, const BookInfo& info,
                      const std::filesystem::path& out) {
    return WriteMobi(html, info, out, Limits{});
}

std::string WriteMobi(const std::filesystem::path& html, const BookInfo& info,
                      const std::filesystem::path& out, bool& overLimit) {
    return WriteMobi(html, info, out, Limits{}, &overLimit);
}

} // namespace ebookwriters
