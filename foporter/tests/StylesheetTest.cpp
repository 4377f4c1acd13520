// The shipped stylesheet over a hand-made package that uses the features it maps: sections
// with their own page sizes, headers with fields, style inheritance, lists, merged table
// cells with borders, links, bookmarks, fields, content controls, breaks, tabs, pictures and
// notes. The FO is checked by XPath and, when Apache FOP is installed, laid out by it.
#include "foporter/OfficeFOFile.h"
#include "foporter/Transform.h"
#include "foporter/tests/ComTestSupport.h"
#include "foporter/tests/FeaturePackage.h"
#include "platform/text/Text.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Needed by FopLaysItOut, which passes this process's environment on to the child.
extern char** environ;

using namespace foporter_test;

namespace {

// Converts the feature package anew for each test and keeps the FO twice: as the raw text in fo,
// for searches across everything, and parsed in result, for XPath.
class StylesheetTest : public ::testing::Test {
protected:
    // The steps build on one another, and each is an ASSERT, so a test body runs only when a
    // parsed FO document is there to query.
    void SetUp() override {
        ASSERT_EQ(foporter::CreateDomDocument(stylesheet, 6), S_OK);
        ASSERT_TRUE(stylesheet->load(std::string(FOPORTER_STYLESHEET_SOURCE)));
        MakeFeaturePackage(pkg.path());
        object = com::MakeObject<COfficeFOFile>();
        // The output name given here comes back in the picture path that
        // TablesLinksNotesAndPictures checks.
        ASSERT_EQ(foporter::BuildPackageDom(text::Utf8ToUtf16(pkg.path().string()), u"doc.fo",
                                            object.Get()),
                  S_OK);
        ASSERT_EQ(foporter::TransformPackage(stylesheet.get(), object->PackageDom().get(), fo),
                  S_OK);
        ASSERT_EQ(MSXML2::CreateDOMDocument(std::string_view("Msxml2.DOMDocument.6.0"), result),
                  S_OK);
        // Also proves that the output is well-formed; if it is not, the failure message shows the
        // FO itself.
        ASSERT_TRUE(result->loadXML(fo)) << text::Utf16ToUtf8(fo);
        // XPath does not take prefixes from the document, so fo: has to be bound here before the
        // first query uses it.
        result->setProperty("SelectionNamespaces", "xmlns:fo='http://www.w3.org/1999/XSL/Format'");
    }
    long Count(const char* xpath) { return result->selectNodes(std::string_view(xpath))->length(); }
    std::string Text(const char* xpath) {
        MSXML2::IXMLDOMNodePtr node = result->selectSingleNode(std::string_view(xpath));
        return node ? text::Utf16ToUtf8(node->text()) : std::string("<none>");
    }

