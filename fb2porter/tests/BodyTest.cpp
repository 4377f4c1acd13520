// Block-level conversion of the book body.
#include "fb2porter/tests/ConverterTestSupport.h"
#include "services/interfaces/FB2Converter.h"
#include "services/zipextractor/ZipExtract.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// Checks that every bookmark id is a decimal number, used once, with its end; answers how many.
size_t BookmarkIds(IXMLDOMDocument* d) {
    std::set<std::string> ids;
    for (const IXMLDOMNodePtr& id :
         Nodes(d->selectNodes(std::string_view("//w:bookmarkStart/@w:id")))) {
        std::string v = Utf8(id->text());
        EXPECT_EQ(v.find_first_not_of("0123456789"), std::string::npos) << v;
        EXPECT_TRUE(ids.insert(v).second) << "duplicate bookmark id " << v;
        EXPECT_EQ(Count(d, "//w:bookmarkEnd[@w:id='" + v + "']"), 1);
    }
    return ids.size();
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

// The cover ends a section of its own and the contents block ends with a page break: the
// first title's page break would add an empty page after either.
TEST(BodyTest, NoSecondPageBreakAfterTheCoverOrTheContents) {
    const std::string cover = "<description><title-info><coverpage><image l:href='#c.png'/>"
                              "</coverpage></title-info></description>";
    const std::string binary = std::string("<binary id='c.png'>") + kTinyPngBase64 + "</binary>";
    struct Case {
        bool cover, contents;
        const char* body;
        const char* shape;
    };
    const Case cases[] = {
        {true, false, "<section><title><p>T</p></title><p>p</p></section>",
         "-|Heading1:T|ParagraphStyle:p|w:sectPr|"},
        {true, true, "<section><title><p>T</p></title><p>p</p></section>",
         "-|w:sdt|PB|Heading1:T|ParagraphStyle:p|w:sectPr|"},
        {false, true, "<section><p>p</p><section><title><p>T</p></title></section></section>",
         "PB|w:sdt|PB|ParagraphStyle:p|PB|Heading1:T|w:sectPr|"},
        // The section's bookmark sat on the break: it stays, the break goes.
        {true, true, "<section id='s'><title><p>T</p></title><p>p</p></section>",
         "-|w:sdt|PB|-|Heading1:T|ParagraphStyle:p|w:sectPr|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        TempDir work;
        Result r =
            ConvertText(Book(c.cover ? cover : "<description><title-info/></description>",
                             std::string("<body>") + c.body + "</body>", c.cover ? binary : ""),
                        work, c.contents);
        ASSERT_EQ(r.hr, S_OK);
        EXPECT_EQ(Join(Shape(r.document)), c.shape);
        const bool hasId = std::string_view(c.body).find("id=") != std::string_view::npos;
        EXPECT_EQ(Count(r.document, "//w:bookmarkStart[@w:name='s']"), hasId ? 1 : 0);
    }
}

TEST(BodyTest, StylesByContext) {
    TempDir work;
    Result r = ConvertText(
        Book("", "<body><section><epigraph><p>E</p><text-author>A</text-author></epigraph>"
                 "<p>plain</p><cite><p>cited</p><text-author>who</text-author></cite>"
                 "<poem><title><p>PT</p></title><epigraph><p>PE</p></epigraph>"
                 "<stanza><title><p>ST</p></title><v>l1</v><v>l2</v></stanza>"
                 "<stanza><v>l3</v></stanza><text-author>poet</text-author><date>1900</date></poem>"
                 "<empty-line/>bare text</section></body>"),
        work, false);
    ASSERT_EQ(r.hr, S_OK);
    // Citations, verse titles and epigraphs, authors and dates keep their text.
    EXPECT_EQ(Join(Shape(r.document)),
              "EpigraphStyle:E|EpigraphStyle:A|ParagraphStyle:plain|CiteStyle:cited|"
              "TextAuthorStyle:who|Heading1:PT|EpigraphStyle:PE|Heading1:ST|PoemLineStyle:l1|"
              "PoemLineStyle:l2|-|PoemLineStyle:l3|-|TextAuthorStyle:poet|TextAuthorStyle:1900|-|"
              "ParagraphStyle:bare text|w:sectPr|");
    EXPECT_EQ(Count(r.document, "//w:p[w:pPr/w:spacing/@w:after='0' and not(w:r)]"), 3);
}

TEST(BodyTest, TablesKeepCellTextAndNoEmptyCells) {
    TempDir work;
    Result r = ConvertText(
        Book("", "<body><table><tr><th>H</th><td/></tr>"
                 "<tr><td>a<strong>b</strong>c</td><td><image l:href='#none'/></td></tr>"
                 "<tr><td><p>p1</p><p>p2</p></td><td><a l:href='http://x.org/'>L</a> "
                 "<emphasis>e</emphasis></td></tr></table><emphasis>loose</emphasis></body>"),
        work, false);
    ASSERT_EQ(r.hr, S_OK);
    IXMLDOMDocument* d = r.document;
    EXPECT_EQ(Utf8(Text(d, "//w:tbl/w:tblPr/w:tblStyle/@w:val")), "TableGrid");
    EXPECT_EQ(Count(d, "//w:tbl/w:tblGrid/w:gridCol[@w:w='5103']"), 2);
    EXPECT_EQ(Count(d, "//w:tr"), 3);
    EXPECT_EQ(Count(d, "//w:tc"), 6);
    // Every cell starts with its properties and ends with a paragraph.
    EXPECT_EQ(Count(d, "//w:tc[*[1][self::w:tcPr] and *[last()][self::w:p]]"), 6);
    // A cell's words run on in one paragraph with their formatting.
    EXPECT_EQ(Count(d, "//w:tr[2]/w:tc[1]/w:p"), 1);
    EXPECT_EQ(Utf8(Text(d, "//w:tr[2]/w:tc[1]/w:p/w:pPr/w:pStyle/@w:val")), "ParagraphStyle");
    EXPECT_EQ(Utf8(Text(d, "//w:tr[2]/w:tc[1]/w:p/w:r[w:rPr/w:b]/w:t")), "b");
    EXPECT_EQ(Utf8(Text(d, "//w:tr[2]/w:tc[1]/w:p")), "abc");
    // Paragraphs in a cell stay paragraphs; links and character styles stay runs.
    EXPECT_EQ(Count(d, "//w:tr[3]/w:tc[1]/w:p"), 2);
    EXPECT_EQ(Count(d, "//w:tr[3]/w:tc[2]/w:p/w:hyperlink[@r:id]"), 1);
    EXPECT_EQ(Count(d, "//w:tr[3]/w:tc[2]/w:p/w:r[w:rPr/w:rStyle/@w:val='EmphasisStyle']"), 1);
    EXPECT_EQ(Count(d, "//w:body/w:p[w:r/w:rPr/w:rStyle/@w:val='EmphasisStyle']"), 1);
    EXPECT_EQ(Count(d, "//w:pStyle[@w:val='EmphasisStyle' or @w:val='FootnoteReference']"), 0);
}

TEST(BodyTest, SectionBookmarksAreNumberedAndAlwaysPlaced) {
    TempDir work;
    Result r =
        ConvertText(Book("", "<body><section id='outer'><p>first</p><section "
                             "id='inner'><p>second</p></section></section>"
                             "<section id='bare'><empty-line/></section><section id='none'/>"
                             "<section id='outer'><p>again</p></section><p id='para'>p</p></body>"),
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
    // A repeated id is bookmarked once, at its first section; a paragraph's id is bookmarked.
    EXPECT_EQ(BookmarkIds(d), 5u);
    EXPECT_EQ(Count(d, "//w:p[w:r/w:t='p']/w:bookmarkStart[@w:name='para']"), 1);
    EXPECT_EQ(Count(d, "//w:p[w:r/w:t='again' and not(w:bookmarkStart)]"), 1);

    // Without a table of contents too: note links need their targets.
    TempDir off;
    Result plain = ConvertText(Book("", "<body><section id='outer'><p>first</p></section></body>"),
                               off, false);
    EXPECT_EQ(Count(plain.document, "//w:p[w:r/w:t='first']/w:bookmarkStart[@w:name='outer']"), 1);
}

TEST(BodyTest, CitesPoemsEpigraphsAndTablesGetBookmarksAtTheirStart) {
    TempDir work;
    Result r = ConvertText(
        Book("",
             "<body><epigraph id='motto'><p>wise words</p></epigraph><section>"
             "<cite id='quote'><p>cited</p><p>more</p></cite>"
             "<poem id='verse'><stanza><v>line</v></stanza></poem>"
             "<table id='grid'><tr><td>cell</td><td>b</td></tr></table>"
             "<table id='rowless'/><cite id='pic'><image l:href='#p.gif'/><p>under</p></cite>"
             "<cite id='quote'><p>again</p></cite>"
             "<section id='dup'><p>a</p><p id='dup'>b</p></section>"
             "<p>See <a l:href='#quote'>q</a></p></section></body>",
             "<binary id='p.gif' content-type='image/gif'>"
             "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==</binary>"),
        work, false);
    ASSERT_EQ(r.hr, S_OK);
    IXMLDOMDocument* d = r.document;
    // At the start of the first paragraph: right after its properties, before the text.
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"motto", "wise words"}, {"quote", "cited"}, {"verse", "line"}}) {
        EXPECT_EQ(Count(d, "//w:p[w:r/w:t='" + text + "']/*[2][self::w:bookmarkStart][@w:name='" +
                               name + "']"),
                  1)
            << name;
        EXPECT_EQ(Count(d, "//w:bookmarkStart[@w:name='" + name + "']"), 1) << name;
    }
    // A table's mark sits in its first cell; a table that writes nothing leaves an empty
    // paragraph for it, and so does a cite that starts with a picture.
    EXPECT_EQ(
        Count(d, "//w:tbl/w:tr[1]/w:tc[1]/w:p[w:r/w:t='cell']/w:bookmarkStart[@w:name='grid']"), 1);
    EXPECT_EQ(Count(d, "/w:document/w:body/w:p[not(w:r)]/w:bookmarkStart[@w:name='rowless']"), 1);
    EXPECT_EQ(Count(d, "/w:document/w:body/w:p[not(w:r)][w:bookmarkStart/@w:name='pic']"
                       "/following-sibling::w:p[1][w:r/w:drawing]"),
              1);
    // The first of a repeated id keeps it, in the book's order, even when a section's own
    // content repeats the section's id.
    EXPECT_EQ(Count(d, "//w:p[w:r/w:t='again']/w:bookmarkStart"), 0);
    EXPECT_EQ(Count(d, "//w:p[w:r/w:t='a']/w:bookmarkStart[@w:name='dup']"), 1);
    EXPECT_EQ(Count(d, "//w:bookmarkStart[@w:name='dup']"), 1);
    EXPECT_EQ(Count(d, "//w:hyperlink[@w:anchor='quote']"), 1);
    EXPECT_EQ(BookmarkIds(d), 7u);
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

TEST(BodyTest, AnnotationKeepsAllItsBlocksAndLeavesTheFlags) {
    TempDir work;
    Result r = ConvertText(
        Book("<description><title-info><annotation><p>a</p><poem><stanza><v>v</v></stanza>"
             "</poem><cite><p>c</p></cite><subtitle>s</subtitle><empty-line/></annotation>"
             "</title-info></description>",
             "<body><title><p>T</p></title></body>"),
        work, false);
    ASSERT_EQ(r.hr, S_OK);
    // No page break before the first title: the annotation is no body content.
    EXPECT_EQ(Join(Shape(r.document)),
              "Heading1:Annotation|AnnotationStyle:a|PoemLineStyle:v|-|CiteStyle:c|Heading2:s|-|"
              "Heading1:T|w:sectPr|");
}

TEST(BodyTest, TableSpansBecomeGridSpansAndVerticalMerges) {
    TempDir work;
    Result r = ConvertText(Book("", "<body><table>"
                                    "<tr><th colspan='2'>AB</th><th>C</th></tr>"
                                    "<tr><td rowspan='3'>A</td><td>B2</td><td>C2</td></tr>"
                                    "<tr><td colspan='x'>B3</td><td>C3</td></tr>"
                                    "<tr><td>B4</td></tr>"
                                    "</table></body>"),
                           work, false);
    ASSERT_EQ(r.hr, S_OK);
    IXMLDOMDocument* d = r.document;
    EXPECT_EQ(Count(d, "//w:tblGrid/w:gridCol"), 3);
    EXPECT_EQ(Count(d, "//w:tr[1]/w:tc[1]/w:tcPr/w:gridSpan[@w:val='2']"), 1);
    EXPECT_EQ(Count(d, "//w:tr[2]/w:tc[1]/w:tcPr/w:vMerge[@w:val='restart']"), 1);
    // Each covered row starts with a continuation cell, then its own cells in order.
    for (const char* row : {"3", "4"}) {
        std::string tr = std::string("//w:tr[") + row + "]";
        EXPECT_EQ(Count(d, tr + "/w:tc[1]/w:tcPr/w:vMerge[not(@w:val)]"), 1) << row;
        EXPECT_EQ(Count(d, tr + "/w:tc[1]/w:p"), 1) << row;
        EXPECT_EQ(Utf8(Text(d, tr + "/w:tc[2]//w:t")), row == std::string("3") ? "B3" : "B4");
    }
    EXPECT_EQ(Count(d, "//w:tc/w:tcPr/w:gridSpan"), 1);
    EXPECT_EQ(Count(d, "//w:tcPr[w:vMerge]"), 3);
}

// `tables` tables, each a first row of `cells` cells spanning `rows` rows, then `rows` - 1
// empty rows that the spans fill: a few bytes a cell ask for cells x rows grid positions.
std::string SpanBomb(int tables, int cells, int rows) {
    std::string table = "<table><tr>";
    for (int i = 0; i < cells; ++i)
        table += "<td rowspan='" + std::to_string(rows) + "'>x</td>";
    table += "</tr>";
    for (int i = 1; i < rows; ++i)
        table += "<tr/>";
    table += "</table>";
    std::string body = "<body>";
    for (int i = 0; i < tables; ++i)
        body += table;
    return Book("", body + "</body>");
}

TEST(BodyTest, SpansPastTheGridBoundFailAsTooLargeAtOnce) {
    struct Case {
        int tables, cells, rows;
        HRESULT hr;
    };
    const Case cases[] = {
        {1, 100, 100, S_OK},             // 10,000 positions from 100 cells
        {1, 1000, 1000, FB2_E_TOOLARGE}, // 30 KB asking for a million
        {20, 100, 100, FB2_E_TOOLARGE},  // the bound holds for the book, not each table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tables) + " x " + std::to_string(c.cells));
        TempDir work;
        const auto start = std::chrono::steady_clock::now();
        Result r = ConvertText(SpanBomb(c.tables, c.cells, c.rows), work, false);
        EXPECT_EQ(r.hr, c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(Count(r.document, "//w:tc"), c.cells * c.rows);
        } else {
            // Refused before anything of the grid is built.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        }
        // Nothing of the conversion's work stays behind.
        for (const auto& e : fs::directory_iterator(work.Path() / "out"))
            EXPECT_NE(e.path().filename().string().rfind(".fb2porter-", 0), 0u) << e.path();
    }
}

TEST(BodyTest, AStopEndsTheConversion) {
    TempDir work;
    WriteFile(work.Path() / "book.fb2", SpanBomb(1, 100, 100));
    std::atomic<bool> stop{true};
    std::u16string metadata;
    EXPECT_EQ(FB2Converter::ConvertBook((work.Path() / "book.fb2").string(),
                                        (work.Path() / "out").string(), u"", TemplateArchive(),
                                        zipextractor::ExtractArchive, metadata, &stop),
              E_ABORT);
    EXPECT_FALSE(fs::exists(work.Path() / "out" / "word" / "document.xml"));
    stop = false;
    EXPECT_EQ(FB2Converter::ConvertBook((work.Path() / "book.fb2").string(),
                                        (work.Path() / "out").string(), u"", TemplateArchive(),
                                        zipextractor::ExtractArchive, metadata, &stop),
              S_OK);
}

TEST(BodyTest, RowsAndTablesWithoutCellsAreLeftOut) {
    TempDir work;
    // Readers refuse a row without cells and a table without rows.
    Result r = ConvertText(Book("", "<body><table><!-- c --><tr/><tr><!-- c --><td>x</td></tr>"
                                    "</table><table/><table><tr/></table><p>after</p></body>"),
                           work, false);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(Count(r.document, "//w:tbl"), 1);
    EXPECT_EQ(Count(r.document, "//w:tr"), 1);
    EXPECT_EQ(Count(r.document, "//w:tc"), 1);
    EXPECT_EQ(Join(Shape(r.document)), "w:tbl|ParagraphStyle:after|w:sectPr|");
}
