/*
 * Checks the way from an EPUB or MHT container to one local page. Archives and messages, many of
 * them from Samples.h, go through ParseEpub and ParseMht into a Page of markup and resources, or
 * on to disk through ConvertFile and WritePage, where the tests read the files back. Other tests
 * feed in books that point outside themselves, exceed a limit or are broken, and expect a given
 * status. ResolveInside and ReadHead, which handle paths and the page's head, are called directly
 * as well.
 */
#include "services/webdoc/WebDoc.h"
#include "services/webdoc/HtmlAssemble.h"
#include "services/webdoc/tests/Samples.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace webdoc_samples;

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// comparison.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class WebDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run side by side out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("webdoc-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Runs also when a failed ASSERT has ended the test early, so the folder does not stay behind.
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(WebDocTest, EpubBecomesOnePageInSpineOrderWithLocalResources) {
    const fs::path file = dir_ / "book.epub";
    std::ofstream(file, std::ios::binary) << MakeZip(Book());
    std::string html;
    ASSERT_EQ(webdoc::ConvertFile(file.string(), true, (dir_ / "out").string(), &html),
              webdoc::Status::Ok);
    const std::string page = ReadFile(html);
    const size_t one = page.find("Chapter One"), two = page.find("Chapter Two");
    ASSERT_NE(one, std::string::npos);
    ASSERT_NE(two, std::string::npos);
    EXPECT_LT(one, two) << "spine order, not manifest order";
    EXPECT_NE(page.find("page-break-before: always"), std::string::npos);
    EXPECT_LT(page.find("page-break-before"), two);
    EXPECT_GT(page.find("page-break-before"), one);
    EXPECT_NE(page.find("<title>Two Rivers</title>"), std::string::npos);
    // The link to the next chapter stays inside the page; the remote picture is not fetched.
    EXPECT_NE(page.find("href=\"#end\""), std::string::npos);
    EXPECT_EQ(page.find("example.invalid"), std::string::npos);

    // Picture and style sheet copied, linked by their new local names.
    std::map<std::string, std::string> files;
    // The test does not fix the names of copied files but looks them up by extension, which works
    // because the book has one picture and one sheet.
    for (auto& e : fs::directory_iterator(dir_ / "out" / "res"))
        files[e.path().extension().string()] = e.path().filename().string();
    ASSERT_TRUE(files.count(".png"));
    ASSERT_TRUE(files.count(".css"));
    EXPECT_EQ(ReadFile(dir_ / "out" / "res" / files[".png"]), kPng);
    EXPECT_NE(page.find("src=\"res/" + files[".png"] + "\""), std::string::npos);
    EXPECT_NE(page.find("href=\"res/" + files[".css"] + "\""), std::string::npos);
    // The sheet's own link points at its sibling.
    EXPECT_NE(ReadFile(dir_ / "out" / "res" / files[".css"]).find("url(" + files[".png"] + ")"),
              std::string::npos);
}

TEST_F(WebDocTest, HostileEpubEntriesAreRefused) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        webdoc::Status expected;
    };
    // Takes the book by value and replaces the entry called name, or adds it when there is none.
    auto with = [](std::vector<Entry> e, const std::string& name, std::string bytes,
                   bool link = false) {
        for (auto& x : e)
            if (x.name == name) {
                x.bytes = std::move(bytes);
                x.link = link;
                return e;
            }
        e.push_back({name, std::move(bytes), link});
        return e;
    };
    // The added manifest item is not in the spine, yet its path alone makes the book Unsafe.
    std::vector<Case> cases = {
        {"manifest leaves the book",
         with(Book(), "OEBPS/content.opf",
              Opf("<item id=\"x\" href=\"../../../etc/passwd\" media-type=\"text/plain\"/>")),
         webdoc::Status::Unsafe},
        {"absolute package path",
         with(Book(), "META-INF/container.xml",
              "<container><rootfiles><rootfile "
              "full-path=\"/etc/content.opf\"/></rootfiles></container>"),
         webdoc::Status::Unsafe},
        {"chapter is a link", with(Book(), "OEBPS/text/ch1.xhtml", "/etc/passwd", true),
         webdoc::Status::Unsafe},
        {"entity declarations",
         with(Book(), "OEBPS/content.opf",
              "<!DOCTYPE p [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><package>&x;</package>"),
         webdoc::Status::Malformed},
        {"no container", {{"mimetype", "application/epub+zip"}}, webdoc::Status::Malformed},
    };
    for (const Case& c : cases) {
        webdoc::Page page;
        EXPECT_EQ(webdoc::ParseEpub(MakeZip(c.entries), page), c.expected) << c.what;
    }
    webdoc::Page page;
    EXPECT_EQ(webdoc::ParseEpub("not a zip at all", page), webdoc::Status::Malformed);

    // A sheet importing itself many times is read once.
    std::string loop;
    // Both spellings resolve to OEBPS/style/book.css itself, 400 imports in all.
    for (int i = 0; i < 200; ++i)
        loop += "@import \"book.css\"; @import url(../style/book.css);\n";
    ASSERT_EQ(webdoc::ParseEpub(MakeZip(with(Book(), "OEBPS/style/book.css", loop)), page),
              webdoc::Status::Ok);
    EXPECT_EQ(page.resources.size(), 2u); // the sheet and the picture

    // Inflated size is what counts, not what the archive declares.
    webdoc::Limits small;
    // 5000 equal letters pack into far less than 1000 bytes, so a check of the packed size would
    // miss them.
    small.maxPartBytes = 1000;
    EXPECT_EQ(webdoc::ParseEpub(MakeZip(with(Book(), "OEBPS/text/ch2.xhtml",
                                             Chapter("", std::string(5000, 'a')))),
                                page, small),
              webdoc::Status::TooLarge);
}

