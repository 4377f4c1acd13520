/*
 * Pulls footnotes and endnotes out of a word-processing package as plain text. NotesText opens the
 * zip and lets the parts it finds choose the parser: word/document.xml leads to DocxNotes,
 * otherwise content.xml leads to OdtNotes. DOCX keeps note texts apart from the body, so they are
 * first mapped by id and then numbered while walking the body's references. ODT carries label and
 * text inline, so a single pass is enough. Both collect footnotes and endnotes in separate strings
 * and join them at the end.
 */
#include "services/conversion/DocumentNotes.h"

#include <QXmlStreamReader>
#include <zip.h>

#include <map>
#include <optional>
#include <vector>

namespace conversion {

namespace {

constexpr zip_uint64_t kMaxPart = 64u << 20; // inflated bytes of one part read here

std::optional<std::string> ReadPart(zip_t* zip, const char* name) {
    const zip_int64_t index = zip_name_locate(zip, name, 0);
    zip_stat_t st;
    // The size is used only when libzip marks it as valid, and it is bounded before the buffer is
    // allocated from it. A part over the bound is treated like a missing one.
    if (index < 0 || zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPart)
        return std::nullopt;
    zip_file_t* f = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
    if (!f)
        return std::nullopt;
    // Read no more than the directory says, whatever the stream holds.
    std::string bytes(static_cast<size_t>(st.size), '\0');
    const zip_int64_t n = zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    if (n < 0)
        return std::nullopt;
    // If the stream ends before the stated size, the part is cut to the bytes that arrived rather
    // than padded with zeros.
    bytes.resize(static_cast<size_t>(n));
    return bytes;
}

// The QByteArray holds its own copy of the bytes, so the reader does not depend on `xml` staying
// alive. QXmlStreamReader cannot be copied, so it has to be built right in the return statement.
QXmlStreamReader Reader(const std::string& xml) {
    return QXmlStreamReader(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
}

std::string Roman(int n, bool upper) {
    // Ordered from large to small with the subtractive pairs as entries of their own, so taking
    // the largest fit each time is enough: 14 takes 10 (x), then 4 (iv), giving xiv.
    static const std::pair<int, const char*> kDigits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    std::string out;
    for (const auto& [value, digits] : kDigits)
        for (; n >= value && out.size() < 64; n -= value)
            out += digits;
    if (upper)
        for (char& c : out)
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string Label(int n, const std::string& format) {
    if (format == "lowerRoman" || format == "upperRoman")
        return Roman(n, format == "upperRoman");
    if (format == "lowerLetter" || format == "upperLetter") {
        const char first = format == "lowerLetter" ? 'a' : 'A';
        // Letters repeat rather than carry: 1 is a, 26 is z, 27 is aa and 28 is bb. For 28, (28 -
        // 1) / 26 + 1 gives two letters and (28 - 1) % 26 = 1 picks b. Needs n of at least 1,
        // which the callers ensure by incrementing first.
        return std::string(static_cast<size_t>((n - 1) / 26 + 1),
                           static_cast<char>(first + (n - 1) % 26));
    }
    // Any format not handled above, including an empty one, falls back to decimal.
    return std::to_string(n);
}

std::string Trim(std::string s) {
    const char* ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Note id -> its text, paragraphs on lines of their own. Separator notes are left out.
std::map<std::string, std::string> DocxNoteTexts(const std::string& xml, const QString& element) {
    std::map<std::string, std::string> notes;
    QXmlStreamReader r = Reader(xml);
    std::string id, text;
    bool inNote = false;
    // Malformed XML also makes atEnd() true, so the loop stops there and the notes finished before
    // the error are kept.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.qualifiedName() == element) {
                const QString type = r.attributes().value(QStringLiteral("w:type")).toString();
                // A note of another type leaves `inNote` false, so its content is passed over and
                // it never enters the map.
                inNote = type.isEmpty() || type == QLatin1String("normal");
                id = r.attributes().value(QStringLiteral("w:id")).toString().toStdString();
                text.clear();
            } else if (inNote && r.qualifiedName() == QLatin1String("w:t")) {
                // This reads past the element's end tag, so the end branch below only has to look
                // for the end of the note.
                text += r.readElementText().toStdString();
            } else if (inNote && (r.qualifiedName() == QLatin1String("w:tab"))) {
                text += ' ';
            } else if (inNote && r.qualifiedName() == QLatin1String("w:p") && !Trim(text).empty()) {
                // Added at the start of a paragraph, and only once there is text, so paragraphs a
                // and b give two lines with no blank one in front.
                text += '\n';
            }
        } else if (r.isEndElement() && inNote && r.qualifiedName() == element) {
            // Should an id occur twice, the later note replaces the earlier one.
            notes[id] = Trim(text);
            inNote = false;
        }
    }
    return notes;
}

} // namespace

std::string DocxNotes(const std::string& document, const std::string& footnotes,
                      const std::string& endnotes, const std::string& settings) {
    // Numbering formats: footnotes 1, 2, 3 and endnotes i, ii, iii unless the settings say.
    std::string footFormat = "decimal", endFormat = "lowerRoman";
    {
        QXmlStreamReader r = Reader(settings);
        // Points at the format whose properties element is open. It is null elsewhere, so a
        // w:numFmt outside those two elements is ignored.
        std::string* current = nullptr;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                if (r.qualifiedName() == QLatin1String("w:footnotePr"))
                    current = &footFormat;
                else if (r.qualifiedName() == QLatin1String("w:endnotePr"))
                    current = &endFormat;
                else if (current && r.qualifiedName() == QLatin1String("w:numFmt"))
                    *current =
                        r.attributes().value(QStringLiteral("w:val")).toString().toStdString();
            } else if (r.isEndElement() && (r.qualifiedName() == QLatin1String("w:footnotePr") ||
                                            r.qualifiedName() == QLatin1String("w:endnotePr"))) {
                current = nullptr;
            }
        }
    }
    const auto footTexts = DocxNoteTexts(footnotes, QStringLiteral("w:footnote"));
    const auto endTexts = DocxNoteTexts(endnotes, QStringLiteral("w:endnote"));
    std::string foot, end;
    int footCount = 0, endCount = 0;
    QXmlStreamReader r = Reader(document);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const bool isFoot = r.qualifiedName() == QLatin1String("w:footnoteReference");
        if (!isFoot && r.qualifiedName() != QLatin1String("w:endnoteReference"))
            continue;
        const std::string id =
            r.attributes().value(QStringLiteral("w:id")).toString().toStdString();
        const auto& texts = isFoot ? footTexts : endTexts;
        const auto it = texts.find(id);
        // A reference without a stored text is skipped before the counter moves, so it uses up no
        // number.
        if (it == texts.end())
            continue;
        const std::string label =
            isFoot ? Label(++footCount, footFormat) : Label(++endCount, endFormat);
        (isFoot ? foot : end) += "[" + label + "] " + it->second + "\n";
    }
    // Each line already ends in a newline, so the extra one makes a blank line, wanted only when
    // both kinds are present.
    if (foot.empty() || end.empty())
        return foot + end;
    return foot + "\n" + end;
}

