/*
 * Runs the PDF and picture conversions on real files in a scratch folder and reads the results
 * back with other libraries: Qt for images, Poppler for text and pages, qpdf for encryption. The
 * PdfEngine fixture makes a two-page A5 document for each test; the Pictures tests render such a
 * document to a TIFF first and feed that back in. ExpectPage is the shared check that a page has
 * kept its size, its red block and its white ground. Refused sources are checked for their code
 * and, in several cases, for leaving no output behind.
 */
#include "services/officeconverter/PdfEngine.h"
#include "services/conversion/PageImport.h"
#include "services/conversion/tests/PdfBytes.h"
#include "services/officeconverter/tests/TestSupport.h"

#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <poppler-qt6.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <cstdio>
#include <fstream>

using namespace officeconv;
using testsupport::ReadFile;
using testsupport::ScratchDir;

namespace {

// Limits instead of exact values, because JPEG loss and a GIF palette may shift a colour a little.
bool IsRed(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool IsWhite(QRgb c) {
    return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240;
}

// The red block of MakePdf sits at (40..240, 300..400) points on an A5 page (420 x 595).
void ExpectPage(const QImage& image, double dpi) {
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_FALSE(image.isNull());
    // Turns points into pixels: at 72 dots per inch s is 1 and red is looked for at (140, 350),
    // the centre of the block; at 144 it would be (280, 700). The white sample at (300, 500) lies
    // right of the block and below it.
    double s = dpi / 72.0;
    EXPECT_NEAR(image.width(), 420 * s, 3);
    EXPECT_TRUE(IsRed(image.pixel(int(140 * s), int(350 * s))));
    EXPECT_TRUE(IsWhite(image.pixel(int(300 * s), int(500 * s))));
}

class PdfEngine : public ::testing::Test {
protected:
    void SetUp() override {
        pdf = dir.path / "in.pdf";
        testsupport::MakePdf(pdf, {QStringLiteral("First page"), QStringLiteral("Second page")});
    }
    ScratchDir dir;
    std::filesystem::path pdf;
};

TEST_F(PdfEngine, PagesBecomePngAndJpegFiles) {
    ConvertOptions options;
    PageImageJob job;
    job.pdf = pdf.string();
    job.destination = (dir.path / "out.png").string();
    job.target = kPng;
    // The job holds a pointer, not a copy: `options` must outlive it, and a later change to
    // `options` applies to the next call with the same job. The JPEG part below relies on that.
    job.options = &options;
    job.dpi = 72;
    std::vector<double> progress;
    job.progress = [&](double p) { progress.push_back(p); };
    std::vector<std::string> written;
    ASSERT_EQ(RenderPdfPages(job, written), S_OK);
    ASSERT_EQ(written.size(), 2u);
    // One file comes out per page, with the page number set before the extension: out.png becomes
    // out_1.png and out_2.png.
    EXPECT_EQ(written[0], (dir.path / "out_1.png").string());
    ExpectPage(QImage(QString::fromStdString(written[1])), 72);
    // One report per page, as a share of the whole: 1 of 2 is 0.5 and 2 of 2 is 1.0.
    EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));

    // Quality changes the file; both still show the page.
    auto jpeg = [&](int quality, const char* name) {
        options.jpegQuality = quality;
        job.target = kJpeg;
        job.destination = (dir.path / name).string();
        EXPECT_EQ(RenderPdfPages(job, written), S_OK);
        // `written` is used again for each call. Index 0 is the new JPEG only if RenderPdfPages
        // starts the list afresh; with appended names it would still be out_1.png.
        ExpectPage(QImage(QString::fromStdString(written[0])), 72);
        return std::filesystem::file_size(written[0]);
    };
    // C++ does not fix which argument is evaluated first. Each call sets its own quality and file
    // name, so either order gives the same two sizes.
    EXPECT_LT(jpeg(10, "low.jpg"), jpeg(100, "high.jpg"));
}

