/*
 * Drives the converter through whole runs and checks both the events it fires and the files it
 * leaves. A test writes its sources into a scratch folder, passes a task XML to Start and pumps
 * the apartment until the completion event, since events reach the sink only while this thread
 * pumps. Then it compares event order, error codes with source ids, and the output read back
 * through Poppler, QPDF or raw bytes. Tests that need the office engine skip themselves when
 * soffice is not found. Others cover Stop, time limits and leftover processes.
 */
#include "services/conversion/OfficeRunner.h"
#include "services/conversion/tests/ProcessScan.h"
#include "services/officeconverter/UniversalConverter.h"
#include "services/officeconverter/tests/TestSupport.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <QImage>

#include <fstream>

using testsupport::EventSink;
using testsupport::ScratchDir;
using testsupport::Task;

namespace {

// Tests share the fixture's converter, event sink and scratch folder; the converter's temp
// directory is the "temp" folder inside it.
class ConverterRun : public testsupport::ConverterFixture {};

// A refused task must fail in Start itself, with no worker, event or temp folder left behind. The
// second task is well-formed XML whose source has no filename.
TEST_F(ConverterRun, BadTaskStartsNothing) {
    EXPECT_EQ(Start(u"<Paperwick><Document>"), KIVCONV_E_BADTASK);
    EXPECT_EQ(Start(u"<Paperwick><Document><Source id=\"1\" filetype=\"513\"/><Destinations>"
                    u"<Destination filename=\"/tmp/x.pdf\" filetype=\"513\"/></Destinations>"
                    u"</Document></Paperwick>"),
              KIVCONV_E_BADTASK);
    EXPECT_FALSE(converter->Running());
    // The wait and the pump give a wrongly started run the chance to show itself; without them an
    // empty sink would prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    com::PumpApartment();
    EXPECT_TRUE(sink->Events().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path / "temp"));
}

TEST_F(ConverterRun, TempDirectoryRoundTrips) {
    BSTR folder = nullptr;
    ASSERT_EQ(converter->get_TempDirectory(&folder), S_OK);
    // The getter hands out a BSTR that the caller owns, hence the free after the comparison.
    EXPECT_EQ(com::BstrToUtf8(folder), (dir.path / "temp").string());
    SysFreeString(folder);
}

// Follows one run of a two-page PDF from the first event to the last, checking thread, order,
// progress values and output names.
TEST_F(ConverterRun, PdfToPngEventsArriveInOrderOnTheAdvisingThread) {
    auto pdf = dir.path / "in.pdf";
    testsupport::MakePdf(pdf, {QStringLiteral("One"), QStringLiteral("Two")});
    auto out = dir.path / "out" / "page.png";
    ASSERT_EQ(Start(Task(pdf.string(), 42, 513, out.string(), 1029)), S_OK);
    // Nothing is delivered until this thread pumps.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The worker has had time to fire by now, so an empty sink shows that events wait for the pump
    // instead of being called from the worker's thread.
    EXPECT_TRUE(sink->Events().empty());
    ASSERT_TRUE(sink->PumpUntilComplete(60));

    auto events = sink->Events();
    for (auto& e : events)
        EXPECT_EQ(e.thread, std::this_thread::get_id());
    // Guards the front and back calls below, which are undefined on an empty list.
    ASSERT_GE(events.size(), 4u);
    // The start event opens the run and carries only the source id, here 42; the completion event
    // has to be the very last.
    EXPECT_EQ(events.front().id, DISPID_ConvOnDestinationFileStart);
    EXPECT_EQ(events.front().args, (std::vector<LONG>{42}));
    EXPECT_EQ(events.back().id, DISPID_ConvOnComplete);
    // Per-file progress carries (progress, id), grows, and ends at the top.
    LONG last = -1;
    bool overallTop = false;
    for (auto& e : events) {
        if (e.id == DISPID_ConvOnProcessFile) {
            ASSERT_EQ(e.args.size(), 2u);
            EXPECT_EQ(e.args[1], 42);
            // Progress must rise strictly, so a repeated value fails too. Starting from -1 lets a
            // first report of 0 pass.
            EXPECT_GT(e.args[0], last);
            last = e.args[0];
        }
        // Overall progress has its own event, and it must reach the top as well as the per-file
        // one.
        if (e.id == DISPID_ConvOnProcess && e.args.at(0) == kConvProgressMax)
            overallTop = true;
        EXPECT_NE(e.id, DISPID_ConvOnError);
    }
    EXPECT_EQ(last, kConvProgressMax);
    EXPECT_TRUE(overallTop);
    auto ids = Ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), DISPID_ConvOnDestinationFileComplete), ids.end());
    // One destination name gives one picture per page: page.png becomes page_1.png and page_2.png,
    // numbered from 1.
    EXPECT_TRUE(std::filesystem::exists(dir.path / "out" / "page_1.png"));
    EXPECT_TRUE(std::filesystem::exists(dir.path / "out" / "page_2.png"));
    // The run's scratch folder is gone.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path / "temp"));
}

