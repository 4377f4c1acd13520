/*
 * Checks how the list turns a conversion request into task XML and how it counts and marks records
 * for a run. Doc supplies records with a base name, PdfRequest a request that accepts DOCX, DOC
 * and RTF sources. BuildTaskXml changes both sides: it completes the request's output folder and
 * uses up each written record's base name, so the tests set names again or clear the list between
 * builds where the name matters.
 */
#include "app/documents/DocumentList.h"
#include "app/documents/tests/TestFiles.h"
#include "platform/text/Text.h"

#include <gtest/gtest.h>

namespace {

class DocumentTaskTest : public ::testing::Test {
protected:
    TempFolder dir;
    CDocumentList list;

    TDocumentInfo* Doc(const std::string& name, SHORT code, WORD state = dsParsed) {
        TDocumentInfo* r = list.Add(dir.File(name));
        EXPECT_NE(r, nullptr);
        r->SetSourceFormat(code);
        r->SetStateBits(state);
        // Gives the destination its name; without it the output file would be called just ".pdf".
        r->Output.BaseName = name;
        return r;
    }
    // Takes every document unless an index is given.
    static _tagConvertionParams PdfRequest(std::string folder, LONG index = kAllDocuments) {
        _tagConvertionParams p;
        p.OutputFolder = std::move(folder);
        p.OutputExt = ".pdf";
        p.TargetFormat = fcPDF;
        p.Formats = MakeFormatSet({fcDOCX, fcDOC, fcRTF});
        p.DocumentIndex = index;
        return p;
    }
    static std::string Narrow(const std::u16string& s) { return text::Utf16ToUtf8(s); }
    static int Occurrences(const std::string& s, const std::string& what) {
        int n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(DocumentTaskTest, WritesTheTaskExactly) {
    TDocumentInfo* r = Doc("a&b's.docx", fcDOCX);
    // The folder and extension of the base name are both replaced: "/elsewhere/Final <1>.docx"
    // becomes "/out/Final <1>.pdf", which is then escaped for the attribute.
    r->Output.BaseName = "/elsewhere/Final <1>.docx";
    auto request = PdfRequest("/out");
    // Options are XML already and go into the destination unescaped, unlike the file names.
    request.OptionsXml = u"<Options><Pdf a=\"1\"/></Options>";

    std::string xml = Narrow(list.BuildTaskXml(request));
    std::string path = dir.Path() + "/a&amp;b&apos;s.docx";
    EXPECT_EQ(xml, "<Paperwick><Document><Source filename=\"" + path +
                       "\" id=\"1\" filetype=\"65\"/><Destinations><Destination "
                       "filename=\"/out/Final &lt;1&gt;.pdf\" filetype=\"513\"><Options><Pdf "
                       "a=\"1\"/></Options></Destination></Destinations></Document></Paperwick>");
    // The build writes the added trailing delimiter back into the request.
    EXPECT_EQ(request.OutputFolder, "/out/");
    // The output record holds the run's values only while the task is written.
    EXPECT_EQ(r->Output.OutputFormat, 0);
    EXPECT_EQ(r->Output.BaseName, "");
    EXPECT_EQ(r->Output.DestinationName, "");
    EXPECT_EQ(r->Output.Options, u"");
}

TEST_F(DocumentTaskTest, OnlyQualifyingRecordsAreWritten) {
    // The first record is in error and the second has a format outside the set, so only letter.rtf
    // is left.
    Doc("broken.doc", fcDOC, dsParsed | dsError | dsConvertError);
    Doc("slides.pptx", fcPPTX);
    Doc("letter.rtf", fcRTF);
    auto request = PdfRequest("/out");
    std::string xml = Narrow(list.BuildTaskXml(request));
    EXPECT_EQ(Occurrences(xml, "<Document>"), 1);
    EXPECT_NE(xml.find("letter.rtf"), std::string::npos);
    // The id is the record's own, not its position in the task; letter.rtf keeps 3 although it is
    // the only document written.
    EXPECT_NE(xml.find("id=\"3\""), std::string::npos);

    // One document by index; out of range and "none" give an empty task.
    request = PdfRequest("/out", 2);
    EXPECT_EQ(Occurrences(Narrow(list.BuildTaskXml(request)), "<Document>"), 1);
    // Indexes 0 and 1 name the records that do not qualify, and 3 is just past the end. -1 is an
    // ordinary bad index here, not a way to ask for all documents.
    for (LONG index : {0, 1, 3, 99, -1, kNoDocument}) {
        request = PdfRequest("/out", index);
        EXPECT_EQ(list.BuildTaskXml(request), u"") << index;
    }
}

// With an output folder, the base name loses its own folder; without one it keeps it. Only the
// last extension is replaced, so "a.b.c" with an empty extension gives "a.b", and a dot in a
// folder name, as in "/in.d/report", is not taken for an extension.
TEST_F(DocumentTaskTest, DestinationNames) {
    const struct {
        const char* folder;
        const char* base;
        const char* ext;
        const char* expected;
    } table[] = {
        {"/out/", "/in/report.old", ".pdf", "/out/report.pdf"},
        {"/out/", "report", ".pdf", "/out/report.pdf"},
        {"/out/", "", ".pdf", "/out/.pdf"},
        {"/out.d/", "", ".pdf", "/out.d/.pdf"},
        {"/out/", "a.b.c", "", "/out/a.b"},
        {"", "report.old", ".pdf", "report.pdf"},
        {"", "/in.d/report", ".txt", "/in.d/report.txt"},
    };
    for (const auto& row : table) {
        _tagConvertionParams p;
        p.OutputFolder = row.folder;
        EXPECT_EQ(CDocumentList::GetDestinationName(p, row.base, row.ext), row.expected)
            << row.folder << " + " << row.base;
    }
}

TEST_F(DocumentTaskTest, FolderGetsOneTrailingDelimiter) {
    for (const char* folder : {"/out", "/out/", ""}) {
        Doc("x.doc", fcDOC);
        auto request = PdfRequest(folder);
        std::string xml = Narrow(list.BuildTaskXml(request));
        // An empty folder becomes the root "/", since the delimiter is added to it as well.
        std::string expectFolder = *folder ? "/out/" : "/";
        EXPECT_EQ(request.OutputFolder, expectFolder);
        // No options: the destination's start tag is followed directly by its end tag.
        EXPECT_NE(xml.find("<Destination filename=\"" + expectFolder +
                           "x.pdf\" filetype=\"513\"></Destination>"),
                  std::string::npos)
            << xml;
        // Otherwise the next round would find the record of this one in its task too.
        list.Clear();
    }
}

// The first build empties the base name, so a caller has to set it before every build. The second
// task is still written, but its destination is "/out/.pdf".
TEST_F(DocumentTaskTest, SecondBuildWithoutRenameHasEmptyBase) {
    Doc("x.doc", fcDOC);
    auto request = PdfRequest("/out");
    EXPECT_NE(Narrow(list.BuildTaskXml(request)).find("filename=\"/out/x.pdf\""),
              std::string::npos);
    EXPECT_NE(Narrow(list.BuildTaskXml(request)).find("filename=\"/out/.pdf\""), std::string::npos);
}

TEST_F(DocumentTaskTest, NonAsciiPathsAndOptionsSurviveWidening) {
    // Paths and base names are UTF-8 while the options are UTF-16, so the two must meet correctly
    // in one UTF-16 task.
    Doc("Отчёт.doc", fcDOC)->Output.BaseName = "Отчёт";
    auto request = PdfRequest("/вывод");
    request.OptionsXml = u"<Options><Watermark text=\"中文\"/></Options>";
    std::u16string xml = list.BuildTaskXml(request);
    EXPECT_NE(xml.find(u"filename=\"/вывод/Отчёт.pdf\""), std::u16string::npos);
    EXPECT_NE(xml.find(u"text=\"中文\""), std::u16string::npos);
    EXPECT_NE(xml.find(text::Utf8ToUtf16(dir.Path()) + u"/Отчёт.doc"), std::u16string::npos);
}

TEST_F(DocumentTaskTest, MarksAndCountsForARun) {
    TDocumentInfo* ready = Doc("ready.doc", fcDOC);
    // Preparing and not parsed, so it cannot be converted yet.
    TDocumentInfo* preparing = Doc("prep.doc", fcDOC, dsPreparing);
    TDocumentInfo* failed = Doc("failed.doc", fcDOC, dsParsed | dsError | dsPrepareError);
    TDocumentInfo* other = Doc("other.pptx", fcPPTX);

    auto all = PdfRequest("/out");
    // Only ready.doc can be converted; the others are still preparing, in error or of a format
    // outside the set.
    EXPECT_EQ(list.CountForRequest(&all), 1);
    EXPECT_EQ(list.CountForRequest(nullptr), 0);
    for (LONG index : {0, 1, 2, 3, 4, kNoDocument}) {
        auto one = PdfRequest("/out", index);
        EXPECT_EQ(list.CountForRequest(&one), index == 0 ? 1 : 0) << index;
    }

    // Neither a null request nor kNoDocument marks anything.
    list.MarkForRun(nullptr);
    auto none = PdfRequest("/out", kNoDocument);
    list.MarkForRun(&none);
    EXPECT_FALSE(ready->HasState(dsSelectedForRun));

    // Every record of an accepted format, whatever its other bits.
    list.MarkForRun(&all);
    EXPECT_TRUE(ready->HasState(dsSelectedForRun));
    EXPECT_TRUE(preparing->HasState(dsSelectedForRun));
    EXPECT_TRUE(failed->HasState(dsSelectedForRun));
    EXPECT_FALSE(other->HasState(dsSelectedForRun));

    // Leaves ready with only the converting bit, so the clearing must also reach records that
    // carry no run mark.
    ready->ClearStateBits(dsSelectedForRun);
    ready->SetStateBits(dsConverting);
    list.ClearRunMarks();
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_FALSE(list.Get(i)->HasState(dsSelectedForRun | dsConverting)) << i;
    // The comparison is exact: the clearing leaves dsAdded and dsParsed untouched.
    EXPECT_EQ(ready->State(), dsAdded | dsParsed);

    auto byIndex = PdfRequest("/out", 3);
    list.MarkForRun(&byIndex); // a format outside the set: nothing
    EXPECT_FALSE(other->HasState(dsSelectedForRun));
    // Index 1 is prep.doc, whose format is accepted. It alone is marked, although ready.doc would
    // match the same set.
    byIndex.DocumentIndex = 1;
    list.MarkForRun(&byIndex);
    EXPECT_TRUE(preparing->HasState(dsSelectedForRun));
    EXPECT_FALSE(ready->HasState(dsSelectedForRun));
}

} // namespace
