/*
 * Checks how ParseTask turns a task XML into documents, destinations and options, and which tasks
 * it refuses with an error text. The refusal test runs a table of broken tasks, while the reading
 * tests parse whole tasks and compare the resulting fields, defaults included. FormatExtension is
 * checked separately for known and unknown type codes. Nothing is converted and no file is opened,
 * so the paths in the tasks need not exist.
 */
#include "services/officeconverter/ConvertTask.h"
#include "services/officeconverter/tests/TestSupport.h"

#include <gtest/gtest.h>

using namespace officeconv;

namespace {

// Widens each char to one UTF-16 unit, which is right for ASCII only. A UTF-8 letter of two bytes
// would become two wrong units, so the task texts here stay ASCII.
std::u16string U(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Covers malformed XML, missing parts, unusable attributes and a PDF encryption without an owner
// password. Each refusal must also explain itself, so the error text is checked along with the
// empty result.
TEST(ConvertTask, RefusesUnusableTasks) {
    // This source and the destinations below are the valid halves; a case joins one of them to a
    // broken or absent counterpart, so the refusal can be pinned on that part.
    const std::string doc = "<Source filename=\"/a.docx\" id=\"1\" filetype=\"65\"/>";
    const std::string dests =
        "<Destinations><Destination filename=\"/o.pdf\" filetype=\"513\"/></Destinations>";
    struct Case {
        const char* what;
        std::string xml;
    } cases[] = {
        {"not XML", "<Paperwick><Document>"},
        {"empty text", ""},
        {"other root", "<Tasks><Document>" + doc + dests + "</Document></Tasks>"},
        {"no documents", "<Paperwick></Paperwick>"},
        {"no source", "<Paperwick><Document>" + dests + "</Document></Paperwick>"},
        {"source without filename", "<Paperwick><Document><Source id=\"1\" filetype=\"65\"/>" +
                                        dests + "</Document></Paperwick>"},
        {"source without id", "<Paperwick><Document><Source filename=\"/a\" filetype=\"65\"/>" +
                                  dests + "</Document></Paperwick>"},
        {"id not a number",
         "<Paperwick><Document><Source filename=\"/a\" id=\"x1\" filetype=\"65\"/>" + dests +
             "</Document></Paperwick>"},
        {"source without filetype", "<Paperwick><Document><Source filename=\"/a\" id=\"1\"/>" +
                                        dests + "</Document></Paperwick>"},
        {"no destination",
         "<Paperwick><Document>" + doc + "<Destinations/></Document></Paperwick>"},
        {"destination without filename",
         "<Paperwick><Document>" + doc +
             "<Destinations><Destination filetype=\"513\"/></Destinations></Document></Paperwick>"},
        {"relative destination",
         "<Paperwick><Document>" + doc +
             "<Destinations><Destination filename=\"out/o.pdf\" filetype=\"513\"/>"
             "</Destinations></Document></Paperwick>"},
        {"destination in the working folder",
         "<Paperwick><Document>" + doc +
             "<Destinations><Destination filename=\"o.pdf\" filetype=\"513\"/>"
             "</Destinations></Document></Paperwick>"},
        {"destination without filetype",
         "<Paperwick><Document>" + doc +
             "<Destinations><Destination filename=\"/o\"/></Destinations></Document></Paperwick>"},
        {"security without owner password",
         "<Paperwick><Document>" + doc +
             "<Destinations><Destination filename=\"/o.pdf\" filetype=\"513\"><Options>"
             "<PDFOptions><Encryption><OwnerPassword value=\"\"/><UserPassword value=\"u\" "
             "print=\" 1\" modify=\"1\" copy=\"1\"/></Encryption></PDFOptions></Options>"
             "</Destination></Destinations></Document></Paperwick>"},
    };
    // The label is printed on failure, because the line number would be the same for every case.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseTask(U(c.xml), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// Reads one task with two documents to show that options stay with their own destination and that
// escaped characters come back plain.
TEST(ConvertTask, ReadsDocumentsDestinationsAndOptions) {
    // The runs of blanks between elements and inside the UserPassword tag are part of the test:
    // padding must not change what is read.
    std::string xml =
        "<Paperwick>"
        "<Document><Source filename=\"/in/a &amp; b.docx\" id=\"7\" filetype=\"65\"/>"
        "<Destinations><Destination filename=\"/out/a.pdf\" filetype=\"513\"><Options>"
        "<WaterMarks><ImagePaint-DrawAnimatedText metric=\"0\" text=\"DRAFT &lt;1&gt;\" "
        "font-name=\"Arial\" font-size=\"48\" brush-color1=\"255\" font-bold=\"-1\" "
        "font-italic=\"0\" brush-alpha1=\"128\" text-dir-x1=\"5\" text-dir-y1=\"0\" "
        "text-dir-x2=\"5\" text-dir-y2=\"10\"/></WaterMarks>"
        "<PDFOptions><Encryption>                                    "
        "<OwnerPassword value=\"o&quot;wn\"/>                                    "
        "<UserPassword value=\"us&amp;er\"                                         print=\" 0\" "
        "modify=\"1\" copy=\"0\"/>                                </Encryption>"
        "                            </PDFOptions></Options></Destination></Destinations>"
        "</Document>"
        "<Document><Source filename=\"/in/b.pdf\" id=\"-3\" filetype=\"513\"/><Destinations>"
        "<Destination filename=\"/out/b.jpg\" filetype=\"1025\"><Options><JPGOptions><Quality>"
        "75</Quality>                                </JPGOptions></Options></Destination>"
        "<Destination filename=\"/out/b.tiff\" filetype=\"1026\"><Options><TIFFOptions>"
        "                            <Compression>4</Compression>                      "
        "</TIFFOptions></Options></Destination>"
        "<Destination filename=\"/out/b.txt\" filetype=\"69\"><Options><TXTOptions>"
        "                            <Encoding>1</Encoding>                        "
        "</TXTOptions></Options></Destination>"
        "</Destinations></Document></Paperwick>";
    std::string error;
    auto task = ParseTask(U(xml), &error);
    ASSERT_TRUE(task) << error;
    ASSERT_EQ(task->documents.size(), 2u);
    const auto& a = task->documents[0];
    EXPECT_EQ(a.filename, "/in/a & b.docx");
    EXPECT_EQ(a.id, 7);
    EXPECT_EQ(a.filetype, 65);
    ASSERT_EQ(a.destinations.size(), 1u);
    const auto& pdf = a.destinations[0].options;
    ASSERT_TRUE(pdf.security);
    // The entity &quot; must arrive as a plain quote, since a password that kept its escape would
    // not open the PDF.
    EXPECT_EQ(pdf.security->ownerPassword, "o\"wn");
    EXPECT_EQ(pdf.security->userPassword, "us&er");
    EXPECT_FALSE(pdf.security->allowPrint); // " 0": the leading blank is the writer's
    EXPECT_TRUE(pdf.security->allowModify);
    EXPECT_FALSE(pdf.security->allowCopy);
    // The watermark comes from attributes, where font-bold is -1 and must still read as true: a
    // test for exactly 1 would lose the bold face.
    ASSERT_TRUE(pdf.watermark);
    EXPECT_EQ(pdf.watermark->text, "DRAFT <1>");
    EXPECT_EQ(pdf.watermark->fontSize, 48);
    EXPECT_EQ(pdf.watermark->color, 255u);
    EXPECT_TRUE(pdf.watermark->bold);
    EXPECT_EQ(pdf.watermark->alpha, 128);
    EXPECT_EQ(pdf.watermark->x1, 5);
    EXPECT_EQ(pdf.watermark->y2, 10);

    const auto& b = task->documents[1];
    // Ids are signed, so -3 must survive unchanged; events later carry the id back to the caller.
    EXPECT_EQ(b.id, -3);
    ASSERT_EQ(b.destinations.size(), 3u);
    // Quality, compression and encoding stand as element text, not as attributes. Here 75 stays a
    // number, while compression 4 maps to Ccitt4 and encoding 1 to Unicode.
    EXPECT_EQ(b.destinations[0].options.jpegQuality, 75);
    EXPECT_EQ(b.destinations[1].options.tiffCompression, TiffCompression::Ccitt4);
    EXPECT_EQ(b.destinations[2].options.textEncoding, TextEncoding::Unicode);
    // The first document's encryption must not leak into this one, which has no PDFOptions.
    EXPECT_FALSE(b.destinations[0].options.security);
}

// The empty owner password that makes a PDF destination (513) unusable is harmless for type 72:
// the task parses and the security option is left unset.
TEST(ConvertTask, EncryptionOfAnEbookTargetIsIgnoredNotFatal) {
    std::string xml = "<Paperwick><Document><Source filename=\"/a.docx\" id=\"1\" filetype=\"65\"/>"
                      "<Destinations><Destination filename=\"/o.epub\" filetype=\"72\"><Options>"
                      "<PDFOptions><Encryption><OwnerPassword value=\"\"/><UserPassword value=\"\" "
                      "print=\" 0\" modify=\"0\" copy=\"0\"/></Encryption></PDFOptions></Options>"
                      "</Destination></Destinations></Document></Paperwick>";
    std::string error;
    auto task = ParseTask(U(xml), &error);
    ASSERT_TRUE(task) << error;
    EXPECT_FALSE(task->documents[0].destinations[0].options.security);
}

// Without an Options element the parser's defaults stand: JPEG quality 100, UTF-8 text, no
// encryption and no watermark. The call also leaves out the error argument, so that must stay
// optional.
TEST(ConvertTask, EmptyDestinationKeepsDefaults) {
    auto task = ParseTask(testsupport::Task("/a.txt", 1, 69, "/o.txt", 69));
    ASSERT_TRUE(task);
    const auto& o = task->documents[0].destinations[0].options;
    EXPECT_EQ(o.jpegQuality, 100);
    EXPECT_EQ(o.textEncoding, TextEncoding::Utf8);
    EXPECT_FALSE(o.security);
    EXPECT_FALSE(o.watermark);
}

// Two codes may share an extension, as 1024 and 1025 do. A code without one gives an empty string
// rather than an error, so callers have to test for it.
TEST(ConvertTask, FormatExtensions) {
    EXPECT_EQ(FormatExtension(1024), ".jpg");
    EXPECT_EQ(FormatExtension(1025), ".jpg");
    EXPECT_EQ(FormatExtension(513), ".pdf");
    EXPECT_EQ(FormatExtension(1030), "");
    EXPECT_EQ(FormatExtension(0), "");
}

} // namespace
