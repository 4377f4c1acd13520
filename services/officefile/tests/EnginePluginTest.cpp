// The module's plug-ins: a missing, broken or wrong plug-in is a clear error and no crash, and
// one put in place afterwards is found on the next document.
#include "services/officefile/EnginePlugin.h"
#include "platform/com/Com.h"
#include "services/conversion/tests/PdfBytes.h"
#include "services/interfaces/OfficeFile.h"
#include "services/officefile/OfficeConverter.h"
#include "services/officefile/OfficeFile.h"

#include <gtest/gtest.h>

#include <QColor>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One A4 page filled with red, no fonts.
std::string RedPagePdf() {
    const std::string content = "1 0 0 rg 0 0 595 842 re f\n";
    return testsupport::PdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    });
}

class EnginePluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of each test's own: a library once loaded stays known by its path.
        dir_ = fs::temp_directory_path() /
               ("officefile-plugins-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "engines");
        std::ofstream(dir_ / "red.pdf", std::ios::binary) << RedPagePdf();
        setenv("FOLIOPORT_OFFICEFILE_ENGINES", (dir_ / "engines").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("FOLIOPORT_OFFICEFILE_ENGINES");
        fs::remove_all(dir_);
    }
    fs::path Plugin(const std::string& kind) const {
        return dir_ / "engines" / ("officefile_" + kind + ".so");
    }
    static fs::path Built(const std::string& kind) {
        return fs::path(OFFICEFILE_ENGINES_DIR) / ("officefile_" + kind + ".so");
    }
    fs::path dir_;
};

TEST_F(EnginePluginTest, MissingBrokenOrWrongPluginIsRefusedWithAReason) {
    std::ofstream(dir_ / "not-a-library.so") << "not a shared library";
    struct Case {
        const char* what;
        fs::path source; // what is put in place as the PDF plug-in; empty: nothing
        const char* said;
    };
    const Case cases[] = {
        {"missing", {}, "No such file"},
        {"not a library", dir_ / "not-a-library.so", "officefile_pdf.so"},
        {"a library that is no engine", Built("pdfimages"), "not a pdf engine"},
        {"another format's plug-in", Built("xps"), "not a pdf engine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.source.empty() && !fs::exists(c.source))
            continue; // a format this build has no plug-in for
        fs::remove(Plugin("pdf"));
        if (!c.source.empty())
            fs::copy_file(c.source, Plugin("pdf"));
        ::testing::internal::CaptureStderr();
        HRESULT hr = S_OK;
        EXPECT_FALSE(officefile::OpenPdf((dir_ / "red.pdf").string(), std::string(), &hr));
        EXPECT_EQ(hr, KIV_E_ENGINE);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("no pdf engine"), std::string::npos) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }

    // The other plug-in formats likewise.
    ::testing::internal::CaptureStderr();
    HRESULT djvu = S_OK, xps = S_OK;
    EXPECT_FALSE(officefile::OpenDjvu((dir_ / "red.pdf").string(), &djvu));
    EXPECT_FALSE(officefile::OpenXps((dir_ / "red.pdf").string(), &xps));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(djvu, KIV_E_ENGINE);
    EXPECT_EQ(xps, KIV_E_ENGINE);

    // Without the LibreOffice glue office documents are answered as without LibreOffice, and
    // without the print plug-in there is no printing.
    ::testing::internal::CaptureStderr();
    const std::string docx = (dir_ / "letter.docx").string();
    std::string pdf;
    std::atomic<bool> stop{false};
    EXPECT_EQ(officefile::FindOfficeProgram(), "");
    EXPECT_EQ(officefile::ConvertToPdf(docx, KIV_FMT_DOCX, dir_.string(), stop,
                                       std::chrono::seconds(5), &pdf),
              KIV_E_ENGINE);
    EXPECT_EQ(officefile::CheckWebDocument(docx, KIV_FMT_EPUB), KIV_E_ENGINE);
    EXPECT_FALSE(officefile::IsWebDocument(KIV_FMT_EPUB));
    EXPECT_FALSE(officefile::BookConverterAvailable());
    EXPECT_EQ(officefile::LoadPrinting(), nullptr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no office engine"), std::string::npos) << said;
    EXPECT_NE(said.find("officefile_print.so"), std::string::npos) << said;

    // The office-file object refuses the document when it is opened.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        auto file = com::MakeObject<CKivOfficeFile>();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(file->OpenFile(com::Bstr((dir_ / "red.pdf").string()).Get(), nullptr),
                  KIV_E_ENGINE);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(file->StartParse(), KIV_E_NOTOPEN);
        LONG count = -1;
        EXPECT_EQ(file->GetPageCount(&count), KIV_E_NOTOPEN);
    }
    CoUninitialize();
}

// A failed load is not kept: the plug-in put in place later draws the page.
TEST_F(EnginePluginTest, PluginPutInPlaceLaterIsFound) {
    HRESULT hr = S_OK;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(officefile::OpenPdf((dir_ / "red.pdf").string(), std::string(), &hr));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(hr, KIV_E_ENGINE);

    fs::copy_file(Built("pdf"), Plugin("pdf"));
    auto engine = officefile::OpenPdf((dir_ / "red.pdf").string(), std::string(), &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->PageCount(), 1);
    const QImage page = engine->Render(0, 60, 85);
    ASSERT_EQ(page.size(), QSize(60, 85));
    EXPECT_EQ(QColor(page.pixel(30, 40)), QColor(255, 0, 0));

    // Its image counter is not there: the count is 0, with a reason, and nothing breaks.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(engine->ImagesCount(), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("officefile_pdfimages.so"), std::string::npos) << said;
}

} // namespace
