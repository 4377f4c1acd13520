/*
 * Checks the import of PDF, DjVu and TIFF sources into page files, from the parsers of the tools'
 * answers up to whole imports. The parser tests feed fixed strings and compare the blocks, boxes
 * or pages that come back. The import tests build small sources with the helpers here, run them
 * through an ImportJob in a temporary folder, and compare the status, the code it maps to and
 * whether a page was written. Sources that need outside tools are skipped when these are missing,
 * and engines that hang are faked by putting scripts first on PATH.
 */
#include "services/conversion/PageImport.h"
#include "services/conversion/ResultCodes.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace {

using conversion::PageBlock;

// Lines of one paragraph flow together; a larger type makes a heading; a broken word joins.
TEST(PageImport, PdfXmlBecomesParagraphsAndHeadings) {
    // The tops decide the flow: 140 and 160 lie one line height of 20 apart and join, while the
    // step from 160 to 240 starts a new paragraph. The heading's type is 30 against 15 for the
    // text. The image names an absolute path outside the folder passed in and must leave no block,
    // so three blocks are expected.
    const std::string xml = R"(<?xml version="1.0"?><!DOCTYPE pdf2xml SYSTEM "pdf2xml.dtd">
<pdf2xml><page number="1" height="1262" width="892">
<fontspec id="0" size="15" family="A" color="#000"/><fontspec id="1" size="30" family="A" color="#000"/>
<text top="80" left="85" width="300" height="36" font="1"><b>Chapter One</b></text>
<text top="140" left="85" width="600" height="20" font="0">The first line of a para-</text>
<text top="160" left="85" width="600" height="20" font="0">graph goes on here.</text>
<text top="240" left="85" width="600" height="20" font="0">A second paragraph.</text>
<image top="300" left="85" width="4" height="4" src="/etc/passwd"/>
</page><page number="2"></page></pdf2xml>)";
    std::vector<conversion::SourcePage> pages;
    ASSERT_EQ(conversion::ParsePdfXml(xml, "/nonexistent", pages, {}),
              conversion::ImportStatus::Ok);
    // The second page has no content but is still kept, so page numbers stay those of the source.
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].blocks.size(), 3u);
    EXPECT_EQ(pages[0].blocks[0].kind, PageBlock::Heading1);
    EXPECT_EQ(pages[0].blocks[0].text, "Chapter One");
    EXPECT_EQ(pages[0].blocks[1].text, "The first line of a paragraph goes on here.");
    EXPECT_EQ(pages[0].blocks[2].kind, PageBlock::Paragraph);
    EXPECT_TRUE(pages[1].blocks.empty());
}

// The limit must end the import with a status of its own and not quietly cut the list: 20 pages
// against a limit of 10 give TooLarge.
TEST(PageImport, PageCountIsBounded) {
    std::string xml = "<pdf2xml>";
    for (int i = 0; i < 20; ++i)
        xml += "<page/>";
    xml += "</pdf2xml>";
    conversion::ImportLimits limits;
    limits.maxPages = 10;
    std::vector<conversion::SourcePage> pages;
    EXPECT_EQ(conversion::ParsePdfXml(xml, "/nonexistent", pages, limits),
              conversion::ImportStatus::TooLarge);
    // XML that describes no page is a damaged source, not a large one.
    EXPECT_EQ(conversion::ParsePdfXml("<pdf2xml><pa", "/nonexistent", pages, limits),
              conversion::ImportStatus::Failed);
}

namespace fs = std::filesystem;

