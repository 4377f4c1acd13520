// A task the frame writes, read and run by the batch conversion service.
#include "app/extraction/FrameExtract.h"
#include "app/extraction/tests/ExtractTestEnv.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/com/Com.h"
#include "platform/skin/SkinButtons.h"
#include "platform/skin/SkinEdits.h"
#include "services/interfaces/OfficeConverter.h"
#include "services/officeconverter/ConvertTask.h"
#include "services/officeconverter/UniversalConverter.h"

#if __has_include(<zip.h>)
#include <zip.h>
// Set where the libzip header is found. The Word half of the test below is compiled under it;
// without it the task holds the PDF alone and one finished file is expected instead of two.
#define APPEXT_HAVE_ZIP 1
#endif

namespace {

namespace fs = std::filesystem;

// Counts the service's events on the thread that advised it.
class RunSink : public com::ObjectRoot, public com::SinkDispatch {
public:
    BEGIN_COM_MAP(RunSink)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY_IID(DIID__IKivOfficeUniversalConverterEvents, IDispatch)
    END_COM_MAP()

    HRESULT OnEvent(DISPID id, com::DispArgs& args) override {
        // Held for the whole event, because the getters below read the same fields from the test's
        // side.
        std::lock_guard lock(mutex_);
        if (id == DISPID_ConvOnComplete)
            complete_ = true;
        if (id == DISPID_ConvOnDestinationFileComplete) {
            LONG v = 0;
            args.GetLong(0, v);
            done_.push_back(v);
        }
        if (id == DISPID_ConvOnError) {
            LONG code = 0, doc = 0;
            args.GetLong(0, code);
            args.GetLong(1, doc);
            errors_.push_back({code, doc});
        }
        return S_OK;
    }
    // Alternates pumping the apartment with a look at the flag until the time is up, and answers
    // false on a timeout. The flag is never reset, so a sink serves one run: a second wait on it
    // would return true at once.
    bool PumpUntilComplete(int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            com::PumpApartment();
            {
                // Taken after the pump has returned: OnEvent locks this same non-recursive mutex
                // and may run inside the pump, so holding it across the pump could deadlock.
                std::lock_guard lock(mutex_);
                if (complete_)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::vector<LONG> Done() {
        std::lock_guard lock(mutex_);
        return done_;
    }
    std::vector<std::pair<LONG, LONG>> Errors() {
        std::lock_guard lock(mutex_);
        return errors_;
    }

private:
    std::mutex mutex_;
    bool complete_ = false;
    std::vector<LONG> done_;
    std::vector<std::pair<LONG, LONG>> errors_;
};

// The ramp touches row 0 alone, with red going from 0 to 252 (63 * 4), so the centre pixel that
// Pictures samples keeps the plain fill colour.
QImage Picture(QColor color) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    for (int x = 0; x < 64; ++x)
        image.setPixelColor(x, 0, QColor(x * 4, 0, 0)); // not flat, so it stays a picture
    return image;
}

// At 72 dots per inch one painter unit is one point, so both pictures fit on the A5 page one above
// the other. The painter is declared after the writer and so destroyed first, which ends the
// painting and completes the file before the caller reads it.
void MakePdf(const fs::path& path) {
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.drawImage(QRectF(20, 20, 64, 48), Picture(QColor(0, 200, 0)));
    painter.drawImage(QRectF(20, 120, 64, 48), Picture(QColor(0, 0, 200)));
}

// Pictures of a folder by their dominant colour.
struct Found {
    int greens = 0, blues = 0, files = 0;
};
// Files that QImage can't load are left out of every count. The error code overload makes a
// missing folder give all zeros instead of throwing, so the caller's expectation fails with a
// readable number.
Found Pictures(const fs::path& folder) {
    Found f;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        QImage image(QString::fromStdString(e.path().string()));
        if (image.isNull())
            continue;
        ++f.files;
        // The centre of a 64 by 48 picture, away from the red ramp. The limits leave room for
        // lossy recompression: a fill of (0, 200, 0) still counts as green when it comes back as
        // (10, 190, 12).
        const QColor c = image.pixelColor(32, 24);
        f.greens += c.green() > 150 && c.red() < 60 && c.blue() < 60;
        f.blues += c.blue() > 150 && c.red() < 60 && c.green() < 60;
    }
    return f;
}

class ExtractServiceTest : public extest::ScratchTest {
protected:
    // COM must be up before the objects are made, and the sink is advised before a test can call
    // Start, so no event of the run is missed.
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        converter_ = com::MakeObject<CKivOfficeUniversalConverter>();
        sink_ = com::MakeObject<RunSink>();
        ASSERT_EQ(com::Advise(static_cast<IKivOfficeUniversalConverter*>(converter_.Get()),
                              static_cast<IDispatch*>(sink_.Get()),
                              DIID__IKivOfficeUniversalConverterEvents, &cookie_),
                  S_OK);
        com::Bstr temp(Path("temp"));
        ASSERT_EQ(converter_->set_TempDirectory(temp), S_OK);
        frame_ = new TFrameExtract(nullptr);
    }
    // Also runs when SetUp stopped early, hence the null check. The converter is stopped before
    // the sink is taken off, and both references are dropped before CoUninitialize, since
    // releasing a COM object after that is not allowed.
    void TearDown() override {
        delete frame_;
        if (converter_) {
            converter_->Stop();
            com::Unadvise(static_cast<IKivOfficeUniversalConverter*>(converter_.Get()),
                          DIID__IKivOfficeUniversalConverterEvents, cookie_);
        }
        converter_ = nullptr;
        sink_ = nullptr;
        CoUninitialize();
        ScratchTest::TearDown();
    }