std::string OdtNotes(const std::string& content) {
    std::string foot, end;
    QXmlStreamReader r = Reader(content);
    // Starts at 1 on the note body and follows each start and end tag: a paragraph makes it 2, a
    // span inside 3, and the closing tags bring it back to 0, where the note is complete. Text
    // counts only while it is above 0, which keeps body text out.
    int depth = 0; // inside a note body, its nesting
    bool endnote = false;
    std::string label, text;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto name = r.qualifiedName();
            if (depth > 0) {
                ++depth;
                // One space is added however many the element stands for.
                if (name == QLatin1String("text:s") || name == QLatin1String("text:tab"))
                    text += ' ';
                else if (name == QLatin1String("text:line-break") ||
                         (name == QLatin1String("text:p") && !Trim(text).empty()))
                    text += '\n';
            } else if (name == QLatin1String("text:note")) {
                // A note whose class is missing or different counts as a footnote.
                endnote = r.attributes().value(QStringLiteral("text:note-class")) ==
                          QLatin1String("endnote");
                label.clear();
                text.clear();
            } else if (name == QLatin1String("text:note-citation")) {
                // IncludeChildElements keeps a label that is wrapped in formatting; the default
                // mode would raise an error on the child and end the parse.
                label = r.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
            } else if (name == QLatin1String("text:note-body")) {
                depth = 1;
            }
        } else if (r.isEndElement() && depth > 0) {
            if (--depth == 0)
                (endnote ? end : foot) += "[" + Trim(label) + "] " + Trim(text) + "\n";
        } else if (r.isCharacters() && depth > 0) {
            text += r.text().toString().toStdString();
        }
    }
    if (foot.empty() || end.empty())
        return foot + end;
    return foot + "\n" + end;
}

std::string NotesText(const std::string& package) {
    int err = 0;
    zip_t* zip = zip_open(package.c_str(), ZIP_RDONLY, &err);
    if (!zip)
        return {};
    std::string notes;
    if (auto document = ReadPart(zip, "word/document.xml")) {
        // A missing side part becomes an empty string, which parses to nothing: no notes of that
        // kind, or the default number formats.
        notes = DocxNotes(*document, ReadPart(zip, "word/footnotes.xml").value_or(""),
                          ReadPart(zip, "word/endnotes.xml").value_or(""),
                          ReadPart(zip, "word/settings.xml").value_or(""));
    } else if (auto content = ReadPart(zip, "content.xml")) {
        notes = OdtNotes(*content);
    }
    zip_close(zip);
    return notes;
}

} // namespace conversion
