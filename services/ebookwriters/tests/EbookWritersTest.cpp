// Each writer on the fixture page, read back by the project's own readers (the MHT reader,
// fb2porter and the MOBI reader) and, for MOBI and MHT, by readers that are not ours.
#include "services/ebookwriters/EbookWriters.h"
#include "services/ebookwriters/Writers.h"
#include "services/ebookwriters/tests/Fixture.h"

#include "fb2porter/Converter.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"
#include "services/webdoc/MobiBook.h"
#include "services/webdoc/WebDoc.h"
#include "services/zipextractor/ZipExtract.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

namespace {

using namespace ebooktest;
using ebookwriters::BookInfo;

// The author has three words so that the FictionBook test can check the split into first, middle
// and last name. Tests that don't look at metadata pass an empty BookInfo instead.
const BookInfo kInfo{"The Fox Book", "Anna Maria Weber", "de", "2024-03-05"};

// The search resumes one byte after each hit, so overlapping occurrences count too: "aa" is found
// twice in "aaa".
size_t CountOf(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

// Compares whole contents and ignores names, so a picture counts as present only when it came
// through byte for byte, whatever the writer or reader called it.
bool HasResource(const webdoc::Page& page, const std::string& bytes) {
    return std::any_of(page.resources.begin(), page.resources.end(),
                       [&](const webdoc::Resource& r) { return r.bytes == bytes; });
}

// Checks the archive twice: as raw MIME text for headers and the number of parts, then through the
// project's reader for what a user of the file would get back.
TEST(MhtWriter, ProjectReaderFindsTextPicturesAndStyleSheet) {
    TempDir dir;
    const fs::path html = WritePage(dir.Path() / "page");
    const fs::path out = dir.Path() / "page.mht";
    // Writers answer an empty string on success and the error text otherwise, so a failure here
    // prints its reason. The rest of the test needs the file, hence ASSERT.
    ASSERT_EQ(ebookwriters::WriteMht(html, kInfo, out), "");

    const std::string mime = ReadFile(out);
    EXPECT_NE(mime.find("Content-Type: multipart/related;"), std::string::npos);
    // The page, the sheet and the two pictures, the red one once though used twice.
    EXPECT_EQ(CountOf(mime, "Content-Location: "), 4u);
    EXPECT_NE(mime.find("Subject: The Fox Book"), std::string::npos);

    webdoc::Page page;
    ASSERT_EQ(webdoc::ParseMht(mime, page), webdoc::Status::Ok);
    EXPECT_NE(page.html.find(kSentence), std::string::npos);
    EXPECT_NE(page.html.find(kCellText), std::string::npos);
    EXPECT_TRUE(HasResource(page, FixturePictures().png));
    EXPECT_TRUE(HasResource(page, FixturePictures().jpeg));
    // The style sheet came along and its picture reference was followed too.
    const auto sheet =
        std::find_if(page.resources.begin(), page.resources.end(),
                     [](const webdoc::Resource& r) { return r.name.ends_with(".css"); });
    // The checks below dereference the iterator, so a missing sheet has to end the test here.
    ASSERT_NE(sheet, page.resources.end());
    EXPECT_NE(sheet->bytes.find("margin: 0"), std::string::npos);
    // Finding the path as the fixture wrote it would mean the url() was passed through without
    // being tied to the picture's part.
    EXPECT_EQ(sheet->bytes.find("images/red.png"), std::string::npos) << sheet->bytes;
}

TEST(MhtWriter, RemoteReferencesAreDroppedAndEmbeddedPicturesKept) {
    TempDir dir;
    // Covers a remote picture, a remote url() in a style attribute and a scheme-relative style
    // sheet link, next to one embedded picture. Line length 0 keeps the Base64 free of line breaks
    // inside the attribute.
    const std::string embedded =
        "<p><img src=\"http://example.invalid/x.png\"/><img src=\"data:image/png;base64," +
        ebookwriters::Base64(FixturePictures().png, 0) +
        "\"/><span style=\"background: url(https://example.invalid/y.png)\">z</span></p>"
        "<link rel=\"stylesheet\" href=\"//example.invalid/s.css\"/>";
    const fs::path html = WritePage(dir.Path(), embedded);
    ASSERT_EQ(ebookwriters::WriteMht(html, {}, dir.Path() / "out.mht"), "");
    const std::string mime = ReadFile(dir.Path() / "out.mht");
    webdoc::Page page;
    ASSERT_EQ(webdoc::ParseMht(mime, page), webdoc::Status::Ok);
    EXPECT_EQ(page.html.find("example.invalid"), std::string::npos);
    // Four parts come from the fixture page itself, as in the test above, and the fifth is the
    // embedded picture. It has the same bytes as the fixture's PNG file, yet it is counted as a
    // part of its own.
    EXPECT_EQ(CountOf(mime, "Content-Location: "), 5u); // the data: picture is a part now
}

// The imports form a cycle between two sheets, and one sheet also imports itself. A writer that
// followed each import without remembering the sheets it has seen would not finish, or would write
// parts twice.
TEST(MhtWriter, StyleSheetsImportingEachOtherAreWrittenOnce) {
    TempDir dir;
    const fs::path html = WritePage(dir.Path(), "<link rel=\"stylesheet\" href=\"css/a.css\"/>");
    WriteFile(dir.Path() / "css/a.css", "@import \"b.css\";\n@import url(a.css);\np{color:red}");
    // References in a sheet count from the sheet's own folder: from css/, "../images/blue.jpg"
    // leads to images/blue.jpg, and the bare "a.css" leads to css/a.css.
    WriteFile(dir.Path() / "css/b.css",
              "@import url('a.css');\nh1{background:url(../images/blue.jpg)}");
    ASSERT_EQ(ebookwriters::WriteMht(html, {}, dir.Path() / "o.mht"), "");
    const std::string mime = ReadFile(dir.Path() / "o.mht");
    // The full location is searched for, so each count also proves that the path was resolved to
    // its place under the page's folder.
    EXPECT_EQ(CountOf(mime, "Content-Location: file:///page/css/a.css"), 1u);
    EXPECT_EQ(CountOf(mime, "Content-Location: file:///page/css/b.css"), 1u);
    EXPECT_EQ(CountOf(mime, "Content-Location: file:///page/images/blue.jpg"), 1u);
    webdoc::Page page;
    ASSERT_EQ(webdoc::ParseMht(mime, page), webdoc::Status::Ok);
    EXPECT_TRUE(HasResource(page, FixturePictures().jpeg));
}

// The FictionBook as fb2porter sees it: converted into a word-processing package.
struct Fb2ReadBack {
    // Starts as a failure, so a result that was never filled in cannot pass for a conversion that
    // worked.
    HRESULT hr = E_FAIL;
    std::string document;
    size_t media = 0;
};

// Converts `book` into an unpacked package under `destination` and collects what the tests look
// at. It asserts nothing itself; callers check hr, the document's text and the number of media
// files.
Fb2ReadBack ConvertFb2(const fs::path& book, const fs::path& destination) {
    // Read once and kept for the whole run, as each conversion starts from the same template. The
    // converter is handed a pointer into this string, so it has to outlive the call.
    static const std::string templ = ReadFile(FB2PORTER_TEMPLATE_ZIP);
    std::u16string metadata;
    Fb2ReadBack r;
    r.hr = FB2Converter::ConvertBook(book.string(), destination.string(), u"<Options/>",
                                     {reinterpret_cast<const uint8_t*>(templ.data()), templ.size()},
                                     zipextractor::ExtractArchive, metadata);
    r.document = ReadFile(destination / "word/document.xml");
    // A directory_iterator throws on a folder that isn't there, so without this test a package
    // without pictures would raise an exception where a count of 0 is wanted.
    if (fs::is_directory(destination / "word/media"))
        for (const auto& e : fs::directory_iterator(destination / "word/media"))
            r.media += e.is_regular_file();
    return r;
}

std::string Text(MSXML2::IXMLDOMNode* node, const char* xpath) {
    MSXML2::IXMLDOMNodePtr n = node->selectSingleNode(std::string_view(xpath));
    return n ? text::Utf16ToUtf8(n->text()) : "<none>";
}

// Looks at the book's structure with XPath first, since a converter may accept a book whose parts
// are misplaced, and only then runs it through the converter.
TEST(Fb2Writer, StructureAndReadBackThroughFb2porter) {
    TempDir dir;
    const fs::path html = WritePage(dir.Path() / "page");
    const fs::path out = dir.Path() / "book.fb2";
    ASSERT_EQ(ebookwriters::WriteFb2(html, kInfo, out), "");

    MSXML2::IXMLDOMDocumentPtr doc = MSXML2::CreateDOMDocument();
    // Loading is itself the well-formedness check; every query below depends on it.
    ASSERT_TRUE(doc->load(out.string())) << "not well-formed";
    doc->setProperty(std::string_view("SelectionLanguage"), std::string_view("XPath"));
    // XPath matches unprefixed names only against elements without a namespace, so the book's
    // default namespace needs the prefix f here, and the link attributes need l.
    doc->setProperty(std::string_view("SelectionNamespaces"),
                     std::string_view("xmlns:f='http://www.gribuser.ru/xml/fictionbook/2.0' "
                                      "xmlns:l='http://www.w3.org/1999/xlink'"));
    // Root, description, main body, notes body, binaries: in that order and nothing else.
    std::string order;
    // Only direct children that are elements are joined, so whitespace between them doesn't
    // matter, while a missing, extra or misplaced element changes the string.
    for (auto c = doc->documentElement()->firstChild(); c; c = c->nextSibling())
        if (c->nodeType() == MSXML2::NODE_ELEMENT)
            order += text::Utf16ToUtf8(c->nodeName()) + " ";
    EXPECT_EQ(order, "description body body binary binary ");
    auto root = doc->documentElement();
    EXPECT_EQ(Text(root, "f:description/f:title-info/f:book-title"), "The Fox Book");
    // "Anna Maria Weber" has to arrive as three separate elements.
    EXPECT_EQ(Text(root, "f:description/f:title-info/f:author/f:first-name"), "Anna");
    EXPECT_EQ(Text(root, "f:description/f:title-info/f:author/f:middle-name"), "Maria");
    EXPECT_EQ(Text(root, "f:description/f:title-info/f:author/f:last-name"), "Weber");
    EXPECT_EQ(Text(root, "f:description/f:title-info/f:lang"), "de");
    EXPECT_EQ(Text(root, "f:description/f:title-info/f:date/@value"), "2024-03-05");
    EXPECT_EQ(Text(root, "f:description/f:document-info/f:program-used"), "Folioport");
    // Sections from the headings: h2 inside h1.
    EXPECT_EQ(Text(root, "f:body[1]/f:section/f:title/f:p"), "Chapter One");
    EXPECT_EQ(Text(root, "f:body[1]/f:section/f:section/f:title/f:p"), "Section Two");
    // XPath counts from 1, so this is the second cell of the second row.
    EXPECT_EQ(Text(root, "f:body[1]/f:section/f:section/f:table/f:tr[2]/f:td[2]"), kCellText);
    EXPECT_EQ(Text(root, "f:body[1]//f:strong"), "bold");
    EXPECT_EQ(Text(root, "f:body[1]//f:a[@l:href='https://example.org/']"), "site");
    // The link to the table leads to the table's id; the footnote to the notes body.
    const std::string tableId = Text(root, "f:body[1]//f:table/@id");
    // The id is taken from the table and not written into the test, so the writer is free to
    // choose its ids as long as the link and its target agree.
    EXPECT_EQ(Text(root, ("f:body[1]//f:a[@l:href='#" + tableId + "']").c_str()),
              "link to the table");
    const std::string noteLink = Text(root, "f:body[1]//f:a[@type='note']/@l:href");
    ASSERT_EQ(noteLink.substr(0, 1), "#");
    EXPECT_EQ(
        Text(root,
             ("f:body[@name='notes']/f:section[@id='" + noteLink.substr(1) + "']/f:p").c_str()),
        kNoteText);
    // Each picture referred to has its binary with its content type.
    for (const char* type : {"image/png", "image/jpeg"}) {
        const std::string id =
            Text(root, (std::string("f:binary[@content-type='") + type + "']/@id").c_str());
        // The search covers the whole document and wants exactly one image for each binary: 0
        // would be a binary nobody uses, 2 a picture placed twice.
        EXPECT_EQ(root->selectNodes(std::string_view("//f:image[@l:href='#" + id + "']"))->length(),
                  1)
            << type;
    }

    // Text and pictures must also survive the conversion; the two media files are the fixture's
    // PNG and JPEG.
    const Fb2ReadBack back = ConvertFb2(out, dir.Path() / "package");
    EXPECT_EQ(back.hr, S_OK);
    EXPECT_NE(back.document.find(kSentence), std::string::npos);
    EXPECT_NE(back.document.find(kCellText), std::string::npos);
    EXPECT_EQ(back.media, 2u);
}

// The format used here is BMP, produced by Qt at run time so that no extra file has to be kept
// with the tests.
TEST(Fb2Writer, PicturesOtherThanJpegAndPngBecomePng) {
    TempDir dir;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    // Missing pictures are silently dropped by the writers, so a failed save has to be caught here
    // and not as a puzzling count later.
    ASSERT_TRUE(image.save(QString::fromStdString((dir.Path() / "green.bmp").string()), "BMP"));
    const fs::path html = WritePage(dir.Path(), "<p><img src=\"green.bmp\"/></p>");
    ASSERT_EQ(ebookwriters::WriteFb2(html, kInfo, dir.Path() / "b.fb2"), "");
    const std::string book = ReadFile(dir.Path() / "b.fb2");
    // One is the fixture's own PNG, the other the converted BMP.
    EXPECT_EQ(CountOf(book, "content-type=\"image/png\""), 2u);
    EXPECT_EQ(book.find("image/bmp"), std::string::npos);
    const Fb2ReadBack back = ConvertFb2(dir.Path() / "b.fb2", dir.Path() / "package");
    // The two PNG files and the fixture's JPEG.
    EXPECT_EQ(back.media, 3u);
}

// The MOBI reader's view of a written book.
struct MobiReadBack {
    // Starts as an error for the same reason as the HRESULT above: only the parser can turn it
    // into Ok.
    webdoc::Status status = webdoc::Status::Malformed;
    webdoc::MobiInfo info;
    webdoc::Page page;
};

// Keeps the status without asserting on it; callers check it before they trust the page or the
// info.
MobiReadBack ReadMobi(const fs::path& book) {
    MobiReadBack r;
    r.status = webdoc::ParseMobi(ReadFile(book), r.page, {}, &r.info);
    return r;
}

// Follows one book through the reader: metadata first, then text and pictures, and last the links,
// whose targets the reader has turned into anchors.
TEST(MobiWriter, ProjectReaderFindsTextPicturesLinksAndContents) {
    TempDir dir;
    const fs::path html = WritePage(dir.Path() / "page");
    const fs::path out = dir.Path() / "book.mobi";
    ASSERT_EQ(ebookwriters::WriteMobi(html, kInfo, out), "");

    const MobiReadBack back = ReadMobi(out);
    ASSERT_EQ(back.status, webdoc::Status::Ok);
    EXPECT_EQ(back.info.title, "The Fox Book");
    EXPECT_EQ(back.info.author, "Anna Maria Weber");
    EXPECT_EQ(back.info.encoding, 65001u);
    EXPECT_EQ(back.info.compression, 2u);
    const std::string& page = back.page.html;
    EXPECT_NE(page.find(kSentence), std::string::npos);
    EXPECT_NE(page.find(kCellText), std::string::npos);
    EXPECT_NE(page.find(kNoteText), std::string::npos);
    EXPECT_NE(page.find("href=\"https://example.org/\""), std::string::npos);
    EXPECT_TRUE(HasResource(back.page, FixturePictures().png));
    EXPECT_TRUE(HasResource(back.page, FixturePictures().jpeg));
    // Contents, the link to the table and the footnote all became filepos anchors that exist.
    EXPECT_NE(page.find("Table of Contents"), std::string::npos);
    size_t links = 0;
    // The 7 skips href="# so that the id starts at "filepos". For href="#filepos123" the closing
    // quote is at + 17, and the substring of 17 - 7 = 10 characters is "filepos123".
    for (size_t at = page.find("href=\"#filepos"); at != std::string::npos;
         at = page.find("href=\"#filepos", at + 1), ++links) {
        const size_t end = page.find('"', at + 7);
        const std::string id = page.substr(at + 7, end - at - 7);
        // Each link must have an element carrying its id; a wrong offset in the book would leave
        // it without one.
        EXPECT_NE(page.find("id=\"" + id + "\""), std::string::npos) << id;
    }
    // The loop passes trivially when there are no links, so their number is checked as well.
    EXPECT_GE(links, 4u) << "two contents entries, the table link, the footnote";
}

// Runs a reader that is not ours and answers its standard output; nullopt when it is not
// installed. A run that fails or does not end fails the test.
std::optional<std::string> RunReader(const QString& program, const QStringList& args) {
    // Only a missing program answers nullopt; a program that is found but fails takes the other
    // path below.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return std::nullopt;
    QProcess proc;
    proc.start(program, args);
    // The wait is bounded to 60 seconds, so a reader that hangs fails the test and does not block
    // the run. A crash and a nonzero exit code count as failures too.
    if (!proc.waitForFinished(60000) || proc.exitStatus() != QProcess::NormalExit ||
        proc.exitCode() != 0) {
        // A process that ran out of time is still alive, so it is ended and waited for before its
        // QProcess goes out of scope.
        proc.kill();
        proc.waitForFinished();
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << proc.readAllStandardError().toStdString();
        // An empty string and not nullopt, which would mean "not installed". The failure is
        // already recorded, so callers may go on and dereference the result.
        return std::string();
    }
    return proc.readAllStandardOutput().toStdString();
}

// Every file under `dir` by its bytes.
std::set<std::string> FilesUnder(const fs::path& dir) {
    // Outside tools pick their own file names and subfolders, so files are known by content alone.
    // Being a set, it holds files with equal bytes once.
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files.insert(ReadFile(e.path()));
    return files;
}

// Readers not written here: libmobi's mobitool for the MOBI book, mpack's munpack (a plain
// MIME unpacker) for the MHT archive. Each finds the text, the title and both pictures.
TEST(EbookWriters, OutsideReadersOpenMobiAndMht) {
    // Either tool missing skips the whole test before anything is written.
    if (QStandardPaths::findExecutable("mobitool").isEmpty() ||
        QStandardPaths::findExecutable("munpack").isEmpty())
        GTEST_SKIP() << "mobitool (libmobi-tools) or munpack (mpack) is not installed";
    TempDir dir;
    const fs::path html = WritePage(dir.Path() / "page");
    const QString book = QString::fromStdString((dir.Path() / "book.mobi").string());
    const QString archive = QString::fromStdString((dir.Path() / "page.mht").string());
    ASSERT_EQ(ebookwriters::WriteMobi(html, kInfo, book.toStdString()), "");
    ASSERT_EQ(ebookwriters::WriteMht(html, kInfo, archive.toStdString()), "");

    const auto metadata = RunReader("mobitool", {book});
    // Guards the dereferences below.
    ASSERT_TRUE(metadata);
    EXPECT_NE(metadata->find("Title: The Fox Book"), std::string::npos) << *metadata;
    EXPECT_NE(metadata->find("Author: Anna Maria Weber"), std::string::npos);
    EXPECT_NE(metadata->find("Language: de"), std::string::npos);
    const fs::path mobiOut = dir.Path() / "mobi";
    // The folder is made before the tool that is told to write into it.
    fs::create_directories(mobiOut);
    ASSERT_TRUE(
        RunReader("mobitool", {"-s", "-o", QString::fromStdString(mobiOut.string()), book}));
    const std::string markup = ReadFile(mobiOut / "book_markup/part00000.html");
    for (const char* text : {kSentence, kCellText, kNoteText})
        EXPECT_NE(markup.find(text), std::string::npos) << text << " missing from: " << markup;
    // The reader turns every filepos offset into an anchor only where it lands on one.
    size_t links = 0;
    // This reader's ids may have another form than "filepos", so any link within the page is
    // followed. The prefix is again 7 characters long.
    for (size_t at = markup.find("href=\"#"); at != std::string::npos;
         at = markup.find("href=\"#", at + 1), ++links) {
        const size_t end = markup.find('"', at + 7);
        const std::string id = markup.substr(at + 7, end - at - 7);
        EXPECT_NE(markup.find("id=\"" + id + "\""), std::string::npos) << id;
    }
    // As above, this keeps the loop from passing on a page without links.
    EXPECT_GE(links, 4u) << "two contents entries, the table link, the footnote";
    const std::set<std::string> mobiFiles = FilesUnder(mobiOut);
    EXPECT_TRUE(mobiFiles.count(FixturePictures().png));
    EXPECT_TRUE(mobiFiles.count(FixturePictures().jpeg));

    const fs::path mhtOut = dir.Path() / "mht";
    fs::create_directories(mhtOut);
    // munpack leaves text parts out unless given -t, and without it the page and its style sheet
    // would be missing from the four parts expected below.
    ASSERT_TRUE(
        RunReader("munpack", {"-t", "-q", "-C", QString::fromStdString(mhtOut.string()), archive}));
    const std::set<std::string> parts = FilesUnder(mhtOut);
    // The set merges equal files, so 4 also means that the four parts differ from each other.
    EXPECT_EQ(parts.size(), 4u) << "the page, its style sheet and two pictures";
    EXPECT_TRUE(parts.count(FixturePictures().png));
    EXPECT_TRUE(parts.count(FixturePictures().jpeg));
    // The unpacker's file names say nothing about which part is the page, so each part is tried;
    // both texts must be in the same one.
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
        return part.find(kSentence) != std::string::npos &&
               part.find(kCellText) != std::string::npos;
    })) << "no part holds the page's text";
}

