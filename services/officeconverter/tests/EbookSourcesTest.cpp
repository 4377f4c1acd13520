// XPS sources through cairo's PDF surface and MOBI sources through the HTML import.
#include "services/conversion/OfficeRunner.h"
#include "services/officeconverter/UniversalConverter.h"
#include "services/officeconverter/tests/TestSupport.h"
#include "services/officefile/tests/XpsSamples.h"
#include "services/webdoc/tests/MobiSamples.h"

#if FOLIOPORT_HAVE_XPS
#include "services/officeconverter/XpsConvert.h"
#endif

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <QColor>
#include <QImage>

#include <fstream>

using testsupport::EventSink;
using testsupport::ScratchDir;
using testsupport::Task;

namespace {

namespace fs = std::filesystem;

// Gives one string per page in page order, so the size of the result also serves as the page
// count. A file that can't be loaded gives an empty vector, which makes a missing PDF fail the
// caller's count check instead of crashing here.
std::vector<std::string> PageTexts(const fs::path& path) {
    std::vector<std::string> out;
    auto doc = Poppler::Document::load(QString::fromStdString(path.string()));
    // The null test on doc sits in the loop condition, so a failed load skips the loop without a
    // separate branch.
    for (int i = 0; doc && i < doc->numPages(); ++i)
        out.push_back(std::unique_ptr<Poppler::Page>(doc->page(i))->text(QRectF()).toStdString());
    return out;
}

class EbookSources : public testsupport::ConverterFixture {
protected:
    // The tests fill this by position in braces, so the field order matters: source path, its
    // filetype number, output path, output filetype number.
    struct Job {
        fs::path source;
        int type;
        fs::path destination;
        int target;
    };
    // Runs the jobs as documents 1, 2, ...; answers the OnError arguments.
    std::vector<std::vector<LONG>> Run(const std::vector<Job>& jobs, int seconds) {
        // All jobs go into one task. Each document has a single destination, and its id is its
        // position in the list, counted from 1.
        std::string xml = "<Paperwick>";
        int id = 1;
        for (const Job& j : jobs)
            xml += "<Document><Source filename=\"" + j.source.string() + "\" id=\"" +
                   std::to_string(id++) + "\" filetype=\"" + std::to_string(j.type) +
                   "\"/><Destinations><Destination filename=\"" + j.destination.string() +
                   "\" filetype=\"" + std::to_string(j.target) +
                   "\"></Destination></Destinations></Document>";
        xml += "</Paperwick>";
        // Each byte is widened to one UTF-16 unit without decoding, which is right for ASCII text
        // only, so job paths must be ASCII.
        com::Bstr task(std::u16string(xml.begin(), xml.end()));
        // The EXPECT forms are needed here because the ASSERT forms return without a value and
        // can't be used in a function that returns one.
        EXPECT_EQ(converter->Start(task), S_OK);
        EXPECT_TRUE(sink->PumpUntilComplete(seconds));
        std::vector<std::vector<LONG>> errors;
        // The sink holds the other events too, so they are filtered by id. What remains is one
        // argument list per error, in order of arrival; an empty result means that no document
        // reported an error.
        for (auto& e : sink->Events())
            if (e.id == DISPID_ConvOnError)
                errors.push_back(e.args);
        return errors;
    }
};

#if FOLIOPORT_HAVE_XPS
TEST_F(EbookSources, XpsPagesBecomePdfPagesOfTheirSize) {
    const std::string xps = xps_samples::MakeXps();
    if (xps.empty())
        GTEST_SKIP() << "no " << xps_samples::kFontPath;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the converter opens the file.
    std::ofstream(dir.path / "sample.xps", std::ios::binary) << xps;
    const fs::path pdf = dir.path / "sample.pdf";
    std::vector<double> progress;
    ASSERT_EQ(officeconv::XpsToPdf((dir.path / "sample.xps").string(), pdf.string(), nullptr,
                                   [&](double share) { progress.push_back(share); }),
              S_OK);
    // Progress is reported after each page as a share of the whole: with two pages that is 1/2,
    // then 2/2.
    EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));

    auto doc = Poppler::Document::load(QString::fromStdString(pdf.string()));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->numPages(), 2);
    std::unique_ptr<Poppler::Page> one(doc->page(0)), two(doc->page(1));
    EXPECT_NEAR(one->pageSizeF().width(), 612, 0.5); // 8.5 x 11 in, in points
    EXPECT_NEAR(one->pageSizeF().height(), 792, 0.5);
    // The second page is landscape, which shows that each PDF page takes its own size rather than
    // that of the first.
    EXPECT_NEAR(two->pageSizeF().width(), 792, 0.5);
    EXPECT_NEAR(two->pageSizeF().height(), 612, 0.5);
    EXPECT_NE(one->text(QRectF()).toStdString().find("Hello XPS"), std::string::npos)
        << "the glyphs stay text";
    // XPS units are 1/96 inch, so at 48 dpi pixel (144, 120) is the point (288, 240) in the
    // source, inside the red shape, and (20, 20) is (40, 40), where nothing is painted.
    const QImage img = one->renderToImage(48, 48); // 1/2 of the XPS units
    EXPECT_EQ(QColor(img.pixel(144, 120)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(img.pixel(20, 20)), QColor(Qt::white));

    // Broken packages write nothing.
    std::ofstream(dir.path / "bad.xps", std::ios::binary) << "PK\x03\x04 not a package";
    EXPECT_EQ(officeconv::XpsToPdf((dir.path / "bad.xps").string(), (dir.path / "bad.pdf").string(),
                                   nullptr, {}),
              KIVCONV_E_SOURCE);
    EXPECT_FALSE(fs::exists(dir.path / "bad.pdf"));
    // The flag is already set before the call and the source is the good one from above, so the
    // stop code can only come from the flag.
    std::atomic<bool> stop{true};
    EXPECT_EQ(officeconv::XpsToPdf((dir.path / "sample.xps").string(),
                                   (dir.path / "stopped.pdf").string(), &stop, {}),
              KIVCONV_E_STOPPED);
    EXPECT_FALSE(fs::exists(dir.path / "stopped.pdf"));
}

