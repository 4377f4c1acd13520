// The office-file service through its registration, as the program uses it.
#include "services/interfaces/OfficeFile.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Object.h"
#include "platform/com/Variant.h"
#include "services/mediacore/MediaCore.h"
#include "services/officefile/tests/OfficeFileTestSupport.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using com::ComPtr;
using namespace std::chrono_literals;

// Qt starts processes with a raw clone that ThreadSanitizer does not see; it then reports
// the joined parse thread's hand-over as a race. The conversions are checked by the other
// builds.
#if defined(__SANITIZE_THREAD__)
#define SKIP_ENGINE_PROCESS_UNDER_TSAN()                                                           \
    GTEST_SKIP() << "LibreOffice runs are not checked under ThreadSanitizer"
#else
// GTEST_SKIP returns from the function it stands in, so this belongs in the test body itself and
// not in a helper. The empty form is still a statement and takes the semicolon.
#define SKIP_ENGINE_PROCESS_UNDER_TSAN() (void)0
#endif

// How long a stop may take to end a conversion: the library checks it between nodes, but
// not while the book is being parsed, which runs several times slower under a sanitizer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::chrono::seconds kStopLatency{5};
#else
constexpr std::chrono::seconds kStopLatency{1};
#endif

namespace {

using officefiletest::Near;
using officefiletest::RegisterModules;

QGuiApplication* App() {
    return officefiletest::App("officefile_tests");
}

// Records the events it receives and the thread each arrived on.
class EventSink : public com::ObjectRoot, public com::SinkDispatch {
public:
    // The second entry answers a query for the event interface's own id with the same IDispatch,
    // which lets the sink be connected under that id.
    BEGIN_COM_MAP(EventSink)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY_IID(DIID__IKivOfficeFileEvents, IDispatch)
    END_COM_MAP()

    struct Event {
        DISPID id;
        // An argument that cannot be read as a LONG is kept as -1, so positions and the number of
        // arguments stay right.
        std::vector<LONG> args;
        std::thread::id thread;
    };

    // Notes the thread before taking the lock and always succeeds, so the sink never disturbs the
    // sender.
    HRESULT OnEvent(DISPID id, com::DispArgs& args) override {
        Event e{id, {}, std::this_thread::get_id()};
        for (UINT i = 0; i < args.Count(); ++i) {
            LONG v = 0;
            e.args.push_back(SUCCEEDED(args.GetLong(i, v)) ? v : -1);
        }
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
        return S_OK;
    }

    // Returns a copy, so callers can walk through it without holding the lock while further events
    // arrive.
    std::vector<Event> Events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    size_t Count(DISPID id) {
        size_t n = 0;
        // Works on the copy from Events(), so the mutex is not held while counting.
        for (const Event& e : Events())
            n += e.id == id;
        return n;
    }

private:
    std::mutex mutex_;
    std::vector<Event> events_;
};

// The FictionBook converter library sits a layer above this service; its module is there when
// the whole tree is built.
bool HaveBookConverter() {
    // Decides both which modules are registered and which book tests run, so the two cannot
    // disagree.
    return fs::exists(FB2PORTER_MODULE);
}

// The suite shares one temporary folder, which holds the registry, the fixtures and the service's
// own temporary files. Each test gets a fresh office-file object. Events come through a sink that
// a test connects with Advise before parsing, and they are delivered while the test's thread
// pumps.
class OfficeFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        App();
        char dir[] = "/tmp/officefileXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
        // Comes before the registration, which would otherwise not go to the test's own registry.
        setenv("FOLIOPORT_REGISTRY", (root_ / "registry").c_str(), 1);
        std::vector<const char*> modules = {MEDIACORE_MODULE, OFFICEFILE_MODULE};
        // The book converter's modules are registered just when its library was built, since a
        // missing module would fail the whole suite.
        if (HaveBookConverter()) {
            modules.push_back(ZIPEXTRACTOR_MODULE);
            modules.push_back(FB2PORTER_MODULE);
        }
        ASSERT_NO_FATAL_FAILURE(RegisterModules(modules));
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_EQ(com::CreateInstance(CLSID_CKivOfficeFile, file_), S_OK);
        // The service's working files go below the test folder, where DocxThroughLibreOffice looks
        // for leftovers.
        ASSERT_EQ(file_->set_TempDirectory(com::Bstr(root_.string()).Get()), S_OK);
    }
    void TearDown() override {
        // The sink is disconnected while the object still exists, then the object is released, and
        // COM ends last. There is no CloseFile here, so a parse still running is ended by the
        // release itself.
        Unadvise();
        file_.Reset();
        CoUninitialize();
    }

    void Advise() {
        sink_ = com::MakeObject<EventSink>();
        // The cookie names this connection and is needed to break it again in Unadvise.
        ASSERT_EQ(com::Advise(file_.Get(), static_cast<IDispatch*>(sink_.Get()),
                              DIID__IKivOfficeFileEvents, &cookie_),
                  S_OK);
    }

    void Unadvise() {
        // Makes the call harmless for tests that never connected a sink and for the first use by
        // ParseWithoutError.
        if (!sink_)
            return;
        com::Unadvise(file_.Get(), DIID__IKivOfficeFileEvents, cookie_);
        sink_ = nullptr;
    }

    // Pumps this thread's apartment until parsing ended and its last event arrived.
    bool PumpUntilParsed(std::chrono::seconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            // The events reach the sink inside this call. Merely sleeping would wait in vain.
            com::PumpApartment();
            if (sink_->Count(DISPID_KivOnCompleteParseFile) || sink_->Count(DISPID_KivOnError))
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    HRESULT Open(const fs::path& p, const char* password = nullptr) {
        // No password is passed on as a null string and not as an empty one. The protected PDF
        // test relies on this to have the password from set_Password used. The Bstr is declared
        // apart so that it outlives the call.
        com::Bstr pw(password ? password : "");
        return file_->OpenFile(com::Bstr(p.string()).Get(), password ? pw.Get() : nullptr);
    }

    // Opens the file with a fresh event sink and parses it through the office engine to the
    // end without an error event.
    void ParseWithoutError(const fs::path& p, LONG* count) {
        // A new sink forgets the events of an earlier file; an old completion event would end the
        // wait at once.
        Unadvise();
        Advise();
        ASSERT_EQ(Open(p), S_OK);
        ASSERT_EQ(file_->StartParse(), S_OK);
        // Starting LibreOffice can take long, hence a limit far above that of the PDF tests.
        ASSERT_TRUE(PumpUntilParsed(180s));
        ASSERT_EQ(sink_->Count(DISPID_KivOnError), 0u);
        ASSERT_EQ(file_->GetPageCount(count), S_OK);
    }

    // BGRA of a pixel of a frame (top-down rows).
    static QColor Pixel(IUnknown* unknown, int x, int y) {
        // The caller passes a real frame and a point inside it; neither is checked here.
        ComPtr<IKivUncompressedVideoFrame> f;
        unknown->QueryInterface(IID_IKivUncompressedVideoFrame, reinterpret_cast<void**>(&f));
        BYTE* plane = nullptr;
        LONG stride = 0;
        f->get_Plane(0, &plane);
        f->get_Stride(0, &stride);
        // Rows are stride bytes apart and pixels 4 bytes. The bytes lie as blue, green, red, while
        // QColor takes red first, hence 2, 1, 0.
        const BYTE* p = plane + y * stride + x * 4;
        return QColor(p[2], p[1], p[0]);
    }
    static std::pair<LONG, LONG> FrameSize(IUnknown* unknown) {
        ComPtr<IKivUncompressedVideoFrame> f;
        unknown->QueryInterface(IID_IKivUncompressedVideoFrame, reinterpret_cast<void**>(&f));
        LONG w = 0, h = 0;
        f->get_Width(&w);
        f->get_Height(&h);
        return {w, h};
    }

    // Three pages: red A4, blue A4, green A5.
    static fs::path MakePdf(const char* name) {
        // Lies in the suite's folder, so it works once SetUpTestSuite has made that folder.
        const fs::path p = root_ / name;
        QPdfWriter writer(QString::fromStdString(p.string()));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72);
        QPainter painter(&writer);
        const QColor colours[] = {Qt::red, Qt::blue, Qt::green};
        for (int i = 0; i < 3; ++i) {
            // The size has to change before newPage() to apply to the third page.
            if (i == 2)
                writer.setPageSize(QPageSize(QPageSize::A5));
            if (i > 0)
                writer.newPage();
            // Width and height are read for each page because the A5 page is smaller.
            painter.fillRect(QRect(0, 0, writer.width(), writer.height()), colours[i]);
        }
        // The PDF is complete once the painter ends, so the path can be opened right after the
        // return.
        painter.end();
        return p;
    }

    static fs::path root_;
    ComPtr<IKivOfficeFile> file_;
    // Stays null until Advise; PumpUntilParsed uses it without a check.
    com::ComPtr<EventSink> sink_;
    DWORD cookie_ = 0;
};

