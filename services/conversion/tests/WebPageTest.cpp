/*
 * Tests how a web page is made ready for an engine and how an e-book gets its missing title.
 * NeutraliseRemote and DropActiveMeta are tried as plain text in, text out; PrepareHtmlSource,
 * EmbedPagePictures and FillBookTitle work on real files. Tests that need files build them in a
 * temporary folder named after the process id, clear it before use and remove it at the end.
 * Results are judged by searching the written page, style sheet or archive entry for text that
 * must be there or must be gone.
 */
#include "services/conversion/WebPage.h"

#include "services/conversion/Bundle.h"
#include "services/conversion/ResultCodes.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, in which a search for unwanted text finds
// nothing; checks for text that must be present show that the file was really read.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// The stream is a temporary, so it is flushed and closed at the end of its statement and the file
// is complete on return.
void Write(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

TEST(WebPage, RemoteReferencesAreDropped) {
    // The same host stands behind each remote form: a quoted link, an import, a url() without a
    // scheme, a background attribute, the second entry of a srcset and an ftp frame. One search
    // for it therefore covers them together; the file: object is looked for by its path.
    const std::string html =
        "<html><head><link rel=stylesheet href=\"http://evil.example/a.css\">"
        "<style>@import url(https://evil.example/b.css); "
        "p{background:url('//evil.example/c.png')}</style>"
        "</head><body background=\"http://evil.example/bg.png\">"
        "<img src=\"https://evil.example/d.png\" srcset=\"x.png 1x, http://evil.example/e.png 2x\">"
        "<img src=\"data:image/png;base64,AAAA\"><iframe src=\"ftp://evil.example/f\"></iframe>"
        "<object data=\"file:///etc/passwd\"></object>"
        "<a href=\"https://example.org/kept\">link</a></body></html>";
    const std::string out = conversion::NeutraliseRemote(html);
    EXPECT_EQ(out.find("evil.example"), std::string::npos) << out;
    EXPECT_EQ(out.find("/etc/passwd"), std::string::npos) << out;
    // A link loads nothing until it is followed, and a data: picture carries its own bytes, so
    // both must come through unchanged.
    EXPECT_NE(out.find("https://example.org/kept"), std::string::npos);
    EXPECT_NE(out.find("data:image/png;base64,AAAA"), std::string::npos);
}

// A local page keeps its pictures (also in subfolders) and style sheets; files outside its own
// folder (parent folders, links leading out, absolute paths) are dropped like remote ones.
TEST(WebPage, LocalPicturesComeAlong) {
    const fs::path dir = fs::temp_directory_path() / ("webpage-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // Each picture has its own contents, so the loop below can tell which were copied by their
    // bytes, whatever names the copies got.
    Write(dir / "site/pics/one.png", "PNG1");
    Write(dir / "shared/two.gif", "GIF2");
    Write(dir / "secret/three.png", "PNG3");
    // The link's path lies inside the page's folder while its target doesn't, so a check of the
    // path's text alone would let three.png through.
    fs::create_directory_symlink(dir / "secret", dir / "site/linked");
    // References in a style sheet are tried as well: one inside the page's folder, one leading out
    // of it and one remote.
    Write(dir / "site/style.css",
          "body{background:url(pics/one.png)} p{background:url(../secret/three.png)} "
          "@import 'http://x.example/y.css';");
    // Of these pictures only pics/one.png may stay. The path pics/../../secret/three.png starts in
    // a real subfolder but climbs out: from site/pics, two steps up give the test folder, and
    // secret is next to site.
    Write(dir / "site/page.html",
          "<html><head><link rel=stylesheet href=\"style.css\"></head><body>"
          "<img src=\"pics/one.png\"><img src=\"../shared/two.gif\"><img src=\"missing.png\">"
          "<img src=\"pics/../../secret/three.png\"><img src=\"linked/three.png\">"
          "<img src=\"/etc/hostname\"><a href=\"other.html\">x</a></body></html>");
    std::string html;
    // The last argument receives the path of the prepared page, which is read back below.
    ASSERT_EQ(conversion::PrepareHtmlSource((dir / "site/page.html").string(),
                                            (dir / "out").string(), html),
              conversion::PageStatus::Ok);
    const std::string page = Read(html);
    EXPECT_NE(page.find("src=\"res/"), std::string::npos) << page;
    EXPECT_EQ(page.find("/etc/hostname"), std::string::npos);
    EXPECT_EQ(page.find("two.gif"), std::string::npos) << page;
    EXPECT_EQ(page.find("three.png"), std::string::npos) << page;
    EXPECT_NE(page.find("other.html"), std::string::npos);
    // Counts the copies of one.png. The page and its style sheet both use it, so a count of 1 also
    // shows that it is stored once.
    int pictures = 0;
    for (auto& e : fs::directory_iterator(dir / "out/res")) {
        const std::string bytes = Read(e.path());
        pictures += bytes == "PNG1";
        EXPECT_NE(bytes, "GIF2");
        EXPECT_NE(bytes, "PNG3");
        // Asked of each file in res, so a style sheet copied there must have lost its remote
        // import and its way out of the folder.
        EXPECT_EQ(bytes.find("x.example"), std::string::npos);
        EXPECT_EQ(bytes.find("three.png"), std::string::npos) << bytes;
    }
    EXPECT_EQ(pictures, 1);
    fs::remove_all(dir);
}

// Pages an engine exports must hold their pictures, not links into a scratch folder.
TEST(WebPage, PicturesGoIntoThePageForTheEngine) {
    const fs::path dir = fs::temp_directory_path() / ("webembed-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The first eight bytes are the PNG signature, and the explicit length takes exactly those
    // from the literal. With "png" added the file has 11 bytes, which base64 turns into the 16
    // characters expected below.
    Write(dir / "page/res/1.png", std::string("\x89PNG\r\n\x1a\n", 8) + "png");
    Write(dir / "page/res/2.txt", "not a picture");
    Write(dir / "page/res/3.gif", "GIF89a-gif");
    Write(dir / "page/res/s.css", "p{background:url(3.gif)} h1{background:url(../../x.png)}");
    // This file exists and begins like a real PNG, so its absence from the results is due to where
    // it lies and not to its contents.
    Write(dir / "x.png", std::string("\x89PNG\r\n\x1a\n", 8) + "outside");
    Write(dir / "page/index.html",
          "<html><head><link rel=stylesheet href=\"res/s.css\"></head><body>"
          "<img src=\"res/1.png\" srcset=\"res/1.png 2x\"><img src='res/1.png#frag'>"
          "<img src=\"res/2.txt\"><img src=\"../x.png\"><img src=\"/etc/hostname\">"
          "<p style=\"background:url(res/3.gif)\">t</p><img src=\"data:image/png;base64,QUJD\">"
          "<a href=\"other.html\">x</a></body></html>");
    // The page is rewritten in place, and so is the style sheet it links to; both are read again
    // afterwards.
    ASSERT_TRUE(conversion::EmbedPagePictures((dir / "page/index.html").string()));
    const std::string page = Read(dir / "page/index.html");
    const std::string css = Read(dir / "page/res/s.css");
    // Covers three uses of the same picture: src, srcset and a src with a fragment.
    EXPECT_EQ(page.find("res/1.png"), std::string::npos) << page;
    EXPECT_EQ(page.find("2.txt"), std::string::npos) << page;
    EXPECT_EQ(page.find("x.png"), std::string::npos) << page;
    EXPECT_EQ(page.find("hostname"), std::string::npos) << page;
    EXPECT_NE(page.find("src=\"data:image/png;base64,iVBORw0KGgpwbmc=\""), std::string::npos)
        << page;
    EXPECT_NE(page.find("data:image/png;base64,QUJD"), std::string::npos);
    EXPECT_NE(page.find("url(data:image/gif;base64,"), std::string::npos) << page;
    // The sheet stays a linked file; its pictures are embedded within it instead, as the check on
    // css shows.
    EXPECT_NE(page.find("href=\"res/s.css\""), std::string::npos) << page;
    EXPECT_NE(page.find("other.html"), std::string::npos);
    // The reference 3.gif is relative to the sheet's own folder, res, and not to the page's. The
    // file's 10 bytes give 14 base64 characters and two of padding.
    EXPECT_NE(css.find("url(data:image/gif;base64,R0lGODlhLWdpZg==)"), std::string::npos) << css;
    EXPECT_EQ(css.find("x.png"), std::string::npos) << css;
    fs::remove_all(dir);
}

// Tags that send a reader elsewhere or set state leave every page; other meta tags stay.
TEST(WebPage, ActiveMetaTagsAreDropped) {
    // Pairs of input and expected output. They vary the case, the quotes, the spaces around the
    // equals sign and the closing slash; basefont and metadata merely begin like the dropped tags,
    // "refresh" as an author's name is harmless text, and a tag that never ends is left as it
    // stands.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<head><meta http-equiv=\"refresh\" content=\"0; url=http://x.example/\"></head>",
         "<head></head>"},
        {"<META HTTP-EQUIV='Refresh' CONTENT='5'/>a", "a"},
        {"<meta http-equiv = refresh content=\"1;url=file:///etc/passwd\">b", "b"},
        {"<meta http-equiv=\"Set-Cookie\" content=\"a=b\">c", "c"},
        {"<base href=\"http://x.example/\"><p>d</p>", "<p>d</p>"},
        {"<meta charset=\"utf-8\"><meta name=\"author\" content=\"refresh\">",
         "<meta charset=\"utf-8\"><meta name=\"author\" content=\"refresh\">"},
        {"<basefont size=3><metadata>e", "<basefont size=3><metadata>e"},
        {"<meta http-equiv=\"refresh\" content=\"unterminated",
         "<meta http-equiv=\"refresh\" content=\"unterminated"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(conversion::DropActiveMeta(c.in), c.out) << c.in;
    // NeutraliseRemote has to drop such tags too, without a separate call to DropActiveMeta.
    EXPECT_EQ(conversion::NeutraliseRemote("<meta http-equiv=refresh content=\"0;url=http://x/\">"),
              "");
}

// A local page past one of its bounds is reported as too large, not as damaged, and nothing is
// left for an engine to read.
TEST(WebPage, LocalPagePastItsBoundsIsTooLarge) {
    // LocalPicturesComeAlong uses the same folder name, so whatever it left behind is cleared
    // first.
    const fs::path dir = fs::temp_directory_path() / ("webpage-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    Write(dir / "site/a.png", std::string(100, 'a'));
    Write(dir / "site/b.png", std::string(100, 'b'));
    const std::string page = "<html><body><img src=\"a.png\"><img src=\"b.png\"></body></html>";
    Write(dir / "site/page.html", page);
    conversion::PageLimits smallPage;
    // One byte less than the page needs.
    smallPage.maxPageBytes = page.size() - 1;
    conversion::PageLimits onePicture;
    onePicture.maxResources = 1;
    conversion::PageLimits smallTotal;
    // Room for the page and 150 bytes more: the first picture's 100 bytes fit, the second's bring
    // the sum to 200 and pass the bound.
    smallTotal.maxTotalBytes = page.size() + 150;
    const std::pair<const char*, conversion::PageLimits> cases[] = {
        {"page bytes", smallPage}, {"pictures", onePicture}, {"bytes in all", smallTotal}};
    for (const auto& [name, limits] : cases) {
        SCOPED_TRACE(name);
        // Clears the last round's output, so that the check for index.html speaks of this round
        // alone.
        fs::remove_all(dir / "out");
        std::string html;
        const conversion::PageStatus st = conversion::PrepareHtmlSource(
            (dir / "site/page.html").string(), (dir / "out").string(), html, limits);
        EXPECT_EQ(st, conversion::PageStatus::TooLarge);
        EXPECT_EQ(conversion::ConversionCode(st), KIVCONV_E_TOOLARGE);
        EXPECT_FALSE(fs::exists(dir / "out/index.html"));
    }
    // The same page with default limits succeeds, which shows that the bounds caused the failures
    // above.
    std::string html;
    EXPECT_EQ(conversion::PrepareHtmlSource((dir / "site/page.html").string(),
                                            (dir / "out").string(), html, {}),
              conversion::PageStatus::Ok);
    fs::remove_all(dir);
}

// The engine's stand-ins for a missing title and author give way to what is known; a title
// the book has stays, and the archive keeps its order (mimetype first, stored).
TEST(WebPage, BookWithoutTitleIsNamed) {
    const fs::path dir = fs::temp_directory_path() / ("booktitle-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Writes the three entries in a fixed order, which makes their indexes 0, 1 and 2 for the
    // reader below.
    auto make = [&](const fs::path& file, const std::string& opf, const std::string& ncx) {
        int err = 0;
        zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        static const std::string mimetype = "application/epub+zip";
        for (const auto& [name, text] :
             {std::pair<std::string, const std::string*>{"mimetype", &mimetype},
              {"OEBPS/content.opf", &opf},
              {"OEBPS/toc.ncx", &ncx}}) {
            // The final 0 leaves the buffer with the caller, and libzip reads it only in
            // zip_close. The strings must live until then, which is why the list holds pointers to
            // them and not copies that end with the loop.
            const zip_int64_t i = zip_file_add(
                z, name.c_str(), zip_source_buffer(z, text->data(), text->size(), 0), 0);
            if (name == "mimetype")
                zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
        }
        zip_close(z);
    };
    // Reads by index and not by name, so a changed order of entries shows up as a wrong name or
    // text.
    auto entry = [](const fs::path& file, int index) {
        int err = 0;
        zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st);
        std::string text(static_cast<size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0);
        zip_fread(f, text.data(), st.size);
        zip_fclose(f);
        // The name belongs to the open archive, so it is copied before zip_close.
        const std::string name = st.name;
        const bool stored = st.comp_method == ZIP_CM_STORE;
        zip_close(z);
        return std::tuple{name, text, stored};
    };
    make(dir / "a.epub",
         "<metadata><dc:title>Unknown Title</dc:title><dc:creator>Unknown Author</dc:creator>"
         "</metadata>",
         "<ncx><docTitle><text/></docTitle></ncx>");
    // The ampersand checks that the title is escaped for XML: it must arrive as &amp; in both
    // files.
    ASSERT_TRUE(conversion::FillBookTitle((dir / "a.epub").string(), "Notes & Queries", "Ann Lee"));
    const auto [first, mimetype, stored] = entry(dir / "a.epub", 0);
    EXPECT_EQ(first, "mimetype");
    EXPECT_TRUE(stored);
    EXPECT_EQ(std::get<1>(entry(dir / "a.epub", 1)),
              "<metadata><dc:title>Notes &amp; Queries</dc:title><dc:creator>Ann Lee</dc:creator>"
              "</metadata>");
    EXPECT_EQ(std::get<1>(entry(dir / "a.epub", 2)),
              "<ncx><docTitle><text>Notes &amp; Queries</text></docTitle></ncx>");

    const std::string titled = "<metadata><dc:title>Own</dc:title><dc:creator>Unknown Author"
                               "</dc:creator></metadata>";
    make(dir / "b.epub", titled, "<ncx><docTitle><text>Own</text></docTitle></ncx>");
    ASSERT_TRUE(conversion::FillBookTitle((dir / "b.epub").string(), "File", ""));
    EXPECT_EQ(std::get<1>(entry(dir / "b.epub", 1)), titled);
    EXPECT_FALSE(conversion::FillBookTitle((dir / "none.epub").string(), "File", ""));
    fs::remove_all(dir);
}

} // namespace