// Hidden text over page pictures: found by a PDF reader where its box says, never drawn.
TEST_F(PdfEngine, PicturePagesCarryTheirTextInvisibly) {
    // The picture is plain white, so any dark pixel in the rendered page can only come from the
    // text.
    QImage page(850, 1100, QImage::Format_RGB32);
    page.fill(Qt::white);
    const auto tiff = dir.path / "scan.tiff";
    ASSERT_TRUE(page.save(QString::fromStdString(tiff.string()), "TIFF"));
    std::vector<conversion::PageText> text(1);
    // The text page has the same measures as the picture, which makes the box coordinates picture
    // pixels.
    text[0].width = 850;
    text[0].height = 1100;
    // The boxes count upwards from the bottom edge: 900 to 950 of 1100 is 150 to 200 below the
    // top. The second word mixes a Latin-1 letter with the euro sign, which lies outside Latin-1,
    // so a plain one-byte encoding would lose it.
    text[0].boxes = {{100, 900, 300, 950, "Quiet"},
                     {320, 900, 500, 950, "h\xC3\xA4rbour \xE2\x82\xAC"}};
    const auto out = dir.path / "scan.pdf";
    ASSERT_EQ(PicturesToPdf(tiff.string(), out.string(), nullptr, nullptr, &text), S_OK);
    auto doc = Poppler::Document::load(QString::fromStdString(out.string()));
    ASSERT_TRUE(doc);
    std::unique_ptr<Poppler::Page> first(doc->page(0));
    const QSizeF size = first->pageSizeF();
    EXPECT_EQ(first->text(QRectF()).simplified(),
              QString::fromUtf8("Quiet h\xC3\xA4rbour \xE2\x82\xAC"));
    // The first word lies in the upper left part of the page, where its box is.
    const QString left = first->text(QRectF(0, 0, size.width() * 0.37, size.height() * 0.3));
    // 37 percent of 850 is 314.5, between the end of the first box at 300 and the start of the
    // second at 320. 30 percent of 1100 is 330, well below both boxes. The area therefore takes in
    // the first word and leaves out the second.
    EXPECT_TRUE(left.contains(QStringLiteral("Quiet"))) << left.toStdString();
    EXPECT_FALSE(left.contains(QStringLiteral("rbour"))) << left.toStdString();
    const QImage drawn = first->renderToImage(30, 30);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            ASSERT_GT(qGray(drawn.pixel(x, y)), 240) << "text was drawn";
}

TEST_F(PdfEngine, TiffKeepsAllPagesWithTheAskedCompression) {
    for (auto compression : {TiffCompression::None, TiffCompression::Lzw, TiffCompression::Rle,
                             TiffCompression::Ccitt4}) {
        ConvertOptions options;
        options.tiffCompression = compression;
        PageImageJob job;
        job.pdf = pdf.string();
        job.destination = (dir.path / "out.tiff").string();
        job.target = kTiff;
        job.options = &options;
        job.dpi = 72;
        std::vector<std::string> written;
        ASSERT_EQ(RenderPdfPages(job, written), S_OK);
        // TIFF holds both pages in one file, so the destination name is used as given, with no
        // page number.
        ASSERT_EQ(written.size(), 1u);
        QImageReader reader(QString::fromStdString(job.destination));
        if (!reader.canRead())
            GTEST_SKIP() << "no TIFF reader in Qt";
        EXPECT_EQ(reader.imageCount(), 2) << int(compression);
        QImage page = reader.read();
        ASSERT_FALSE(page.isNull());
        // One bit per pixel cannot carry red, so ExpectPage would fail here; the centre of the
        // block only has to be dark.
        if (compression == TiffCompression::Ccitt4) {
            // Bilevel: the red block turns black.
            QRgb c = page.pixel(140, 350);
            EXPECT_LT(qGray(c), 60);
        } else {
            ExpectPage(page, 72);
        }
    }
}

TEST_F(PdfEngine, GifPages) {
    ConvertOptions options;
    PageImageJob job;
    job.pdf = pdf.string();
    job.destination = (dir.path / "out.gif").string();
    job.target = kGif;
    job.options = &options;
    job.dpi = 72;
    std::vector<std::string> written;
    HRESULT hr = RenderPdfPages(job, written);
    if (hr == KIVCONV_E_UNSUPPORTED)
        GTEST_SKIP() << "built without giflib";
    ASSERT_EQ(hr, S_OK);
    // Each page becomes its own GIF, as with PNG, not a frame of one file.
    ASSERT_EQ(written.size(), 2u);
    ExpectPage(QImage(QString::fromStdString(written[0])), 72);
}