fs::path OfficeFileTest::root_;

using Size = std::pair<LONG, LONG>;

} // namespace

TEST_F(OfficeFileTest, FormatCheckerThroughRegistration) {
    ComPtr<IKivOfficeFormatChecker> checker;
    ASSERT_EQ(com::CreateInstance(CLSID_CKivOfficeFormatChecker, checker), S_OK);
    const fs::path pdf = MakePdf("checker.pdf");
    // A PDF under a DOCX name, so an answer taken from the extension would be wrong.
    const fs::path renamed = root_ / "checker.docx";
    fs::copy_file(pdf, renamed, fs::copy_options::overwrite_existing);
    LONG code = 0;
    EXPECT_EQ(checker->GetFileFormat(com::Bstr(renamed.string()).Get(), &code), S_OK);
    EXPECT_EQ(code, KIV_FMT_PDF);
    std::ofstream(root_ / "empty.pdf").close();
    EXPECT_EQ(checker->GetFileFormat(com::Bstr((root_ / "empty.pdf").string()).Get(), &code),
              KIV_E_UNSUPPORTED);
    // The variable held KIV_FMT_PDF before, so the failing call has reset it.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(checker->GetFileFormat(nullptr, &code), E_INVALIDARG);
}

TEST_F(OfficeFileTest, PdfParsedWithEventsOnTheAdvisingThread) {
    Advise();
    ASSERT_EQ(Open(MakePdf("three.pdf")), S_OK);
    LONG perms = 0;
    EXPECT_EQ(file_->get_Permissions(&perms), S_OK);
    EXPECT_EQ(perms & KIV_PERM_PRINT, KIV_PERM_PRINT);
    LONG count = -1;
    EXPECT_EQ(file_->GetPageCount(&count), S_OK);
    // The count is that of the pages parsed so far. Before the parse it is a valid 0 and not an
    // error.
    EXPECT_EQ(count, 0); // nothing parsed yet

    ASSERT_EQ(file_->StartParse(), S_OK);
    // A second start is not an error: S_FALSE says that the parse was already started.
    EXPECT_EQ(file_->StartParse(), S_FALSE);
    // Events wait for this thread to pump.
    std::this_thread::sleep_for(50ms);
    // 50 ms may well be enough to parse such a file, but the events stay queued until this thread
    // pumps.
    EXPECT_TRUE(sink_->Events().empty());
    ASSERT_TRUE(PumpUntilParsed(30s));

    const auto events = sink_->Events();
    // The pages are parsed on another thread, yet the sink must be called on the one that
    // connected it.
    for (const auto& e : events)
        EXPECT_EQ(e.thread, std::this_thread::get_id());
    EXPECT_EQ(sink_->Count(DISPID_KivOnCompleteParsePage), 3u);
    EXPECT_EQ(sink_->Count(DISPID_KivOnCompleteParseFile), 1u);
    EXPECT_EQ(sink_->Count(DISPID_KivOnError), 0u);
    std::vector<LONG> progress;
    for (const auto& e : events)
        if (e.id == DISPID_KivOnProgressParseFile) {
            // The second of the three arguments is the progress, which has to rise from page to
            // page and end at the full value.
            ASSERT_EQ(e.args.size(), 3u);
            progress.push_back(e.args[1]);
        }
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_LT(progress[0], progress[1]);
    EXPECT_EQ(progress[2], KIV_PROGRESS_FULL);
    // Completion comes last, so a client may take it as the end of all events for the file.
    EXPECT_EQ(events.back().id, DISPID_KivOnCompleteParseFile);

    VARIANT_BOOL complete = VARIANT_FALSE;
    EXPECT_EQ(file_->get_IsParseFileComplete(&complete), S_OK);
    EXPECT_EQ(complete, VARIANT_TRUE);
    EXPECT_EQ(file_->GetPageCount(&count), S_OK);
    EXPECT_EQ(count, 3);

    double w = 0, h = 0;
    EXPECT_EQ(file_->GetPageSize(0, &w, &h), S_OK);
    // Sizes are in millimetres. A PDF counts in points, and 595 points are 209.9 mm, hence the
    // tolerance.
    EXPECT_NEAR(w, 210, 1);
    EXPECT_NEAR(h, 297, 1);
    EXPECT_EQ(file_->GetPageSize(2, &w, &h), S_OK);
    EXPECT_NEAR(w, 148, 1);
    EXPECT_NEAR(h, 210, 1);
    EXPECT_EQ(file_->GetPageSize(3, &w, &h), KIV_E_PAGE);

    // Pages at the set size.
    ASSERT_EQ(file_->set_Width(120), S_OK);
    ASSERT_EQ(file_->set_Height(170), S_OK);
    ASSERT_EQ(file_->set_ResizeMode(KIV_RESIZE_EXACT), S_OK);
    const QColor colours[] = {Qt::red, Qt::blue, Qt::green};
    for (LONG page = 0; page < 3; ++page) {
        ComPtr<IUnknown> frame;
        ASSERT_EQ(file_->ReadPage(page, &frame), S_OK);
        EXPECT_EQ(FrameSize(frame.Get()), (Size{120, 170}));
        EXPECT_TRUE(Near(Pixel(frame.Get(), 60, 85), colours[page])) << page;
        // The point near the corner shows that the page fills the frame with no white border.
        EXPECT_TRUE(Near(Pixel(frame.Get(), 2, 2), colours[page])) << page;
    }
    ComPtr<IUnknown> none;
    EXPECT_EQ(file_->ReadPage(3, &none), KIV_E_PAGE);
    EXPECT_EQ(file_->ReadPage(-1, &none), KIV_E_PAGE);

    // Drawn into a frame of another shape: fitted, centred, white around.
    ComPtr<IKivUncompressedVideoFrame> target;
    ASSERT_EQ(com::CreateInstance(CLSID_CKivUncompressedVideoFrame, target), S_OK);
    // Strides follow from the width and colour space, and the implied buffer size from the strides
    // and height, so the order of these calls matters.
    target->set_Width(200);
    target->set_Height(100);
    target->set_ColorSpace(KIV_CS_BGRA32);
    target->SetDefaultStrides();
    ASSERT_EQ(target->AllocateBuffer(KIV_IMPLIED_SIZE), S_OK);
    ASSERT_EQ(file_->DrawPage(1, target.Get()), S_OK);
    // A4 fitted to a height of 100 is about 71 wide and centred from 65 to 135: x = 100 is on the
    // page, x = 5 beside it.
    EXPECT_TRUE(Near(Pixel(target.Get(), 100, 50), Qt::blue));
    EXPECT_TRUE(Near(Pixel(target.Get(), 5, 50), Qt::white));

    com::Variant images;
    EXPECT_EQ(file_->GetAdditionalParam(com::Bstr("ImagesCount").Get(), &images), S_OK);
    EXPECT_EQ(images.vt, VT_I4);
    // The pages are painted as filled rectangles, so the PDF holds no images.
    EXPECT_EQ(images.lVal, 0);
    // No settings: refused before anything is drawn (printing itself: OfficeFilePrintTest).
    EXPECT_EQ(file_->PrintPage(0, nullptr, nullptr), E_INVALIDARG);

    EXPECT_EQ(file_->CloseFile(), S_OK);
    // After closing, the calls say that nothing is open, where a freshly opened file would answer
    // 0 pages.
    EXPECT_EQ(file_->GetPageCount(&count), KIV_E_NOTOPEN);
    EXPECT_EQ(file_->StartParse(), KIV_E_NOTOPEN);
}

