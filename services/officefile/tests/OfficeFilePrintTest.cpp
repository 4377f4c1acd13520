// Printing through the class library's printer into a PDF file, as the print thread does.
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/Bstr.h"
#include "platform/vcl/Printers.h"
#include "services/interfaces/OfficeFile.h"
#include "services/officefile/PrintSettings.h"
#include "services/officefile/tests/OfficeFileTestSupport.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <poppler/qt6/poppler-qt6.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using com::ComPtr;
using officefile::PagePlacement;
using officefile::PrintSettings;

namespace {

using officefiletest::Near;
using officefiletest::RegisterModules;

QGuiApplication* App() {
    return officefiletest::App("officefile_print_tests");
}

// The tail goes in as raw XML and must be well formed. Mode 2 is actual size and 0 fits the page
// to the sheet.
std::string Settings(const std::string& tail, int mode) {
    return "<PrintSettings><Mode>" + std::to_string(mode) + "</Mode>" + tail + "</PrintSettings>";
}

// What a caller hands over: the LONG* points at storage that holds the HDC.
HRESULT Print(IKivOfficeFile* file, LONG page, HDC dc, const std::string& settings) {
    // The address is that of the parameter, so it is good for the length of the call. A null HDC
    // still gives a non-null pointer here; the probe test calls PrintPage itself to pass a real
    // null.
    return file->PrintPage(page, reinterpret_cast<LONG*>(&dc), com::Bstr(settings).Get());
}

// One registry folder and one source PDF serve the whole suite, while each test opens and fully
// parses the document anew on its own thread. Job then prints it from a worker, and the result is
// read back with Poppler and sampled by colour.
class OfficeFilePrintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Qt's painting in MakeSource needs the application object first.
        App();
        // mkdtemp replaces the X's in place, hence a writable array and not a pointer to a
        // literal.
        char dir[] = "/tmp/officeprintXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
        // Set before the modules register, so that the registration goes into the test's own
        // folder.
        setenv("FOLIOPORT_REGISTRY", (root_ / "registry").c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(RegisterModules({MEDIACORE_MODULE, OFFICEFILE_MODULE}));
        MakeSource();
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_EQ(com::CreateInstance(CLSID_CKivOfficeFile, file_), S_OK);
        ASSERT_EQ(file_->set_TempDirectory(com::Bstr(root_.string()).Get()), S_OK);
        ASSERT_EQ(file_->OpenFile(com::Bstr(source_.string()).Get(), nullptr), S_OK);
        ASSERT_EQ(file_->StartParse(), S_OK);
        VARIANT_BOOL done = VARIANT_FALSE;
        // There is no event sink here, so the end of parsing is polled: 3000 rounds of 5 ms give
        // it at least 15 seconds.
        for (int i = 0; i < 3000 && done != VARIANT_TRUE; ++i) {
            com::PumpApartment();
            file_->get_IsParseFileComplete(&done);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(done, VARIANT_TRUE);
    }
    void TearDown() override {
        file_->CloseFile();
        // The last reference goes before CoUninitialize, while the apartment the object was made
        // in still exists.
        file_.Reset();
        CoUninitialize();
    }

    // Pages: 0 A4 white with a blue top-left quarter; 1 A5 landscape, left half red, right
    // half green; 2 A5 portrait blue; 3 A3 red (larger than the printer's A4 sheet).
    static void MakeSource() {
        source_ = root_ / "source.pdf";
        QPdfWriter w(QString::fromStdString(source_.string()));
        // At 72 dpi one painter unit is one point, and with no margins width() and height() span
        // the whole page.
        w.setResolution(72);
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        w.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&w);
        p.fillRect(0, 0, w.width(), w.height(), Qt::white);
        p.fillRect(0, 0, w.width() / 2, w.height() / 2, Qt::blue);
        // A new size or orientation applies from the next newPage(), so both are set before it and
        // the width is read again after it.
        w.setPageSize(QPageSize(QPageSize::A5));
        w.setPageOrientation(QPageLayout::Landscape);
        w.newPage();
        p.fillRect(0, 0, w.width() / 2, w.height(), Qt::red);
        // Taking the left half away from the full width leaves no gap when the width is odd: 595
        // splits into 297 and 298.
        p.fillRect(w.width() / 2, 0, w.width() - w.width() / 2, w.height(), Qt::green);
        w.setPageOrientation(QPageLayout::Portrait);
        w.newPage();
        p.fillRect(0, 0, w.width(), w.height(), Qt::blue);
        w.setPageSize(QPageSize(QPageSize::A3));
        w.newPage();
        p.fillRect(0, 0, w.width(), w.height(), Qt::red);
        // Ending the painter completes the PDF, which SetUp opens afterwards.
        p.end();
    }