// Two documents that must fail stand before one that must succeed, which shows that an error ends
// its own document and not the run.
TEST_F(ConverterRun, UnsupportedPairAndMissingSourceReportErrors) {
    auto pdf = dir.path / "in.pdf";
    testsupport::MakePdf(pdf, {QStringLiteral("One")});
    std::string xml = "<Paperwick>"
                      "<Document><Source filename=\"" +
                      pdf.string() +
                      "\" id=\"1\" filetype=\"513\"/>"
                      "<Destinations><Destination filename=\"" +
                      (dir.path / "a.docx").string() +
                      "\" filetype=\"1030\"></Destination></Destinations></Document>"
                      "<Document><Source filename=\"" +
                      (dir.path / "missing.pdf").string() +
                      "\" id=\"2\" filetype=\"513\"/><Destinations><Destination filename=\"" +
                      (dir.path / "b.txt").string() +
                      "\" filetype=\"69\"></Destination></Destinations>"
                      "</Document>"
                      "<Document><Source filename=\"" +
                      pdf.string() +
                      "\" id=\"3\" filetype=\"513\"/>"
                      "<Destinations><Destination filename=\"" +
                      (dir.path / "c.txt").string() +
                      "\" filetype=\"69\"></Destination></Destinations></Document>"
                      "</Paperwick>";
    // Copying char by char into UTF-16 holds only while the scratch path is ASCII.
    ASSERT_EQ(Start(std::u16string(xml.begin(), xml.end())), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(60));
    std::vector<std::vector<LONG>> errors;
    for (auto& e : sink->Events())
        if (e.id == DISPID_ConvOnError)
            errors.push_back(e.args);
    // Error events carry the code and then the source id, and they come in task order: the
    // unsupported pair with id 1, then the missing source with id 2.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], (std::vector<LONG>{static_cast<LONG>(KIVCONV_E_UNSUPPORTED), 1}));
    EXPECT_EQ(errors[1], (std::vector<LONG>{static_cast<LONG>(KIVCONV_E_SOURCE), 2}));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "a.docx"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "b.txt"));
    // The third document still produced its text after both failures.
    EXPECT_NE(testsupport::ReadFile(dir.path / "c.txt").find("One"), std::string::npos);
}

// Takes encryption options from the XML to a finished PDF, then opens it without a password, as
// the reader and as the owner.
TEST_F(ConverterRun, EncryptedPdfOutputThroughTheRun) {
    auto pdf = dir.path / "in.pdf";
    testsupport::MakePdf(pdf, {QStringLiteral("Secret")});
    auto out = dir.path / "secure.pdf";
    // The owner password is escaped in the XML, so the PDF must open with "own<er" and not with
    // the escaped form. The blank in print=" 1" must not turn the permission off.
    std::string options =
        "<Options><PDFOptions><Encryption>                                    "
        "<OwnerPassword value=\"own&lt;er\"/>                                    "
        "<UserPassword value=\"reader\"                                         print=\" 1\" "
        "modify=\"0\" copy=\"0\"/>                                </Encryption>"
        "                            </PDFOptions></Options>";
    ASSERT_EQ(Start(Task(pdf.string(), 9, 513, out.string(), 513, options)), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(60));
    // Each attempt gets a fresh QPDF object, so an earlier open or failure cannot affect the next.
    QPDF locked;
    EXPECT_THROW(locked.processFile(out.c_str()), QPDFExc);
    QPDF opened;
    ASSERT_NO_THROW(opened.processFile(out.c_str(), "reader"));
    // Permissions are read after opening with the user password, since they limit the reader:
    // print was 1 and modify 0.
    EXPECT_TRUE(opened.allowPrintHighRes());
    EXPECT_FALSE(opened.allowModifyOther());
    QPDF owner;
    EXPECT_NO_THROW(owner.processFile(out.c_str(), "own<er"));
}