TEST_F(OfficeFileTest, StopAndReleaseWhileParsing) {
    Advise();
    ASSERT_EQ(Open(MakePdf("stop.pdf")), S_OK);
    // Suspending before the start makes the outcome certain: the parse thread waits before its
    // first page however fast it is.
    ASSERT_EQ(file_->SuspendParse(), S_OK);
    ASSERT_EQ(file_->StartParse(), S_OK);
    std::this_thread::sleep_for(20ms);
    LONG count = -1;
    file_->GetPageCount(&count);
    EXPECT_EQ(count, 0); // suspended before the first page
    EXPECT_EQ(file_->StopParse(), S_OK);
    // Resuming after a stop is accepted and must not bring the parse back to life.
    EXPECT_EQ(file_->ResumeParse(), S_OK);
    EXPECT_EQ(file_->CloseFile(), S_OK);
    // Delivers whatever was still queued, so the count of 0 below is not just a matter of events
    // left waiting.
    com::PumpApartment();
    EXPECT_EQ(sink_->Count(DISPID_KivOnCompleteParseFile), 0u);

    // Released with the parse running: the object stops and joins its thread.
    ASSERT_EQ(Open(MakePdf("stop2.pdf")), S_OK);
    // The test ends here on purpose, and TearDown releases the object in the middle of the parse.
    ASSERT_EQ(file_->StartParse(), S_OK);
}

