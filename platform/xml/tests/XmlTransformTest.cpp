/*
 * Runs XSLT stylesheets over parsed documents and compares the result, either as a string from
 * transformNode or as a tree from transformNodeToObject. Besides the output, the tests fix what
 * must hold around a transform: the source keeps its content and its held nodes, edits to a
 * stylesheet show in the next run, and stylesheets reach neither files nor the network. Broken
 * stylesheets surface as XmlError. Most tests build their documents with Parse or Stylesheet and
 * share the constants kPackage, kStylesheet and kItems.
 */
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace MSXML2;

namespace {

std::string U8(const std::u16string& s) {
    return text::Utf16ToUtf8(s);
}

// A failed parse is recorded with its reason, but the document is still returned: the ASSERT
// macros need a function returning void, so EXPECT is used here.
IXMLDOMDocumentPtr Parse(std::string_view xml) {
    IXMLDOMDocumentPtr doc = CreateDOMDocument();
    EXPECT_TRUE(doc->loadXML(xml)) << U8(doc->parseError()->reason());
    return doc;
}

// A stylesheet of XSLT 1.0 around the given top-level elements.
IXMLDOMDocumentPtr Stylesheet(const std::string& body) {
    return Parse("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>" +
                 body + "</xsl:stylesheet>");
}

// Three parts are told apart by oox:name. The first paragraph has a style id that leads to the
// styles part, the second has none and ends in a blank, so both branches of the stylesheet's
// xsl:if are taken.
const char* const kPackage =
    "<oox:package xmlns:oox='urn:oox'>"
    "<oox:part oox:name='word/document.xml'><w:document xmlns:w='urn:w'><w:body>"
    "<w:p><w:pPr><w:pStyle w:val='Heading1'/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>"
    "<w:p><w:r><w:t xml:space='preserve'>Body </w:t></w:r></w:p>"
    "</w:body></w:document></oox:part>"
    "<oox:part oox:name='word/styles.xml'><w:styles xmlns:w='urn:w'>"
    "<w:style w:styleId='Heading1'><w:name w:val='heading 1'/></w:style></w:styles></oox:part>"
    "<oox:part oox:name='RuvProperties'><oox:RuvProperties>"
    "<oox:OutputFOFileName value='out.fo'/><oox:TemploraryDirectory value='/tmp/p'/>"
    "</oox:RuvProperties></oox:part></oox:package>";

// The root template fetches the document part through the Part key and sends its paragraphs to the
// block mode. For a styled paragraph the named template turns the id into a name through the style
// key: Heading1 becomes "heading 1" in the role attribute. The dir variable is read once at the
// top level and filled into the root element's attribute.
const char* const kStylesheet = R"(<?xml version="1.0" encoding="utf-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:oox="urn:oox" xmlns:w="urn:w" xmlns:fo="http://www.w3.org/1999/XSL/Format"
    exclude-result-prefixes="oox w">
  <xsl:output method="xml" version="1.0" encoding="utf-8" indent="no"/>
  <xsl:key name="Part" match="/oox:package/oox:part" use="@oox:name"/>
  <xsl:key name="style" match="w:style" use="@w:styleId"/>
  <xsl:variable name="dir"
      select="key('Part', 'RuvProperties')/oox:RuvProperties/oox:TemploraryDirectory/@value"/>
  <xsl:template match="/oox:package">
    <fo:root dir="{$dir}">
      <xsl:apply-templates select="key('Part', 'word/document.xml')//w:p" mode="block"/>
    </fo:root>
  </xsl:template>
  <xsl:template match="w:p" mode="block">
    <fo:block>
      <xsl:if test="w:pPr/w:pStyle">
        <xsl:attribute name="role">
          <xsl:call-template name="style-name">
            <xsl:with-param name="id" select="w:pPr/w:pStyle/@w:val"/>
          </xsl:call-template>
        </xsl:attribute>
      </xsl:if>
      <xsl:value-of select="."/><xsl:text> </xsl:text>
    </fo:block>
  </xsl:template>
  <xsl:template name="style-name">
    <xsl:param name="id"/>
    <xsl:value-of select="key('style', $id)/w:name/@w:val"/>
  </xsl:template>
</xsl:stylesheet>)";

} // namespace