// Replaces a file that is already there. The temporary stream closes at the end of its statement,
// so the file is complete when the function returns.
void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A grey TIFF of `frames` frames of 8 x 6 pixels, uncompressed (Qt writes only one frame).
std::string MultiFrameTiff(int frames) {
    const uint16_t w = 8, h = 6;
    // The lengths are given because the text contains a zero byte, at which a plain literal would
    // end. The four zero bytes after the mark hold the place of the first directory's offset,
    // which is filled in below.
    std::string out = std::string("II*\0", 4) + std::string(4, '\0');
    // The bytes go out in the machine's own order, which agrees with the "II" mark on a
    // little-endian machine.
    auto put16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    auto put32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    // All pixel data comes first, then all directories. Each frame has 48 bytes of pixels and each
    // directory 2 + 9 * 12 + 4 = 114 bytes, so two frames lie at 8 and 56 and their directories at
    // 104 and 218.
    std::vector<uint32_t> strips;
    for (int f = 0; f < frames; ++f) {
        strips.push_back(static_cast<uint32_t>(out.size()));
        // Each frame starts 60 grey levels further on, so the frames differ; values past 255 wrap,
        // as in 235 + 60 giving 39.
        for (int i = 0; i < w * h; ++i)
            out += static_cast<char>((i * 5 + f * 60) & 0xff);
    }
    for (int f = 0; f < frames; ++f) {
        const uint32_t ifd = static_cast<uint32_t>(out.size());
        // Links the directory into the chain: the first goes into the header at byte 4, a later
        // one into the last four bytes written so far, which are the previous directory's closing
        // field. This works only because directories follow each other without a gap.
        std::memcpy(f == 0 ? out.data() + 4 : out.data() + out.size() - 4, &ifd, 4);
        const uint16_t shortTags[][2] = {{256, w}, {257, h}, {258, 8}, {259, 1},
                                         {262, 1}, {277, 1}, {278, h}};
        // Nine entries: the seven from the table, plus the strip's offset and its length, which
        // are written as 32-bit values. The count must change with the table.
        put16(9);
        for (const auto& [tag, value] : shortTags) {
            put16(tag), put16(3), put32(1), put16(value), put16(0);
            if (tag == 262) { // the strip's place and size keep the tags in order
                put16(273), put16(4), put32(1), put32(strips[static_cast<size_t>(f)]);
            }
        }
        put16(279), put16(4), put32(1), put32(w * h);
        put32(0); // the next frame's place, filled in when it comes
    }
    return out;
}

// Created on first use and kept until the process ends. QGuiApplication holds on to argc and argv
// for its whole life, so these are static as well.
QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "conversion_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// A PDF of `pages` pages, each with a line of text and `pictures` pictures.
void MakePdf(const fs::path& file, int pages, int pictures) {
    // Drawing text needs the application object for its fonts, so it must exist before the painter
    // is used.
    App();
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setResolution(72);
    // Declared after the writer and so destroyed before it, which finishes the document while the
    // writer still exists; the file is complete only once the function has returned.
    QPainter painter(&writer);
    QImage picture(60, 40, QImage::Format_RGB32);
    for (int p = 0; p < pages; ++p) {
        // The writer begins with its first page already open, so 3 pages take 2 calls.
        if (p > 0)
            writer.newPage();
        painter.drawText(40, 40, QStringLiteral("A line of text on the page."));
        for (int i = 0; i < pictures; ++i) {
            // Each picture gets a colour of its own, hues 0, 40 and 80 for three, and sits 60
            // lower than the one before, which leaves 20 between pictures 40 high.
            picture.fill(QColor::fromHsv(i * 40 % 360, 200, 200));
            painter.drawImage(QPoint(40, 80 + i * 60), picture);
        }
    }
}

// A DjVu document of `pages` pages made by djvulibre; false when its tools are missing.
bool MakeDjvu(const fs::path& file, int pages) {
    // Also false when a tool is there but fails, so the caller skips the case in that event too.
    // The picture and the single page are written beside `file`, in a folder that the caller
    // clears.
    if (conversion::FindProgram("c44").empty() || conversion::FindProgram("djvm").empty())
        return false;
    const fs::path dir = file.parent_path();
    std::string ppm = "P6\n32 32\n255\n";
    for (int i = 0; i < 32 * 32; ++i)
        ppm += std::string{char(200), char(i & 0xff), char(90)};
    Write(dir / "page.ppm", ppm);
    conversion::EngineCall call;
    call.program = "c44";
    call.args = {(dir / "page.ppm").string(), (dir / "page.djvu").string()};
    if (conversion::RunEngine(call).status != conversion::EngineStatus::Ok)
        return false;
    call.program = "djvm";
    call.args = {"-c", file.string()};
    // The same one-page file is named once for each page wanted, so c44 runs only once.
    for (int i = 0; i < pages; ++i)
        call.args.push_back((dir / "page.djvu").string());
    return conversion::RunEngine(call).status == conversion::EngineStatus::Ok;
}

