// Binaries, media files, drawings and their package entries.
#include "fb2porter/tests/ConverterTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace fb2test;
using namespace MSXML2;

namespace {

// The fixture book is converted once and all tests of the suite read that one result, so none of
// them may change the document or the folder.
class ImagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work = new TempDir;
        result = new Result(Convert(Fixture("full.fb2"), work->Path() / "out", true));
    }
    static void TearDownTestSuite() {
        delete result;
        delete work;
    }
    static fs::path Out() { return work->Path() / "out"; }
    // The extent of the drawing whose blip names the relationship of media file `name`.
    static std::string ExtentOf(const std::string& name) {
        // Goes from the file name to its relationship id and from there to the first drawing that
        // embeds this id, so the package links are checked along with the size.
        auto rels = LoadPart(Out(), "word/_rels/document.xml.rels");
        std::string id = Utf8(Text(rels, "//rel:Relationship[@Target='media/" + name + "']/@Id"));
        std::string at = "(//w:drawing[.//a:blip/@r:embed='" + id + "'])[1]/wp:inline/wp:extent";
        return Utf8(Text(result->document, at + "/@cx")) + "x" +
               Utf8(Text(result->document, at + "/@cy"));
    }
    static TempDir* work;
    static Result* result;
};

TempDir* ImagesTest::work;
Result* ImagesTest::result;

} // namespace

TEST_F(ImagesTest, ExtentsOfEachKind) {
    ASSERT_EQ(result->hr, S_OK);
    // Extents are in EMU, 9525 to a pixel at 96 dpi and 36000 to a millimetre. The PNG is 4x3
    // pixels: 4 * 9525 = 38100 and 3 * 9525 = 28575. The cover is limited by the A4 height (297 mm
    // = 10692000) and the last picture by the width (210 mm = 7560000).
    EXPECT_EQ(ExtentOf("cover.jpg"), "7531052x10692000");
    EXPECT_EQ(ExtentOf("pic.png"), "38100x28575");
    EXPECT_EQ(ExtentOf("pic.gif"), "9525x9525");
    EXPECT_EQ(ExtentOf("pic.bmp"), "47625x19050");
    EXPECT_EQ(ExtentOf("img-noext"), "7560000x5670000");
}

TEST_F(ImagesTest, CoverHasItsOwnZeroMarginSection) {
    IXMLDOMNodePtr first =
        result->document->selectSingleNode(std::string_view("/w:document/w:body/w:p[1]"));
    ASSERT_TRUE(first);
    EXPECT_EQ(Utf8(Text(first, "w:pPr/w:jc/@w:val")), "center");
    // Section properties inside a paragraph close the section with that paragraph, so the zero
    // margins apply to the cover alone. The page width below is in twentieths of a point; 11906 is
    // A4.
    EXPECT_EQ(Utf8(Text(first, "w:pPr/w:sectPr/w:pgMar/@w:left")), "0");
    EXPECT_EQ(Utf8(Text(first, "w:pPr/w:sectPr/w:pgSz/@w:w")), "11906");
    EXPECT_EQ(Count(first, "w:r/w:drawing/wp:inline"), 1);
}

TEST_F(ImagesTest, InlineAndBlockPictures) {
    IXMLDOMDocument* d = result->document;
    // Inside a paragraph: a run between the texts.
    IXMLDOMNodePtr p = d->selectSingleNode(std::string_view("//w:p[w:r/w:t='An inline picture ']"));
    ASSERT_TRUE(p);
    EXPECT_EQ(Count(p, "w:r[2]/w:drawing"), 1);
    EXPECT_EQ(Utf8(Text(p, "w:r[3]/w:t")), " inside text.");
    // A missing binary: the paragraph keeps its text and no image element is left anywhere.
    EXPECT_EQ(Count(d, "//w:p[w:r/w:t='Picture without binary ']/w:r"), 2);
    EXPECT_EQ(Count(d, "//image"), 0);
    // The query above matches only elements without a namespace; local-name() also finds an
    // `image` that was left under one.
    EXPECT_EQ(Count(d, "//*[local-name()='image']"), 0);
    // Pictures: cover, png inline, gif, bmp, img-noext; broken and missing ones leave nothing.
    EXPECT_EQ(Count(d, "//w:drawing"), 5);
}