// Uses a bare page in place of the fixture, which has headings. With the empty BookInfo there is
// no title either, so the one read back has to come from the file name plain.html.
TEST(MobiWriter, PageWithoutHeadingsHasNoEmptyContents) {
    TempDir dir;
    WriteFile(dir.Path() / "plain.html", "<p>Only words here.</p>");
    ASSERT_EQ(ebookwriters::WriteMobi(dir.Path() / "plain.html", {}, dir.Path() / "p.mobi"), "");
    const MobiReadBack back = ReadMobi(dir.Path() / "p.mobi");
    ASSERT_EQ(back.status, webdoc::Status::Ok);
    EXPECT_EQ(back.info.title, "plain") << "named after the page's file";
    EXPECT_NE(back.page.html.find("Only words here."), std::string::npos);
    EXPECT_EQ(back.page.html.find("Table of Contents"), std::string::npos);
}

TEST(MobiWriter, LongTextCutAcrossRecordsInsideCharacters) {
    TempDir dir;
    // Three-byte characters at shifting offsets, so record ends fall inside characters.
    std::string body;
    // Cyrillic letters take two bytes and the euro sign three, and the number grows from one digit
    // to three, so paragraphs are 36, 37 or 38 bytes long. The 900 of them make 34,090 bytes of
    // source, far more than one record of 4096 bytes.
    for (int i = 0; i < 900; ++i)
        body += "<p>Абзац " + std::to_string(i) + " \xE2\x82\xAC текст.</p>\n";
    body += "<p>Последняя строка книги.</p>";
    const fs::path html = WritePage(dir.Path(), body);
    ASSERT_EQ(ebookwriters::WriteMobi(html, kInfo, dir.Path() / "long.mobi"), "");
    const MobiReadBack back = ReadMobi(dir.Path() / "long.mobi");
    ASSERT_EQ(back.status, webdoc::Status::Ok);
    EXPECT_NE(back.page.html.find("Абзац 899 \xE2\x82\xAC текст."), std::string::npos);
    EXPECT_NE(back.page.html.find("Последняя строка книги."), std::string::npos);
    // These bytes are U+FFFD, the replacement character, which a decoder puts where it meets half
    // a character.
    EXPECT_EQ(back.page.html.find("\xEF\xBF\xBD"), std::string::npos) << "a cut character";
    // One for each paragraph of the loop: fewer would mean text lost at a record's end, more would
    // mean text repeated. The closing paragraph doesn't contain this word.
    EXPECT_EQ(CountOf(back.page.html, "текст."), 900u);
}

