// Pairs made without the office engine, through runtask, read back by an outside reader
// (pandoc) that must find what the engine kept: the text, the picture, the note and the table.
// FictionBook to DOCX: the book's package becomes the DOCX, and the archive must be a package
// readers take (content types first, pictures stored). DOCX to EPUB: pandoc makes the book.
#include "ChildRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using runtask_tests::ReadFile;
using runtask_tests::RunCommand;

// A 1 x 1 PNG.
const char kPng[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5E"
    "rkJggg==";

// Registers the modules, converts one book and then looks at the result twice: as raw ZIP bytes
// and entries, and as text read back by pandoc. Steps that later ones depend on use ASSERT, which
// leaves the test at once.
TEST(BookDocx, ThePackageKeepsTextPictureNoteAndTable) {
    const fs::path root = fs::temp_directory_path() / ("bookdocx-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "out");
    // Put before a command, these assignments hold for that command alone, so regsvr and runtask
    // both need the prefix to meet in the same store. Without detect_leaks=0, a leak report in an
    // AddressSanitizer build could turn a good run into a nonzero status.
    const std::string env =
        "ASAN_OPTIONS=detect_leaks=0 FOLIOPORT_REGISTRY=" + (root / "store").string() + " ";
    int status = 0;
    std::string out =
        RunCommand(env + REGSVR_PATH + " " + MODULES_DIR + "/officeconverter.so " + MODULES_DIR +
                       "/fb2porter.so " + MODULES_DIR + "/zipextractor.so",
                   &status);
    ASSERT_EQ(status, 0) << out;
    // The note link #n1 and the picture link #pic.png must match the ids of the notes section and
    // the binary below. kPng goes in as it is, since a binary element holds base64 text.
    std::ofstream(root / "book.fb2")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook "
           "xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
           "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info><book-title>"
           "Harbour</book-title></title-info></description><body><section><title><p>Evening</p>"
           "</title><poem><stanza><v>Quiet harbour lamps glow softly</v></stanza></poem><p>The "
           "keeper wrote it down<a l:href=\"#n1\" type=\"note\">1</a>.</p><image "
           "l:href=\"#pic.png\"/><table><tr><th>Boat</th><th>Berth</th></tr><tr><td>Tern</td>"
           "<td>7</td></tr></table></section></body><body name=\"notes\"><section id=\"n1\">"
           "<title><p>1</p></title><p>In the harbour log.</p></section></body><binary "
           "id=\"pic.png\" content-type=\"image/png\">"
        << kPng << "</binary></FictionBook>";
    const fs::path docx = root / "out" / "book.docx";
    std::ofstream(root / "task.xml")
        << "<Paperwick><Document><Source filename=\"" << (root / "book.fb2").string()
        << "\" id=\"1\" filetype=\"73\"/><Destinations><Destination filename=\"" << docx.string()
        << "\" filetype=\"65\"/></Destinations></Document></Paperwick>";
    out = RunCommand(env + RUNTASK_PATH + " " + (root / "task.xml").string(), &status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_TRUE(fs::exists(docx));
    EXPECT_FALSE(fs::exists(docx.string() + ".part"));

    // The first entry's name, and every picture's method (stored: 0).
    const std::string zip = ReadFile(docx);
    // A ZIP local header has 30 fixed bytes with the entry name right after them, so the size is
    // checked before bytes 26 and 27 are read.
    ASSERT_GT(zip.size(), 30u);
    // The length is little-endian: for [Content_Types].xml the bytes are 19 and 0, giving 19 | 0
    // << 8 = 19.
    const size_t nameLength = uint8_t(zip[26]) | uint8_t(zip[27]) << 8;
    EXPECT_EQ(zip.substr(30, nameLength), "[Content_Types].xml");
    out = RunCommand("unzip -Zv " + docx.string(), &status);
    ASSERT_EQ(status, 0) << out;
    const size_t media = out.find("word/media/pic.png");
    ASSERT_NE(media, std::string::npos) << out;
    // Searching from the picture's name onward finds that entry's method; from the start it would
    // find the first entry's.
    const size_t method = out.find("compression method:", media);
    ASSERT_NE(method, std::string::npos);
    const std::string line = out.substr(method, out.find('\n', method) - method);
    EXPECT_NE(line.find("none (stored)"), std::string::npos) << line;

    const std::string markdown = RunCommand("pandoc -f docx -t markdown " + docx.string(), &status);
    ASSERT_EQ(status, 0) << markdown;
    // pandoc wraps its output at 72 columns by default. These phrases are short and begin their
    // paragraphs or cells, so a line break does not split them; a long one might not be found.
    for (const char* kept : {"Quiet harbour lamps glow softly", "The keeper wrote it down",
                             "In the harbour log.", "Tern", "Berth", "![](media/pic.png)"})
        EXPECT_NE(markdown.find(kept), std::string::npos) << kept << " missing:\n" << markdown;
    // Reached only when no ASSERT failed; otherwise the folder stays behind with its files. A
    // failed EXPECT does not stop the removal.
    fs::remove_all(root);
}

TEST(DocxEpub, TheBookKeepsTextPictureNoteAndTable) {
    const fs::path root = fs::temp_directory_path() / ("docxepub-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "out");
    const std::string env =
        "ASAN_OPTIONS=detect_leaks=0 FOLIOPORT_REGISTRY=" + (root / "store").string() + " ";
    int status = 0;
    // This pair runs with officeconverter.so as the only registered module.
    std::string out =
        RunCommand(env + REGSVR_PATH + " " + MODULES_DIR + "/officeconverter.so", &status);
    ASSERT_EQ(status, 0) << out;
    // The source made by pandoc from Markdown: a heading, a note, a picture and a table.
    out = RunCommand("echo " + std::string(kPng) + " | base64 -d > " + (root / "pic.png").string(),
                     &status);
    // The shell reports the status of a pipeline's last command, so this is the result of base64,
    // not of echo.
    ASSERT_EQ(status, 0) << out;
    std::ofstream(root / "doc.md") << "# Harbour\n\nQuiet harbour lamps glow softly[^1].\n\n"
                                      "![Lamp](pic.png)\n\n| Boat | Berth |\n|---|---|\n"
                                      "| Tern | 7 |\n\n[^1]: In the harbour log.\n";
    // pandoc looks up pic.png relative to the working directory, hence the cd; if that fails, &&
    // skips pandoc and the status is nonzero.
    out = RunCommand("cd " + root.string() + " && pandoc -o doc.docx doc.md", &status);
    ASSERT_EQ(status, 0) << out;
    const fs::path epub = root / "out" / "doc.epub";
    std::ofstream(root / "task.xml")
        << "<Paperwick><Document><Source filename=\"" << (root / "doc.docx").string()
        << "\" id=\"1\" filetype=\"65\"/><Destinations><Destination filename=\"" << epub.string()
        << "\" filetype=\"72\"/></Destinations></Document></Paperwick>";
    out = RunCommand(env + RUNTASK_PATH + " " + (root / "task.xml").string(), &status);
    ASSERT_EQ(status, 0) << out;
    out = RunCommand("unzip -l " + epub.string(), &status);
    ASSERT_EQ(status, 0) << out;
    // Any .png entry counts, whatever name the picture got in the book. The listing also prints
    // the archive's own path, but that ends in .epub.
    EXPECT_NE(out.find(".png"), std::string::npos) << out;
    // Plain output shows the words without markup, so the picture is checked through the listing
    // above and only the text, note and table here.
    const std::string text = RunCommand("pandoc -f epub -t plain " + epub.string(), &status);
    ASSERT_EQ(status, 0) << text;
    for (const char* kept :
         {"Quiet harbour lamps glow softly", "In the harbour log.", "Tern", "Berth"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << " missing:\n" << text;
    fs::remove_all(root);
}

} // namespace