    // The folder is a member, so it lasts through the test body, which still needs its path.
    TempDir pkg;
    MSXML2::IXMLDOMDocument3Ptr stylesheet, result;
    com::ComPtr<COfficeFOFile> object;
    std::u16string fo;
};

TEST_F(StylesheetTest, PagesSectionsHeadersAndFooters) {
    EXPECT_EQ(Count("/fo:root/fo:page-sequence"), 2);
    // The page masters are named after their section's number, so the two queries show that each
    // section keeps its own page size, given in points.
    EXPECT_EQ(Text("//fo:simple-page-master[@master-name='section-1-default']/@page-width"),
              "595.3pt");
    EXPECT_EQ(Text("//fo:simple-page-master[@master-name='section-2-default']/@page-width"),
              "841.9pt");
    EXPECT_EQ(Text("//fo:simple-page-master[@master-name='section-2-default']/@margin-left"),
              "36pt");
    // The second section sets its own first page number instead of counting on from the first.
    EXPECT_EQ(Text("/fo:root/fo:page-sequence[2]/@initial-page-number"), "7");
    // The header of section 1 carries on into section 2 (it names none of its own).
    EXPECT_EQ(Count("//fo:page-sequence[1]/fo:static-content[@flow-name='section-1-default-header']"
                    "//fo:page-number"),
              1);
    EXPECT_EQ(
        Count("//fo:page-sequence[2]/fo:static-content[@flow-name='section-2-default-header']"), 1);
    EXPECT_EQ(Count("//fo:page-sequence[2]/fo:static-content[@flow-name='section-2-default-footer']"
                    "//fo:page-number"),
              1);
    // Two references for even pages in the whole document, which has two sections.
    EXPECT_EQ(Count("//fo:conditional-page-master-reference[@odd-or-even='even']"), 2);
    // These texts show that the body is split at the right place: each one has to be in the flow
    // of its own section.
    EXPECT_NE(Text("//fo:page-sequence[1]/fo:flow").find("Landscape follows"), std::string::npos);
    EXPECT_NE(Text("//fo:page-sequence[2]/fo:flow").find("Wide cell"), std::string::npos);
}

TEST_F(StylesheetTest, StylesListsAndFields) {
    // Derived takes centring and colour from Base and adds italics; defaults give the font.
    EXPECT_EQ(Text("//fo:block[contains(., 'Derived style text')]/@text-align"), "center");
    EXPECT_EQ(Text("//fo:block[contains(., 'Derived style text')]/@color"), "#112233");
    EXPECT_EQ(Text("//fo:block[contains(., 'Derived style text')]/@font-style"), "italic");
    EXPECT_EQ(Text("//fo:flow[1]/@font-size"), "11pt");
    // Compares the whole text of the block instead of using contains, so a longer block that
    // merely includes these words is not picked.
    EXPECT_EQ(Text("//fo:block[. = 'Chapter One']/@font-weight"), "bold");
    EXPECT_EQ(Text("//fo:block[. = 'Chapter One']/@role"), "H1");
    EXPECT_EQ(Count("//fo:bookmark-tree/fo:bookmark"), 1);
    // Numbering: upper roman from 3, the sub level restarts under its parent.
    EXPECT_EQ(Text("//fo:list-item[contains(., 'Roman three')]/fo:list-item-label"), "III.");
    // The label of the sub level carries the number of its parent, III, in front of its own a).
    // The upper level then goes on with IV, undisturbed by the item in between.
    EXPECT_EQ(Text("//fo:list-item[contains(., 'Sub item')]/fo:list-item-label"), "III.a)");
    EXPECT_EQ(Text("//fo:list-item[contains(., 'Roman four')]/fo:list-item-label"), "IV.");
    // The expected label is U+2022, the bullet, written as its three UTF-8 bytes.
    EXPECT_EQ(Text("//fo:list-item[contains(., 'Bullet item')]/fo:list-item-label"),
              "\xE2\x80\xA2");
    // The TOC result stays; its PAGEREF becomes a citation of the bookmark's id.
    const std::string id = Text("//*[starts-with(@id, '_2nd_part.x_')]/@id");
    EXPECT_EQ(id.rfind("_2nd_part.x_", 0), 0u) << id;
    // One citation and two links point to the id, and exactly one element owns it; a second owner
    // would make the targets ambiguous.
    EXPECT_EQ(Count(("//fo:page-number-citation[@ref-id='" + id + "']").c_str()), 1);
    EXPECT_EQ(Count(("//*[@id='" + id + "']").c_str()), 1);
    EXPECT_EQ(Count(("//fo:basic-link[@internal-destination='" + id + "']").c_str()), 2);
    // A page number stored as plain text must not stand beside the citation that is worked out at
    // layout time.
    EXPECT_EQ(fo.find(u">99<"), std::u16string::npos);
    EXPECT_EQ(Count("//fo:leader[@leader-pattern='dots']"), 1);
}

TEST_F(StylesheetTest, BookmarkIdsStayUniqueAndLinksFindTheirOwn) {
    const std::string one = Text("//fo:block[contains(., 'Clash one')]/fo:inline/@id");
    const std::string two = Text("//fo:block[contains(., 'Clash two')]/fo:inline/@id");
    // Both ids begin with the same a_b_, so only what follows it can tell them apart. Ids have to
    // be unique in an FO document, hence the check that they differ.
    EXPECT_EQ(one.rfind("a_b_", 0), 0u) << one;
    EXPECT_EQ(two.rfind("a_b_", 0), 0u) << two;
    EXPECT_NE(one, two);
    // Each link has to carry the full id of its own bookmark, not that of the first one with the
    // same beginning.
    EXPECT_EQ(Text("//fo:basic-link[. = 'to one']/@internal-destination"), one);
    EXPECT_EQ(Text("//fo:basic-link[. = 'to two']/@internal-destination"), two);
    // A link to a bookmark that does not exist stays text rather than pointing nowhere.
    EXPECT_EQ(Count("//fo:basic-link[. = 'to nothing']"), 0);
    // The words must still be in some block, so dropping the link does not drop its text.
    EXPECT_NE(Text("//fo:block[contains(., 'to nothing')]"), "<none>");
}

TEST_F(StylesheetTest, TablesLinksNotesAndPictures) {
    EXPECT_EQ(Count("//fo:table-column"), 3);
    EXPECT_EQ(Text("//fo:table/@width"), "350pt");
    EXPECT_EQ(Text("//fo:table-cell[contains(., 'Wide cell')]/@number-columns-spanned"), "2");
    EXPECT_EQ(Text("//fo:table-cell[contains(., 'Tall cell')]/@number-rows-spanned"), "2");
    // Places covered by a spanning cell get no cell of their own, so this row has two cells
    // although the table has three columns.
    EXPECT_EQ(Count("//fo:table-row[2]/fo:table-cell"), 2);
    EXPECT_EQ(Text("//fo:table-cell[contains(., 'Wide cell')]/@border-before-color"), "#FF0000");
    EXPECT_EQ(Text("//fo:table-cell[contains(., 'A2')]/@border-before-style"), "dashed");
    EXPECT_EQ(Text("//fo:table-cell[contains(., 'B2')]/@background-color"), "#FFFF00");
    // The query returns the parsed value, so the ampersand is plain here, while in the FO text it
    // has to be escaped.
    EXPECT_EQ(Text("//fo:basic-link[contains(., 'external link')]/@external-destination"),
              "url('https://example.org/a?b=1&c=2')");
    EXPECT_NE(Text("//fo:footnote/fo:footnote-body").find("Footnote body words"),
              std::string::npos);
    // Endnotes become ordinary blocks with an id, unlike the footnote above, which uses the
    // footnote element of FO.
    EXPECT_EQ(Count("//fo:block[starts-with(@id, 'endnote-')]"), 1);
    EXPECT_NE(Text("//fo:block[starts-with(@id, 'endnote-')]").find("Endnote body words"),
              std::string::npos);
    // A content control is only a wrapper: the text inside it has to come through, both for block
    // and for inline controls.
    EXPECT_NE(Text("//fo:page-sequence[2]/fo:flow").find("Inside a control"), std::string::npos);
    EXPECT_NE(Text("//fo:page-sequence[2]/fo:flow").find("inline control"), std::string::npos);
    EXPECT_EQ(Count("//fo:block[@break-after='page']"), 1);
    // The picture folder is named after the output file, here doc.fo. The fo:source element
    // checked below gives the part's path and the package folder, which together lead to the
    // original picture.
    EXPECT_EQ(Text("//fo:external-graphic/@src"), "url('./doc.fo.files/dot.png')");
    EXPECT_EQ(Text("//fo:external-graphic/@content-width"), "100pt");
    EXPECT_EQ(Text("//fo:external-graphic/@content-height"), "50pt");
    EXPECT_EQ(Text("//fo:source/@src"), "word/media/dot.png");
    EXPECT_EQ(Text("//fo:source/@dir"), pkg.path().string());
    EXPECT_EQ(Text("//fo:inline[. = 'Strong run']/@font-weight"), "bold");
    EXPECT_EQ(Text("//fo:inline[. = 'Strong run']/@text-decoration"), "underline");
    // Searched in the raw text, since a hidden run must not turn up anywhere in the FO.
    EXPECT_EQ(fo.find(u"hidden run"), std::u16string::npos);
}

// A field result in a footer gives way to the page number even when the body has no field.
TEST(StylesheetFields, FooterFieldWithoutFieldsInTheBody) {
    MSXML2::IXMLDOMDocument3Ptr stylesheet;
    ASSERT_EQ(foporter::CreateDomDocument(stylesheet, 6), S_OK);
    ASSERT_TRUE(stylesheet->load(std::string(FOPORTER_STYLESHEET_SOURCE)));
    TempDir pkg;
    // The package is written by hand with only three files, and this relationship is what ties the
    // footer to the section through rF.
    WriteFile(pkg.path() / "word/_rels/document.xml.rels",
              "<?xml version=\"1.0\"?><Relationships "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rF\" Type=\"http://schemas.openxmlformats.org/"
              "officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>"
              "</Relationships>");
    // A field runs from begin through the instruction and the separator to the stored result and
    // end. The 88 stands behind the separator, so it is the stored result and has to give way.
    WriteFile(pkg.path() / "word/footer1.xml",
              Part("w:ftr", Para(TextRun("- ") +
                                 "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>"
                                 "<w:instrText> PAGE </w:instrText></w:r><w:r><w:fldChar "
                                 "w:fldCharType=\"separate\"/></w:r>" +
                                 TextRun("88") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" +
                                 TextRun(" -"))));
    WriteFile(pkg.path() / "word/document.xml",
              Part("w:document", "<w:body>" + Para(TextRun("Body")) +
                                     "<w:sectPr><w:footerReference w:type=\"default\" "
                                     "r:id=\"rF\"/></w:sectPr></w:body>"));
    com::ComPtr<COfficeFOFile> object = com::MakeObject<COfficeFOFile>();
    ASSERT_EQ(foporter::BuildPackageDom(text::Utf8ToUtf16(pkg.path().string()), u"", object.Get()),
              S_OK);
    std::u16string fo;
    ASSERT_EQ(foporter::TransformPackage(stylesheet.get(), object->PackageDom().get(), fo), S_OK);
    // The body holds no field, so this page number can only come from the footer.
    EXPECT_NE(fo.find(u"<fo:page-number/>"), std::u16string::npos);
    EXPECT_EQ(fo.find(u"88"), std::u16string::npos);
}

// The instruction of a field is found from its separator back to its begin however many
// field characters stand between them: a near begin, a far one, none at all.
TEST(StylesheetFields, InstructionFoundAcrossStrayFieldCharacters) {
    MSXML2::IXMLDOMDocument3Ptr stylesheet;
    ASSERT_EQ(foporter::CreateDomDocument(stylesheet, 6), S_OK);
    ASSERT_TRUE(stylesheet->load(std::string(FOPORTER_STYLESHEET_SOURCE)));
    // Serves twice: as the stray character repeated before the separator, and as the proper end of
    // the field.
    const std::string kEnd = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    // Holds the begin and the instruction together, so a case without a begin has no PAGE
    // instruction either.
    const std::string kBegin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>"
                               "<w:instrText> PAGE </w:instrText></w:r>";
    // The distances 0, 5 and 40 must all find the begin. In the last case there is nothing to
    // find, so the stored 88 stays and no page number is made.
    struct Case {
        bool begin;
        int strays;
        bool pageNumber;
    } cases[] = {{true, 0, true}, {true, 5, true}, {true, 40, true}, {false, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.begin << " " << c.strays);
        std::string strays;
        for (int i = 0; i < c.strays; ++i)
            strays += kEnd;
        TempDir pkg;
        WriteFile(pkg.path() / "word/document.xml",
                  Part("w:document", "<w:body>" +
                                         Para((c.begin ? kBegin : "") + strays +
                                              "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                                              TextRun("88") + kEnd) +
                                         "<w:sectPr/></w:body>"));
        com::ComPtr<COfficeFOFile> object = com::MakeObject<COfficeFOFile>();
        ASSERT_EQ(
            foporter::BuildPackageDom(text::Utf8ToUtf16(pkg.path().string()), u"", object.Get()),
            S_OK);
        std::u16string fo;
        ASSERT_EQ(foporter::TransformPackage(stylesheet.get(), object->PackageDom().get(), fo),
                  S_OK);
        // The two checks go together: either the page number stands and 88 is gone, or 88 stays
        // and there is no page number.
        EXPECT_EQ(fo.find(u"<fo:page-number/>") != std::u16string::npos, c.pageNumber);
        EXPECT_EQ(fo.find(u"88") == std::u16string::npos, c.pageNumber);
    }
}

TEST_F(StylesheetTest, FopLaysItOut) {
    // Without FOP the test is reported as skipped, not as passed.
    if (::access("/usr/bin/fop", X_OK) != 0) {
        GTEST_SKIP() << "Apache FOP is not installed";
    }
    // The picture is not a real one and fo:source is an extension: drop both.
    MSXML2::IXMLDOMNodeListPtr extras = result->selectNodes("//fo:source | //fo:external-graphic");
    for (const MSXML2::IXMLDOMNodePtr& node : *extras) {
        // Changing the document is harmless to the other tests, since the fixture makes a new one
        // for each of them.
        node->parentNode()->removeChild(node);
    }
    TempDir out;
    result->save((out.path() / "doc.fo").string());
    std::vector<std::string> args = {"fop", "-fo", (out.path() / "doc.fo").string(), "-pdf",
                                     (out.path() / "doc.pdf").string()};
    // posix_spawnp wants an array of writable char pointers that ends with a null. The pointers
    // lead into the strings of args, so args must stay unchanged until the call is done.
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard output and error to /dev/null, which keeps FOP's messages out of
    // the test log. The flag 01 is O_WRONLY on Linux.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 01, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 01, 0);
    pid_t pid;
    ASSERT_EQ(posix_spawnp(&pid, "fop", &actions, nullptr, argv.data(), environ), 0);
    // The actions are used only during the spawn call, so they can go while the child is still
    // running.
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waits for the child to end before the PDF is looked at, and collects it so that no zombie
    // stays behind.
    waitpid(pid, &status, 0);
    // The exit code has a meaning only if the child ended normally, so that is asked first; a
    // child killed by a signal fails the test.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A rough size check tells a laid-out document from an empty or barely started file. If there
    // is no file at all, file_size throws and the test fails as well.
    EXPECT_GT(fs::file_size(out.path() / "doc.pdf"), 1000u);
}

} // namespace