TEST_F(WebDocTest, ChapterLinkLeavingTheBookIsCut) {
    auto book = Book();
    // Entry 3 is the first chapter. It lies two folders deep and the link climbs four, so it
    // leaves the book; unlike a manifest path of that kind, this costs only the link, and the
    // chapter's text stays.
    book[3].bytes = Chapter("", "<p>Inside<img src=\"../../../../etc/hostname\"/></p>");
    webdoc::Page page;
    ASSERT_EQ(webdoc::ParseEpub(MakeZip(book), page), webdoc::Status::Ok);
    EXPECT_EQ(page.html.find("etc/hostname"), std::string::npos);
    EXPECT_NE(page.html.find("Inside"), std::string::npos);
}

TEST_F(WebDocTest, MhtDecodesCharsetAndLinksParts) {
    webdoc::Page page;
    ASSERT_EQ(webdoc::ParseMht(kMht, page), webdoc::Status::Ok);
    // The part holds the windows-1251 bytes CF F0 E8 E2 E5 F2; the page holds the same word in
    // UTF-8.
    EXPECT_NE(page.html.find("<h1>Привет</h1>"), std::string::npos) << page.html;
    EXPECT_NE(page.html.find("long line"), std::string::npos);
    EXPECT_NE(page.html.find("h1 { color: red }"), std::string::npos);
    // Points into page.resources, so page must not be parsed into again while this map is in use.
    std::map<std::string, const webdoc::Resource*> byExt;
    for (const auto& r : page.resources)
        byExt[webdoc::ExtensionOf(r.name)] = &r;
    // Ends the test here when a kind is missing, because operator[] would then add a null pointer
    // that the lines below dereference.
    ASSERT_TRUE(byExt.count("png") && byExt.count("gif") && byExt.count("css"));
    EXPECT_EQ(byExt["png"]->bytes, kPng);
    EXPECT_NE(page.html.find("src=\"" + byExt["png"]->name + "\""), std::string::npos);
    EXPECT_NE(page.html.find("src=\"" + byExt["gif"]->name + "\""), std::string::npos);
    EXPECT_NE(page.html.find("href=\"" + byExt["css"]->name + "\""), std::string::npos);
    // The sheet lies in res itself, so its link is the picture's name without the four characters
    // of res/.
    EXPECT_NE(byExt["css"]->bytes.find("url(" + byExt["png"]->name.substr(4) + ")"),
              std::string::npos);
    EXPECT_EQ(page.html.find("example.invalid"), std::string::npos);

    std::string html;
    ASSERT_EQ(webdoc::WritePage(page, (dir_ / "out").string(), &html), webdoc::Status::Ok);
    EXPECT_EQ(ReadFile(dir_ / "out" / byExt["png"]->name), kPng);
}

