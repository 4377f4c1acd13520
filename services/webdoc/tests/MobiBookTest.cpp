/*
 * Runs the MOBI reader on books that MakeMobi builds in memory. Whole books go through ParseMobi,
 * which fills a Page and, when asked, a MobiInfo; damaged ones must fail there with a given
 * status, and CheckMobi must tell the same from the headers where it can. PalmDocDecompress and
 * TrailingSize, which deal with a single text record, are also tested by themselves with hand-made
 * bytes. The last test goes through ConvertFile and the disk.
 */
#include "services/webdoc/MobiBook.h"

#include "platform/xml/XmlDom.h"
#include "services/webdoc/tests/MobiSamples.h"
#include "services/webdoc/tests/Samples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using webdoc::Status;

// The needle must not be empty: an empty one matches at i without moving on, and the loop would
// not end.
size_t Count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t i = 0; (i = hay.find(needle, i)) != std::string::npos; i += needle.size())
        ++n;
    return n;
}

// Book cuts its text into 42-byte records, the first size from 40 up at which a record ends inside
// a character: a two-byte letter starts at byte 209 and the sixth record at 210. This makes the
// overlap bytes count in the checks below.
TEST(MobiBook, BookBecomesOneWellFormedPage) {
    const mobi_samples::Spec spec = mobi_samples::Book(webdoc_samples::kPng);
    webdoc::Page page;
    webdoc::MobiInfo info;
    ASSERT_EQ(webdoc::ParseMobi(mobi_samples::MakeMobi(spec), page, {}, &info), Status::Ok);
    const std::string& html = page.html;

    EXPECT_EQ(info.title, "Two Rivers");
    EXPECT_EQ(info.author, "Anna Kalm");
    EXPECT_NE(html.find("<title>Two Rivers</title>"), std::string::npos);
    EXPECT_NE(html.find("content=\"Anna Kalm\""), std::string::npos);
    // Characters cut between records come back whole; no trailing-entry byte leaks in.
    EXPECT_NE(html.find("Chapter One: na\xC3\xAFve caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                        "e \xE2\x80\x94 d\xC3\xA9j\xC3\xA0 vu, \xC3\xA7\x61 va."),
              std::string::npos)
        << html;
    EXPECT_EQ(html.find("\xEF\xBF\xBD"), std::string::npos) << html;

    // One page break, between the chapters.
    ASSERT_EQ(Count(html, "page-break-before: always"), 1u) << html;
    const size_t brk = html.find("page-break-before"), one = html.find("Chapter One"),
                 two = html.find("Chapter Two starts");
    EXPECT_LT(one, brk);
    EXPECT_LT(brk, two);

    // The contents link leads to an anchor right before chapter two.
    const size_t target = spec.text.find("<p id=\"two\">");
    // Chapter two starts at byte 287 of the text. The book's link writes that as 0000000287, while
    // the page uses the bare number, filepos287, for both the link and its anchor.
    const std::string id = "filepos" + std::to_string(target);
    EXPECT_NE(html.find("<a href=\"#" + id + "\">Chapter Two</a>"), std::string::npos) << html;
    const size_t anchor = html.find("id=\"" + id + "\"");
    ASSERT_NE(anchor, std::string::npos) << html;
    EXPECT_LT(anchor, two);
    EXPECT_GT(anchor, brk);

    // Pictures by record, named by their content.
    ASSERT_EQ(page.resources.size(), 2u);
    EXPECT_EQ(page.resources[0].name, "res/1.png");
    EXPECT_EQ(page.resources[0].bytes, webdoc_samples::kPng);
    EXPECT_EQ(page.resources[1].name, "res/2.gif");
    EXPECT_EQ(page.resources[1].bytes, mobi_samples::kGif);
    EXPECT_NE(html.find("<img src=\"res/1.png\" width=\"10\"/>"), std::string::npos) << html;
    EXPECT_NE(html.find("src=\"res/2.gif\""), std::string::npos);

    // Active content and the guide stay out.
    for (const char* gone : {"script", "alert", "javascript", "guide", "Contents\"", "mbp:"})
        EXPECT_EQ(html.find(gone), std::string::npos) << gone << "\n" << html;

    auto doc = MSXML2::CreateDOMDocument();
    doc->put_async(false);
    EXPECT_TRUE(doc->loadXML(std::string_view(html))) << html;
}

TEST(MobiBook, Cp1252PlainRecordsAndPlainPalmDoc) {
    mobi_samples::Spec spec;
    spec.encoding = 1252;
    spec.compression = 1;
    spec.extraFlags = 0;
    spec.fullName = "Caf\xE9 Stories";
    // In code page 1252 the bytes 0x93 and 0x94 are curly quotes, U+201C and U+201D, where Latin-1
    // has control characters. Neither p is closed, and the page must close both.
    spec.text = "<p>Caf\xE9 \x93quoted\x94 &amp; <b>bold</b><p>next";
    webdoc::Page page;
    webdoc::MobiInfo info;
    ASSERT_EQ(webdoc::ParseMobi(mobi_samples::MakeMobi(spec), page, {}, &info), Status::Ok);
    EXPECT_EQ(info.title, "Caf\xC3\xA9 Stories");
    EXPECT_TRUE(info.author.empty());
    EXPECT_NE(page.html.find("<p>Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D &amp; <b>bold</b></p>"
                             "<p>next</p>"),
              std::string::npos)
        << page.html;

    // Newer books name pictures by a base-32 number; records that are no picture are left out.
    spec.text = "<p><img src=\"kindle:embed:0002?mime=image/gif\"/><img recindex=\"00003\"/>"
                "<img src=\"file:///etc/passwd\"/></p>";
    // The numbers 0002 and 00003 count from 1 over these records: the first names the GIF, the
    // second the one that is no picture. Nothing refers to the PNG.
    spec.pictures = {webdoc_samples::kPng, mobi_samples::kGif, "FLIS not a picture"};
    ASSERT_EQ(webdoc::ParseMobi(mobi_samples::MakeMobi(spec), page), Status::Ok);
    // The GIF is picture 2 in the book but becomes res/1, so names count the pictures used, not
    // their records.
    EXPECT_NE(page.html.find("<p><img src=\"res/1.gif\"/></p>"), std::string::npos) << page.html;
    ASSERT_EQ(page.resources.size(), 1u);
    EXPECT_EQ(page.resources[0].bytes, mobi_samples::kGif);
    spec.pictures.clear();

    // A newer book: the style flow after the text is not text.
    spec.text = "<p>Flow text</p>p { color: red }";
    // Offset just past the closing tag: 12 + 4 = 16 of 32 bytes. A non-zero value also makes
    // MakeMobi add a flow table with the ranges 0 to 16 and 16 to 32.
    spec.firstFlowEnd = spec.text.find("</p>") + 4;
    ASSERT_EQ(webdoc::ParseMobi(mobi_samples::MakeMobi(spec), page), Status::Ok);
    EXPECT_NE(page.html.find("<p>Flow text</p>"), std::string::npos) << page.html;
    EXPECT_EQ(page.html.find("color"), std::string::npos) << page.html;
    spec.firstFlowEnd = 0;

    // A PalmDOC text book: lines become paragraphs, markup characters stay text.
    spec.type = "TEXtREAd";
    // This type gets a 16-byte header with no room for the extra flags, so extraFlags has to stay
    // 0 from above; otherwise trailing bytes would be read as text.
    spec.compression = 2;
    spec.text = "First line <not a tag>\r\n\r\nSecond line\n";
    ASSERT_EQ(webdoc::ParseMobi(mobi_samples::MakeMobi(spec), page, {}, &info), Status::Ok);
    EXPECT_FALSE(info.markup);
    EXPECT_EQ(info.title, "sample");
    EXPECT_NE(page.html.find("<p>First line &lt;not a tag&gt;</p>\n<p>Second line</p>"),
              std::string::npos)
        << page.html;
}

TEST(MobiBook, RefusesWhatItCannotRead) {
    const std::string good = mobi_samples::MakeMobi(mobi_samples::Book(webdoc_samples::kPng));
    auto with = [](auto change) {
        mobi_samples::Spec s = mobi_samples::Book(webdoc_samples::kPng);
        change(s);
        return mobi_samples::MakeMobi(s);
    };
    const size_t text = mobi_samples::RecordOffset(good, 1);
    std::string badDistance = good, badTrailer = good, pastEnd = good;
    // The pair 0x8020 holds distance 0x20 >> 3 = 4 and length 0 + 3.
    badDistance[text] = '\x80', badDistance[text + 1] = '\x20';   // four bytes back, at the start
    // With its top bit set, 0xFF is a complete size of 127, while this record was made from 42
    // bytes of text.
    badTrailer[mobi_samples::RecordOffset(good, 2) - 1] = '\xFF'; // an entry larger than its record
    mobi_samples::Put32(pastEnd, 78 + 8, static_cast<uint32_t>(good.size() + 1));

    // Runs parallel to expected below, and the loop goes by the size of this array, so a new case
    // needs its status at the same place there. The table cut at 90 bytes ends inside the entry of
    // record 1, which spans bytes 86 to 93.
    const std::pair<const char*, std::string> cases[] = {
        {"huff/cdic", with([](auto& s) { s.compression = 17480; })},
        {"drm", with([](auto& s) { s.encryption = 2; })},
        {"old drm", with([](auto& s) { s.encryption = 1; })},
        {"not a book", std::string(200, 'x')},
        {"cut record table", good.substr(0, 90)},
        {"record past the end", pastEnd},
        {"bad distance", badDistance},
        {"bad trailer", badTrailer},
        {"unknown compression", with([](auto& s) { s.compression = 7; })},
        {"no text", with([](auto& s) { s.text.clear(); })},
    };
    const Status expected[] = {Status::Unsupported, Status::Encrypted, Status::Encrypted,
                               Status::Malformed,   Status::Malformed, Status::Malformed,
                               Status::Malformed,   Status::Malformed, Status::Malformed,
                               Status::Malformed};
    for (size_t i = 0; i < std::size(cases); ++i) {
        webdoc::Page page;
        EXPECT_EQ(webdoc::ParseMobi(cases[i].second, page), expected[i]) << cases[i].first;
        EXPECT_TRUE(page.html.empty()) << cases[i].first;
        // The headers alone tell all but a broken text record.
        const bool inText = cases[i].second == badDistance || cases[i].second == badTrailer;
        EXPECT_EQ(webdoc::CheckMobi(cases[i].second), inText ? Status::Ok : expected[i])
            << cases[i].first;
    }

    webdoc::Limits small;
    small.maxPartBytes = 100;
    webdoc::Page page;
    EXPECT_EQ(webdoc::ParseMobi(good, page, small), Status::TooLarge);
}

TEST(MobiBook, PalmDocDecompression) {
    struct Case {
        std::string in;
        Status status;
        std::string out;
    };
    // A pair holds 11 bits of distance and 3 bits of length minus 3: 0x8013 means 2 back and 3 + 3
    // = 6 long, which turns ab into eight letters. A byte from 0xC0 up stands for a space and the
    // byte without its top bit, so 0xC1 gives a space and A.
    const Case cases[] = {
        {"abc", Status::Ok, "abc"},
        {std::string("\x02\x80\xFF", 3), Status::Ok, "\x80\xFF"},
        {"\xC1", Status::Ok, " A"},
        {"ab\x80\x13", Status::Ok, "abababab"}, // copies overlap what they write
        {std::string("a\0b", 3), Status::Ok, std::string("a\0b", 3)},
        {"\x80\x08", Status::Malformed, ""},   // a distance before the start
        {"ab\x80\x00", Status::Malformed, ""}, // distance zero
        {"\x05"
         "ab",
         Status::Malformed, ""},          // run cut short
        {"a\x80", Status::Malformed, ""}, // pair cut short
    };
    for (const Case& c : cases) {
        // Output is appended, and a distance may not reach into what was there before: 0x8008 asks
        // for one byte back and is refused although 16 bytes precede it.
        std::string out = "previous record ";
        const Status s = webdoc::PalmDocDecompress(c.in, out, 1 << 20);
        EXPECT_EQ(s, c.status) << c.in;
        if (s == Status::Ok) {
            EXPECT_EQ(out, "previous record " + c.out);
        }
    }
    std::string out;
    // Two letters and a copy of six make 8 bytes, over the limit of 5.
    EXPECT_EQ(webdoc::PalmDocDecompress("ab\x80\x13", out, 5), Status::TooLarge);

    const std::string text =
        "the river runs, the river bends, the river \xE2\x80\x94 ends \x01\x02";
    out.clear();
    ASSERT_EQ(webdoc::PalmDocDecompress(mobi_samples::PalmDocCompress(text), out, 1 << 20),
              Status::Ok);
    EXPECT_EQ(out, text);
}

TEST(MobiBook, TrailingEntries) {
    EXPECT_EQ(webdoc::TrailingSize("text", 0), 0u);
    EXPECT_EQ(webdoc::TrailingSize("text\x02", 1), 3u);          // two overlap bytes + count
    EXPECT_EQ(webdoc::TrailingSize("textab\x83", 2), 3u);        // one entry, its size last
    // The last byte, 0x82, gives an entry of 2 bytes; the overlap byte before it, 0x01, adds 1 +
    // 1.
    EXPECT_EQ(webdoc::TrailingSize("text\xC3\x01Z\x82", 3), 4u); // entry first, then overlap
    // The size is read backwards, seven bits a byte, until a byte with the top bit set: 2 + (1 <<
    // 7) = 130, exactly the whole record. The next record is one byte shorter and must be refused.
    EXPECT_EQ(webdoc::TrailingSize(std::string(128, 'x') + "\x81\x02", 2), 130u); // two-byte size
    EXPECT_EQ(webdoc::TrailingSize(std::string(127, 'x') + "\x81\x02", 2), std::nullopt);
    EXPECT_EQ(webdoc::TrailingSize("ab\xFF", 2), std::nullopt);
    EXPECT_EQ(webdoc::TrailingSize("\x03", 1), std::nullopt);
    EXPECT_EQ(webdoc::TrailingSize("", 2), std::nullopt);
}

TEST(MobiBook, ConvertFileWritesThePageAndPictures) {
    const fs::path dir = fs::temp_directory_path() / ("mobi-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // ConvertFile opens it.
    std::ofstream(dir / "book.mobi", std::ios::binary)
        << mobi_samples::MakeMobi(mobi_samples::Book(webdoc_samples::kPng));
    std::string html;
    ASSERT_EQ(webdoc::ConvertFile((dir / "book.mobi").string(), webdoc::DocumentKind::Mobi,
                                  (dir / "out").string(), &html),
              Status::Ok);
    EXPECT_EQ(fs::path(html), dir / "out" / "index.html");
    EXPECT_TRUE(fs::is_regular_file(dir / "out" / "res" / "1.png"));
    EXPECT_TRUE(fs::is_regular_file(dir / "out" / "res" / "2.gif"));
    fs::remove_all(dir);
}

} // namespace