    // Runs a print job on a thread of its own, with that thread's printer writing `out`.
    void Job(const fs::path& out, const std::function<void(TPrinter*)>& body) {
        std::thread worker([&] {
            // A failed ASSERT leaves just this lambda, not the test; the test then fails on its
            // results or on the missing file.
            ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
            TPrinter* printer = Printer();
            printer->OutputFileName = out.string();
            printer->SetResolution(150);
            printer->Title = "print test";
            printer->BeginDoc();
            body(printer);
            printer->EndDoc();
            CoUninitialize();
        });
        // The body refers to locals of the test, and the PDF is complete after EndDoc, so nothing
        // may go on before the worker has ended.
        worker.join();
    }

    static std::unique_ptr<Poppler::Document> Load(const fs::path& p) {
        return Poppler::Document::load(QString::fromStdString(p.string()));
    }
    // The output page at 72 dpi; a point is sampled by millimetres from the top-left.
    static QColor At(const QImage& img, double xMm, double yMm) {
        // At 72 dpi, 50 mm is 50 / 25.4 * 72 = 141.7, which is cut to pixel 141.
        return img.pixelColor(static_cast<int>(xMm / 25.4 * 72), static_cast<int>(yMm / 25.4 * 72));
    }

    static fs::path root_;
    static fs::path source_;
    ComPtr<IKivOfficeFile> file_;
};

fs::path OfficeFilePrintTest::root_;
fs::path OfficeFilePrintTest::source_;

} // namespace

TEST_F(OfficeFilePrintTest, PagesPrintedFromAWorkerIntoPdf) {
    const fs::path out = root_ / "job.pdf";
    // Starting from failure, a page that was never reached cannot pass.
    HRESULT results[3] = {E_FAIL, E_FAIL, E_FAIL};
    Job(out, [&](TPrinter* printer) {
        // The document made on the test's thread is called directly from the worker. The canvas
        // handle is asked for again after each NewPage.
        results[0] = Print(file_.Get(), 0, printer->Canvas()->Handle(), Settings("", 2));
        printer->NewPage();
        results[1] = Print(file_.Get(), 1, printer->Canvas()->Handle(),
                           Settings("<Orientation>Auto</Orientation>", 0));
        printer->NewPage();
        results[2] = Print(file_.Get(), 2, printer->Canvas()->Handle(),
                           Settings("<MarginLeft>20</MarginLeft><MarginTop>20</MarginTop>"
                                    "<Center>None</Center>",
                                    2));
    });
    EXPECT_EQ(results[0], S_OK);
    EXPECT_EQ(results[1], S_OK);
    EXPECT_EQ(results[2], S_OK);

    auto doc = Load(out);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->numPages(), 3);
    auto render = [&](int i) {
        return std::unique_ptr<Poppler::Page>(doc->page(i))->renderToImage(72, 72);
    };

    // Actual size on the same sheet: the blue quarter stays where it was.
    const QImage a4 = render(0);
    // The blue quarter ends at 105 by 148.5 mm: the second point lies just inside that corner, the
    // fourth just right of the edge.
    EXPECT_TRUE(Near(At(a4, 50, 70), Qt::blue));
    EXPECT_TRUE(Near(At(a4, 100, 140), Qt::blue));
    EXPECT_TRUE(Near(At(a4, 160, 220), Qt::white));
    EXPECT_TRUE(Near(At(a4, 110, 70), Qt::white));

    // Landscape page turned a quarter clockwise and fitted: its left half (red) on top.
    const QImage turned = render(1);
    // The 210 by 148 mm page becomes 148 by 210 when turned and grows by about 1.41 to fill A4, so
    // the colours meet near 148 mm down.
    EXPECT_TRUE(Near(At(turned, 105, 60), Qt::red));
    EXPECT_TRUE(Near(At(turned, 105, 240), Qt::green));
    EXPECT_TRUE(Near(At(turned, 10, 290), Qt::green)); // fitted to the whole sheet

    // A5 at actual size inside 20 mm margins, not centred.
    const QImage margins = render(2);
    // 148 by 210 mm placed at (20, 20) ends at (168, 230), so 160 and 220 are still blue while 175
    // across or 240 down is paper.
    EXPECT_TRUE(Near(At(margins, 10, 10), Qt::white));
    EXPECT_TRUE(Near(At(margins, 25, 25), Qt::blue));
    EXPECT_TRUE(Near(At(margins, 160, 220), Qt::blue));
    EXPECT_TRUE(Near(At(margins, 175, 100), Qt::white));
    EXPECT_TRUE(Near(At(margins, 100, 240), Qt::white));
}