TEST_F(WebDocTest, BrokenOrHostileMhtIsRefused) {
    webdoc::Page page;
    EXPECT_EQ(webdoc::ParseMht("", page), webdoc::Status::Malformed);
    EXPECT_EQ(webdoc::ParseMht("Content-Type: multipart/related\r\n\r\nno boundary", page),
              webdoc::Status::Malformed);
    // A message made of a picture alone has no page to show.
    EXPECT_EQ(webdoc::ParseMht("Content-Type: image/png\r\n\r\nxx", page),
              webdoc::Status::Malformed);
    // Multiparts nested past the bound.
    std::string nested = "<p>deep</p>";
    // Each turn wraps the message in another multipart, b0 innermost and b9 outermost. Only the
    // innermost part needs a text/html header added, since later ones start with the header of the
    // multipart they hold.
    for (int i = 0; i < 10; ++i)
        nested = "Content-Type: multipart/related; boundary=\"b" + std::to_string(i) +
                 "\"\r\n\r\n--b" + std::to_string(i) + "\r\n" +
                 (i == 0 ? "Content-Type: text/html\r\n\r\n" : "") + nested + "\r\n--b" +
                 std::to_string(i) + "--\r\n";
    EXPECT_EQ(webdoc::ParseMht(nested, page), webdoc::Status::TooLarge);
    webdoc::Limits few;
    // kMht has four parts.
    few.maxParts = 2;
    EXPECT_EQ(webdoc::ParseMht(kMht, page, few), webdoc::Status::TooLarge);
}

TEST(WebDocPaths, ResolveInsideStaysInside) {
    // The .. removes text, and %20 becomes a space.
    EXPECT_EQ(webdoc::ResolveInside("OEBPS/text", "../images/a%20b.png"), "OEBPS/images/a b.png");
    EXPECT_EQ(webdoc::ResolveInside("", "./a.css"), "a.css");
    EXPECT_EQ(webdoc::ResolveInside("a", "../../b"), std::nullopt);
    // Escapes must be decoded before the steps up are counted; taken as written, %2e%2e would pass
    // for a folder name.
    EXPECT_EQ(webdoc::ResolveInside("a", "%2e%2e/%2e%2e/b"), std::nullopt);
    EXPECT_EQ(webdoc::ResolveInside("a", "/etc/passwd"), std::nullopt);
    EXPECT_EQ(webdoc::ResolveInside("a", "file:///etc/passwd"), std::nullopt);
    // Backslashes count as separators as well; otherwise this would be a single file name.
    EXPECT_EQ(webdoc::ResolveInside("a", "..\\..\\b"), std::nullopt);
}

// A book's title, author and language travel in its page's head, for the writers and the
// office engine that read them there.
TEST(WebDoc, PageHeadCarriesTheBooksTitleAuthorAndLanguage) {
    using namespace webdoc;
    // The ampersand and the quotes have a meaning in markup; both have to survive being written
    // into the page's head and read back by ReadHead.
    const std::string opf =
        "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Two &amp; Rivers"
        "</dc:title><dc:creator>Mary \"Q\" Shelley</dc:creator><dc:language>fr</dc:language>"
        "</metadata><manifest><item id=\"c1\" href=\"ch1.xhtml\" "
        "media-type=\"application/xhtml+xml\"/></manifest><spine><itemref idref=\"c1\"/></spine>"
        "</package>";
    Page page;
    ASSERT_EQ(ParseEpub(MakeZip({{"mimetype", "application/epub+zip"},
                                 {"META-INF/container.xml", kContainer},
                                 {"OEBPS/content.opf", opf},
                                 {"OEBPS/ch1.xhtml", webdoc_samples::Chapter("", "<p>Text</p>")}}),
                        page),
              Status::Ok);
    HeadInfo head = ReadHead(page.html);
    EXPECT_EQ(head.title, "Two & Rivers");
    EXPECT_EQ(head.author, "Mary \"Q\" Shelley");
    EXPECT_EQ(head.language, "fr");

    // The title's outer spaces must go and its line break shrink to one space, the name Author
    // must match despite its capital, and the language comes from the lang attribute of html.
    const std::string mht =
        "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n"
        "\r\n--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
        "<html lang=\"de\"><head><title> Saved\n page </title>"
        "<meta name=\"Author\" content=\"Ada Lovelace\"></head><body><p>x</p>"
        "</body></html>\r\n--b--\r\n";
    ASSERT_EQ(ParseMht(mht, page), Status::Ok);
    head = ReadHead(page.html);
    EXPECT_EQ(head.title, "Saved page");
    EXPECT_EQ(head.author, "Ada Lovelace");
    EXPECT_EQ(head.language, "de");

    // Only the head counts; unterminated tags and titles end quietly.
    head = ReadHead("<head><meta name=\"DCTERMS.creator\" content=\"A B\"></head><body>"
                    "<meta name=\"author\" content=\"Body\"><title>No</title>");
    // A DCTERMS.creator entry counts as author too, and the author given in the body does not
    // replace it.
    EXPECT_EQ(head.author, "A B");
    EXPECT_EQ(head.title, "");
    // Neither the title nor the meta tag is closed, so the half tag gives no author.
    head = ReadHead("<title>cut <meta name=author content='x'");
    EXPECT_EQ(head.author, "");
}

} // namespace
