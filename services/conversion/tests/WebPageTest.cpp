#include "services/conversion/WebPage.h"

#include "services/conversion/ResultCodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void Write(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

TEST(WebPage, RemoteReferencesAreDropped) {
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
    EXPECT_NE(out.find("https://example.org/kept"), std::string::npos);
    EXPECT_NE(out.find("data:image/png;base64,AAAA"), std::string::npos);
}

// A local page keeps its pictures (also in sub- and parent folders) and style sheets.
TEST(WebPage, LocalPicturesComeAlong) {
    const fs::path dir = fs::temp_directory_path() / ("webpage-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    Write(dir / "site/pics/one.png", "PNG1");
    Write(dir / "shared/two.gif", "GIF2");
    Write(dir / "site/style.css",
          "body{background:url(pics/one.png)} @import 'http://x.example/y.css';");
    Write(dir / "site/page.html",
          "<html><head><link rel=stylesheet href=\"style.css\"></head><body>"
          "<img src=\"pics/one.png\"><img src=\"../shared/two.gif\"><img src=\"missing.png\">"
          "<img src=\"/etc/hostname\"><a href=\"other.html\">x</a></body></html>");
    std::string html;
    ASSERT_EQ(conversion::PrepareHtmlSource((dir / "site/page.html").string(),
                                            (dir / "out").string(), html),
              conversion::PageStatus::Ok);
    const std::string page = Read(html);
    EXPECT_NE(page.find("src=\"res/"), std::string::npos) << page;
    EXPECT_EQ(page.find("/etc/hostname"), std::string::npos);
    EXPECT_NE(page.find("other.html"), std::string::npos);
    int pictures = 0;
    for (auto& e : fs::directory_iterator(dir / "out/res")) {
        const std::string bytes = Read(e.path());
        pictures += bytes == "PNG1" || bytes == "GIF2";
        EXPECT_EQ(bytes.find("x.example"), std::string::npos);
    }
    EXPECT_EQ(pictures, 2);
    fs::remove_all(dir);
}

// A local page past one of its bounds is reported as too large, not as damaged, and nothing is
// left for an engine to read.
TEST(WebPage, LocalPagePastItsBoundsIsTooLarge) {
    const fs::path dir = fs::temp_directory_path() / ("webpage-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    Write(dir / "site/a.png", std::string(100, 'a'));
    Write(dir / "site/b.png", std::string(100, 'b'));
    const std::string page = "<html><body><img src=\"a.png\"><img src=\"b.png\"></body></html>";
    Write(dir / "site/page.html", page);
    conversion::PageLimits smallPage;
    smallPage.maxPageBytes = page.size() - 1;
    conversion::PageLimits onePicture;
    onePicture.maxResources = 1;
    conversion::PageLimits smallTotal;
    smallTotal.maxTotalBytes = page.size() + 150;
    const std::pair<const char*, conversion::PageLimits> cases[] = {
        {"page bytes", smallPage}, {"pictures", onePicture}, {"bytes in all", smallTotal}};
    for (const auto& [name, limits] : cases) {
        SCOPED_TRACE(name);
        fs::remove_all(dir / "out");
        std::string html;
        const conversion::PageStatus st = conversion::PrepareHtmlSource(
            (dir / "site/page.html").string(), (dir / "out").string(), html, limits);
        EXPECT_EQ(st, conversion::PageStatus::TooLarge);
        EXPECT_EQ(conversion::ConversionCode(st), KIVCONV_E_TOOLARGE);
        EXPECT_FALSE(fs::exists(dir / "out/index.html"));
    }
    std::string html;
    EXPECT_EQ(conversion::PrepareHtmlSource((dir / "site/page.html").string(),
                                            (dir / "out").string(), html, {}),
              conversion::PageStatus::Ok);
    fs::remove_all(dir);
}

} // namespace
