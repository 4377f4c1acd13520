// Batches through the office engine as the window runs them: documents that used to bring
// the engine down, each document reported when it is done, packages that inflate past their
// bounds, a stop while the instances are busy.
#include "services/conversion/OfficeRunner.h"
#include "services/conversion/tests/ProcessScan.h"
#include "services/officeconverter/tests/TestSupport.h"
#include "services/webdoc/tests/Samples.h"

#include <poppler-qt6.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::Esc;

const char kWordNs[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// A word-processing package whose body is `body`; with `comments`, two remarks on its text
// (as a reviewer leaves them).
std::string Docx(const std::string& body, bool comments) {
    const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The parts a package needs to open: content types, the root relationship that leads to the
    // main part, and the body. `body` goes in as it is, so callers pass finished markup.
    std::vector<webdoc_samples::Entry> entries = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
         "Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
         "Extension=\"xml\" ContentType=\"application/xml\"/><Override "
         "PartName=\"/word/document.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/><Override "
         "PartName=\"/word/comments.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.comments+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rId1\" Type=\"" +
             rels + "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {"word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " +
                                  std::string(kWordNs) + "><w:body>" + body +
                                  "</w:body></w:document>"}};
    // The remarks hang on two parts: a relationship from the document to comments.xml, and
    // comments.xml itself. Without the relationship a reader has no way from the body to the
    // remarks.
    if (comments) {
        entries.push_back(
            {"word/_rels/document.xml.rels",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
             "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
             "Id=\"rId1\" Type=\"" +
                 rels + "/comments\" Target=\"comments.xml\"/></Relationships>"});
        std::string remarks;
        // These ids must match the w:id values that CommentedDocx puts around its two paragraphs;
        // a reference to an id without a remark would dangle.
        for (int id : {0, 1})
            remarks += "<w:comment w:id=\"" + std::to_string(id) +
                       "\" w:author=\"Reviewer\" w:date=\"2020-01-01T00:00:00Z\" "
                       "w:initials=\"R\"><w:p><w:r><w:t>Remark " +
                       std::to_string(id) + "</w:t></w:r></w:p></w:comment>";
        entries.push_back(
            {"word/comments.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:comments " +
                                      std::string(kWordNs) + ">" + remarks + "</w:comments>"});
    }
    return webdoc_samples::MakeZip(entries);
}

