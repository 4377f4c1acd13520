// The whole LoadFromFile flow: options, results, work folders and the package layout.
#include "fb2porter/tests/ConverterTestSupport.h"
#include "services/zipextractor/ZipExtract.h"

#include <gtest/gtest.h>

using namespace fb2test;
using FB2Converter::ConvertBook;
using FB2Converter::ParseGenerateContent;

// The value is compared as it stands, without trimming: "0", "FALSE" and "False" turn the contents
// off, while an empty value, "no" and even " 0" leave them on. Without the attribute, the element
// or well-formed XML the answer is off, so an empty options string means no contents.
TEST(ConvertBookTest, GenerateContentOption) {
    struct Case {
        const char16_t* options;
        bool on;
    } cases[] = {
        {u"<Options><FB2Options><GenerateContent val=\"1\"/></FB2Options></Options>", true},
        {u"<Options><FB2Options><GenerateContent val=\"true\"/></FB2Options></Options>", true},
        {u"<Options><FB2Options><GenerateContent val=\"no\"/></FB2Options></Options>", true},
        {u"<Options><FB2Options><GenerateContent val=\"\"/></FB2Options></Options>", true},
        {u"<Options><FB2Options><GenerateContent val=\" 0\"/></FB2Options></Options>", true},
        {u"<Options><FB2Options><GenerateContent val=\"0\"/></FB2Options></Options>", false},
        {u"<Options><FB2Options><GenerateContent val=\"FALSE\"/></FB2Options></Options>", false},
        {u"<Options><FB2Options><GenerateContent val=\"False\"/></FB2Options></Options>", false},
        {u"<Options><FB2Options><GenerateContent/></FB2Options></Options>", false},
        {u"<Options><Other/></Options>", false},
        {u"<Options><FB2Options>", false},
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseGenerateContent(c.options), c.on) << Utf8(c.options);
}

// Uses folder names a user might already have in the destination. Creating FB2 also creates the
// destination itself, which the link made below needs as its parent.
TEST(ConvertBookTest, WritesThePackageAndRemovesOnlyItsOwnWorkFolders) {
    TempDir work;
    fs::path out = work.Path() / "out";
    // Folders of the user's that happen to carry the old work-folder names stay untouched.
    fs::create_directories(out / "FB2");
    WriteFile(out / "FB2/mine.txt", "keep");
    fs::create_directories(work.Path() / "elsewhere");
    WriteFile(work.Path() / "elsewhere/precious.txt", "keep");
    // Origin is a link that leads out of the destination. Clearing it by name and following it
    // would delete precious.txt, which is why that file is read again after the conversion.
    fs::create_directory_symlink(work.Path() / "elsewhere", out / "Origin");

    Result r = Convert(Fixture("full.fb2"), out, true);
    EXPECT_EQ(r.hr, S_OK);
    // The document is set only when word/document.xml was written and could be parsed, so this
    // covers more than the result code.
    ASSERT_TRUE(r.document);
    EXPECT_EQ(ReadFile(out / "FB2/mine.txt"), "keep");
    EXPECT_EQ(ReadFile(work.Path() / "elsewhere/precious.txt"), "keep");
    // A reverse search from position 0 can match only at the very start, so an answer of 0 means
    // the name begins with the prefix. Any other answer passes.
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_NE(entry.path().filename().string().rfind(".fb2porter", 0), 0u) << entry.path();

    for (const char* part :
         {"[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "docProps/core.xml",
          "word/document.xml", "word/footnotes.xml", "word/endnotes.xml",
          "word/_rels/document.xml.rels", "word/styles.xml", "word/theme/theme1.xml",
          "word/settings.xml", "word/webSettings.xml", "word/fontTable.xml", "word/footer1.xml"})
        EXPECT_TRUE(fs::is_regular_file(out / part)) << part;
    // The template is unpacked a second time, into a folder of its own, to have the untouched
    // footer to compare with byte by byte.
    TempDir tpl;
    UnpackTemplate(tpl.Path());
    EXPECT_EQ(ReadFile(out / "word/footer1.xml"), ReadFile(tpl.Path() / "word/footer1.xml"));
    // The template's declaration survives the load and save.
    EXPECT_EQ(ReadFile(out / "word/settings.xml")
                  .rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0),
              0u);
}

