// The service through its registration, and books through the FictionBook converter's.
#include "platform/com/Com.h"
#include "services/conversion/OfficeRunner.h"
#include "services/interfaces/OfficeConverter.h"
#include "services/officeconverter/tests/TestSupport.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>
#include <zip.h>

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>

namespace fs = std::filesystem;
using testsupport::EventSink;
using testsupport::ScratchDir;

namespace {

// The modules are registered once for the suite, in a registry folder of its own. Each test then
// gets its own apartment, converter and sink. The converter is created by ProgId, so the tests go
// through registration and class creation as well as conversion.
class RegisteredService : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        store = new ScratchDir;
        ::setenv("FOLIOPORT_REGISTRY", store->path.c_str(), 1);
        // The registry variable is set before a module is loaded, so each one finds it in its
        // environment from its first code on.
        for (const char* module : {OFFICECONVERTER_MODULE, FB2PORTER_MODULE, ZIPEXTRACTOR_MODULE}) {
            if (!fs::exists(module))
                continue; // the book converter is built elsewhere in a partial tree
            // RTLD_NOW resolves all functions at once, so a missing symbol fails at the assertion
            // below and not in the middle of a test. The handle stays open, which keeps the
            // module's code mapped for the tests.
            void* h = ::dlopen(module, RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(h, nullptr) << module;
            auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(h, "DllRegisterServer"));
            ASSERT_NE(reg, nullptr);
            ASSERT_EQ(reg(), S_OK) << module;
        }
    }
    static void TearDownTestSuite() {
        delete store;
        store = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        // The apartment has to exist before the first object is created in it.
        ASSERT_EQ(com::CreateInstance(kOfficeUniversalConverterProgId, converter), S_OK);
        com::Bstr temp((dir.path / "temp").string());
        ASSERT_EQ(converter->set_TempDirectory(temp), S_OK);
        sink = com::MakeObject<EventSink>();
        // The cookie from Advise is the only key to this connection, and TearDown needs it to
        // disconnect the sink.
        ASSERT_EQ(com::Advise(converter.Get(), static_cast<IDispatch*>(sink.Get()),
                              DIID__IKivOfficeUniversalConverterEvents, &cookie),
                  S_OK);
    }
    void TearDown() override {
        // TearDown also runs after a fatal failure in SetUp, when there may be no converter. Work
        // is stopped first, then the sink is disconnected. Both pointers are released before
        // CoUninitialize, because no interface may be used once the apartment is gone.
        if (converter) {
            converter->Stop();
            com::Unadvise(converter.Get(), DIID__IKivOfficeUniversalConverterEvents, cookie);
        }
        converter = nullptr;
        sink = nullptr;
        CoUninitialize();
    }
    // S_OK means only that the task was accepted and its completion event came within 300 seconds.
    // Conversion failures arrive as events, so callers must look at Errors() too. A timeout
    // becomes E_FAIL.
    HRESULT Run(const std::u16string& task) {
        com::Bstr text(task);
        HRESULT hr = converter->Start(text);
        if (SUCCEEDED(hr) && !sink->PumpUntilComplete(300))
            return E_FAIL;
        return hr;
    }
    std::vector<testsupport::Event> Errors() {
        std::vector<testsupport::Event> out;
        for (auto& e : sink->Events())
            if (e.id == DISPID_ConvOnError)
                out.push_back(e);
        return out;
    }

    static ScratchDir* store;
    ScratchDir dir;
    com::ComPtr<IKivOfficeUniversalConverter> converter;
    com::ComPtr<EventSink> sink;
    DWORD cookie = 0;
};

ScratchDir* RegisteredService::store = nullptr;

TEST_F(RegisteredService, CacheAndConverterCreatedByProgId) {
    com::ComPtr<IKivOfficeFilesCache> cache;
    ASSERT_EQ(com::CreateInstance(kOfficeFilesCacheProgId, cache), S_OK);
    EXPECT_EQ(converter->set_OfficeFilesCache(cache.Get()), S_OK);
    com::ComPtr<IConnectionPointContainer> cpc;
    EXPECT_EQ(converter.As(cpc), S_OK);
}

// Both the DOCX and the PDF are searched for the sentence in the paragraph, so a change here must
// be made in those checks too.
const char kBook[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<FictionBook xmlns="http://www.gribuser.ru/xml/fictionbook/2.0">
 <description><title-info><book-title>Small Book</book-title></title-info></description>
 <body><section><title><p>Chapter One</p></title><p>Words of the book.</p></section></body>
</FictionBook>
)";