TEST_F(PdfEngine, WatermarkIsDrawnOnPages) {
    ConvertOptions options;
    Watermark wm;
    wm.text = "WATERMARK";
    wm.color = 0xFF0000; // blue in 0x00BBGGRR
    wm.alpha = 255;
    wm.fontSize = 96;
    // The ends are given on a grid of 0 to 10 across the page, so y = 5 is half its height.
    wm.x1 = 0, wm.y1 = 5, wm.x2 = 10, wm.y2 = 5; // horizontal through the middle
    options.watermark = wm;
    PageImageJob job;
    job.pdf = pdf.string();
    job.destination = (dir.path / "wm.png").string();
    job.target = kPng;
    job.options = &options;
    job.dpi = 72;
    std::vector<std::string> written;
    ASSERT_EQ(RenderPdfPages(job, written), S_OK);
    QImage image(QString::fromStdString(written[0]));
    int blue = 0;
    // Counts blue pixels in the 40 rows around the middle; for a height of 595 these are rows 277
    // to 316. The band overlaps the top of the red block, but neither red nor black text passes
    // the test for blue, so what is counted comes from the watermark.
    for (int x = 0; x < image.width(); ++x)
        for (int y = image.height() / 2 - 20; y < image.height() / 2 + 20; ++y) {
            QRgb c = image.pixel(x, y);
            blue += qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
        }
    EXPECT_GT(blue, 200);
}

TEST_F(PdfEngine, TextInEachEncoding) {
    auto dest = dir.path / "out.txt";
    ASSERT_EQ(PdfToText(pdf.string(), dest.string(), TextEncoding::Utf8, nullptr, nullptr), S_OK);
    std::string utf8 = ReadFile(dest);
    // UTF-8 output starts with a byte order mark; rfind with position 0 tests the beginning of the
    // string only.
    EXPECT_EQ(utf8.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_NE(utf8.find("First page"), std::string::npos);
    // The form feed right before the words shows that pages are parted by one.
    EXPECT_NE(utf8.find("\fSecond page"), std::string::npos);

    ASSERT_EQ(PdfToText(pdf.string(), dest.string(), TextEncoding::Unicode, nullptr, nullptr),
              S_OK);
    std::string wide = ReadFile(dest);
    ASSERT_GE(wide.size(), 4u);
    // Little-endian UTF-16: the mark FF FE, then F as 46 00. The literal is split because F is
    // itself a hex digit and would be drawn into \xFE, and the length 4 is given because the zero
    // byte would otherwise end the string early.
    EXPECT_EQ(wide.substr(0, 4), std::string("\xFF\xFE"
                                             "F\0",
                                             4));

    ASSERT_EQ(PdfToText(pdf.string(), dest.string(), TextEncoding::Ansi, nullptr, nullptr), S_OK);
    // ANSI output begins with the text itself, without a mark.
    EXPECT_EQ(ReadFile(dest).rfind("First page", 0), 0u);
}

TEST_F(PdfEngine, EncryptedOutputNeedsItsPassword) {
    ConvertOptions options;
    // The quote and the ampersand check that passwords arrive unchanged. Of the three flags the
    // middle one allows modification; the other two, both false, shut printing and extraction.
    options.security = PdfSecurity{"owner\"pw", "user&pw", false, true, false};
    auto out = dir.path / "secure.pdf";
    ASSERT_EQ(WritePdf(pdf.string(), out.string(), options), S_OK);
    // No partial file may stay beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(out.string() + ".part"));

    // Three QPDF objects, one for each way to open the file: without a password, with the user's
    // and with the owner's.
    QPDF locked;
    EXPECT_THROW(locked.processFile(out.c_str()), QPDFExc);
    QPDF opened;
    ASSERT_NO_THROW(opened.processFile(out.c_str(), "user&pw"));
    EXPECT_TRUE(opened.isEncrypted());
    EXPECT_FALSE(opened.allowPrintHighRes());
    EXPECT_FALSE(opened.allowExtractAll());
    EXPECT_TRUE(opened.allowModifyOther());
    QPDF owner;
    ASSERT_NO_THROW(owner.processFile(out.c_str(), "owner\"pw"));

    // Poppler agrees: locked until unlocked with the user password.
    auto doc = Poppler::Document::load(QString::fromStdString(out.string()));
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->isLocked());
    // Poppler's unlock returns whether the document is still locked, so false means that the
    // password worked.
    EXPECT_FALSE(doc->unlock("user&pw", "user&pw"));
    EXPECT_FALSE(doc->isLocked());
    EXPECT_EQ(doc->numPages(), 2);
}