// Every refusal here is S_FALSE, not an error code, and must leave no document part behind. The
// cases change one argument at a time and keep the others usable, so each refusal has a single
// cause.
TEST(ConvertBookTest, AnswersFalseWithoutWritingForBadInput) {
    TempDir work;
    WriteFile(work.Path() / "book.fb2", Book("", "<body><p>x</p></body>"));
    std::string book = (work.Path() / "book.fb2").string();
    // Starts non-empty so that the check for empty metadata below proves it was cleared, not
    // merely left alone.
    std::u16string meta = u"previous";
    auto extract = zipextractor::ExtractArchive;
    auto tpl = TemplateArchive();
    std::u16string opts = ContentsOptions(false);

    EXPECT_EQ(ConvertBook(book, "", opts, tpl, extract, meta), S_FALSE);
    EXPECT_EQ(ConvertBook(book, "relative/out", opts, tpl, extract, meta), S_FALSE);
    // A relative path would be resolved against the current folder of the test process, so that is
    // where a wrongly created folder would show up.
    EXPECT_FALSE(fs::exists("relative"));
    // The destination itself may be missing, as it is in most conversions of these tests, but its
    // parent has to exist.
    EXPECT_EQ(
        ConvertBook(book, (work.Path() / "no/such/parent").string(), opts, tpl, extract, meta),
        S_FALSE);

    fs::path out = work.Path() / "out";
    EXPECT_EQ(
        ConvertBook((work.Path() / "missing.fb2").string(), out.string(), opts, tpl, extract, meta),
        S_FALSE);
    EXPECT_TRUE(meta.empty());
    EXPECT_EQ(ConvertBook(work.Str(), out.string(), opts, tpl, extract, meta), S_FALSE); // a folder
    EXPECT_FALSE(fs::exists(out / "word/document.xml"));

    // No template, or a template that does not unpack.
    EXPECT_EQ(ConvertBook(book, out.string(), opts, {}, extract, meta), S_FALSE);
    auto failing = [](const std::string&, const std::string&) { return E_FAIL; };
    EXPECT_EQ(ConvertBook(book, out.string(), opts, tpl, failing, meta), S_FALSE);
    auto nothing = [](const std::string&, const std::string&) { return S_OK; };
    EXPECT_EQ(ConvertBook(book, out.string(), opts, tpl, nothing, meta), S_FALSE);
    EXPECT_FALSE(fs::exists(out / "word/document.xml"));

    Result malformed = Convert(Fixture("malformed.fb2"), out, false);
    EXPECT_EQ(malformed.hr, S_FALSE);
    EXPECT_TRUE(malformed.metadata.empty());
    EXPECT_FALSE(fs::exists(out / "word/document.xml"));
    // Asking whether a missing folder is empty throws, so this also needs the destination to
    // exist. Work folders must be gone even though the book failed to parse.
    EXPECT_TRUE(fs::is_empty(out));
}

TEST(ConvertBookTest, ReadsWindows1251BooksWithoutNamespace) {
    TempDir work;
    Result r = Convert(Fixture("cp1251.fb2"), work.Path() / "out", false);
    ASSERT_EQ(r.hr, S_OK);
    // The expected text is UTF-8 while the book is stored in single-byte Cyrillic, so a wrongly
    // chosen encoding changes these strings. The author's last name comes first.
    EXPECT_EQ(Utf8(r.metadata),
              "<meta><author>Толстой Лев</author><name>Война и мир</name></meta>");
    EXPECT_EQ(Utf8(Text(r.document, "//w:p[w:pPr/w:pStyle/@w:val='Heading1']")), "Том первый");
    EXPECT_EQ(Utf8(Text(r.document, "//w:p[w:pPr/w:pStyle/@w:val='ParagraphStyle']")),
              "«Eh bien, mon prince» — текст по-русски.");
}

TEST(ConvertBookTest, ExistingPackageFoldersAreReused) {
    TempDir work;
    fs::path out = work.Path() / "out";
    // Leaves a package in the destination, so the second conversion meets existing folders and
    // parts and has to write over them instead of refusing.
    ASSERT_EQ(Convert(Fixture("plain.fb2"), out, false).hr, S_OK);
    Result again = Convert(Fixture("full.fb2"), out, false);
    EXPECT_EQ(again.hr, S_OK);
    EXPECT_GT(Count(again.document, "//w:drawing"), 0);
}
