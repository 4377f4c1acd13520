/*
 * Checks the footnote and endnote text drawn from word-processing documents against exact strings,
 * so order, numbering, line breaks and the blank line between the two kinds all count. Docx and
 * Notes build small XML parts that go to DocxNotes straight from memory. OdtNotes gets literal
 * content, and NotesText gets paths, one of them a zip package written by the test itself.
 */
#include "services/conversion/DocumentNotes.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char kW[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

std::string Docx(const std::string& body) {
    return std::string("<w:document ") + kW + "><w:body>" + body + "</w:body></w:document>";
}
// The kind names both the root and its entries: "footnote" gives <w:footnotes> holding
// <w:footnote> elements. Entry 0 is a separator, which no body here refers to, so it must not show
// up in the expected text.
std::string Notes(const char* kind, const std::vector<std::pair<int, std::string>>& notes) {
    std::string xml = std::string("<w:") + kind + "s " + kW + ">";
    xml += std::string("<w:") + kind +
           " w:id=\"0\" w:type=\"separator\"><w:p><w:r><w:separator/>"
           "</w:r></w:p></w:" +
           kind + ">";
    for (const auto& [id, text] : notes)
        xml += std::string("<w:") + kind + " w:id=\"" + std::to_string(id) +
               "\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:tab/><w:t>" + text +
               "</w:t></w:r></w:p></w:" + kind + ">";
    return xml + "</w:" + kind + "s>";
}

// Notes come in the order the body refers to them, numbered as the document numbers them.
TEST(DocumentNotes, WordNotesFollowTheirReferences) {
    // The references run 3, 2 for footnotes, against the stored order 2, 3, so "First." has to
    // come out as [1]. Footnote 9 has no entry and must leave no line behind.
    const std::string body =
        Docx("<w:p><w:r><w:t>Text</w:t></w:r><w:r><w:footnoteReference w:id=\"3\"/></w:r>"
             "<w:r><w:endnoteReference w:id=\"2\"/></w:r><w:r><w:footnoteReference w:id=\"2\"/>"
             "</w:r><w:r><w:footnoteReference w:id=\"9\"/></w:r></w:p>");
    const std::string foot = Notes("footnote", {{2, "Second &amp; last."}, {3, "First."}});
    const std::string end = Notes("endnote", {{2, "Closing."}});
    EXPECT_EQ(conversion::DocxNotes(body, foot, end, ""),
              "[1] First.\n[2] Second & last.\n\n[i] Closing.\n");
    // Swaps the formats: without settings footnotes count 1, 2 and endnotes i; here they become A,
    // B and 1.
    const std::string settings = std::string("<w:settings ") + kW +
                                 "><w:footnotePr><w:numFmt w:val=\"upperLetter\"/></w:footnotePr>"
                                 "<w:endnotePr><w:numFmt w:val=\"decimal\"/></w:endnotePr>"
                                 "</w:settings>";
    EXPECT_EQ(conversion::DocxNotes(body, foot, end, settings),
              "[A] First.\n[B] Second & last.\n\n[1] Closing.\n");
    EXPECT_EQ(conversion::DocxNotes(body, "", "", ""), "");
    // A body that doesn't parse gives no notes, even though both note parts are sound.
    EXPECT_EQ(conversion::DocxNotes("<broken", foot, end, "<also"), "");
}

TEST(DocumentNotes, OpenDocumentNotesKeepTheirCitations) {
    const std::string content =
        "<office:document-content xmlns:office=\"o\" xmlns:text=\"t\"><office:body><text:p>Body"
        "<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
        "<text:note-body><text:p>Foot<text:s/>note.</text:p><text:p>More.</text:p>"
        "</text:note-body></text:note> and<text:note text:note-class=\"endnote\">"
        "<text:note-citation>i</text:note-citation><text:note-body><text:p>End.</text:p>"
        "</text:note-body></text:note></text:p></office:body></office:document-content>";
    // The labels are the citations as written, <text:s/> becomes a space, and a second paragraph
    // starts a new line without a label.
    EXPECT_EQ(conversion::OdtNotes(content), "[1] Foot note.\nMore.\n\n[i] End.\n");
    EXPECT_EQ(conversion::OdtNotes("<text:p>No notes</text:p>"), "");
}

// From the package itself; other files and missing parts give no notes.
TEST(DocumentNotes, PackagesAreReadWithinTheirBounds) {
    const fs::path dir = fs::temp_directory_path() / ("notes-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string body = Docx("<w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>");
    const std::string foot = Notes("footnote", {{1, "Packaged."}});
    int err = 0;
    zip_t* z = zip_open((dir / "n.docx").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // The last argument 0 leaves the buffer with the caller. libzip reads it at zip_close, so body
    // and foot must live until then.
    zip_file_add(z, "word/document.xml", zip_source_buffer(z, body.data(), body.size(), 0), 0);
    zip_file_add(z, "word/footnotes.xml", zip_source_buffer(z, foot.data(), foot.size(), 0), 0);
    zip_close(z);
    EXPECT_EQ(conversion::NotesText((dir / "n.docx").string()), "[1] Packaged.\n");
    EXPECT_EQ(conversion::NotesText((dir / "missing.docx").string()), "");
    EXPECT_EQ(conversion::NotesText(__FILE__), "");
    fs::remove_all(dir);
}

} // namespace