// Pages are read from another thread while the parse thread adds them.
TEST_F(OfficeFileTest, PagesReadWhileParsing) {
    Advise();
    ASSERT_EQ(Open(MakePdf("concurrent.pdf")), S_OK);
    // Small pages draw fast, which gives the reader more passes while pages are being added.
    file_->set_Width(40);
    file_->set_Height(56);
    std::atomic<bool> done{false};
    std::atomic<int> read{0};
    std::thread reader([&] {
        while (!done) {
            // A last full pass follows the end of parsing.
            VARIANT_BOOL complete = VARIANT_FALSE;
            // The flag is read before the count. If it is already set, the count below covers all
            // the pages; the other way round, a page added in between could be missed.
            file_->get_IsParseFileComplete(&complete);
            LONG count = 0;
            file_->GetPageCount(&count);
            for (LONG page = 0; page < count; ++page) {
                ComPtr<IUnknown> frame;
                double w = 0, h = 0;
                // A page included in the count must be readable at once, even while later ones are
                // still being added.
                if (file_->ReadPage(page, &frame) == S_OK &&
                    file_->GetPageSize(page, &w, &h) == S_OK)
                    ++read;
            }
            if (complete)
                break;
        }
    });
    ASSERT_EQ(file_->StartParse(), S_OK);
    // The result is kept and checked after the join: leaving the test with the reader still
    // joinable would end the whole program.
    const bool parsed = PumpUntilParsed(30s);
    done = true;
    reader.join();
    ASSERT_TRUE(parsed);
    // A page counts again on each pass, so the total may well be above 3.
    EXPECT_GE(read.load(), 3);
    EXPECT_EQ(sink_->Count(DISPID_KivOnCompleteParsePage), 3u);
}

TEST_F(OfficeFileTest, ProtectedPdfNeedsItsPassword) {
    const std::string qpdf = QStandardPaths::findExecutable("qpdf").toStdString();
    if (qpdf.empty())
        GTEST_SKIP() << "qpdf is not installed";
    const fs::path plain = MakePdf("plain.pdf");
    const fs::path locked = root_ / "locked.pdf";
    // A fixture only: the test's own throw-away passwords.
    const std::string cmd = "'" + qpdf + "' --encrypt userpw ownerpw 256 --print=none -- '" +
                            plain.string() + "' '" + locked.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    // A missing password and a wrong one give the same code, so a client can ask again in both
    // cases.
    EXPECT_EQ(Open(locked), KIV_E_PASSWORD);
    EXPECT_EQ(Open(locked, "wrong"), KIV_E_PASSWORD);
    LONG perms = 0;
    // A refused open leaves no document behind, not even one whose permissions could be read.
    EXPECT_EQ(file_->get_Permissions(&perms), KIV_E_NOTOPEN);
    // The password given beforehand, as the password prompt does.
    ASSERT_EQ(file_->set_Password(com::Bstr("userpw").Get()), S_OK);
    // Open passes a null password here, so the one stored before is used.
    ASSERT_EQ(Open(locked), S_OK);
    EXPECT_EQ(file_->get_Permissions(&perms), S_OK);
    // The user password opens the file with its restrictions in force, so the print bit is clear,
    // unlike in the plain PDF.
    EXPECT_EQ(perms & KIV_PERM_PRINT, 0);
    Advise();
    ASSERT_EQ(file_->StartParse(), S_OK);
    ASSERT_TRUE(PumpUntilParsed(30s));
    ComPtr<IUnknown> frame;
    ASSERT_EQ(file_->ReadPage(0, &frame), S_OK);
    EXPECT_TRUE(Near(Pixel(frame.Get(), 10, 10), Qt::red));
}