TEST_F(OfficeFilePrintTest, RefusedPagesLeaveTheSheetBlank) {
    const fs::path out = root_ / "refused.pdf";
    const std::string bad[] = {
        "",
        "<PrintSettings><Mode>2</Mode>",
        "<Other><Mode>2</Mode></Other>",
        "<PrintSettings><Mode>9</Mode></PrintSettings>",
        "<PrintSettings><MarginLeft>300</MarginLeft><Mode>2</Mode></PrintSettings>",
    };
    // Each starts at the opposite of what is expected, so a call that did not happen shows up.
    HRESULT outside = S_OK, fitted = E_FAIL, notOpenPage = S_OK;
    std::vector<HRESULT> badResults;
    Job(out, [&](TPrinter* printer) {
        // The refused calls share the first sheet, so a mark left by one of them would be seen on
        // it.
        HDC dc = printer->Canvas()->Handle();
        outside = Print(file_.Get(), 3, dc, Settings("", 2));
        for (const std::string& s : bad)
            badResults.push_back(Print(file_.Get(), 0, dc, s));
        // The source has pages 0 to 3, so 4 is the first index past the end.
        notOpenPage = Print(file_.Get(), 4, dc, Settings("", 2));
        printer->NewPage();
        // The same A3 page fitted to the sheet prints.
        fitted = Print(file_.Get(), 3, printer->Canvas()->Handle(), Settings("", 0));
    });
    EXPECT_EQ(outside, KIV_E_NOTPRINTABLE);
    EXPECT_EQ(notOpenPage, KIV_E_PAGE);
    for (size_t i = 0; i < badResults.size(); ++i)
        EXPECT_EQ(badResults[i], E_INVALIDARG) << bad[i];
    EXPECT_EQ(fitted, S_OK);

    auto doc = Load(out);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->numPages(), 2);
    const QImage blank = std::unique_ptr<Poppler::Page>(doc->page(0))->renderToImage(72, 72);
    // Points from corner to corner, since a stray drawing need not touch the middle.
    for (auto [x, y] : {std::pair{5.0, 5.0}, {50.0, 70.0}, {105.0, 148.0}, {200.0, 290.0}})
        EXPECT_TRUE(Near(At(blank, x, y), Qt::white)) << x << "," << y;
    const QImage a3 = std::unique_ptr<Poppler::Page>(doc->page(1))->renderToImage(72, 72);
    EXPECT_TRUE(Near(At(a3, 105, 148), Qt::red));
}

TEST_F(OfficeFilePrintTest, ProbeJudgesEveryPageAndDrawsNothing) {
    // Before a job the printer's context has no device: pages are judged against A4.
    HDC idle = Printer()->Canvas()->Handle();
    // Page -1 asks whether the whole document can be printed; one page that does not fit is enough
    // for a refusal.
    EXPECT_EQ(Print(file_.Get(), -1, idle, Settings("", 2)), KIV_E_NOTPRINTABLE); // the A3 page
    EXPECT_EQ(Print(file_.Get(), -1, idle, Settings("", 0)), S_OK);
    EXPECT_EQ(Print(file_.Get(), -1, idle, Settings("", 1)), S_OK);
    // Half of A3 is 148.5 by 210 mm, which fits on A4, so the scale is applied before the size is
    // judged.
    EXPECT_EQ(Print(file_.Get(), -1, idle, Settings("<Scale>50</Scale>", 2)), S_OK);
    // The probe also accepts having no context pointer at all, and gives the same answer.
    EXPECT_EQ(file_->PrintPage(-1, nullptr, com::Bstr(Settings("", 2)).Get()), KIV_E_NOTPRINTABLE);
    // Mode has no default: settings without it are refused even when nothing would be printed.
    EXPECT_EQ(Print(file_.Get(), -1, idle, "<PrintSettings/>"), E_INVALIDARG);
    // A real page needs a device.
    EXPECT_EQ(Print(file_.Get(), 0, idle, Settings("", 2)), E_INVALIDARG);
    EXPECT_EQ(Print(file_.Get(), 0, nullptr, Settings("", 2)), E_INVALIDARG);
}

TEST_F(OfficeFilePrintTest, ClosedDocumentIsNotPrinted) {
    // TearDown closes the document a second time, so closing must be harmless when nothing is
    // open.
    file_->CloseFile();
    // A closed document is reported ahead of the null context, which a real page would be refused
    // for.
    EXPECT_EQ(Print(file_.Get(), -1, nullptr, Settings("", 0)), KIV_E_NOTOPEN);
}

