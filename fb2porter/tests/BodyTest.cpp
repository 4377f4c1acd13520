// Block-level conversion of the book body.
#include "fb2porter/tests/ConverterTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace fb2test;
using namespace MSXML2;

namespace {

// The style of each top-level paragraph of the body, "-" for none, "PB" for a page break.
std::vector<std::string> Shape(IXMLDOMDocument* doc) {
    std::vector<std::string> out;
    for (const IXMLDOMNodePtr& node :
         Nodes(doc->selectNodes(std::string_view("/w:document/w:body/*")))) {
        std::string name = Utf8(node->nodeName());
        if (name == "w:p") {
            if (node->selectSingleNode(std::string_view("w:r/w:br[@w:type='page']")))
                out.push_back("PB");
            else if (IXMLDOMNodePtr s =
                         node->selectSingleNode(std::string_view("w:pPr/w:pStyle/@w:val")))
                out.push_back(Utf8(s->text()) + ":" + Utf8(node->text()));
            else
                out.push_back("-");
        } else {
            out.push_back(name);
        }
    }
    return out;
}

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v)
        s += x + "|";
    return s;
}

} // namespace

TEST(BodyTest, PageBreaksBeforeTitles) {
    TempDir work;
    // Nothing before the first title: no break; a nested title right after: no second break;
    // notes body: never.
    Result r = ConvertText(
        Book("",
             "<body><title><p>Book</p></title><section><title><p>S1</p></title>"
             "<section><title><p>S1.1</p></title><p>t</p></section></section>"
             "<section><title><p>S2</p></title><subtitle>sub</subtitle><p>u</p></section></body>"
             "<body "
             "name='notes'><title><p>Notes</p></title><section><title><p>n</p></title></section></"
             "body>"),
        work, false);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(Join(Shape(r.document)),
              "Heading1:Book|Heading1:S1|Heading1:S1.1|ParagraphStyle:t|PB|Heading1:S2|"
              "Heading2:sub|ParagraphStyle:u|Heading1:Notes|Heading1:n|w:sectPr|");
}

TEST(BodyTest, CoverCountsAsContentBeforeTheFirstTitle) {
    TempDir work;
    Result r = Convert(Fixture("full.fb2"), work.Path() / "out", false);
    ASSERT_EQ(r.hr, S_OK);
    auto shape = Shape(r.document);
    ASSERT_GE(shape.size(), 6u);
    EXPECT_EQ(shape[0], "-"); // the cover picture
    EXPECT_EQ(shape[1], "Heading1:Annotation");
    EXPECT_EQ(shape[2], "AnnotationStyle:A book that tests the converter.");
    EXPECT_EQ(shape[3], "AnnotationStyle:Second line of the annotation.");
    EXPECT_EQ(shape[4], "PB");
    EXPECT_EQ(shape[5], "Heading1:The Book Title");
    EXPECT_EQ(shape.back(), "w:sectPr");
}

TEST(BodyTest, StylesByContext) {
    TempDir work;
    Result r = ConvertText(
        Book("", "<body><section><epigraph><p>E</p><text-author>A</text-author></epigraph>"
                 "<p>plain</p><cite><p>cited</p><text-author>who</text-author></cite>"
                 "<poem><title><p>PT</p></title><stanza><v>l1</v><v>l2</v></stanza>"
                 "<stanza><v>l3</v></stanza><text-author>poet</text-author><date>1900</date></poem>"
                 "<empty-line/>bare text</section></body>"),
        work, false);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(Join(Shape(r.document)),
              "EpigraphStyle:E|EpigraphStyle:A|ParagraphStyle:plain|Heading1:|PoemLineStyle:l1|"
              "PoemLineStyle:l2|-|PoemLineStyle:l3|-|-|ParagraphStyle:bare text|w:sectPr|");
    EXPECT_EQ(Count(r.document, "//w:p[w:pPr/w:spacing/@w:after='0' and not(w:r)]"), 3);
}