TEST_F(PdfEngine, PdfWatermarkIsStampedOnEveryPage) {
    ConvertOptions options;
    Watermark wm;
    wm.text = "STAMPED";
    options.watermark = wm;
    auto out = dir.path / "stamped.pdf";
    ASSERT_EQ(WritePdf(pdf.string(), out.string(), options), S_OK);
    auto doc = Poppler::Document::load(QString::fromStdString(out.string()));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->numPages(), 2);
    for (int i = 0; i < 2; ++i) {
        // The stamp runs diagonally, so its letters come out on several lines.
        QString text = std::unique_ptr<Poppler::Page>(doc->page(i))->text(QRectF());
        // With all white space gone, letters from separate lines join into the one word that is
        // searched for.
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_TRUE(text.contains(QStringLiteral("STAMPED"))) << text.toStdString();
    }
}

TEST_F(PdfEngine, BadSourcesGiveClearCodes) {
    auto junk = dir.path / "junk.pdf";
    { std::ofstream(junk) << "not a pdf"; }
    ConvertOptions options;
    PageImageJob job;
    job.pdf = junk.string();
    job.destination = (dir.path / "x.png").string();
    job.options = &options;
    std::vector<std::string> written;
    EXPECT_EQ(RenderPdfPages(job, written), KIVCONV_E_SOURCE);
    EXPECT_EQ(PdfToText(junk.string(), (dir.path / "x.txt").string(), TextEncoding::Utf8, nullptr,
                        nullptr),
              KIVCONV_E_SOURCE);
    EXPECT_EQ(WritePdf(junk.string(), (dir.path / "x.pdf").string(), options), KIVCONV_E_SOURCE);
    // A refused source must not leave an empty or half-written output at any of the three
    // destinations.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "x.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "x.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "x.pdf"));

    // A PDF damaged past repair is the source's fault for every target, PDF too.
    auto damaged = dir.path / "damaged.pdf";
    {
        std::ofstream out(damaged, std::ios::binary);
        // Begins like a PDF, but the catalog points to object 2, which does not exist, and there
        // is no cross-reference table. Even a rebuilt object list would hold no pages.
        out << "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\ntrailer garbage";
    }
    job.pdf = damaged.string();
    EXPECT_EQ(RenderPdfPages(job, written), KIVCONV_E_SOURCE);
    EXPECT_EQ(WritePdf(damaged.string(), (dir.path / "x.pdf").string(), options), KIVCONV_E_SOURCE);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "x.pdf"));

    // A locked source says so.
    ConvertOptions secure;
    // All three permissions are granted, so the user password is the one thing that stands in the
    // way of rendering.
    secure.security = PdfSecurity{"o", "u", true, true, true};
    auto locked = dir.path / "locked.pdf";
    ASSERT_EQ(WritePdf(pdf.string(), locked.string(), secure), S_OK);
    job.pdf = locked.string();
    // A code of its own, apart from the source error, lets a caller tell a locked file from a
    // broken one.
    EXPECT_EQ(RenderPdfPages(job, written), KIVCONV_E_PASSWORD);
}