// Engines that never answer, found first on PATH while the object lives.
class SlowEngines {
public:
    // The old PATH is saved before it is changed and stays behind the new folder, so the scripts
    // still find `sleep` there.
    explicit SlowEngines(const fs::path& dir)
        : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        for (const char* name : {"pdftohtml", "djvused"}) {
            // With exec the shell becomes the sleep itself, so ending the started process leaves
            // no child behind. The 60 seconds are far beyond the 300 ms the cases allow.
            Write(dir / name, "#!/bin/sh\nexec sleep 60\n");
            fs::permissions(dir / name, fs::perms::owner_all);
        }
        ::setenv("PATH", (dir.string() + ":" + old_).c_str(), 1);
    }
    ~SlowEngines() { ::setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

// Every bound on what a source brings: the import ends with its own status, which the services
// report as too large (not as damaged), and leaves no page behind for a later step to pick up.
TEST(PageImport, LimitsEndTheImportWithTheirStatusAndWriteNoPage) {
    using conversion::ImportStatus;
    using Importer = ImportStatus (*)(const conversion::ImportJob&, std::string&);
    // One row is one run: `make` writes the source, `limit` tightens a single bound of the default
    // limits, and `import` is then expected to give both the status and the service's code.
    struct Case {
        const char* name;
        std::function<bool(const fs::path& source)> make; // false: the tools are missing
        const char* sourceName;
        Importer import;
        std::function<void(conversion::ImportLimits&)> limit;
        bool slowEngines;
        ImportStatus expected;
        HRESULT code;
    };
    // The makers that return nothing use the comma form to report true; only MakeDjvu can report
    // that its tools are missing. The "AT&TFORM" source need not be a real document, since the
    // fake djvused never reads it.
    const std::vector<Case> cases = {
        {"PDF pictures past the limit", [](auto& f) { return MakePdf(f, 1, 3), true; }, "a.pdf",
         conversion::PdfToPage, [](auto& l) { l.maxPictures = 2; }, false, ImportStatus::TooLarge,
         KIVCONV_E_TOOLARGE},
        {"PDF pages past the limit", [](auto& f) { return MakePdf(f, 3, 0), true; }, "a.pdf",
         conversion::PdfToPage, [](auto& l) { l.maxPages = 2; }, false, ImportStatus::TooLarge,
         KIVCONV_E_TOOLARGE},
        {"TIFF frames past the limit", [](auto& f) { return Write(f, MultiFrameTiff(3)), true; },
         "a.tif", conversion::PicturesToPage, [](auto& l) { l.maxPages = 2; }, false,
         ImportStatus::TooLarge, KIVCONV_E_TOOLARGE},
        {"DjVu pages past the limit", [](auto& f) { return MakeDjvu(f, 3); }, "a.djvu",
         conversion::DjvuToPage, [](auto& l) { l.maxPages = 2; }, false, ImportStatus::TooLarge,
         KIVCONV_E_TOOLARGE},
        {"pdftohtml past its time", [](auto& f) { return MakePdf(f, 1, 1), true; }, "a.pdf",
         conversion::PdfToPage, [](auto& l) { l.timeLimit = std::chrono::milliseconds(300); }, true,
         ImportStatus::TimedOut, KIVCONV_E_TIMEOUT},
        {"djvused past its time", [](auto& f) { return Write(f, "AT&TFORM"), true; }, "a.djvu",
         conversion::DjvuToPage, [](auto& l) { l.timeLimit = std::chrono::milliseconds(300); },
         true, ImportStatus::TimedOut, KIVCONV_E_TIMEOUT},
    };
    const fs::path root = fs::temp_directory_path() / ("pageimport-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's files, so that a page found below can only come from this
        // one.
        fs::remove_all(root);
        const fs::path source = root / "src" / c.sourceName;
        fs::create_directories(source.parent_path());
        if (!c.make(source)) {
            std::printf("%s: skipped, the tools to make the source are missing\n", c.name);
            continue;
        }
        conversion::ImportJob job;
        job.source = source.string();
        job.workDir = (root / "work").string();
        fs::create_directories(job.workDir); // as the converter makes it
        c.limit(job.limits);
        // Set up after the source is made and destroyed at the end of each round, so PATH is back
        // to normal before the next case looks for its tools.
        std::optional<SlowEngines> slow;
        if (c.slowEngines)
            slow.emplace(root / "bin");
        std::string html;
        const ImportStatus st = c.import(job, html);
        EXPECT_EQ(st, c.expected);
        EXPECT_EQ(conversion::ConversionCode(st), c.code);
        EXPECT_FALSE(fs::exists(root / "work/page")) << "a page was written";
    }
    // Within the limits the same sources import.
    fs::remove_all(root);
    Write(root / "a.tif", MultiFrameTiff(3));
    conversion::ImportJob job;
    job.source = (root / "a.tif").string();
    job.workDir = (root / "work").string();
    fs::create_directories(job.workDir);
    // The limit is inclusive: the same three frames that fail with a limit of 2 pass with 3, which
    // shows that the limit and not the source ended the import above.
    job.limits.maxPages = 3;
    std::string html;
    EXPECT_EQ(conversion::PicturesToPage(job, html), conversion::ImportStatus::Ok);
    // Pictures are numbered from 1, so this file is the last frame's.
    EXPECT_TRUE(fs::is_regular_file(root / "work/page/res/3.png"));
    fs::remove_all(root);
}

// A TIFF whose frames the reader can only partly reach is damaged: no page, the damage code.
TEST(PageImport, DamagedMultiFrameTiffFailsWhole) {
    const fs::path root = fs::temp_directory_path() / ("tiffdamage-" + std::to_string(::getpid()));
    const std::string whole = MultiFrameTiff(2); // frames at 8 and 56, directories at 104, 218
    // The patches below write at fixed offsets, so a change in the helper's layout must stop the
    // test here: 8 + 2 * 48 + 2 * 114 = 332.
    ASSERT_EQ(whole.size(), 332u);
    auto patched = [&](size_t at, uint32_t value) {
        std::string t = whole;
        std::memcpy(t.data() + at, &value, 4);
        return t;
    };
    // Each case leaves the first frame readable and breaks the second or the chain. Offset 214 is
    // the first directory's link to the next, 324 is the length of the second strip, which then
    // runs from 56 far past 332, and 328 is the second directory's link, turned back to the first
    // at 104.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut after the first frame's directory", whole.substr(0, 218)},
        {"cut inside the second directory", whole.substr(0, 300)},
        {"next directory past the end", patched(214, 4000)},
        {"strip past the end", patched(324, 5000)},
        {"directories in a loop", patched(328, 104)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        Write(root / "a.tif", c.bytes);
        EXPECT_FALSE(conversion::TiffIntact((root / "a.tif").string()));
        conversion::ImportJob job;
        job.source = (root / "a.tif").string();
        job.workDir = (root / "work").string();
        fs::create_directories(job.workDir);
        std::string html;
        const auto st = conversion::PicturesToPage(job, html);
        EXPECT_EQ(conversion::ConversionCode(st), KIVCONV_E_SOURCE);
        // Although the first frame could be drawn, it must not be left behind as a partial result.
        EXPECT_FALSE(fs::exists(root / "work/page"));
    }
    Write(root / "a.tif", whole);
    EXPECT_TRUE(conversion::TiffIntact((root / "a.tif").string()));
    // Content that is not a TIFF counts as intact, so the check does not turn away pictures of
    // other kinds.
    Write(root / "b.png", "\x89PNG not a TIFF");
    EXPECT_TRUE(conversion::TiffIntact((root / "b.png").string()));
    fs::remove_all(root);
}

// The text layer's boxes: the innermost zones holding text, escapes decoded, every page kept
// (also one without text), broken answers ending what they can read.
TEST(PageImport, DjvuZonesGiveTextBoxesPerPage) {
    // Covers four forms: words inside a line that has no text itself, a page with an empty text, a
    // line that holds its text directly, and a zone cut off inside its string. The octal escapes
    // 303 and 244 are the bytes C3 and A4, one letter in UTF-8.
    const std::string answer =
        "width=850 height=1100\n(page 0 0 850 1100\n (line 100 900 800 950\n"
        "  (word 100 900 300 950 \"Quiet\")\n  (word 320 900 500 950 \"h\\303\\244rbour\\\"s\")))\n"
        "width=400 height=300\n(page 0 0 0 0 \"\")\n"
        "width=10 height=20\n(page 0 0 10 20 (line 1 2 3 4 \"whole line\") (para 5 6 7 8 \"cut";
    const auto pages = conversion::ParseDjvuBoxes(answer);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].width, 850);
    EXPECT_EQ(pages[0].height, 1100);
    ASSERT_EQ(pages[0].boxes.size(), 2u);
    EXPECT_EQ(pages[0].boxes[0].text, "Quiet");
    // A zone's four numbers are x0, y0, x1, y1, so the first word's 100 900 300 950 gives x0 100
    // and y1 950.
    EXPECT_EQ(pages[0].boxes[0].x0, 100);
    EXPECT_EQ(pages[0].boxes[0].y1, 950);
    EXPECT_EQ(pages[0].boxes[1].text, "h\xC3\xA4rbour\"s");
    EXPECT_TRUE(pages[1].boxes.empty());
    EXPECT_EQ(pages[1].width, 400);
    ASSERT_EQ(pages[2].boxes.size(), 2u);
    EXPECT_EQ(pages[2].boxes[0].text, "whole line");
    EXPECT_EQ(pages[2].boxes[1].text, "cut");
    // 5000 zones opened and never closed: the parser must come through such nesting without
    // running out of stack and still return the page. Whether the text inside survives is left
    // open.
    std::string deep = "width=1 height=1\n";
    for (int i = 0; i < 5000; ++i)
        deep += "(z 0 0 1 1 ";
    deep += "\"deep\"";
    EXPECT_EQ(conversion::ParseDjvuBoxes(deep).size(), 1u);
    EXPECT_TRUE(conversion::ParseDjvuBoxes("no pages here").empty());
}

// djvused ends every page's text with a form feed; a short answer must not shift the pages.
TEST(PageImport, DjvuTextSplitsIntoPagesAndParagraphs) {
    // The second of two form feeds in a row ends an empty page, which has to keep its place so
    // that "three" stays page 3. The last piece counts as a page although no form feed ends it.
    const auto pages = conversion::SplitDjvuPages("one\n\ntwo\nlines\f\fthree\fextra", 4);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[1], "");
    EXPECT_EQ(pages[2], "three");
    EXPECT_EQ(pages[3], "extra");
    const auto blocks = conversion::DjvuTextBlocks(pages[0]);
    // An empty line separates paragraphs, while a single line break inside one becomes a space,
    // hence "one" and "two lines".
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].text, "two lines");
    EXPECT_TRUE(conversion::DjvuTextBlocks(" \n\n\t").empty()) << "a blank page is drawn instead";
    // An answer with too few pages is filled up with empty ones to the count asked for.
    EXPECT_EQ(conversion::SplitDjvuPages("only", 3), (std::vector<std::string>{"only", "", ""}));
}

} // namespace