// A picture source goes through the same encryption options as a PDF source, and its stored
// resolution decides the page size.
TEST_F(ConverterRun, PngPictureBecomesAnEncryptedPdf) {
    auto png = dir.path / "shot.png";
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // PNG stores dots per metre: 3780 * 0.0254 is about 96.01 per inch, which makes the page about
    // 224.97 points wide and explains the tolerance of 1 below.
    picture.setDotsPerMeterX(3780); // 96 dots per inch
    picture.setDotsPerMeterY(3780);
    ASSERT_TRUE(picture.save(QString::fromStdString(png.string()), "PNG"));
    auto out = dir.path / "shot.pdf";
    std::string options = "<Options><PDFOptions><Encryption><OwnerPassword value=\"o\"/>"
                          "<UserPassword value=\"u\" print=\" 1\" modify=\"1\" copy=\"1\"/>"
                          "</Encryption></PDFOptions></Options>";
    ASSERT_EQ(Start(Task(png.string(), 11, 1029, out.string(), 513, options)), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(60));
    for (auto& e : sink->Events())
        EXPECT_NE(e.id, DISPID_ConvOnError);
    auto doc = Poppler::Document::load(QString::fromStdString(out.string()));
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->isLocked());
    // A locked document gives no pages, so the unlock has to come before the page count and size
    // are read.
    doc->unlock("u", "u");
    ASSERT_EQ(doc->numPages(), 1);
    // 300 pixels at 96 dots per inch are 225 points.
    EXPECT_NEAR(std::unique_ptr<Poppler::Page>(doc->page(0))->pageSizeF().width(), 225, 1);
}

// Stops a long run midway and checks that it ends with a completion event, without errors and
// without a half-written file for the destination it was working on.
TEST_F(ConverterRun, StopEndsARunAndStillCompletes) {
    auto pdf = dir.path / "big.pdf";
    QStringList pages;
    // Sixty pages in each of five documents make 300 pages to render, meant to be more than the
    // run can finish before Stop.
    for (int i = 0; i < 60; ++i)
        pages << QStringLiteral("Page %1").arg(i + 1);
    testsupport::MakePdf(pdf, pages);
    std::string xml = "<Paperwick>";
    // Each document writes into its own folder, o0 to o4, so the folders left afterwards tell how
    // far the run came.
    for (int d = 0; d < 5; ++d)
        xml += "<Document><Source filename=\"" + pdf.string() + "\" id=\"" + std::to_string(d) +
               "\" filetype=\"513\"/><Destinations><Destination filename=\"" +
               (dir.path / ("o" + std::to_string(d)) / "p.tiff").string() +
               "\" filetype=\"1026\"></Destination></Destinations></Document>";
    xml += "</Paperwick>";
    ASSERT_EQ(Start(std::u16string(xml.begin(), xml.end())), S_OK);
    // A second Start during a run is refused as busy and must not disturb the run in progress.
    EXPECT_EQ(Start(std::u16string(xml.begin(), xml.end())), KIVCONV_E_BUSY);
    // Gives the run time to get into its work, so that Stop meets a conversion under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(converter->Stop(), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(10));
    EXPECT_FALSE(converter->Running());
    auto ids = Ids();
    EXPECT_EQ(ids.back(), DISPID_ConvOnComplete);
    // Being stopped is not a failure, so no error event may be sent for the interrupted document.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), DISPID_ConvOnError), 0);
    // The last document was never reached, and the stopped one left no half file.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "o4" / "p.tiff"));
    // Where the stop lands depends on the machine, so the checks below compare counts of start and
    // complete events instead of expecting fixed numbers.
    int started =
        static_cast<int>(std::count(ids.begin(), ids.end(), DISPID_ConvOnDestinationFileStart));
    int finished =
        static_cast<int>(std::count(ids.begin(), ids.end(), DISPID_ConvOnDestinationFileComplete));
    EXPECT_LT(finished, 5);
    // More starts than completions means one destination was cut off. With two started and one
    // finished, the cut one is index 1, so o1/p.tiff must not exist.
    if (started > finished) {
        EXPECT_FALSE(
            std::filesystem::exists(dir.path / ("o" + std::to_string(started - 1)) / "p.tiff"));
    }

    // A new run may start after the stop.
    sink = nullptr;
}