TEST(EbookWriters, InvalidBytesAndForeignCharsetDeclarationsKeepTheRestUtf8) {
    TempDir dir;
    // The page's bytes are UTF-8 although it declares windows-1251; following the declaration
    // would garble "Grüße" and "Ёлка". The byte 0xFF can't occur in UTF-8 at all.
    const fs::path html =
        WritePage(dir.Path(), "<meta charset=\"windows-1251\"/><p>Bad \xFF byte, Grüße, Ёлка.</p>");
    ASSERT_EQ(ebookwriters::WriteMobi(html, kInfo, dir.Path() / "b.mobi"), "");
    const MobiReadBack back = ReadMobi(dir.Path() / "b.mobi");
    ASSERT_EQ(back.status, webdoc::Status::Ok);
    // The bad byte alone becomes U+FFFD, and the characters around it stay as they were.
    EXPECT_NE(back.page.html.find("Bad \xEF\xBF\xBD byte, Grüße, Ёлка."), std::string::npos);
}

using Writer = std::function<std::string(const fs::path&, const fs::path&,
                                         const ebookwriters::Limits&, bool* overLimit)>;

// Gives the three writers one signature, with an empty BookInfo, so that the tests below can run
// the same cases on each. The name serves as file extension and in failure messages. A format
// added here is covered by all of those tests.
std::vector<std::pair<const char*, Writer>> AllWriters() {
    return {
        {"mht", [](auto& h, auto& o, auto& l,
                   bool* over) { return ebookwriters::WriteMht(h, {}, o, l, over); }},
        {"fb2", [](auto& h, auto& o, auto& l,
                   bool* over) { return ebookwriters::WriteFb2(h, {}, o, l, over); }},
        {"mobi", [](auto& h, auto& o, auto& l,
                    bool* over) { return ebookwriters::WriteMobi(h, {}, o, l, over); }},
    };
}