TEST(XmlTransform, KeysModesNamedTemplatesAndVariables) {
    IXMLDOMDocumentPtr package = Parse(kPackage);
    IXMLDOMDocumentPtr style;
    ASSERT_EQ(CreateDOMDocument(u"Msxml2.DOMDocument.6.0", style), S_OK);
    ASSERT_TRUE(style->loadXML(kStylesheet));
    // Here the stylesheet is passed as its root element, further down as the document; both forms
    // must be accepted.
    std::string out = U8(package->transformNode(style->documentElement()));
    // Each block ends in the blank from xsl:text, so "Body " comes out with two. The oox and w
    // namespaces are absent because of exclude-result-prefixes.
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\" dir=\"/tmp/p\">"
                   "<fo:block role=\"heading 1\">Title </fo:block><fo:block>Body  </fo:block>"
                   "</fo:root>");
    // The same through a document as stylesheet, into a DOM.
    IXMLDOMDocumentPtr result = CreateDOMDocument();
    package->transformNodeToObject(style, result);
    EXPECT_EQ(U8(result->documentElement()->baseName()), "root");
    // The string result has "Title " with its trailing blank; reading the text through the DOM
    // gives it without.
    EXPECT_EQ(U8(result->documentElement()->firstChild()->text()), "Title");
}

TEST(XmlTransform, TextOutputAndErrors) {
    IXMLDOMDocumentPtr doc = Parse("<r><i>1</i><i>2</i></r>");
    IXMLDOMDocumentPtr text =
        Stylesheet("<xsl:output method='text'/><xsl:template match='/'>"
                   "<xsl:for-each select='r/i'><xsl:value-of select='. * 10'/>;</xsl:for-each>"
                   "</xsl:template>");
    // Each item is multiplied by 10 and followed by the literal semicolon; no XML declaration
    // appears with the text method.
    EXPECT_EQ(U8(doc->transformNode(text)), "10;20;");
    // The stylesheet is well-formed XML, so Parse succeeds. The select expression is what cannot
    // be compiled, and the error has to come from transformNode.
    IXMLDOMDocumentPtr broken =
        Stylesheet("<xsl:template match='/'><xsl:value-of select='))'/></xsl:template>");
    EXPECT_THROW(doc->transformNode(broken), xml::XmlError);
    IXMLDOMDocumentPtr notXslt = Parse("<plain/>");
    EXPECT_THROW(doc->transformNode(notXslt), xml::XmlError);
}

TEST(XmlTransform, NoFileOrNetworkAccess) {
    std::string secret =
        (std::filesystem::temp_directory_path() / "folioport-xslt-secret.xml").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the transform could try to read it.
    std::ofstream(secret) << "<secret>TOPSECRET</secret>";
    std::string written =
        (std::filesystem::temp_directory_path() / "folioport-xslt-out.txt").string();
    // A file left by an earlier run would make the existence check at the end fail for the wrong
    // reason.
    std::remove(written.c_str());
    IXMLDOMDocumentPtr doc = Parse("<r/>");
    IXMLDOMDocumentPtr reads =
        Stylesheet("<xsl:output method='text'/><xsl:template match='/'>"
                   "<xsl:value-of select=\"document('" +
                   secret +
                   "')\"/>"
                   "<xsl:value-of select=\"document('http://127.0.0.1:9/x.xml')\"/>"
                   "</xsl:template>");
    std::string out;
    // Whether a refused document() call throws or yields nothing is left open. After a throw out
    // stays empty, and the check below holds in both cases.
    try {
        out = U8(doc->transformNode(reads));
    } catch (const xml::XmlError&) {
    }
    EXPECT_EQ(out.find("TOPSECRET"), std::string::npos);
    // exsl:document is an extension element that writes a result to a file of its own. Its
    // namespace has to be declared as an extension prefix, otherwise the element would count as
    // literal output.
    IXMLDOMDocumentPtr writes =
        Parse("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
              "xmlns:exsl='http://exslt.org/common' extension-element-prefixes='exsl'>"
              "<xsl:template match='/'><exsl:document href='" +
              written +
              "' method='text'>x</exsl:document>"
              "</xsl:template></xsl:stylesheet>");
    try {
        doc->transformNode(writes);
    } catch (const xml::XmlError&) {
    }
    // As with reading, an error is accepted; what counts is that no file came into being.
    EXPECT_FALSE(std::filesystem::exists(written));
    std::remove(secret.c_str());
}

namespace {

// Lists every i element in document order, each followed by a comma. The separator stands in its
// own xsl:text element so that a test can edit or remove it.
const char* const kItems = "<xsl:stylesheet version='1.0' "
                           "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                           "<xsl:output method='text'/><xsl:template match='/'>"
                           "<xsl:for-each select='//i'><xsl:value-of select='.'/>"
                           "<xsl:text>,</xsl:text></xsl:for-each>"
                           "</xsl:template></xsl:stylesheet>";

} // namespace

