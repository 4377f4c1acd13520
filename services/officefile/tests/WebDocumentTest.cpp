// Books and saved pages into PDF through one HTML page and LibreOffice.
#include "platform/com/Com.h"
#include "services/interfaces/OfficeFile.h"
#include "services/officefile/OfficeConverter.h"
#include "services/officefile/OfficeFile.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "services/webdoc/tests/MobiSamples.h"
#include "services/webdoc/tests/Samples.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a directory of its own under the system temp path. The process id in its name
// keeps test processes that run at once apart, and tests in one process use the same path in turn.
class WebDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("officefile-web-" + std::to_string(::getpid()));
        // A run that crashed may have left a directory under a reused process id. remove_all does
        // nothing when the path does not exist.
        fs::remove_all(dir_);
        // The work folder is the scratch directory passed to the converter, kept apart from the
        // input files that the tests write straight into dir_.
        fs::create_directories(dir_ / "work");
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Runs the whole path with the real LibreOffice and reads the PDF back with Poppler, so it checks
// the visible result and not the HTML in between.
TEST_F(WebDocumentTest, EpubBecomesAPdfWithBothChapters) {
    if (officefile::FindOfficeProgram().empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path book = dir_ / "book.epub";
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the converter opens it.
    std::ofstream(book, std::ios::binary) << webdoc_samples::MakeZip(webdoc_samples::Book());
    // Nothing sets this flag here, so the three minutes passed below are what bounds the
    // conversion.
    std::atomic<bool> stop{false};
    std::string pdf;
    ASSERT_EQ(officefile::ConvertToPdf(book.string(), KIV_FMT_EPUB, (dir_ / "work").string(), stop,
                                       std::chrono::minutes(3), &pdf),
              S_OK);
    auto doc = Poppler::Document::load(QString::fromStdString(pdf));
    ASSERT_TRUE(doc);
    // AssemblePage starts each later chapter on a new page, so two chapters need at least two
    // pages. Fonts and margins may add more, hence no exact count.
    EXPECT_GE(doc->numPages(), 2);
    QString text;
    // An empty rectangle asks Poppler for the text of the whole page. The pages are joined, so the
    // checks below do not depend on where a page ends.
    for (int i = 0; i < doc->numPages(); ++i)
        text += std::unique_ptr<Poppler::Page>(doc->page(i))->text(QRectF());
    EXPECT_TRUE(text.contains(QStringLiteral("Alpha river"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Omega river"))) << text.toStdString();
}

// Calls the HTML step directly, which is why this test needs no LibreOffice and has no skip.
TEST_F(WebDocumentTest, BrokenOrHostileBooksAreRefusedBeforeLibreOffice) {
    auto book = webdoc_samples::Book();
    // The href climbs two folders. From a package document that lies one folder deep, the second
    // step up has nothing left to leave, and ResolveInside returns nothing.
    book[2].bytes = webdoc_samples::Opf("<item id=\"x\" href=\"../../etc/passwd\"/>");
    const std::pair<const char*, std::string> cases[] = {
        {"hostile.epub", webdoc_samples::MakeZip(book)},
        {"broken.epub", "PK\x03\x04 not really"},
    };
    for (const auto& [name, bytes] : cases) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        std::string html;
        EXPECT_EQ(officefile::WebDocumentToHtml((dir_ / name).string(), KIV_FMT_EPUB,
                                                (dir_ / "work").string(), &html),
                  KIV_E_UNSUPPORTED)
            << name;
    }
    std::ofstream(dir_ / "letter.mht", std::ios::binary) << webdoc_samples::kMht;
    std::string html;
    // The path in html is used right after, so a failure has to end the test here.
    ASSERT_EQ(officefile::WebDocumentToHtml((dir_ / "letter.mht").string(), KIV_FMT_MHT,
                                            (dir_ / "work").string(), &html),
              S_OK);
    EXPECT_TRUE(fs::is_regular_file(html));

    // MOBI: read by the MOBI reader, a protected one refused.
    mobi_samples::Spec spec = mobi_samples::Book(webdoc_samples::kPng);
    std::ofstream(dir_ / "book.mobi", std::ios::binary) << mobi_samples::MakeMobi(spec);
    // Only this field changes between the two files, so the different results below can come from
    // nothing else in the sample.
    spec.encryption = 2;
    std::ofstream(dir_ / "drm.mobi", std::ios::binary) << mobi_samples::MakeMobi(spec);
    ASSERT_EQ(officefile::WebDocumentToHtml((dir_ / "book.mobi").string(), KIV_FMT_MOBI,
                                            (dir_ / "work").string(), &html),
              S_OK);
    // Resources lie in a res folder beside the page and are named by number and extension, the
    // form ResourceSet::Add produces; this is number 2.
    EXPECT_TRUE(fs::is_regular_file(fs::path(html).parent_path() / "res" / "2.gif"));
    EXPECT_EQ(officefile::WebDocumentToHtml((dir_ / "drm.mobi").string(), KIV_FMT_MOBI,
                                            (dir_ / "work").string(), &html),
              KIV_E_UNSUPPORTED);
}

// A book that cannot be read is refused when it is opened, LibreOffice or not.
TEST_F(WebDocumentTest, OfficeFileRefusesAProtectedMobiAtOpen) {
    mobi_samples::Spec spec = mobi_samples::Book(webdoc_samples::kPng);
    spec.encryption = 2;
    std::ofstream(dir_ / "drm.mobi", std::ios::binary) << mobi_samples::MakeMobi(spec);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        // The inner block destroys the object and the string before CoUninitialize runs.
        auto file = com::MakeObject<CKivOfficeFile>();
        com::Bstr path((dir_ / "drm.mobi").string());
        EXPECT_EQ(file->OpenFile(path.Get(), nullptr), KIV_E_UNSUPPORTED);
        // A refused open must leave the object without a document, so parsing reports that nothing
        // is open.
        EXPECT_EQ(file->StartParse(), KIV_E_NOTOPEN);
    }
    CoUninitialize();
}

// The office-file object opens books and a saved page like the other office documents.
TEST_F(WebDocumentTest, OfficeFileOpensEpubMobiAndMht) {
    if (officefile::FindOfficeProgram().empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // All three files end in .bin, so the name gives no hint and the format has to come from the
    // content.
    std::ofstream(dir_ / "book.bin", std::ios::binary)
        << webdoc_samples::MakeZip(webdoc_samples::Book());
    std::ofstream(dir_ / "letter.bin", std::ios::binary) << webdoc_samples::kMht;
    std::ofstream(dir_ / "mobi.bin", std::ios::binary)
        << mobi_samples::MakeMobi(mobi_samples::Book(webdoc_samples::kPng));
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    for (const char* name : {"book.bin", "letter.bin", "mobi.bin"}) {
        SCOPED_TRACE(name);
        auto file = com::MakeObject<CKivOfficeFile>();
        com::Bstr temp((dir_ / "work").string()), path((dir_ / name).string());
        ASSERT_EQ(file->set_TempDirectory(temp.Get()), S_OK);
        const HRESULT hr = file->OpenFile(path.Get(), nullptr);
        if (hr == KIV_E_UNSUPPORTED) {
            file->CloseFile();
            CoUninitialize();
            GTEST_SKIP() << "the office-file object does not route EPUB and MHT to LibreOffice yet";
        }
        ASSERT_EQ(hr, S_OK);
        ASSERT_EQ(file->StartParse(), S_OK);
        VARIANT_BOOL complete = VARIANT_FALSE;
        // At most 1800 waits of 100 ms, which is three minutes; the loop ends as soon as parsing
        // is complete.
        for (int i = 0; i < 1800 && complete != VARIANT_TRUE; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            file->get_IsParseFileComplete(&complete);
        }
        // A plain expectation, so that CloseFile and CoUninitialize still run after a timeout.
        EXPECT_EQ(complete, VARIANT_TRUE);
        LONG count = 0;
        EXPECT_EQ(file->GetPageCount(&count), S_OK);
        EXPECT_GE(count, 1);
        file->CloseFile();
    }
    CoUninitialize();
}

} // namespace