// The text is not escaped, so it must hold no markup characters such as & or <. The callers here
// pass plain letters, digits and spaces.
std::string Paragraph(const std::string& text) {
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// Words with a remark on them, as a reviewer leaves them.
std::string CommentedDocx(const std::string& words) {
    // A remark needs three marks in the body: the start and end of its range, and after them a run
    // with the reference. Both paragraphs carry all three, with ids 0 and 1, and `true` makes Docx
    // write the remarks they point to.
    return Docx("<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>" + words +
                    "</w:t></w:r><w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference "
                    "w:id=\"0\"/></w:r></w:p><w:p><w:commentRangeStart w:id=\"1\"/><w:r><w:t>"
                    "Second paragraph</w:t></w:r><w:commentRangeEnd w:id=\"1\"/><w:r>"
                    "<w:commentReference w:id=\"1\"/></w:r></w:p>",
                true);
}

// Text of all pages, with a line break after each. A file that is missing or does not load gives
// an empty string, so a caller's search for words fails as an ordinary expectation instead of
// ending the test program.
std::string PdfText(const fs::path& path) {
    auto doc = Poppler::Document::load(QString::fromStdString(path.string()));
    if (!doc)
        return {};
    QString all;
    for (int i = 0; i < doc->numPages(); ++i)
        all += std::unique_ptr<Poppler::Page>(doc->page(i))->text(QRectF()) + "\n";
    return all.toStdString();
}

// One source with one destination. The type numbers go into the task as they are; in these tests
// 65 goes with .docx files, 69 with .txt and 513 with .pdf.
struct Job {
    fs::path source;
    long id, sourceType;
    fs::path destination;
    long targetType;
};

// Makes one Document element per job, in the order of the vector. Paths pass through Esc because
// they land in XML attributes; the id comes back in completions and errors, which is how the tests
// match results to jobs.
std::u16string TaskOf(const std::vector<Job>& jobs) {
    std::string xml = "<Paperwick>";
    for (const Job& j : jobs)
        xml += "<Document><Source filename=\"" + Esc(j.source.string()) + "\" id=\"" +
               std::to_string(j.id) + "\" filetype=\"" + std::to_string(j.sourceType) +
               "\"/><Destinations><Destination filename=\"" + Esc(j.destination.string()) +
               "\" filetype=\"" + std::to_string(j.targetType) +
               "\"></Destination></Destinations></Document>";
    xml += "</Paperwick>";
    // Each byte becomes one UTF-16 unit without any decoding, which holds for ASCII. Paths and
    // names in these tasks therefore have to be ASCII.
    return std::u16string(xml.begin(), xml.end());
}

class OfficeEngineRun : public testsupport::ConverterFixture {
protected:
    void SetUp() override {
        // The base comes first: gtest skips the test body after a skip in SetUp but still runs
        // TearDown, which then finds the fixture set up.
        testsupport::ConverterFixture::SetUp();
        if (conversion::FindOfficeProgram().empty())
            GTEST_SKIP() << "soffice is not installed";
    }
};

// Documents with comments used to bring the kept-alive engine down, and the documents given
// to the same instance after them failed too.
TEST_F(OfficeEngineRun, DocumentsWithCommentsConvertAndSoDoTheirNeighbours) {
    std::vector<Job> jobs;
    // Odd ids get remarks and even ids do not, so 1, 3 and 5 alternate with the plain 2, 4 and 6,
    // and an engine brought down by a remark would take a plain neighbour with it.
    for (long id = 1; id <= 6; ++id) {
        const fs::path source = dir.path / ("doc" + std::to_string(id) + ".docx");
        const std::string words = "Words of document " + std::to_string(id);
        // The stream is a temporary that closes at the end of the statement, so the package is
        // complete on disk before the run starts.
        std::ofstream(source, std::ios::binary)
            << (id % 2 ? CommentedDocx(words) : Docx(Paragraph(words), false));
        jobs.push_back(
            {source, id, 65, dir.path / "out" / ("doc" + std::to_string(id) + ".pdf"), 513});
    }
    ASSERT_EQ(Start(TaskOf(jobs)), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(300));
    EXPECT_TRUE(Errors().empty());
    // The words carry the document's own number, so an output that holds another document's text
    // fails as well as an empty one.
    for (const Job& j : jobs)
        EXPECT_NE(PdfText(j.destination).find("Words of document " + std::to_string(j.id)),
                  std::string::npos)
            << j.destination;
}

// A long document first in the task holds back no other: the short ones are reported while
// the engine still lays out the long one.
TEST_F(OfficeEngineRun, EachDocumentIsReportedWhenItIsDone) {
#if defined(__SANITIZE_THREAD__)
    // Converted one at a time, the long document at the head of the task would finish first, and
    // the order checked at the end would not hold.
    GTEST_SKIP() << "the thread sanitizer's builds convert one document at a time";
#endif
    std::vector<Job> jobs;
    {
        // The scope closes the stream, so all 12000 lines are on disk before Start.
        const fs::path source = dir.path / "long.txt";
        std::ofstream out(source);
        for (int i = 0; i < 12000; ++i)
            out << "Line " << i << " of a long text that takes the engine a while to lay out.\n";
        jobs.push_back({source, 1, 69, dir.path / "out" / "long.pdf", 513});
    }
    for (long id = 2; id <= 5; ++id) {
        const fs::path source = dir.path / ("short" + std::to_string(id) + ".txt");
        std::ofstream(source) << "Short text " << id << "\n";
        jobs.push_back(
            {source, id, 69, dir.path / "out" / ("short" + std::to_string(id) + ".pdf"), 513});
    }
    ASSERT_EQ(Start(TaskOf(jobs)), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(300));
    EXPECT_TRUE(Errors().empty());
    const std::vector<LONG> done = Completed();
    // Completed() lists ids in the order they were reported. All five must be there before back()
    // can say anything about which came last.
    ASSERT_EQ(done.size(), 5u);
    EXPECT_EQ(done.back(), 1) << "the long document is reported last";
}

// A package that inflates to far more than a document holds never reaches the engine; the
// other documents of the run convert.
TEST_F(OfficeEngineRun, APackageThatInflatesPastItsBoundsFailsAlone) {
    std::string body;
    // A paragraph around one letter takes 34 bytes, so filling 48 MiB (50,331,648 bytes) repeats
    // it about 1.48 million times. Such repetition deflates to very little.
    const std::string line = Paragraph("x");
    body.reserve(48u << 20);
    while (body.size() < (48u << 20))
        body += line;
    const fs::path bomb = dir.path / "bomb.docx", plain = dir.path / "plain.docx";
    std::ofstream(bomb, std::ios::binary) << Docx(body, false);
    // clear() alone would keep the 48 MiB allocated; shrink_to_fit asks for them to be given back
    // before the engine starts.
    body.clear();
    body.shrink_to_fit();
    // Checks the premise: under 1 MiB on disk, the package gives itself away only by what it
    // inflates to, not by its file size.
    ASSERT_LT(fs::file_size(bomb), 1u << 20);
    std::ofstream(plain, std::ios::binary) << Docx(Paragraph("Plain neighbour"), false);
    ASSERT_EQ(Start(TaskOf({{bomb, 1, 65, dir.path / "out" / "bomb.pdf", 513},
                            {plain, 2, 65, dir.path / "out" / "plain.pdf", 513}})),
              S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(120));
    // An error entry is the code followed by the source id. Comparing the whole list also shows
    // that document 2 raised none.
    EXPECT_EQ(Errors(),
              (std::vector<std::vector<LONG>>{{static_cast<LONG>(KIVCONV_E_TOOLARGE), 1}}));
    EXPECT_FALSE(fs::exists(dir.path / "out" / "bomb.pdf"));
    EXPECT_NE(PdfText(dir.path / "out" / "plain.pdf").find("Plain neighbour"), std::string::npos);
}

// Every engine instance killed in the middle of a batch: they are started afresh and the
// rest of the batch converts.
TEST_F(OfficeEngineRun, AllInstancesKilledMidBatchTheRestConverts) {
    std::vector<Job> jobs;
    for (long id = 1; id <= 12; ++id) {
        const fs::path source = dir.path / ("doc" + std::to_string(id) + ".txt");
        std::ofstream out(source);
        for (int i = 0; i < 3000; ++i)
            out << "Document " << id << ", line " << i << " of a text of some length.\n";
        jobs.push_back(
            {source, id, 69, dir.path / "out" / ("doc" + std::to_string(id) + ".pdf"), 513});
    }
    ASSERT_EQ(Start(TaskOf(jobs)), S_OK);
    const auto limit = std::chrono::steady_clock::now() + 120s;
    // Waits for the first completion so that the kill falls inside the batch. Pumping lets the
    // events reach the sink; the other two conditions end the wait if the run finishes early or
    // nothing is reported for 120 seconds.
    while (Completed().empty() && !sink->Completed() && std::chrono::steady_clock::now() < limit) {
        com::PumpApartment();
        std::this_thread::sleep_for(5ms);
    }
    // If all twelve were already done, the kill would hit idle instances and the rest of the test
    // would show nothing.
    ASSERT_LT(Completed().size(), jobs.size());
    // A count of zero would mean that no instance was hit and the batch went on undisturbed.
    EXPECT_GT(testsupport::KillProcessesNaming(conversion::OfficeProfileRoot()), 0);
    ASSERT_TRUE(sink->PumpUntilComplete(300));
    // std::hex stays in force on a stream, so std::dec has to switch back before the id is
    // printed.
    for (const auto& e : Errors())
        ADD_FAILURE() << "error " << std::hex << e.at(0) << " for " << std::dec << e.at(1);
    EXPECT_EQ(Completed().size(), jobs.size());
    // The comma ends the number: "Document 1," does not match "Document 10," or "Document 12,", so
    // text from the wrong source cannot pass.
    for (const Job& j : jobs)
        EXPECT_NE(PdfText(j.destination).find("Document " + std::to_string(j.id) + ","),
                  std::string::npos)
            << j.destination;
}

// Stopped while the engine instances are busy, the run ends within a second and leaves only
// outputs it reported.
TEST_F(OfficeEngineRun, StopInTheMiddleOfABatchEndsWithinASecond) {
    std::vector<Job> jobs;
    for (long id = 1; id <= 12; ++id) {
        const fs::path source = dir.path / ("doc" + std::to_string(id) + ".txt");
        std::ofstream out(source);
        for (int i = 0; i < 3000; ++i)
            out << "Document " << id << ", line " << i << " of a text of some length.\n";
        jobs.push_back(
            {source, id, 69, dir.path / "out" / ("doc" + std::to_string(id) + ".pdf"), 513});
    }
    ASSERT_EQ(Start(TaskOf(jobs)), S_OK);
    const auto limit = std::chrono::steady_clock::now() + 120s;
    // Stop is to come after one document is done and before the others are, so that the folder
    // check below meets both kinds.
    while (Completed().empty() && !sink->Completed() && std::chrono::steady_clock::now() < limit) {
        com::PumpApartment();
        std::this_thread::sleep_for(5ms);
    }
    // Without a finished document the check for reported outputs would have nothing to find.
    ASSERT_FALSE(Completed().empty());
    // Taken before the call, so the one-second limit covers Stop itself as well as the wait for
    // the end of the run.
    const auto stopped = std::chrono::steady_clock::now();
    converter->Stop();
    ASSERT_TRUE(sink->PumpUntilComplete(10));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s);
    std::this_thread::sleep_for(200ms); // a destination left behind ends meanwhile
    const std::vector<LONG> done = Completed();
    EXPECT_LT(done.size(), jobs.size()) << "stopped before the end";
    // The equality works both ways: a reported document must have its file, and an unreported one
    // must have left none.
    for (const Job& j : jobs)
        EXPECT_EQ(fs::exists(j.destination),
                  std::find(done.begin(), done.end(), j.id) != done.end())
            << j.destination;
    // Documents cut off by Stop are not reported as errors; they are simply absent from the
    // completions.
    EXPECT_TRUE(Errors().empty());
}

} // namespace