TEST(EbookWriters, BadInputGivesClearErrorAndWritesNothing) {
    // One kind of bad input: how to lay it out in a fresh folder, the limits to write it under,
    // and a piece of the error text expected from each writer.
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& folder)> make; // answers the page
        ebookwriters::Limits limits;
        const char* error;
        bool overLimit = false; // a bound on size: the service reports the page as too large
    };
    ebookwriters::Limits fewFiles;
    // The fixture brings two pictures, so the second one passes this bound.
    fewFiles.maxFiles = 1;
    ebookwriters::Limits smallPage;
    smallPage.maxPageBytes = 100;
    ebookwriters::Limits smallFile;
    smallFile.maxFileBytes = 10;
    // Each file alone is allowed; the page's two pictures together are not.
    ebookwriters::Limits smallTotal;
    // With pictures of 300 and 700 bytes the bound would be 800: either one fits, but their 1000
    // bytes do not. This relies on the smaller picture being larger than 100 bytes.
    smallTotal.maxTotalBytes =
        std::max(FixturePictures().png.size(), FixturePictures().jpeg.size()) + 100;
    // Except for the cases with their own limits, these run under the defaults. The expected texts
    // are fragments, since the messages around them may name files or formats.
    const std::vector<Case> cases = {
        {"missing page", [](const fs::path& f) { return f / "none.html"; }, {}, "does not exist"},
        {"outside the folder",
         [](const fs::path& f) {
             // The picture really exists outside the page's folder. A missing file would just be
             // dropped, and the case would no longer show that leaving the folder is an error.
             WriteFile(f / "secret.png", FixturePictures().png);
             return WritePage(f / "page", "<img src=\"../secret.png\"/>");
         },
         {},
         "leaves the page's folder"},
        {"absolute path",
         [](const fs::path& f) { return WritePage(f, "<img src=\"/etc/hostname\"/>"); },
         {},
         "absolute"},
        {"file address",
         [](const fs::path& f) { return WritePage(f, "<img src=\"file:///etc/hostname\"/>"); },
         {},
         "absolute"},
        {"link to elsewhere",
         [](const fs::path& f) {
             // The path "linked/x.png" never leaves the folder as text, and the file behind it
             // exists, so only a check for links on the way can refuse it.
             WriteFile(f / "outside/x.png", FixturePictures().png);
             const fs::path page = WritePage(f / "page", "<img src=\"linked/x.png\"/>");
             // The link sits inside the page's folder, so it can only be made once WritePage has
             // created that folder.
             fs::create_directory_symlink(f / "outside", f / "page/linked");
             return page;
         },
         {},
         "link"},
        {"too many pictures", [](const fs::path& f) { return WritePage(f); }, fewFiles,
         "more than 1 ", true},
        {"page too large", [](const fs::path& f) { return WritePage(f); }, smallPage, "larger than",
         true},
        {"picture too large", [](const fs::path& f) { return WritePage(f); }, smallFile,
         "larger than", true},
        {"pictures too large together", [](const fs::path& f) { return WritePage(f); }, smallTotal,
         "in all", true},
        {"nesting too deep",
         [](const fs::path& f) {
             // The spans are never closed, so each one nests in the one before: 400 levels against
             // the default maxNesting of 200.
             std::string deep;
             for (int i = 0; i < 400; ++i)
                 deep += "<span>";
             return WritePage(f, "<p>" + deep + "deep</p>");
         },
         {},
         "nested"},
    };
    for (const auto& [format, write] : AllWriters()) {
        for (const Case& c : cases) {
            // A new folder for each format and case, so that files left by one can't hide or cause
            // a failure in another.
            TempDir dir;
            const fs::path html = c.make(dir.Path());
            const fs::path out = dir.Path() / (std::string("out.") + format);
            // Starts as the opposite of what is expected, so a writer that leaves the flag
            // untouched fails the comparison below.
            bool overLimit = !c.overLimit;
            const std::string error = write(html, out, c.limits, &overLimit);
            // A writer that wrongly succeeds answers an empty string, which contains none of the
            // fragments and so fails here too.
            EXPECT_NE(error.find(c.error), std::string::npos)
                << format << ", " << c.name << ": " << error;
            EXPECT_EQ(overLimit, c.overLimit) << format << ", " << c.name;
            // Nothing under the name, and no temporary left beside it.
            EXPECT_FALSE(fs::exists(out)) << format << ", " << c.name;
            // Looks for temporary names made from the output's name; "out.mht" itself doesn't
            // contain ".out.", so only a leftover would match.
            for (const auto& e : fs::directory_iterator(dir.Path()))
                EXPECT_EQ(e.path().filename().string().find(".out."), std::string::npos);
        }
    }
}