namespace {

// A grey-scale, uncompressed, multi-page TIFF: one page per (width, height, shade).
void WriteTiff(const fs::path& p, const std::vector<std::tuple<int, int, uint8_t>>& pages) {
    // The header: "II" for little-endian, the number 42, and four bytes for the offset of the
    // first directory, still zero.
    std::vector<uint8_t> b = {'I', 'I', 42, 0, 0, 0, 0, 0};
    auto put16 = [&](size_t at, uint16_t v) { b[at] = v & 0xFF, b[at + 1] = v >> 8; };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    size_t link = 4; // where the next IFD's offset goes
    for (const auto& [w, h, shade] : pages) {
        // One byte for each pixel and a single strip for each page, so the strip's offset and
        // length are all a reader needs.
        const size_t pixels = b.size();
        b.insert(b.end(), static_cast<size_t>(w) * h, shade);
        // TIFF wants directories at even offsets; a 5 by 5 page would otherwise put its directory
        // at an odd one.
        if (b.size() % 2)
            b.push_back(0);
        const size_t ifd = b.size();
        // Fills in the link left open by the header or by the page before.
        put32(link, static_cast<uint32_t>(ifd));
        // Tags have to be in ascending order. The fixed ones say 8 bits, no compression, black as
        // zero and one sample per pixel; those with 0 are filled in below.
        const uint16_t tags[][2] = {{256, 0}, {257, 0}, {258, 8}, {259, 1}, {262, 1},
                                    {273, 0}, {277, 1}, {278, 0}, {279, 0}};
        // A two-byte entry count, nine entries of 12 bytes and a four-byte link make 114 bytes.
        // The link stays zero, which ends the chain, unless another page follows.
        b.resize(ifd + 2 + 9 * 12 + 4, 0);
        put16(ifd, 9);
        for (int i = 0; i < 9; ++i) {
            const size_t e = ifd + 2 + 12 * i;
            const uint16_t tag = tags[i][0];
            const bool isLong = tag == 256 || tag == 257 || tag == 273 || tag == 278 || tag == 279;
            put16(e, tag);
            // Type 4 is a 32-bit value, type 3 a 16-bit one. With a count of 1 either fits in the
            // entry itself.
            put16(e + 2, isLong ? 4 : 3);
            put32(e + 4, 1);
            uint32_t v = tags[i][1];
            if (tag == 256)
                v = w;
            if (tag == 257 || tag == 278)
                v = h;
            if (tag == 273)
                v = static_cast<uint32_t>(pixels);
            if (tag == 279)
                v = static_cast<uint32_t>(w * h);
            // A 16-bit value belongs in the first two bytes of the four-byte field.
            if (isLong)
                put32(e + 8, v);
            else
                put16(e + 8, static_cast<uint16_t>(v));
        }
        // For the first page, 96 * 192 = 18432 pixels from offset 8 put the directory at 18440 and
        // this link at 18440 + 2 + 108 = 18550.
        link = ifd + 2 + 9 * 12;
    }
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

} // namespace

TEST_F(OfficeFileTest, MultiPageTiff) {
    const fs::path tiff = root_ / "pages.dat"; // found by content
    // A tall, a wide and a square page, each in its own shade of grey, so a mix-up of pages or of
    // width and height would show.
    WriteTiff(tiff, {{96, 192, 40}, {192, 96, 200}, {50, 50, 120}});
    Advise();
    ASSERT_EQ(Open(tiff), S_OK);
    ASSERT_EQ(file_->StartParse(), S_OK);
    ASSERT_TRUE(PumpUntilParsed(30s));
    EXPECT_EQ(sink_->Count(DISPID_KivOnCompleteParsePage), 3u);
    LONG count = 0;
    ASSERT_EQ(file_->GetPageCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    double w = 0, h = 0;
    ASSERT_EQ(file_->GetPageSize(1, &w, &h), S_OK);
    // Nothing in the file gives a resolution, so 192 pixels count as two inches, 50.8 mm.
    EXPECT_NEAR(w, 192 * 25.4 / 96, 0.5); // 96 dpi when the file names none
    EXPECT_NEAR(h, 96 * 25.4 / 96, 0.5);

    // Fitted inside the set size, aspect kept.
    file_->set_Width(100);
    file_->set_Height(100);
    file_->set_ResizeMode(KIV_RESIZE_FIT);
    ComPtr<IUnknown> frame;
    ASSERT_EQ(file_->ReadPage(0, &frame), S_OK);
    // 96 by 192 scaled by 100 / 192 is 50 by 100: the frame takes the size of the fitted page and
    // is not padded to the square.
    EXPECT_EQ(FrameSize(frame.Get()), (Size{50, 100}));
    EXPECT_TRUE(Near(Pixel(frame.Get(), 25, 50), QColor(40, 40, 40)));
    ASSERT_EQ(file_->ReadPage(1, &frame), S_OK);
    EXPECT_EQ(FrameSize(frame.Get()), (Size{100, 50}));
    EXPECT_TRUE(Near(Pixel(frame.Get(), 50, 25), QColor(200, 200, 200)));
    com::Variant images;
    EXPECT_EQ(file_->GetAdditionalParam(com::Bstr("ImagesCount").Get(), &images), S_OK);
    // Here each page is itself an image, so the count equals the number of pages.
    EXPECT_EQ(images.lVal, 3);
}

TEST_F(OfficeFileTest, DjvuPages) {
    // The fixtures are made with the DjVu command-line tools: one encodes each picture, the other
    // joins the single pages into a book.
    const std::string c44 = QStandardPaths::findExecutable("c44").toStdString();
    const std::string djvm = QStandardPaths::findExecutable("djvm").toStdString();
    if (c44.empty() || djvm.empty())
        GTEST_SKIP() << "djvulibre's tools are not installed";
    const QColor shades[] = {QColor(200, 30, 30), QColor(30, 30, 200)};
    std::string pages;
    for (int i = 0; i < 2; ++i) {
        // Different widths tell the two pages apart when page 1 is measured below.
        QImage img(i == 0 ? 300 : 600, 400, QImage::Format_RGB888);
        img.fill(shades[i]);
        const fs::path ppm = root_ / ("page" + std::to_string(i) + ".ppm");
        const fs::path one = root_ / ("page" + std::to_string(i) + ".djvu");
        ASSERT_TRUE(img.save(QString::fromStdString(ppm.string()), "PPM"));
        const std::string cmd =
            "'" + c44 + "' -dpi 100 '" + ppm.string() + "' '" + one.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // Each path is quoted and begins with a space, so the list can be put straight behind the
        // output name.
        pages += " '" + one.string() + "'";
    }
    const fs::path book = root_ / "scan.bin";
    ASSERT_EQ(std::system(("'" + djvm + "' -c '" + book.string() + "'" + pages).c_str()), 0);

    Advise();
    // The result is kept because KIV_E_UNSUPPORTED is a reason to skip, while other failures fail
    // the test.
    const HRESULT opened = Open(book);
    if (opened == KIV_E_UNSUPPORTED)
        GTEST_SKIP() << "this build has no DjVu engine";
    ASSERT_EQ(opened, S_OK);
    ASSERT_EQ(file_->StartParse(), S_OK);
    ASSERT_TRUE(PumpUntilParsed(30s));
    LONG count = 0;
    ASSERT_EQ(file_->GetPageCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    double w = 0, h = 0;
    ASSERT_EQ(file_->GetPageSize(1, &w, &h), S_OK);
    // 600 pixels at the 100 dpi given to the encoder are 6 inches, 152.4 mm.
    EXPECT_NEAR(w, 600 * 25.4 / 100, 1);
    EXPECT_NEAR(h, 400 * 25.4 / 100, 1);
    file_->set_Width(60);
    file_->set_Height(40);
    // The exact size distorts both pages, which does not matter for a single flat colour.
    file_->set_ResizeMode(KIV_RESIZE_EXACT);
    for (LONG page = 0; page < 2; ++page) {
        ComPtr<IUnknown> frame;
        ASSERT_EQ(file_->ReadPage(page, &frame), S_OK);
        EXPECT_TRUE(Near(Pixel(frame.Get(), 30, 20), shades[page])) << page;
    }
}

TEST_F(OfficeFileTest, FormatsWithoutAnEngineAreRefused) {
    // The signature stands at offset 60. The detector knows this format, so the refusal is not for
    // want of recognising it.
    std::string mobi(60, '\0');
    mobi += "BOOKMOBI";
    mobi += std::string(64, '\0');
    const std::pair<const char*, std::string> cases[] = {
        {"book.mobi", mobi},
        {"noise.bin", std::string("\x01\x02\0\x03\x04", 5)},
        {"empty.pdf", ""},
    };
    for (const auto& [name, data] : cases)
        std::ofstream(root_ / name, std::ios::binary) << data;

    for (const auto& [name, data] : cases) {
        EXPECT_EQ(Open(root_ / name), KIV_E_UNSUPPORTED) << name;
        // A refused file is not left half open: starting a parse finds nothing to work on.
        EXPECT_EQ(file_->StartParse(), KIV_E_NOTOPEN) << name;
    }
    // A missing file keeps its own error and is not mixed up with an unsupported format.
    EXPECT_EQ(Open(root_ / "missing.pdf"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

namespace {

void WriteDocx(const fs::path& p) {
    // libzip keeps pointers to these buffers and reads them in zip_close, so they must live until
    // then.
    static const char kTypes[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    static const char kRels[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                       "wordprocessingml/2006/main\"><w:body>";
    // Text size is given in half-points, so 96 means 48 pt: large enough to leave plenty of dark
    // pixels in a small rendering.
    for (int i = 0; i < 3; ++i)
        body +=
            "<w:p><w:r><w:rPr><w:sz w:val=\"96\"/></w:rPr><w:t>MMMMMMMM WWWWWWW</w:t></w:r></w:p>";
    // The hard page break is what makes the document two pages long, whatever fonts are installed.
    body += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p><w:p><w:r><w:t>Second page</w:t>"
            "</w:r></w:p></w:body></w:document>";
    static std::string kBody;
    kBody = body;
    int err = 0;
    zip_t* za = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    // sizeof counts the closing NUL, which must not get into the XML.
    zip_file_add(za, "[Content_Types].xml", zip_source_buffer(za, kTypes, sizeof kTypes - 1, 0), 0);
    zip_file_add(za, "_rels/.rels", zip_source_buffer(za, kRels, sizeof kRels - 1, 0), 0);
    zip_file_add(za, "word/document.xml", zip_source_buffer(za, kBody.data(), kBody.size(), 0), 0);
    ASSERT_EQ(zip_close(za), 0);
}

} // namespace

namespace {

// The body goes into the content unchecked, which FailedConversionIsAnErrorEvent uses to build a
// damaged document.
void WriteOpenDocument(const fs::path& p, const char* mime, const std::string& body) {
    static const char kManifest[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest xmlns:manifest=\""
        "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"MIME\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    // These hold the data that libzip reads in zip_close; each call fills them anew.
    static std::string manifest, content, type;
    manifest = kManifest;
    // The search respects case, so it finds the placeholder and not the "mimetype"-like words in
    // lower case.
    manifest.replace(manifest.find("MIME"), 4, mime);
    type = mime;
    content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
              "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
              "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
              "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
              "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
              "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
              "office:version=\"1.2\">" +
              body + "</office:document-content>";
    int err = 0;
    zip_t* za = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    // OpenDocument wants this member first and uncompressed, so that the type can be read near the
    // start of the file without unpacking.
    zip_int64_t m =
        zip_file_add(za, "mimetype", zip_source_buffer(za, type.data(), type.size(), 0), 0);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(m), ZIP_CM_STORE, 0);
    zip_file_add(za, "content.xml", zip_source_buffer(za, content.data(), content.size(), 0), 0);
    zip_file_add(za, "META-INF/manifest.xml",
                 zip_source_buffer(za, manifest.data(), manifest.size(), 0), 0);
    ASSERT_EQ(zip_close(za), 0);
}

} // namespace

// Text and presentation documents become PDF pages through LibreOffice.
TEST_F(OfficeFileTest, OpenDocumentsThroughLibreOffice) {
    SKIP_ENGINE_PROCESS_UNDER_TSAN();
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const std::string bigText = "<office:automatic-styles><style:style style:name=\"B\" "
                                "style:family=\"paragraph\"><style:text-properties fo:font-size="
                                "\"48pt\"/></style:style></office:automatic-styles>";
    // What is expected of each document: its number of pages and whether the first is wider than
    // high, as slides are and text is not.
    struct Case {
        const char* name;
        const char* mime;
        std::string body;
        LONG pages;
        bool landscape;
    } cases[] = {
        {"text.odt", "application/vnd.oasis.opendocument.text",
         bigText + "<office:body><office:text><text:p text:style-name=\"B\">MMMM WWWW MMMM</text:p>"
                   "</office:text></office:body>",
         1, false},
        {"slides.odp", "application/vnd.oasis.opendocument.presentation",
         "<office:body><office:presentation><draw:page draw:name=\"one\"><draw:frame svg:x=\"1cm\" "
         "svg:y=\"1cm\" svg:width=\"20cm\" svg:height=\"5cm\"><draw:text-box><text:p>Slide</text:p>"
         "</draw:text-box></draw:frame></draw:page><draw:page draw:name=\"two\"/>"
         "<draw:page draw:name=\"three\"/></office:presentation></office:body>",
         3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteOpenDocument(root_ / c.name, c.mime, c.body);
        ComPtr<IKivOfficeFormatChecker> checker;
        ASSERT_EQ(com::CreateInstance(CLSID_CKivOfficeFormatChecker, checker), S_OK);
        LONG count = 0;
        // A failed ASSERT in the helper leaves just the helper; this wrapper ends the test as
        // well, before the count is used.
        ASSERT_NO_FATAL_FAILURE(ParseWithoutError(root_ / c.name, &count));
        EXPECT_EQ(count, c.pages);
        double w = 0, h = 0;
        ASSERT_EQ(file_->GetPageSize(0, &w, &h), S_OK);
        EXPECT_EQ(w > h, c.landscape);
        file_->set_Width(200);
        file_->set_Height(200);
        ComPtr<IUnknown> frame;
        ASSERT_EQ(file_->ReadPage(0, &frame), S_OK);
        // Counting dark pixels shows that text was drawn without depending on the font or the
        // exact layout.
        int dark = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                dark += Pixel(frame.Get(), x, y).lightness() < 128;
        EXPECT_GT(dark, 20);
    }
}

// Plain, rich and web text, each found by content under a neutral name.
TEST_F(OfficeFileTest, TextFormatsThroughLibreOffice) {
    SKIP_ENGINE_PROCESS_UNDER_TSAN();
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // 30 times 10 characters give lines long enough to leave many dark pixels even where the text
    // is small.
    std::string words;
    for (int i = 0; i < 30; ++i)
        words += "MMMM WWWW ";
    const std::pair<const char*, std::string> cases[] = {
        {"plain.dat", words + "\n" + words + "\n"},
        {"rich.dat", "{\\rtf1\\ansi\\fs96 " + words + "\\par}"},
        {"web.dat", "<!DOCTYPE html><html><body><h1>" + words + "</h1></body></html>"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        std::ofstream(root_ / name) << text;
        LONG count = 0;
        ASSERT_NO_FATAL_FAILURE(ParseWithoutError(root_ / name, &count));
        EXPECT_GE(count, 1);
        file_->set_Width(300);
        file_->set_Height(420);
        file_->set_ResizeMode(KIV_RESIZE_EXACT);
        // LibreOffice may begin web pages with an empty sheet: any page may hold the words.
        int dark = 0;
        for (LONG page = 0; page < count; ++page) {
            ComPtr<IUnknown> frame;
            ASSERT_EQ(file_->ReadPage(page, &frame), S_OK);
            // The count runs on over all the pages. The limit of 160 also takes in grey, since
            // thin strokes blend with the paper at this scale.
            for (int y = 0; y < 420; ++y)
                for (int x = 0; x < 300; ++x)
                    dark += Pixel(frame.Get(), x, y).lightness() < 160;
        }
        EXPECT_GT(dark, 30);
    }
}

// A conversion that fails is reported as an error event, never as pages.
TEST_F(OfficeFileTest, FailedConversionIsAnErrorEvent) {
    SKIP_ENGINE_PROCESS_UNDER_TSAN();
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // A package named as a text document whose content LibreOffice cannot read.
    WriteOpenDocument(root_ / "broken.odt", "application/vnd.oasis.opendocument.text",
                      "<office:body><office:text><text:p>unclosed");
    Advise();
    // Opening succeeds because it goes by the package's type; the damage comes to light when the
    // content is converted during the parse.
    ASSERT_EQ(Open(root_ / "broken.odt"), S_OK);
    ASSERT_EQ(file_->StartParse(), S_OK);
    ASSERT_TRUE(PumpUntilParsed(180s));
    LONG count = -1;
    file_->GetPageCount(&count);
    // LibreOffice may repair such a file, and then there is no failure to examine.
    if (sink_->Count(DISPID_KivOnError) == 0)
        GTEST_SKIP() << "LibreOffice recovered the damaged document (" << count << " pages)";
    const auto events = sink_->Events();
    EXPECT_EQ(events.back().id, DISPID_KivOnError);
    // The first argument of the error event is the HRESULT of the failure.
    EXPECT_EQ(events.back().args.at(0), KIV_E_ENGINE);
    EXPECT_EQ(count, 0);
    VARIANT_BOOL complete = VARIANT_FALSE;
    file_->get_IsParseFileComplete(&complete);
    // The property tells that parsing has ended, not that it went well, so a client waiting on it
    // does not hang after an error.
    EXPECT_EQ(complete, VARIANT_TRUE);
}

TEST_F(OfficeFileTest, DocxThroughLibreOffice) {
    SKIP_ENGINE_PROCESS_UNDER_TSAN();
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path docx = root_ / "letter.txt"; // a DOCX under a text name
    WriteDocx(docx);
    LONG count = 0;
    ASSERT_NO_FATAL_FAILURE(ParseWithoutError(docx, &count));
    EXPECT_EQ(count, 2);
    double w = 0, h = 0;
    ASSERT_EQ(file_->GetPageSize(0, &w, &h), S_OK);
    // Loose limits that let both A4 (210 by 297 mm) and US Letter (216 by 279 mm) pass, as the
    // default paper may differ.
    EXPECT_GT(w, 200);
    EXPECT_GT(h, 270);
    file_->set_Width(300);
    file_->set_Height(420);
    file_->set_ResizeMode(KIV_RESIZE_EXACT);
    ComPtr<IUnknown> frame;
    ASSERT_EQ(file_->ReadPage(0, &frame), S_OK);
    // Large black letters near the top, white paper at the bottom.
    int dark = 0;
    // The top third of the 420 rows holds the three large lines.
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 300; ++x)
            dark += Pixel(frame.Get(), x, y).lightness() < 100;
    EXPECT_GT(dark, 200);
    EXPECT_TRUE(Near(Pixel(frame.Get(), 150, 400), Qt::white));
    // The private conversion folder goes with the file.
    EXPECT_EQ(file_->CloseFile(), S_OK);
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // test for the prefix.
    for (const auto& entry : fs::directory_iterator(root_))
        EXPECT_EQ(entry.path().filename().string().rfind("kivoffice-", 0), std::string::npos);
}

// A few kilobytes of table spans asking for a grid of a million cells: refused at once, as
// too large, before any engine runs.
TEST_F(OfficeFileTest, ABookPastTheConvertersBoundsFailsAsTooLarge) {
    if (!HaveBookConverter())
        GTEST_SKIP() << "the FictionBook converter library is not part of this build";
    std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook xmlns=\""
                       "http://www.gribuser.ru/xml/fictionbook/2.0\"><body><table><tr>";
    // 1000 cells side by side, each 1000 rows deep, make 1,000,000 grid places from one short row.
    for (int i = 0; i < 1000; ++i)
        book += "<td rowspan=\"1000\">x</td>";
    book += "</tr>";
    // Starts at 1 because the first row is already written, so the table has 1000 rows to match
    // the spans.
    for (int i = 1; i < 1000; ++i)
        book += "<tr/>";
    book += "</table></body></FictionBook>";
    std::ofstream(root_ / "spans.xml") << book;

    Advise();
    ASSERT_EQ(Open(root_ / "spans.xml"), S_OK);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(file_->StartParse(), S_OK);
    ASSERT_TRUE(PumpUntilParsed(30s));
    // The time limit shows that the table is refused early; building the whole grid first would
    // take longer and much memory.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    const auto events = sink_->Events();
    // back() on an empty list is undefined, so this has to stop the test.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().id, DISPID_KivOnError);
    EXPECT_EQ(events.back().args.at(0), KIV_E_TOOLARGE);
}

// Closing a book while the library converts it stops the conversion at its next node instead
// of waiting for its end.
TEST_F(OfficeFileTest, ClosingABookStopsItsConversion) {
    if (!HaveBookConverter())
        GTEST_SKIP() << "the FictionBook converter library is not part of this build";
    std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook xmlns=\""
                       "http://www.gribuser.ru/xml/fictionbook/2.0\"><body>";
    // 3000 sections of 50 paragraphs are 150,000 paragraphs, meant to keep the converter busy well
    // beyond the wait below.
    for (int s = 0; s < 3000; ++s) {
        book += "<section><title><p>Chapter</p></title>";
        for (int i = 0; i < 50; ++i)
            book += "<p>Once upon a time there was a converter that read books.</p>";
        book += "</section>";
    }
    book += "</body></FictionBook>";
    std::ofstream(root_ / "long.xml") << book;

    Advise();
    ASSERT_EQ(Open(root_ / "long.xml"), S_OK);
    ASSERT_EQ(file_->StartParse(), S_OK);
    // Gives the parse thread time to get into the conversion, so that the close has something to
    // interrupt.
    std::this_thread::sleep_for(300ms);
    const auto start = std::chrono::steady_clock::now();
    // The call returns when the parse thread has stopped, so its duration is the time the stop
    // took.
    EXPECT_EQ(file_->CloseFile(), S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kStopLatency);
    com::PumpApartment();
    // A conversion stopped by closing is not a failure; after pumping, no error event may have
    // arrived.
    EXPECT_EQ(sink_->Count(DISPID_KivOnError), 0u);
}

TEST_F(OfficeFileTest, BookThroughTheFictionBookLibrary) {
    if (!HaveBookConverter())
        GTEST_SKIP() << "the FictionBook converter library is not part of this build";
    SKIP_ENGINE_PROCESS_UNDER_TSAN();
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // A small complete book with a description, a section and a title, which goes through the book
    // converter and then LibreOffice.
    std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook xmlns=\""
                       "http://www.gribuser.ru/xml/fictionbook/2.0\"><description><title-info>"
                       "<book-title>Tale</book-title><lang>en</lang></title-info></description>"
                       "<body><section><title><p>Chapter</p></title>";
    for (int i = 0; i < 40; ++i)
        book += "<p>Once upon a time there was a converter that read books and wrote pages.</p>";
    book += "</section></body></FictionBook>";
    std::ofstream(root_ / "tale.xml") << book;

    Advise();
    ASSERT_EQ(Open(root_ / "tale.xml"), S_OK);
    ASSERT_EQ(file_->StartParse(), S_OK);
    ASSERT_TRUE(PumpUntilParsed(180s));
    // Stops here on an error event, since there would be no page to read.
    ASSERT_EQ(sink_->Count(DISPID_KivOnError), 0u);
    LONG count = 0;
    ASSERT_EQ(file_->GetPageCount(&count), S_OK);
    // Fonts and paper differ between machines, so the exact number of pages is left open.
    EXPECT_GE(count, 1);
    // One pixel for each millimetre of A4: small, yet enough for the text to show as grey.
    file_->set_Width(210);
    file_->set_Height(297);
    ComPtr<IUnknown> frame;
    ASSERT_EQ(file_->ReadPage(0, &frame), S_OK);
    int dark = 0;
    for (int y = 0; y < 297; ++y)
        for (int x = 0; x < 210; ++x)
            dark += Pixel(frame.Get(), x, y).lightness() < 160;
    // The check is that the first page carries text; a blank sheet would give no dark pixels.
    EXPECT_GT(dark, 100);
}
