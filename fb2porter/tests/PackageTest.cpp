// Package parts, the converter styles and the relationships part.
#include "fb2porter/Attributes.h"
#include "fb2porter/DocumentRels.h"
#include "fb2porter/File.h"
#include "fb2porter/tests/ConverterTestSupport.h"

#include <gtest/gtest.h>

using namespace fb2test;
using namespace MSXML2;

TEST(PackageTest, StylesPartEndsWithTheFiveConverterStyles) {
    TempDir work;
    Result r = Convert(Fixture("plain.fb2"), work.Path() / "out", false);
    ASSERT_EQ(r.hr, S_OK);
    auto styles = LoadPart(work.Path() / "out", "word/styles.xml");
    ASSERT_TRUE(styles);
    // The styles are addressed from the end, so the template may gain styles without breaking the
    // test. XPath positions start at 1: with a total of 20, the loop visits 16 to 20.
    long total = Count(styles, "/w:styles/w:style");
    const char* ids[] = {"EpigraphStyle", "StrongStyle", "EmphasisStyle", "PoemLineStyle",
                         "ParagraphStyle"};
    for (int i = 0; i < 5; ++i) {
        std::string at = "/w:styles/w:style[" + std::to_string(total - 4 + i) + "]";
        EXPECT_EQ(Utf8(Text(styles, at + "/@w:styleId")), ids[i]);
        EXPECT_EQ(Utf8(Text(styles, at + "/w:name/@w:val")), ids[i]);
    }
    EXPECT_EQ(Utf8(Text(styles, "//w:style[@w:styleId='EpigraphStyle']/w:pPr/w:ind/@w:left")),
              "4200");
    EXPECT_EQ(Count(styles, "//w:style[@w:styleId='EpigraphStyle']/w:rPr/w:i"), 1);
    EXPECT_EQ(Utf8(Text(styles, "//w:style[@w:styleId='EmphasisStyle']/@w:type")), "character");
    // A character style applies to runs of text, so it must have no paragraph properties.
    EXPECT_EQ(Count(styles, "//w:style[@w:styleId='EmphasisStyle']/w:pPr"), 0);
    EXPECT_EQ(Utf8(Text(styles, "//w:style[@w:styleId='PoemLineStyle']/w:pPr/w:spacing/@w:line")),
              "240");
    // The template's styles carry the names other readers know.
    EXPECT_EQ(Utf8(Text(styles, "//w:style[@w:styleId='Heading1']/w:name/@w:val")), "heading 1");
    EXPECT_EQ(Utf8(Text(styles, "//w:style[@w:styleId='TOC1']/w:name/@w:val")), "toc 1");
    // No book content: the relationships part is the template's.
    auto rels = LoadPart(work.Path() / "out", "word/_rels/document.xml.rels");
    EXPECT_EQ(Count(rels, "/rel:Relationships/rel:Relationship"), 8);
}

// Each test gets its own unpacked template in a new directory, so a test may damage it, as the one
// for the missing part does.
class DocumentRelsTest : public ::testing::Test {
protected:
    void SetUp() override { UnpackTemplate(origin.Path()); }
    // The folder the relationships are read from; Write is given a different one.
    TempDir origin;
};