TEST_F(EbookSources, XpsGoesWherePdfGoes) {
    const std::string xps = xps_samples::MakeXps();
    if (xps.empty())
        GTEST_SKIP() << "no " << xps_samples::kFontPath;
    const fs::path source = dir.path / "sample.xps";
    std::ofstream(source, std::ios::binary) << xps;
    // One source goes to four kinds of output in a single task, so a failure in one document must
    // not keep the others from being written.
    const auto errors = Run({{source, 516, dir.path / "out.pdf", 513},
                             {source, 516, dir.path / "out.txt", 69},
                             {source, 516, dir.path / "pages" / "page.png", 1029},
                             {source, 516, dir.path / "out.docx", 65}},
                            60);
    const bool office = !conversion::FindOfficeProgram().empty();
    // Only the docx job depends on the office program. Without it, that job gives the one expected
    // error and the other three must still succeed.
    EXPECT_EQ(errors.size(), office ? 0u : 1u);
    EXPECT_EQ(PageTexts(dir.path / "out.pdf").size(), 2u);
    EXPECT_NE(testsupport::ReadFile(dir.path / "out.txt").find("Hello XPS"), std::string::npos);
    // Pages are written as separate images, with the page number, counted from 1, added to the
    // requested name: page.png becomes page_2.png.
    const QImage two(QString::fromStdString((dir.path / "pages" / "page_2.png").string()));
    ASSERT_FALSE(two.isNull());
    EXPECT_GT(two.width(), two.height());
    EXPECT_EQ(QColor(two.pixel(two.width() / 2, two.height() / 2)), QColor(0, 0, 255));
    // Its text flows into a word-processing document.
    EXPECT_EQ(fs::exists(dir.path / "out.docx"), office);
}
#endif

TEST_F(EbookSources, MobiBecomesPdfWithItsPageBreak) {
    if (conversion::FindOfficeProgram().empty())
        GTEST_SKIP() << "soffice is not installed";
    const fs::path source = dir.path / "book.mobi";
    std::ofstream(source, std::ios::binary)
        << mobi_samples::MakeMobi(mobi_samples::Book(webdoc_samples::kPng));
    ASSERT_TRUE(Run({{source, 74, dir.path / "book.pdf", 513}}, 300).empty());
    const auto pages = PageTexts(dir.path / "book.pdf");
    // This has to be an ASSERT, since the lines below index pages 0 and 1. More than two pages are
    // accepted because the layout may run longer.
    ASSERT_GE(pages.size(), 2u);
    EXPECT_NE(pages[0].find("Chapter One"), std::string::npos) << pages[0];
    // Absence from the first page is what proves the break; without it both chapters could share a
    // page.
    EXPECT_EQ(pages[0].find("Chapter Two starts"), std::string::npos) << pages[0];
    EXPECT_NE(pages[1].find("Chapter Two starts"), std::string::npos) << pages[1];
}

TEST_F(EbookSources, ProtectedOrHuffMobiIsASourceError) {
    // huff is copied before either field is changed, so each book differs from the valid one in a
    // single field.
    mobi_samples::Spec drm = mobi_samples::Book(webdoc_samples::kPng), huff = drm;
    drm.encryption = 2;
    huff.compression = 17480;
    std::ofstream(dir.path / "drm.mobi", std::ios::binary) << mobi_samples::MakeMobi(drm);
    std::ofstream(dir.path / "huff.mobi", std::ios::binary) << mobi_samples::MakeMobi(huff);
    using Errors = std::vector<std::vector<LONG>>;
    // Each error carries its code and then the document id. The second entry shows that the task
    // went on after document 1 failed.
    EXPECT_EQ(Run({{dir.path / "drm.mobi", 74, dir.path / "drm.pdf", 513},
                   {dir.path / "huff.mobi", 74, dir.path / "huff.pdf", 513}},
                  60),
              (Errors{{static_cast<LONG>(KIVCONV_E_PASSWORD), 1},
                      {static_cast<LONG>(KIVCONV_E_UNSUPPORTED), 2}}));
    EXPECT_FALSE(fs::exists(dir.path / "drm.pdf"));
    EXPECT_FALSE(fs::exists(dir.path / "huff.pdf"));
}

} // namespace