TEST(BodyTest, TablesKeepOneParagraphPerTextAndNoEmptyCells) {
    TempDir work;
    Result r = ConvertText(
        Book("", "<body><table><tr><th>H</th><td/></tr>"
                 "<tr><td>a<strong>b</strong>c</td><td><image l:href='#none'/></td></tr>"
                 "</table></body>"),
        work, false);
    ASSERT_EQ(r.hr, S_OK);
    IXMLDOMDocument* d = r.document;
    EXPECT_EQ(Utf8(Text(d, "//w:tbl/w:tblPr/w:tblStyle/@w:val")), "TableGrid");
    EXPECT_EQ(Count(d, "//w:tbl/w:tblGrid/w:gridCol[@w:w='5103']"), 2);
    EXPECT_EQ(Count(d, "//w:tr"), 2);
    EXPECT_EQ(Count(d, "//w:tc"), 4);
    // Every cell starts with its properties and ends with a paragraph.
    EXPECT_EQ(Count(d, "//w:tc[*[1][self::w:tcPr] and *[last()][self::w:p]]"), 4);
    EXPECT_EQ(Count(d, "//w:tr[2]/w:tc[1]/w:p"), 3);
    EXPECT_EQ(Utf8(Text(d, "//w:tr[2]/w:tc[1]/w:p[2]/w:pPr/w:pStyle/@w:val")), "StrongStyle");
    EXPECT_EQ(Utf8(Text(d, "//w:tr[2]/w:tc[1]/w:p[3]/w:pPr/w:pStyle/@w:val")), "ParagraphStyle");
}

TEST(BodyTest, SectionBookmarksAreNumberedAndAlwaysPlaced) {
    TempDir work;
    Result r = ConvertText(
        Book("", "<body><section id='outer'><p>first</p><section "
                 "id='inner'><p>second</p></section></section>"
                 "<section id='bare'><empty-line/></section><section id='none'/></body>"),
        work, true);
    ASSERT_EQ(r.hr, S_OK);
    IXMLDOMDocument* d = r.document;
    EXPECT_EQ(Count(d, "//w:p[w:r/w:t='first']/w:bookmarkStart[@w:name='outer']"), 1);
    EXPECT_EQ(Count(d, "//w:p[w:r/w:t='second']/w:bookmarkStart[@w:name='inner']"), 1);
    // A section without a paragraph of its own gets an empty one for its bookmark.
    EXPECT_EQ(Count(d, "//w:p[not(w:r)]/w:bookmarkStart[@w:name='bare']"), 1);
    EXPECT_EQ(Count(d, "//w:p[not(w:r)]/w:bookmarkStart[@w:name='none']"), 1);
    // Text order kept; the bookmark follows the runs.
    EXPECT_EQ(Count(d, "//w:p[w:r/w:t='first']/*[last()][self::w:bookmarkEnd]"), 1);
    std::set<std::string> ids;
    for (const IXMLDOMNodePtr& id :
         Nodes(d->selectNodes(std::string_view("//w:bookmarkStart/@w:id")))) {
        std::string v = Utf8(id->text());
        EXPECT_EQ(v.find_first_not_of("0123456789"), std::string::npos) << v;
        EXPECT_TRUE(ids.insert(v).second) << "duplicate bookmark id " << v;
        EXPECT_EQ(Count(d, "//w:bookmarkEnd[@w:id='" + v + "']"), 1);
    }
    EXPECT_EQ(ids.size(), 4u);

    TempDir off;
    Result plain = ConvertText(Book("", "<body><section id='outer'><p>first</p></section></body>"),
                               off, false);
    EXPECT_EQ(Count(plain.document, "//w:bookmarkStart"), 0);
}

TEST(BodyTest, AnnotationsAreFoundAtAnyDepthAndOnlyInTitleInfo) {
    TempDir work;
    Result r =
        ConvertText(Book("<description><title-info><x><annotation><p>deep</p><poem/></annotation></"
                         "x></title-info>"
                         "<src-title-info><annotation><p>src</p></annotation></src-title-info>"
                         "<title-info><annotation/></title-info></description>",
                         "<l:body><p>prefixed body is skipped</p></l:body>"),
                    work, false);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(Join(Shape(r.document)),
              "Heading1:Annotation|AnnotationStyle:deep|Heading1:Annotation|w:sectPr|");
}