TEST_F(DocumentRelsTest, IdsAreSharedAndTargetsMatchExactly) {
    FB2Converter::DocumentRels rels(origin.Str());
    ASSERT_TRUE(rels.Read());
    // Pictures and links draw on one id counter, so the order of these four calls fixes the ids:
    // rId10 for this picture, rId11 for the link, then rId12 and rId13.
    rels.AddImage(u"11.jpg");
    // This address and 11.jpg both end in "1.jpg", and both are added before the picture of that
    // name. A lookup that compared only the end of a target would return rId10 or rId11 instead of
    // rId12.
    EXPECT_EQ(rels.AddHyperlink(u"http://example.org/1.jpg"), "rId11");
    rels.AddImage(u"1.jpg");
    rels.AddImage(u"pic 2.png");
    EXPECT_EQ(Utf8(rels.FindIdByTarget(u"1.jpg")), "rId12");
    EXPECT_EQ(Utf8(rels.FindIdByTarget(u"11.jpg")), "rId10");
    EXPECT_EQ(Utf8(rels.FindIdByTarget(u"pic 2.png")), "rId13");
    // A bare extension matches nothing, and an unknown target gives an empty id, not an error.
    EXPECT_EQ(Utf8(rels.FindIdByTarget(u"jpg")), "");
    EXPECT_EQ(Utf8(rels.FindIdByTarget(u"never.png")), "");

    // Only pictures whose file reached the package keep their relationship.
    TempDir out;
    fs::create_directories(out.Path() / "word/_rels");
    fs::create_directories(out.Path() / "word/media");
    // Only two of the three pictures are put in the output folder; 11.jpg is left out so that
    // Write has a relationship to drop.
    WriteFile(out.Path() / "word/media/1.jpg", "x");
    WriteFile(out.Path() / "word/media/pic 2.png", "x");
    ASSERT_TRUE(rels.Write(out.Str()));
    auto part = LoadPart(out.Path(), "word/_rels/document.xml.rels");
    ASSERT_TRUE(part);
    // The template's eight relationships, the link and the two pictures present make 11.
    EXPECT_EQ(Count(part, "//rel:Relationship"), 11);
    // Additions follow the template's eight in the order they were made. Dropping rId10 moves the
    // link up to ninth place but does not renumber it, since the document may already refer to its
    // id.
    EXPECT_EQ(Utf8(Text(part, "//rel:Relationship[9]/@Id")), "rId11");
    EXPECT_EQ(Utf8(Text(part, "//rel:Relationship[@Id='rId11']/@TargetMode")), "External");
    EXPECT_EQ(Utf8(Text(part, "//rel:Relationship[@Id='rId12']/@Target")), "media/1.jpg");
    // The name is looked up with its plain space, but the written target is a URI, so the space
    // becomes %20.
    EXPECT_EQ(Utf8(Text(part, "//rel:Relationship[@Id='rId13']/@Target")), "media/pic%202.png");
    EXPECT_EQ(Count(part, "//rel:Relationship[@Id='rId10']"), 0);
    // Added relationships take the part's default namespace without declaring it again.
    EXPECT_EQ(ReadFile(out.Path() / "word/_rels/document.xml.rels").find("xmlns=", 100),
              std::string::npos);
}

TEST_F(DocumentRelsTest, ReadFailsForAMissingPart) {
    // The part is removed before the object exists, so the test does not depend on when the file
    // is opened.
    fs::remove(origin.Path() / "word/_rels/document.xml.rels");
    FB2Converter::DocumentRels rels(origin.Str());
    EXPECT_FALSE(rels.Read());
}

// The namespace prefix plays no part in the match: when two attributes share a local name, the
// first one written wins, prefixed or not. Elements a and c have the prefixed one first, b the
// plain one.
TEST(AttributesTest, FindsByLocalNameInDocumentOrder) {
    IXMLDOMDocumentPtr doc = FB2Converter::NewDocument();
    ASSERT_TRUE(doc->loadXML(std::string_view(
        "<r xmlns:l='urn:l' xmlns:x='urn:x'><a l:href='#one' href='two'/><b id='1' x:id='2'/>"
        "<c x:id='3' id='4'/><d/><e href=''/></r>")));
    // A missing attribute (d) and an empty one (e) give the same empty value, and HREF finds
    // nothing because case counts.
    struct Case {
        const char* path;
        const char16_t* name;
        const char16_t* value;
    } cases[] = {{"r/a", u"href", u"#one"}, {"r/b", u"id", u"1"},  {"r/c", u"id", u"3"},
                 {"r/d", u"href", u""},     {"r/e", u"href", u""}, {"r/a", u"HREF", u""}};
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(FB2Converter::GetAttributeByLocalName(
                      doc->selectSingleNode(std::string_view(c.path)), c.name)),
                  Utf8(c.value))
            << c.path;
    // A null node is allowed and reads as having no attributes, so callers can pass on a failed
    // selectSingleNode.
    EXPECT_EQ(FB2Converter::GetAttributeByLocalName(nullptr, u"x"), u"");
}