    com::ComPtr<CKivOfficeUniversalConverter> converter_;
    com::ComPtr<RunSink> sink_;
    DWORD cookie_ = 0;
    TFrameExtract* frame_ = nullptr;
};

// Goes the whole way: list, frame, task text, the service's own parser, conversion, and the
// pictures on disk. The folder names hold "&", "<" and ">" so that a mistake in escaping shows up
// as a wrong path.
TEST_F(ExtractServiceTest, TheServiceAcceptsTheTaskAndExtractsThePictures) {
    const fs::path in = MakeDir("in & out");
    MakePdf(in / "scan.pdf");
    const std::string empty = MakeFile("in & out/empty.pdf");
    CDocumentList list;
    TDocumentInfo* pdf = list.Add((in / "scan.pdf").string());
    pdf->SetSourceFormat(513);
    pdf->SetImageCount(2);
    TDocumentInfo* none = list.Add(empty); // no pictures: not in the task
    none->SetSourceFormat(513);
#ifdef APPEXT_HAVE_ZIP
    // Declared outside the inner block because libzip keeps a pointer to these bytes until the
    // archive is closed.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Picture(QColor(0, 200, 0)).save(&buffer, "PNG");
    }
    const fs::path docxPath = in / "report.docx";
    int err = 0;
    zip_t* za = zip_open(docxPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    const QByteArray xml("<w:document/>");
    // The last argument 0 of zip_source_buffer leaves the buffer with the caller, and the data is
    // read in zip_close. Both xml and png must therefore outlive that call.
    zip_file_add(za, "word/document.xml", zip_source_buffer(za, xml.constData(), xml.size(), 0), 0);
    zip_file_add(za, "word/media/image1.png", zip_source_buffer(za, png.constData(), png.size(), 0),
                 0);
    ASSERT_EQ(zip_close(za), 0);
    TDocumentInfo* docx = list.Add(docxPath.string());
    docx->SetSourceFormat(65);
    docx->SetImageCount(1);
#endif

    const std::string dest = MakeDir("pictures <all>");
    ASSERT_EQ(frame_->AddFolderPath(dest, true), 1);
    // AddFolderPath has just answered 1, the place right below the browse entry, so this chooses
    // the new folder.
    frame_->cmbExtractDestFolder->SetItemIndex(1);
    frame_->chExtractMakeFolder->SetChecked(true);
    const std::u16string task = frame_->BuildTaskXml(&list);

    std::string error;
    const auto parsed = officeconv::ParseTask(task, &error);
    ASSERT_TRUE(parsed) << error;
    // Stops the test before documents[0] is touched on an empty list.
    ASSERT_GE(parsed->documents.size(), 1u);
    EXPECT_EQ(parsed->documents[0].filename, (in / "scan.pdf").string());
    EXPECT_EQ(parsed->documents[0].destinations.at(0).filename, dest + "/scan/");
    EXPECT_EQ(parsed->documents[0].destinations.at(0).filetype, officeconv::kExtract);

    com::Bstr text(task);
    ASSERT_EQ(converter_->Start(text), S_OK);
    ASSERT_TRUE(sink_->PumpUntilComplete(120));
    EXPECT_TRUE(sink_->Errors().empty());
    const Found fromPdf = Pictures(fs::path(dest) / "scan");
    EXPECT_EQ(fromPdf.greens, 1);
    EXPECT_EQ(fromPdf.blues, 1);
    // The PDF without pictures was left out of the task, so no folder was made for it either.
    EXPECT_FALSE(fs::exists(fs::path(dest) / "empty"));
#ifdef APPEXT_HAVE_ZIP
    ASSERT_EQ(parsed->documents.size(), 2u);
    // One finished destination for the PDF and one for the Word file, whatever number of pictures
    // each gave.
    EXPECT_EQ(sink_->Done().size(), 2u);
    const Found fromDocx = Pictures(fs::path(dest) / "report");
    EXPECT_EQ(fromDocx.files, 1);
    EXPECT_EQ(fromDocx.greens, 1);
#else
    EXPECT_EQ(sink_->Done().size(), 1u);
#endif
}

} // namespace