// The compiled stylesheet is reused, but never after its document changed.
TEST(XmlTransform, StylesheetChangesTakeEffect) {
    IXMLDOMDocumentPtr doc = Parse("<r><i>1</i><i>2</i></r>");
    IXMLDOMDocumentPtr style = Parse(kItems);
    EXPECT_EQ(U8(doc->transformNode(style)), "1,2,");
    // The second run has an unchanged stylesheet and must give the same result when the compiled
    // form is reused.
    EXPECT_EQ(U8(doc->transformNode(style)), "1,2,");

    IXMLDOMNodePtr separator = style->selectSingleNode("//xsl:text");
    ASSERT_FALSE(!separator);
    // Each change from here on uses another way into the tree: node text, an attribute, removal of
    // a node, then a complete reload. After each one the next transform must show the new state.
    separator->put_text(std::string_view(";"));
    EXPECT_EQ(U8(doc->transformNode(style)), "1;2;");

    IXMLDOMElementPtr valueOf = style->selectSingleNode("//xsl:value-of");
    valueOf->setAttribute(std::string_view("select"), std::string_view(". * 2"));
    // The change must also be noticed when the root element is passed instead of the document.
    EXPECT_EQ(U8(doc->transformNode(style->documentElement())), "2;4;");

    IXMLDOMNodePtr text = style->selectSingleNode("//xsl:text");
    text->parentNode()->removeChild(text);
    // With the separator gone the doubled values 2 and 4 run together.
    EXPECT_EQ(U8(doc->transformNode(style)), "24");

    // Loading replaces the whole tree within the same document object, so a compiled form tied to
    // the object alone would be stale here.
    ASSERT_TRUE(style->loadXML(kItems));
    EXPECT_EQ(U8(doc->transformNode(style)), "1,2,");
    ASSERT_TRUE(style->loadXML("<not-a-stylesheet/>"));
    EXPECT_THROW(doc->transformNode(style), xml::XmlError);
}

// The source is read where it stands: afterwards it is the same document, and selections
// keep document order after the tree changes.
TEST(XmlTransform, SourceIsLeftAsItWas) {
    IXMLDOMDocumentPtr doc =
        Parse("<?xml version='1.0' encoding='utf-8'?><!--c--><r><i>1</i><i>2</i><i>3</i></r>");
    // The serialised text is kept for comparison, so a change the transform left behind in the
    // source would show up.
    std::u16string before = doc->xml();
    IXMLDOMDocumentPtr copyAll =
        Stylesheet("<xsl:output method='xml' omit-xml-declaration='yes'/>"
                   "<xsl:template match='/'><xsl:copy-of select='node()'/></xsl:template>");
    EXPECT_EQ(U8(doc->transformNode(copyAll)), "<!--c-->\n<r><i>1</i><i>2</i><i>3</i></r>\n");
    EXPECT_EQ(doc->xml(), before);
    // The DOM presents the XML declaration as a processing instruction and first child. The copied
    // output above lacks it, and the transform must not have removed it from the source.
    EXPECT_EQ(doc->firstChild()->nodeType(), NODE_PROCESSING_INSTRUCTION);

    IXMLDOMElementPtr root = doc->documentElement();
    // Inserting a node that is already in the tree moves it: 1, 2, 3 becomes 3, 1, 2. Selections
    // must follow the new order and not one remembered from the transform.
    root->insertBefore(root->lastChild(), root->firstChild());
    std::string order;
    for (auto& i : doc->selectNodes("//i"))
        order += U8(i->text());
    EXPECT_EQ(order, "312");
    IXMLDOMDocumentPtr items = Parse(kItems);
    EXPECT_EQ(U8(doc->transformNode(items)), "3,1,2,");
    // The new element was created last and is also placed last, giving 3, 1, 2, 4.
    root->appendChild(doc->createElement("i"))->put_text(std::string_view("4"));
    order.clear();
    for (auto& i : doc->selectNodes("//i"))
        order += U8(i->text());
    EXPECT_EQ(order, "3124");
}

// xsl:strip-space edits the tree it reads, so it gets a copy: nodes held outside survive.
TEST(XmlTransform, StripSpaceLeavesTheSourceAlone) {
    IXMLDOMDocumentPtr doc = CreateDOMDocument();
    // Must be set before loading, since the blanks between the elements are dropped or kept during
    // the parse.
    doc->put_preserveWhiteSpace(true);
    ASSERT_TRUE(doc->loadXML("<r>\n <i>1</i>\n <i>2</i>\n</r>"));
    // Held across the transform: if stripping worked on the source itself, this blank node would
    // be removed from the tree.
    IXMLDOMNodePtr blank = doc->documentElement()->firstChild();
    ASSERT_EQ(blank->nodeType(), NODE_TEXT);
    IXMLDOMDocumentPtr strip = Stylesheet("<xsl:strip-space elements='*'/><xsl:output method='xml' "
                                          "omit-xml-declaration='yes'/><xsl:template match='/'>"
                                          "<xsl:copy-of select='r'/></xsl:template>");
    EXPECT_EQ(U8(doc->transformNode(strip)), "<r><i>1</i><i>2</i></r>\n");
    EXPECT_EQ(U8(blank->nodeValue()), "\n ");
    EXPECT_EQ(U8(doc->documentElement()->xml()), "<r>\n <i>1</i>\n <i>2</i>\n</r>");
}