using testsupport::ProcessesNaming;

// Sets a time limit the engine cannot meet and expects a timeout error, no output and no process
// left from the timed-out call.
TEST_F(ConverterRun, OfficeEngineOverItsTimeIsEndedWithAllItsProcesses) {
    if (conversion::FindOfficeProgram().empty())
        GTEST_SKIP() << "soffice is not installed";
    // Long enough that even a warm engine instance takes seconds over it.
    auto txt = dir.path / "slow.txt";
    {
        // The inner scope closes the stream, so the whole text is on disk before the run reads it.
        std::ofstream out(txt);
        for (int i = 0; i < 60000; ++i)
            out << "Line " << i << " of a long text that takes the engine a while to lay out.\n";
    }
    // Warm engine instances may already be running, so the count is taken beforehand and the last
    // check compares with it instead of with zero.
    const int before = ProcessesNaming(conversion::OfficeProfileRoot());
    // The limit has to be set before Start; 300 milliseconds replace the default of 180000.
    converter->SetOfficeTimeLimit(std::chrono::milliseconds(300));
    ASSERT_EQ(Start(Task(txt.string(), 3, 69, (dir.path / "slow.pdf").string(), 513)), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(60));
    std::vector<LONG> error;
    for (auto& e : sink->Events())
        if (e.id == DISPID_ConvOnError)
            error = e.args;
    // Error arguments are the code and the source id, so this is a timeout for source 3. An empty
    // vector here would mean no error event came.
    EXPECT_EQ(error, (std::vector<LONG>{static_cast<LONG>(KIVCONV_E_TIMEOUT), 3}));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "slow.pdf"));
    // Counts processes that name this run's temp folder; one still alive would be a leftover of
    // the ended call.
    EXPECT_EQ(ProcessesNaming((dir.path / "temp").string()), 0);
    // The instance that ran out of time is gone with its whole group; warm ones may stay.
    EXPECT_LE(ProcessesNaming(conversion::OfficeProfileRoot()), before);
}

// Stop must also reach the external engine process, not only the converter's own loop.
TEST_F(ConverterRun, StopEndsTheOfficeEngine) {
    if (conversion::FindOfficeProgram().empty())
        GTEST_SKIP() << "soffice is not installed";
    auto txt = dir.path / "a.txt";
    { std::ofstream(txt) << "text\n"; }
    ASSERT_EQ(Start(Task(txt.string(), 3, 69, (dir.path / "a.pdf").string(), 513)), S_OK);
    // Leaves time for the engine to be launched, so that Stop has a process to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto begun = std::chrono::steady_clock::now();
    ASSERT_EQ(converter->Stop(), S_OK);
    // Only the Stop call is timed: it may wait for the engine to end, but must return within six
    // seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(6));
    ASSERT_TRUE(sink->PumpUntilComplete(10));
    EXPECT_EQ(ProcessesNaming((dir.path / "temp").string()), 0);
}