TEST_F(ImagesTest, DrawingIdsAreUnique) {
    std::set<std::string> ids;
    // insert reports false for an id that is already in the set, so a duplicate fails at once and
    // is not silently merged.
    for (const IXMLDOMNodePtr& id :
         Nodes(result->document->selectNodes(std::string_view("//wp:docPr/@id"))))
        EXPECT_TRUE(ids.insert(Utf8(id->text())).second);
    EXPECT_EQ(ids, (std::set<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Count(result->document, "//pic:cNvPr[@id='3']"), 1);
}

TEST_F(ImagesTest, PackageHoldsExactlyTheUsedMediaWithTypes) {
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(Out() / "word/media"))
        files.insert(e.path().filename().string());
    EXPECT_EQ(files,
              (std::set<std::string>{"cover.jpg", "pic.png", "pic.gif", "pic.bmp", "img-noext"}));
    // Seen from word/media, "../../evil.png" would land in the output folder and
    // "../../../evil.png" in the work folder, so both are checked.
    EXPECT_FALSE(fs::exists(work->Path() / "evil.png"));
    EXPECT_FALSE(fs::exists(Out() / "evil.png"));

    // Every relationship target exists; the unused, broken and unsafe binaries have none.
    auto rels = LoadPart(Out(), "word/_rels/document.xml.rels");
    // Relationships without a TargetMode are internal. Their targets are relative to the folder of
    // document.xml, hence the "word" in the path.
    for (const IXMLDOMNodePtr& rel :
         Nodes(rels->selectNodes(std::string_view("//rel:Relationship[not(@TargetMode)]"))))
        EXPECT_TRUE(fs::exists(Out() / "word" /
                               Utf8(rel->selectSingleNode(std::string_view("@Target"))->text())))
            << Utf8(rel->xml());
    EXPECT_EQ(Count(rels, "//rel:Relationship[contains(@Target,'unused')]"), 0);
    EXPECT_EQ(Count(rels, "//rel:Relationship[contains(@Target,'evil')]"), 0);
    EXPECT_EQ(Count(rels, "//rel:Relationship[contains(@Target,'broken')]"), 0);
    // The opposite direction: each picture reference in the document must resolve to exactly one
    // relationship.
    for (const IXMLDOMNodePtr& embed :
         Nodes(result->document->selectNodes(std::string_view("//a:blip/@r:embed"))))
        EXPECT_EQ(Count(rels, "//rel:Relationship[@Id='" + Utf8(embed->text()) + "']"), 1);

    auto types = LoadPart(Out(), "[Content_Types].xml");
    // A file without an extension cannot be covered by a Default entry, so it needs an Override
    // with its type. The count below shows that the other media files get none.
    EXPECT_EQ(Utf8(Text(types, "//ct:Override[@PartName='/word/media/img-noext']/@ContentType")),
              "image/png");
    EXPECT_EQ(Count(types, "//ct:Override[starts-with(@PartName,'/word/media/')]"), 1);
    // A package may declare each extension only once, so entries added for the media must not
    // repeat those already there.
    for (const char* ext : {"jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff"})
        EXPECT_EQ(Count(types, std::string("//ct:Default[@Extension='") + ext + "']"), 1) << ext;
}

TEST(ImageOddsTest, SameBinaryTwiceAndDuplicateIds) {
    TempDir work;
    const std::string png = kTinyPngBase64;
    // Three images name the binary. The two with "#" share one relationship, and the reference
    // without "#" must not resolve to it.
    Result r = ConvertText(Book("",
                                "<body><image l:href='#a.png'/><p>x<image l:href='#a.png'/></p>"
                                "<image l:href='a.png'/></body>",
                                "<binary id='a.png'>" + png + "</binary>"),
                           work, false);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(Count(r.document, "//a:blip[@r:embed='rId10']"), 2);
}