// An element below the root is transformed as a document of its own.
TEST(XmlTransform, SubtreeAsSource) {
    IXMLDOMDocumentPtr doc = Parse("<r><i>1</i><s><i>2</i><i>3</i></s></r>");
    IXMLDOMDocumentPtr items = Parse(kItems);
    // The stylesheet matches "/" and selects //i, yet item 1 is missing: s acts as the root of its
    // own document, and the search does not climb out to r.
    EXPECT_EQ(U8(doc->selectSingleNode("r/s")->transformNode(items)), "2,3,");
    EXPECT_EQ(U8(doc->documentElement()->transformNode(items)), "1,2,3,");
}

// The result may replace the very document it was made from, or the stylesheet's.
TEST(XmlTransform, ResultReplacesItsOwnSource) {
    IXMLDOMDocumentPtr doc = Parse("<?xml version='1.0'?><r><i>1</i><i>2</i></r>");
    IXMLDOMDocumentPtr wrap = Stylesheet(
        "<xsl:template match='/'><list><xsl:copy-of select='//i'/></list></xsl:template>");
    IXMLDOMNodePtr first = doc->selectSingleNode("//i");
    // Source and destination are the same object, so the result has to be complete before the old
    // tree is replaced.
    doc->transformNodeToObject(wrap, doc);
    EXPECT_EQ(U8(doc->documentElement()->xml()), "<list><i>1</i><i>2</i></list>");
    EXPECT_EQ(U8(first->text()), "1"); // a node held from before lives on, in its detached tree
    // The parent of first is the old r element, which now has no parent itself as the document has
    // moved on to the new tree.
    EXPECT_TRUE(!first->parentNode()->parentNode());
    EXPECT_EQ(doc->selectNodes("//i")->length(), 2);

    IXMLDOMDocumentPtr items = Parse(kItems);
    // Now the destination is a document that held a stylesheet. Its content becomes the list, so
    // using it as a stylesheet afterwards must fail.
    doc->transformNodeToObject(wrap, items);
    EXPECT_EQ(U8(items->documentElement()->xml()), "<list><i>1</i><i>2</i></list>");
    EXPECT_THROW(doc->transformNode(items), xml::XmlError); // no longer a stylesheet
}

// While it runs, the source's namespace declarations lend the stylesheet's URI text; they
// have their own again afterwards, also after a transform that stops with an error, and
// outlive the stylesheet.
TEST(XmlTransform, SourceNamespacesOutliveTheStylesheet) {
    IXMLDOMDocumentPtr package = Parse(kPackage);
    std::u16string before = package->xml();
    // Counting the w:p elements makes the stylesheet touch the source's namespaces before
    // xsl:message stops it, so the error arrives in the middle of a run.
    const char* const stops =
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
        "xmlns:w='urn:w'><xsl:template match='/'><xsl:value-of select='count(//w:p)'/>"
        "<xsl:message terminate='yes'>stop</xsl:message></xsl:template></xsl:stylesheet>";
    {
        // Both stylesheets are released at the end of this block. The checks after it therefore
        // read the source's namespaces when no stylesheet is left to lend them text.
        IXMLDOMDocumentPtr style = Parse(kStylesheet);
        EXPECT_NE(U8(package->transformNode(style)).find("heading 1"), std::string::npos);
        IXMLDOMDocumentPtr stopping = Parse(stops);
        EXPECT_THROW(package->transformNode(stopping), xml::XmlError);
    }
    EXPECT_EQ(package->xml(), before);
    // Selecting by local-name() needs no prefix binding, so the query itself does not depend on
    // the namespace being checked.
    IXMLDOMNodePtr p = package->selectSingleNode("//*[local-name() = 'p']");
    ASSERT_FALSE(!p);
    EXPECT_EQ(U8(p->namespaceURI()), "urn:w");
    IXMLDOMDocumentPtr copy =
        Parse("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
              "xmlns:w='urn:w'><xsl:output method='xml' omit-xml-declaration='yes'/>"
              "<xsl:template match='/'><xsl:copy-of select='//w:styles'/></xsl:template>"
              "</xsl:stylesheet>");
    std::u16string styles = package->transformNode(copy);
    // Drops the stylesheet before its result is compared; the result is a string of its own.
    copy = nullptr;
    // The copy carries xmlns:oox although nothing in it uses that prefix, because the declaration
    // is in scope at w:styles from the package element.
    EXPECT_EQ(U8(styles), "<w:styles xmlns:w=\"urn:w\" xmlns:oox=\"urn:oox\"><w:style "
                          "w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/></w:style>"
                          "</w:styles>\n");
    EXPECT_EQ(package->xml(), before);
}
