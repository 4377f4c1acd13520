// The task the document list writes is the task the conversion service reads.
#include "app/documents/DocumentList.h"
#include "app/documents/tests/TestFiles.h"
#include "services/officeconverter/ConvertTask.h"

#include <gtest/gtest.h>

namespace {

// Writes one task per target from the same list, parses it with the service's own reader and
// compares the fields one by one. A change to the XML on just one side therefore fails here.
TEST(TaskRoundTrip, ServiceReadsEveryDocumentAndDestination) {
    TempFolder dir;
    CDocumentList list;
    struct Input {
        const char* name;
        // The names hold quotes, an ampersand, angle brackets, an apostrophe and Cyrillic letters,
        // which survive the trip only if escaping and the UTF-16 conversion both work.
        SHORT code;
    } inputs[] = {{"Q&A \"draft\" <1>.docx", fcDOCX}, {"it's.pdf", fcPDF}, {"Лист.rtf", fcRTF}};
    for (const Input& in : inputs) {
        TDocumentInfo* r = list.Add(dir.File(in.name));
        ASSERT_NE(r, nullptr);
        // The files are created empty, so the format is set by hand instead of being found from
        // the content.
        r->SetSourceFormat(in.code);
        r->SetStateBits(dsParsed);
    }
    list.Add("empty"); // a placeholder of code 0 is never written

    const struct {
        SHORT target;
        std::u16string options;
    } targets[] = {
        {fcPDF, u""},
        {fcJPEG, u"<Options><JPGOptions><Quality>75</Quality>                                "
                 u"</JPGOptions></Options>"},
        {fcTIFF, u"<Options><TIFFOptions><Compression>4</Compression></TIFFOptions></Options>"},
        {fcTXT, u"<Options><TXTOptions><Encoding>1</Encoding></TXTOptions></Options>"},
    };
    // The output folder needs escaping as well, since it becomes part of each destination's
    // filename.
    const std::string out = dir.Path() + "/out & \"more\"";
    for (const auto& target : targets) {
        _tagConvertionParams request;
        request.OutputFolder = out;
        request.OutputExt = GetFormatExtension(target.target);
        request.TargetFormat = target.target;
        request.Formats = MakeFormatSet({fcDOCX, fcPDF, fcRTF});
        request.OptionsXml = target.options;
        request.DocumentIndex = kAllDocuments;
        // The base name is given with its extension still on; the check on dest.filename below
        // expects the target's extension in its place.
        for (int i = 0; i < list.Count(); ++i)
            list.Get(i)->Output.BaseName = list.Get(i)->GetDisplayName();

        std::string error;
        auto task = officeconv::ParseTask(list.BuildTaskXml(request), &error);
        ASSERT_TRUE(task) << error;
        // Three, although the list holds four entries: the placeholder must be left out. Stopping
        // here also keeps the indexing below within range.
        ASSERT_EQ(task->documents.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const auto& doc = task->documents[i];
            // Task and list share the index only because the placeholder was added last.
            const TDocumentInfo* r = list.Get(static_cast<int>(i));
            EXPECT_EQ(doc.filename, r->FileName);
            EXPECT_EQ(doc.id, static_cast<LONG>(r->Id));
            EXPECT_EQ(doc.filetype, r->SourceFormat());
            ASSERT_EQ(doc.destinations.size(), 1u);
            const auto& dest = doc.destinations[0];
            EXPECT_EQ(dest.filetype, target.target);
            // "it's.pdf" converted to text is expected as "it's.txt" in the output folder. Only
            // the part after the last dot is replaced.
            std::string stem = r->GetDisplayName();
            stem = stem.substr(0, stem.rfind('.'));
            EXPECT_EQ(dest.filename, out + "/" + stem + GetFormatExtension(target.target));
        }
        // Options are checked on the first document only. PDF was given none, so no branch applies
        // to it.
        const auto& opts = task->documents[0].destinations[0].options;
        if (target.target == fcJPEG) {
            // The run of spaces inside JPGOptions must not disturb the parsed value.
            EXPECT_EQ(opts.jpegQuality, 75);
        } else if (target.target == fcTIFF) {
            EXPECT_EQ(opts.tiffCompression, officeconv::TiffCompression::Ccitt4);
        } else if (target.target == fcTXT) {
            EXPECT_EQ(opts.textEncoding, officeconv::TextEncoding::Unicode);
        }
    }
}

TEST(TaskRoundTrip, BothEndsNameTheSameExtensions) {
    // The two modules each keep their own extension table, so they must agree on codes without an
    // extension too, such as 1030 and 0.
    for (SHORT code : {65,  66,  67,  68,  69,  70,   71,   72,   73,   74,   129,  130,
                       257, 258, 513, 515, 516, 1024, 1025, 1026, 1028, 1029, 1030, 0})
        EXPECT_EQ(GetFormatExtension(code), officeconv::FormatExtension(code)) << code;
}

} // namespace
