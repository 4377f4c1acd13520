// XPS pages through the libgxps plug-in: count, sizes, rendered pixels, the office-file object.
#include "platform/com/Com.h"
#include "services/interfaces/OfficeFile.h"
#include "services/officefile/FormatDetect.h"
#include "services/officefile/OfficeFile.h"
#include "services/officefile/PageEngine.h"
#include "services/officefile/tests/XpsSamples.h"

#include <gtest/gtest.h>

#include <QColor>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Writes a fresh sample package for each test into a directory named after the process id.
class XpsEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("officefile-xps-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string xps = xps_samples::MakeXps();
        // MakeXps returns nothing when its font file cannot be read. A skip in SetUp also skips
        // the test body, while TearDown still removes the directory.
        if (xps.empty())
            GTEST_SKIP() << "no " << xps_samples::kFontPath;
        std::ofstream(dir_ / "sample.xps", std::ios::binary) << xps;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Sample() const { return (dir_ / "sample.xps").string(); }
    fs::path dir_;
};

TEST_F(XpsEngineTest, PagesOfEveryDocumentWithTheirSizesAndColours) {
    // Starts as a failure so that S_OK below proves OpenXps has set it. The test of broken
    // packages starts from S_OK for the same reason.
    HRESULT hr = E_FAIL;
    auto engine = officefile::OpenXps(Sample(), &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(engine);
    // One page from each of the two fixed documents, numbered in one run across both.
    ASSERT_EQ(engine->PageCount(), 2);

    double w = 0, h = 0;
    ASSERT_TRUE(engine->PageSizeMm(0, w, h));
    // XPS units are 1/96 inch: 816 / 96 = 8.5 inches = 215.9 mm, and 1056 / 96 = 11 inches = 279.4
    // mm.
    EXPECT_NEAR(w, 215.9, 0.1);
    EXPECT_NEAR(h, 279.4, 0.1);
    ASSERT_TRUE(engine->PageSizeMm(1, w, h)); // size from the page itself
    EXPECT_NEAR(w, 279.4, 0.1);
    EXPECT_NEAR(h, 215.9, 0.1);
    // Pages count from 0, so index 2 is the first one past the end.
    EXPECT_FALSE(engine->PageSizeMm(2, w, h));

    // Half size: page units / 2.
    const QImage one = engine->Render(0, 408, 528);
    ASSERT_EQ(one.size(), QSize(408, 528));
    // Pixel (144, 120) is page point (288, 240), inside the rectangle from 96 to 480 across and 96
    // to 384 down. Pixel (300, 120) below is point (600, 240), beyond its right edge at 480.
    EXPECT_EQ(QColor(one.pixel(144, 120)), QColor(255, 0, 0)) << "inside the path";
    EXPECT_EQ(QColor(one.pixel(20, 20)), QColor(Qt::white)) << "paper";
    EXPECT_EQ(QColor(one.pixel(300, 120)), QColor(Qt::white)) << "right of the path";
    int ink = 0; // the line of text: baseline at y 300, 24 px high
    for (int y = 280; y < 300; ++y)
        for (int x = 48; x < 250; ++x)
            ink += qGray(one.pixel(x, y)) < 100;
    // The band holds 20 rows of 202 pixels, 4040 in all. A low bound proves that glyphs were drawn
    // without depending on their exact shapes.
    EXPECT_GT(ink, 150);
    int above = 0;
    // These rows lie between the rectangle, which ends at 384 / 2 = 192, and the text. Pure red
    // has a qGray of 87 and would count as dark, so the band must stay below the rectangle.
    for (int y = 230; y < 270; ++y)
        for (int x = 48; x < 250; ++x)
            above += qGray(one.pixel(x, y)) < 100;
    EXPECT_EQ(above, 0);

    const QImage two = engine->Render(1, 528, 408);
    ASSERT_EQ(two.size(), QSize(528, 408));
    // The centre is page point (528, 408), inside the blue rectangle; pixel (10, 10) is point (20,
    // 20), outside its edge at 100.
    EXPECT_EQ(QColor(two.pixel(264, 204)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(two.pixel(10, 10)), QColor(Qt::white));
    // A page past the end or a zero width gives a null image.
    EXPECT_TRUE(engine->Render(2, 10, 10).isNull());
    EXPECT_TRUE(engine->Render(0, 0, 10).isNull());
}

TEST_F(XpsEngineTest, BrokenPackagesAreRefused) {
    // The first case is not a readable zip at all. The second is a proper zip, but has no content
    // types and no relationships that lead to the sequence.
    const std::pair<const char*, std::string> cases[] = {
        {"garbage.xps", "PK\x03\x04 not a package"},
        {"empty.xps", webdoc_samples::MakeZip({{"FixedDocumentSequence.fdseq", "<x/>"}})},
    };
    for (const auto& [name, bytes] : cases) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        HRESULT hr = S_OK;
        EXPECT_FALSE(officefile::OpenXps((dir_ / name).string(), &hr)) << name;
        EXPECT_EQ(hr, KIV_E_UNSUPPORTED) << name;
    }
    // A file that does not exist gives the same code as a broken one.
    HRESULT hr = S_OK;
    EXPECT_FALSE(officefile::OpenXps((dir_ / "missing.xps").string(), &hr));
    EXPECT_EQ(hr, KIV_E_UNSUPPORTED);
}

// The office-file object finds the format by content and reads the pages without LibreOffice.
TEST_F(XpsEngineTest, OfficeFileOpensXps) {
    fs::copy_file(Sample(), dir_ / "sample.bin");
    LONG format = 0;
    ASSERT_EQ(officefile::DetectFormatOfFile((dir_ / "sample.bin").string(), &format), S_OK);
    EXPECT_EQ(format, KIV_FMT_XPS);

    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        auto file = com::MakeObject<CKivOfficeFile>();
        com::Bstr path((dir_ / "sample.bin").string());
        ASSERT_EQ(file->OpenFile(path.Get(), nullptr), S_OK);
        ASSERT_EQ(file->StartParse(), S_OK);
        VARIANT_BOOL complete = VARIANT_FALSE;
        // At most 300 waits of 20 ms, six seconds in all.
        for (int i = 0; i < 300 && complete != VARIANT_TRUE; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            file->get_IsParseFileComplete(&complete);
        }
        ASSERT_EQ(complete, VARIANT_TRUE);
        LONG count = 0;
        EXPECT_EQ(file->GetPageCount(&count), S_OK);
        EXPECT_EQ(count, 2);
        double w = 0, h = 0;
        // Page 1 is the second, landscape page: 1056 units wide is 279.4 mm, 816 high is 215.9 mm.
        EXPECT_EQ(file->GetPageSize(1, &w, &h), S_OK);
        EXPECT_NEAR(w, 279.4, 0.1);
        EXPECT_NEAR(h, 215.9, 0.1);
        file->CloseFile();
    }
    CoUninitialize();
}

} // namespace