// Blank pages, each its own object, so the page count is the real one.
void WriteBlankPdf(const std::filesystem::path& path, int pages) {
    // The place in the vector gives the object number: the catalog is 1, the page tree 2 and the
    // pages start at 3. Hence the i + 3 below; three pages give the kids "3 0 R 4 0 R 5 0 R".
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(i + 3) + " 0 R ";
    objects.push_back("<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids +
                      "] >>");
    for (int i = 0; i < pages; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    std::ofstream(path, std::ios::binary) << testsupport::PdfFromObjects(objects);
}

// A sound PDF with more pages than a source may bring is too large, not damaged.
TEST_F(PdfEngine, PagesPastTheBoundAreTooLargeNotDamaged) {
    const auto big = dir.path / "big.pdf";
    WriteBlankPdf(big, 20001);
    ConvertOptions options;
    PageImageJob job;
    job.pdf = big.string();
    job.destination = (dir.path / "x.png").string();
    job.options = &options;
    std::vector<std::string> written;
    EXPECT_EQ(RenderPdfPages(job, written), KIVCONV_E_TOOLARGE);
    EXPECT_EQ(PdfToText(big.string(), (dir.path / "x.txt").string(), TextEncoding::Utf8, nullptr,
                        nullptr),
              KIVCONV_E_TOOLARGE);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "x.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "x.txt"));
    // The same file within the bound converts.
    WriteBlankPdf(big, 3);
    // The path is the same and the file was rewritten, so the page count is all that differs from
    // the refused call. The earlier check that x.txt is absent has to come before this one writes
    // it.
    EXPECT_EQ(PdfToText(big.string(), (dir.path / "x.txt").string(), TextEncoding::Utf8, nullptr,
                        nullptr),
              S_OK);
}

} // namespace

namespace {

// A two-page TIFF made through our own writer: red block on white, 72 dots per inch.
std::filesystem::path TwoPageTiff(const ScratchDir& dir) {
    auto pdf = dir.path / "src.pdf";
    testsupport::MakePdf(pdf, {QStringLiteral("A"), QStringLiteral("B")});
    ConvertOptions options;
    // LZW is lossless, so the tests that use this TIFF compare against unaltered colours.
    options.tiffCompression = TiffCompression::Lzw;
    PageImageJob job;
    job.pdf = pdf.string();
    job.destination = (dir.path / "scan.tiff").string();
    job.target = kTiff;
    job.options = &options;
    job.dpi = 72;
    std::vector<std::string> written;
    // EXPECT and not ASSERT, because gtest's fatal checks return without a value and do not
    // compile in a function that returns one.
    EXPECT_EQ(RenderPdfPages(job, written), S_OK);
    return job.destination;
}

TEST(Pictures, TiffPagesBecomePdfPages) {
    ScratchDir dir;
    auto tiff = TwoPageTiff(dir);
    auto out = dir.path / "scan.pdf";
    std::vector<double> progress;
    ASSERT_EQ(PicturesToPdf(tiff.string(), out.string(), nullptr,
                            [&](double p) { progress.push_back(p); }),
              S_OK);
    EXPECT_EQ(progress.back(), 1.0);
    auto doc = Poppler::Document::load(QString::fromStdString(out.string()));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->numPages(), 2);
    // The second page is examined, which a conversion that stops after the first picture would not
    // have.
    std::unique_ptr<Poppler::Page> page(doc->page(1));
    // 72 dots per inch: the page keeps the A5 size in points.
    EXPECT_NEAR(page->pageSizeF().width(), 420, 2);
    ExpectPage(page->renderToImage(72, 72), 72);
}

TEST(Pictures, TiffPagesBecomePngFilesAndJunkIsRefused) {
    ScratchDir dir;
    auto tiff = TwoPageTiff(dir);
    ConvertOptions options;
    // job.pdf is left unset: ConvertPictures takes its source as a separate argument and uses the
    // job for the output side.
    PageImageJob job;
    job.destination = (dir.path / "p.png").string();
    job.target = kPng;
    job.options = &options;
    std::vector<std::string> written;
    ASSERT_EQ(ConvertPictures(tiff.string(), job, written), S_OK);
    ASSERT_EQ(written.size(), 2u);
    // The TIFF was rendered at 72 dots per inch, so with its pixel size kept the points of
    // ExpectPage are pixels.
    ExpectPage(QImage(QString::fromStdString(written[1])), 72);

    auto junk = dir.path / "junk.tiff";
    { std::ofstream(junk) << "not a picture"; }
    EXPECT_EQ(ConvertPictures(junk.string(), job, written), KIVCONV_E_SOURCE);
    EXPECT_EQ(PicturesToPdf(junk.string(), (dir.path / "j.pdf").string(), nullptr, nullptr),
              KIVCONV_E_SOURCE);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "j.pdf"));
}

} // namespace