// Needs the office engine: a text file made here becomes a PDF through it.
TEST_F(ConverterRun, TextAndHtmlBecomePdfThroughTheOfficeEngine) {
    if (conversion::FindOfficeProgram().empty())
        GTEST_SKIP() << "soffice is not installed";
    auto txt = dir.path / "note.txt";
    { std::ofstream(txt) << "Hello from the converter\nSecond line\n"; }
    auto html = dir.path / "page.html";
    { std::ofstream(html) << "<html><body><h1>Heading here</h1><p>Body text</p></body></html>"; }
    // The HTML source has two destinations, so one document must yield both a PDF and a DOCX,
    // while the text source yields a single PDF.
    std::string xml = "<Paperwick><Document><Source filename=\"" + txt.string() +
                      "\" id=\"1\" filetype=\"69\"/><Destinations><Destination filename=\"" +
                      (dir.path / "note.pdf").string() +
                      "\" filetype=\"513\"></Destination></Destinations></Document>"
                      "<Document><Source filename=\"" +
                      html.string() +
                      "\" id=\"2\" filetype=\"70\"/><Destinations><Destination filename=\"" +
                      (dir.path / "page.pdf").string() +
                      "\" filetype=\"513\"></Destination>"
                      "<Destination filename=\"" +
                      (dir.path / "page.docx").string() +
                      "\" filetype=\"65\"></Destination></Destinations></Document></Paperwick>";
    ASSERT_EQ(Start(std::u16string(xml.begin(), xml.end())), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(300));
    // The streamed part is evaluated only when the check fails, so events without arguments never
    // reach args.at(0).
    for (auto& e : sink->Events())
        EXPECT_NE(e.id, DISPID_ConvOnError) << std::hex << e.args.at(0);

    // The ASSERT inside returns from the lambda alone, so a PDF that fails to load does not keep
    // the next one from being checked.
    auto check = [](const std::filesystem::path& path, const QString& needle) {
        auto doc = Poppler::Document::load(QString::fromStdString(path.string()));
        ASSERT_TRUE(doc) << path;
        EXPECT_EQ(doc->numPages(), 1);
        // A null rectangle asks Poppler for the text of the whole page.
        QString text = std::unique_ptr<Poppler::Page>(doc->page(0))->text(QRectF());
        EXPECT_TRUE(text.contains(needle)) << text.toStdString();
    };
    check(dir.path / "note.pdf", QStringLiteral("Hello from the converter"));
    check(dir.path / "page.pdf", QStringLiteral("Heading here"));
    // A DOCX is a zip package.
    EXPECT_EQ(testsupport::ReadFile(dir.path / "page.docx").substr(0, 2), "PK");
}

} // namespace