// The counterpart of the refused references above: a picture that is gone or remote must not cost
// the reader the whole book.
TEST(EbookWriters, MissingAndRemotePicturesAreLeftOut) {
    for (const auto& [format, write] : AllWriters()) {
        TempDir dir;
        const fs::path html = WritePage(
            dir.Path(), "<p><img src=\"gone.png\"/><img src=\"https://example.invalid/a.png\"/>"
                        "Closing words.</p>");
        const fs::path out = dir.Path() / "out";
        // Also covers callers that pass no overLimit flag.
        EXPECT_EQ(write(html, out, {}, nullptr), "") << format;
        const std::string bytes = ReadFile(out);
        EXPECT_NE(bytes.size(), 0u) << format;
        EXPECT_EQ(bytes.find("example.invalid"), std::string::npos) << format;
    }
}

// The page exists, so "does not exist" can only be about the output folder, which the writers
// report and do not create. As nothing gets written, all formats can share one folder.
TEST(EbookWriters, MissingDestinationFolderIsReported) {
    TempDir dir;
    const fs::path html = WritePage(dir.Path());
    for (const auto& [format, write] : AllWriters())
        EXPECT_NE(write(html, dir.Path() / "no/such/out", {}, nullptr).find("does not exist"),
                  std::string::npos)
            << format;
}

} // namespace