TEST_F(RegisteredService, BookBecomesDocxAndPdf) {
    if (!fs::exists(FB2PORTER_MODULE) || !fs::exists(ZIPEXTRACTOR_MODULE))
        GTEST_SKIP() << "the book converter is not built here";
    auto book = dir.path / "book.fb2";
    { std::ofstream(book) << kBook; }
    // Without LibreOffice the task asks for the DOCX alone, and the package is still checked. With
    // it, one task has two destinations from the same source.
    bool office = !conversion::FindOfficeProgram().empty();
    std::string xml = "<Paperwick><Document><Source filename=\"" + book.string() +
                      "\" id=\"4\" filetype=\"73\"/><Destinations><Destination filename=\"" +
                      (dir.path / "book.docx").string() + "\" filetype=\"65\"></Destination>";
    if (office)
        xml += "<Destination filename=\"" + (dir.path / "book.pdf").string() +
               "\" filetype=\"513\"></Destination>";
    xml += "</Destinations></Document></Paperwick>";
    // Each byte becomes one UTF-16 unit, which holds for ASCII text only.
    ASSERT_EQ(Run(std::u16string(xml.begin(), xml.end())), S_OK);
    for (auto& e : Errors())
        ADD_FAILURE() << "error " << std::hex << e.args.at(0);

    // The package holds the book's text.
    int err = 0;
    zip_t* za = zip_open((dir.path / "book.docx").c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    zip_stat_t st;
    // The entry's uncompressed size sets the length of the buffer it is read into.
    ASSERT_EQ(zip_stat(za, "word/document.xml", 0, &st), 0);
    std::string body(st.size, '\0');
    zip_file_t* f = zip_fopen(za, "word/document.xml", 0);
    ASSERT_NE(f, nullptr);
    zip_fread(f, body.data(), body.size());
    zip_fclose(f);
    // The archive was only read, so it is discarded and nothing is written back.
    zip_discard(za);
    // The search runs over raw XML, so it finds the sentence only while it sits unbroken in a
    // single text run.
    EXPECT_NE(body.find("Words of the book."), std::string::npos);

    // Skipping this late leaves the DOCX checks in force: a failure recorded above still fails the
    // test.
    if (!office)
        GTEST_SKIP() << "soffice is not installed";
    auto doc = Poppler::Document::load(QString::fromStdString((dir.path / "book.pdf").string()));
    ASSERT_TRUE(doc);
    ASSERT_GE(doc->numPages(), 1);
    QString text;
    // The text of all pages is joined, so the sentence may land on any page. An empty rectangle
    // asks for the whole page.
    for (int i = 0; i < doc->numPages(); ++i)
        text += std::unique_ptr<Poppler::Page>(doc->page(i))->text(QRectF());
    EXPECT_TRUE(text.contains(QStringLiteral("Words of the book."))) << text.toStdString();
}

TEST_F(RegisteredService, OfficeDocumentToJpegPages) {
    if (conversion::FindOfficeProgram().empty())
        GTEST_SKIP() << "soffice is not installed";
    auto rtf = dir.path / "letter.rtf";
    {
        // RTF gives font sizes in half points, so fs48 is 24-point text, large enough to leave
        // plenty of dark pixels.
        std::ofstream(rtf)
            << "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs48 Dear reader\\par}";
    }
    std::string options = "<Options><JPGOptions><Quality>80</Quality>"
                          "                                </JPGOptions></Options>";
    ASSERT_EQ(Run(testsupport::Task(rtf.string(), 5, 68, (dir.path / "letter.jpg").string(), 1025,
                                    options)),
              S_OK);
    EXPECT_TRUE(Errors().empty());
    // A file that is missing or can't be decoded gives a null image, so this covers both cases.
    QImage page(QString::fromStdString((dir.path / "letter.jpg").string()));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.height(), page.width()); // a portrait page
    // Some ink in the top part of the page, white at the bottom.
    int dark = 0;
    // qGray runs from 0 for black to 255 for white, and each pixel below 100 adds one to the
    // count.
    for (int y = 0; y < page.height() / 4; ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50);
    // One pixel is sampled, in the middle and 20 rows above the bottom edge. The limit is 240 and
    // not 255 because JPEG compression may shift white slightly.
    EXPECT_GT(qGray(page.pixel(page.width() / 2, page.height() - 20)), 240);
}

TEST_F(RegisteredService, UnknownFormatsGiveAnErrorAndNoFile) {
    auto src = dir.path / "sheet.xlsx";
    { std::ofstream(src) << "x"; }
    // The task itself is accepted, and the refusal comes later as an error event.
    ASSERT_EQ(Run(testsupport::Task(src.string(), 8, 257, (dir.path / "s.pdf").string(), 513)),
              S_OK);
    auto errors = Errors();
    // This has to be fatal, since the next line indexes the first error. Its arguments are the
    // error code and then the source id from the task, here 8.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].args, (std::vector<LONG>{static_cast<LONG>(KIVCONV_E_UNSUPPORTED), 8}));
    EXPECT_FALSE(fs::exists(dir.path / "s.pdf"));
}

} // namespace