namespace {

// Writes one text source to five formats in a single document and recognises each result by its
// leading bytes or a marker inside, which shows that the content matches the type code and not
// just the file extension.
TEST_F(ConverterRun, OfficeTargetsWriteTheirFormats) {
    if (conversion::FindOfficeProgram().empty())
        GTEST_SKIP() << "soffice is not installed";
    auto txt = dir.path / "memo.txt";
    { std::ofstream(txt) << "Memo body\n"; }
    // Only the plain text target has options. Its name has a second dot and differs from memo.txt,
    // so the source is not overwritten.
    struct Target {
        const char* name;
        long code;
        std::string options;
    } targets[] = {
        {"memo.odt", 67, ""},
        {"memo.rtf", 68, ""},
        {"memo.doc", 66, ""},
        {"memo.epub", 72, ""},
        {"memo.out.txt", 69,
         "<Options><TXTOptions>                            <Encoding>1</Encoding>"
         "                        </TXTOptions></Options>"},
    };
    std::string xml = "<Paperwick><Document><Source filename=\"" + txt.string() +
                      "\" id=\"6\" filetype=\"69\"/><Destinations>";
    for (auto& t : targets)
        xml += "<Destination filename=\"" + (dir.path / t.name).string() + "\" filetype=\"" +
               std::to_string(t.code) + "\">" + t.options + "</Destination>";
    xml += "</Destinations></Document></Paperwick>";
    ASSERT_EQ(Start(std::u16string(xml.begin(), xml.end())), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(300));
    for (auto& e : sink->Events())
        EXPECT_NE(e.id, DISPID_ConvOnError) << std::hex << e.args.at(0);

    using testsupport::ReadFile;
    // An ODF package keeps its media type in an uncompressed first entry, so the string can be
    // found in the raw bytes without unzipping.
    EXPECT_NE(ReadFile(dir.path / "memo.odt").find("application/vnd.oasis.opendocument.text"),
              std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this tests the file's
    // prefix.
    EXPECT_EQ(ReadFile(dir.path / "memo.rtf").rfind("{\\rtf", 0), 0u);
    EXPECT_EQ(ReadFile(dir.path / "memo.doc").substr(0, 4), "\xD0\xCF\x11\xE0"); // OLE file
    // EPUB uses the same uncompressed mimetype entry as ODF.
    EXPECT_NE(ReadFile(dir.path / "memo.epub").find("application/epub+zip"), std::string::npos);
    std::string wide = ReadFile(dir.path / "memo.out.txt");
    // Encoding 1 gives UTF-16 little-endian: the mark FF FE, then "M" and "e" with a zero byte
    // after each. The length 6 is spelled out because the literal would otherwise end at its first
    // zero.
    EXPECT_EQ(wide.substr(0, 6), std::string("\xFF\xFEM\0e\0", 6));
}

} // namespace

#include "services/webdoc/tests/Samples.h"

namespace {

// Joins the text of all pages and reports their number. When the PDF cannot be loaded it returns
// an empty text and leaves the count as it was, so callers set it beforehand.
std::string PdfText(const std::filesystem::path& path, int* pages) {
    auto doc = Poppler::Document::load(QString::fromStdString(path.string()));
    if (!doc)
        return {};
    *pages = doc->numPages();
    QString all;
    for (int i = 0; i < doc->numPages(); ++i)
        all += std::unique_ptr<Poppler::Page>(doc->page(i))->text(QRectF()) + "\n";
    return all.toStdString();
}

// Converts a book twice and a web archive once, and looks for their words in the results, so a
// lost chapter or a garbled encoding would show.
TEST_F(ConverterRun, EpubAndMhtBecomePdfThroughTheHtmlImport) {
    if (conversion::FindOfficeProgram().empty())
        GTEST_SKIP() << "soffice is not installed";
    auto epub = dir.path / "book.epub";
    { std::ofstream(epub, std::ios::binary) << webdoc_samples::MakeZip(webdoc_samples::Book()); }
    auto mht = dir.path / "letter.mht";
    { std::ofstream(mht, std::ios::binary) << webdoc_samples::kMht; }
    // Builds one Document element per conversion, each with its own id, so that a failing one can
    // be told from the error's arguments.
    auto doc = [](const std::filesystem::path& src, int id, int type,
                  const std::filesystem::path& dst, int target) {
        return "<Document><Source filename=\"" + src.string() + "\" id=\"" + std::to_string(id) +
               "\" filetype=\"" + std::to_string(type) +
               "\"/><Destinations><Destination filename=\"" + dst.string() + "\" filetype=\"" +
               std::to_string(target) + "\"></Destination></Destinations></Document>";
    };
    // The same book is the source of documents 1 and 3, so its import must work for a PDF and for
    // an ODT target within one run.
    std::string xml = "<Paperwick>" + doc(epub, 1, 72, dir.path / "book.pdf", 513) +
                      doc(mht, 2, 71, dir.path / "letter.pdf", 513) +
                      doc(epub, 3, 72, dir.path / "book.odt", 67) + "</Paperwick>";
    ASSERT_EQ(Start(std::u16string(xml.begin(), xml.end())), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(300));
    for (auto& e : sink->Events())
        EXPECT_NE(e.id, DISPID_ConvOnError) << std::hex << e.args.at(0);

    int pages = 0;
    std::string text = PdfText(dir.path / "book.pdf", &pages);
    EXPECT_NE(text.find("Chapter One"), std::string::npos) << text;
    EXPECT_NE(text.find("Omega river"), std::string::npos) << text;
    // Chapters must keep their reading order. A missing "Alpha river" fails here as well, because
    // npos is greater than any position.
    EXPECT_LT(text.find("Alpha river"), text.find("Omega river"));
    EXPECT_GE(pages, 2) << "each chapter starts a page";
    text = PdfText(dir.path / "letter.pdf", &pages);
    // Cyrillic text must come through intact; toStdString returns UTF-8, which matches the bytes
    // of this literal.
    EXPECT_NE(text.find("Привет"), std::string::npos) << text;
    EXPECT_EQ(testsupport::ReadFile(dir.path / "book.odt").substr(0, 2), "PK");
}

// A presentation of two slides, as the office suite writes them.
std::string MakePresentation() {
    // The namespace declarations are needed on the root element, since the slides below use their
    // prefixes and would not be well-formed in a namespace-aware parser without them.
    const std::string ns = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"";
    // The words serve as both slide name and slide text, and are put in unescaped, so they must
    // not contain markup characters.
    auto slide = [](const std::string& words) {
        return "<draw:page draw:name=\"" + words +
               "\"><draw:frame svg:x=\"2cm\" svg:y=\"2cm\" svg:width=\"20cm\" "
               "svg:height=\"3cm\"><draw:text-box><text:p>" +
               words + "</text:p></draw:text-box></draw:frame></draw:page>";
    };
    // The type appears in the mimetype entry and again in the manifest, and the two have to agree.
    const std::string type = "application/vnd.oasis.opendocument.presentation";
    // The mimetype entry is listed first because ODF expects it at the start of the package.
    return webdoc_samples::MakeZip(
        {{"mimetype", type},
         {"content.xml", "<office:document-content " + ns +
                             " office:version=\"1.2\"><office:body><office:presentation>" +
                             slide("Slide one words") + slide("Slide two words") +
                             "</office:presentation></office:body></office:document-content>"},
         {"META-INF/manifest.xml",
          "<manifest:manifest "
          "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
          "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
          "manifest:media-type=\"" +
              type +
              "\"/><manifest:file-entry manifest:full-path=\"content.xml\" "
              "manifest:media-type=\"text/xml\"/></manifest:manifest>"}});
}

// A slide deck can become a PDF or pictures but not a text document, and the refused target must
// not hold back the other two.
TEST_F(ConverterRun, PresentationBecomesPdfAndPicturesButNotADocument) {
    if (conversion::FindOfficeProgram().empty())
        GTEST_SKIP() << "soffice is not installed";
    auto deck = dir.path / "deck.odp";
    { std::ofstream(deck, std::ios::binary) << MakePresentation(); }
    // Each target gets a document of its own instead of sharing one, so the id in an error names
    // the target that failed.
    auto doc = [&](int id, const std::filesystem::path& dst, int target) {
        return "<Document><Source filename=\"" + deck.string() + "\" id=\"" + std::to_string(id) +
               "\" filetype=\"131\"/><Destinations><Destination filename=\"" + dst.string() +
               "\" filetype=\"" + std::to_string(target) +
               "\"></Destination></Destinations></Document>";
    };
    std::string xml = "<Paperwick>" + doc(1, dir.path / "deck.pdf", 513) +
                      doc(2, dir.path / "pictures" / "slide.png", 1029) +
                      doc(3, dir.path / "deck.docx", 65) + "</Paperwick>";
    ASSERT_EQ(Start(std::u16string(xml.begin(), xml.end())), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(300));
    std::vector<std::vector<LONG>> errors;
    for (auto& e : sink->Events())
        if (e.id == DISPID_ConvOnError)
            errors.push_back(e.args);
    // Comparing the whole list proves that id 3 was refused and that ids 1 and 2 raised nothing.
    EXPECT_EQ(errors,
              (std::vector<std::vector<LONG>>{{static_cast<LONG>(KIVCONV_E_UNSUPPORTED), 3}}));

    int pages = 0;
    std::string text = PdfText(dir.path / "deck.pdf", &pages);
    EXPECT_EQ(pages, 2);
    EXPECT_NE(text.find("Slide two words"), std::string::npos) << text;
    // The second slide's picture is opened, which shows that every page was exported and not just
    // the first.
    QImage slide(QString::fromStdString((dir.path / "pictures" / "slide_2.png").string()));
    ASSERT_FALSE(slide.isNull());
    EXPECT_GT(slide.width(), slide.height()) << "slides are landscape";
    EXPECT_FALSE(std::filesystem::exists(dir.path / "deck.docx"));
}

// There is no skip for a missing engine here: the broken package must be reported as a source
// error even where soffice is not installed.
TEST_F(ConverterRun, BrokenEpubIsASourceError) {
    // The file starts with the signature of a zip entry but has nothing usable after it, so a
    // check of the first bytes alone would accept it.
    auto epub = dir.path / "bad.epub";
    { std::ofstream(epub, std::ios::binary) << "PK\x03\x04 truncated"; }
    ASSERT_EQ(Start(Task(epub.string(), 4, 72, (dir.path / "bad.pdf").string(), 513)), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(60));
    std::vector<std::vector<LONG>> errors;
    for (auto& e : sink->Events())
        if (e.id == DISPID_ConvOnError)
            errors.push_back(e.args);
    // Exactly one error is expected, so the same failure must not be reported twice for one
    // destination.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], (std::vector<LONG>{static_cast<LONG>(KIVCONV_E_SOURCE), 4}));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "bad.pdf"));
}

} // namespace