TEST(PrintSettingsTest, ValuesAndBadText) {
    PrintSettings s;
    std::string why;
    // Accepted along the way: a word in lower case, spaces around a number and an element the
    // parser does not know.
    ASSERT_EQ(officefile::ParsePrintSettings(
                  u"<PrintSettings><Mode>2</Mode><Scale>150</Scale><Orientation>landscape"
                  u"</Orientation><Center>Horizontal</Center><MarginLeft> 12.5 </MarginLeft>"
                  u"<Unknown>x</Unknown></PrintSettings>",
                  s, &why),
              S_OK)
        << why;
    EXPECT_EQ(s.mode, PrintSettings::Fit::Actual);
    // Scale is written in percent and kept as a factor: 150 becomes 1.5.
    EXPECT_DOUBLE_EQ(s.scale, 1.5);
    EXPECT_EQ(s.orientation, PrintSettings::Orientation::Landscape);
    EXPECT_TRUE(s.centerH);
    EXPECT_FALSE(s.centerV);
    EXPECT_DOUBLE_EQ(s.marginLeft, 12.5);

    // Each text breaks one thing, such as a number with a tail, a fraction for the mode, an
    // element inside a value, a second root or entity declarations. The last differs from an
    // accepted text by its 20,000 spaces alone.
    const std::u16string bad[] = {
        u"not xml",
        u"<PrintSettings></PrintSettings>",
        u"<PrintSettings><Mode>2x</Mode></PrintSettings>",
        u"<PrintSettings><Mode>1.5</Mode></PrintSettings>",
        u"<PrintSettings><Mode><b/>2</Mode></PrintSettings>",
        u"<PrintSettings><Mode>2</Mode><Scale>0</Scale></PrintSettings>",
        u"<PrintSettings><Mode>2</Mode><Center>middle</Center></PrintSettings>",
        u"<PrintSettings><Mode>2</Mode></PrintSettings><PrintSettings/>",
        u"<!DOCTYPE p [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
        u"<PrintSettings><Mode>2</Mode><X>&b;</X></PrintSettings>",
        u"<PrintSettings><Mode>2</Mode>" + std::u16string(20000, u' ') + u"</PrintSettings>",
    };
    for (const auto& text : bad) {
        // Emptied each time, or the reason given for the previous text would satisfy the check.
        why.clear();
        EXPECT_EQ(officefile::ParsePrintSettings(text, s, &why), E_INVALIDARG);
        EXPECT_FALSE(why.empty());
    }
}

TEST(PrintSettingsTest, Placement) {
    // The defaults are used first: actual size, centred, not turned, no margins. PlacePage takes
    // the page's width and height, then the sheet's, in millimetres.
    PrintSettings s;
    PagePlacement p;
    // A4 on A4 at actual size fits exactly (rounding of points is tolerated).
    ASSERT_TRUE(officefile::PlacePage(s, 210.1, 297.1, 210, 297, p));
    // The page is 0.1 mm wider than the sheet, yet left is 0 and not -0.05.
    EXPECT_NEAR(p.left, 0, 1e-9);
    // Centred A5 on A4.
    ASSERT_TRUE(officefile::PlacePage(s, 148, 210, 210, 297, p));
    // The spare room is halved: (210 - 148) / 2 = 31 and (297 - 210) / 2 = 43.5.
    EXPECT_NEAR(p.left, 31, 1e-9);
    EXPECT_NEAR(p.top, 43.5, 1e-9);
    // Landscape A4 does not fit a portrait sheet as it is, but turned it does.
    EXPECT_FALSE(officefile::PlacePage(s, 297, 210, 210, 297, p));
    s.orientation = PrintSettings::Orientation::Auto;
    ASSERT_TRUE(officefile::PlacePage(s, 297, 210, 210, 297, p));
    EXPECT_TRUE(p.rotated);
    // The width is the one on the sheet after turning, the page's former height.
    EXPECT_NEAR(p.width, 210, 1e-9);
    // Fit with margins fills the space left.
    s = {};
    // The reset above also drops the automatic orientation of the previous case.
    s.mode = PrintSettings::Fit::Fit;
    s.marginLeft = s.marginRight = 10;
    ASSERT_TRUE(officefile::PlacePage(s, 100, 100, 210, 297, p));
    // 210 - 10 - 10 leaves 190 across. The square page grows by 1.9, and its 190 mm height is well
    // within 297.
    EXPECT_NEAR(p.width, 190, 1e-9);
    EXPECT_NEAR(p.left, 10, 1e-9);
    // Margins that leave nothing.
    s.marginLeft = 200;
    // The right margin of 10 still stands, so 200 + 10 takes up the whole 210 mm.
    EXPECT_FALSE(officefile::PlacePage(s, 100, 100, 210, 297, p));
}
