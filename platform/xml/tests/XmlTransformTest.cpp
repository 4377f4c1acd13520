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

IXMLDOMDocumentPtr Parse(std::string_view xml) {
    IXMLDOMDocumentPtr doc = CreateDOMDocument();
    EXPECT_TRUE(doc->loadXML(xml)) << U8(doc->parseError()->reason());
    return doc;
}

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
    std::string out = U8(package->transformNode(style->documentElement()));
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                   "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\" dir=\"/tmp/p\">"
                   "<fo:block role=\"heading 1\">Title </fo:block><fo:block>Body  </fo:block>"
                   "</fo:root>");
    // The same through a document as stylesheet, into a DOM.
    IXMLDOMDocumentPtr result = CreateDOMDocument();
    package->transformNodeToObject(style, result);
    EXPECT_EQ(U8(result->documentElement()->baseName()), "root");
    EXPECT_EQ(U8(result->documentElement()->firstChild()->text()), "Title");
}

TEST(XmlTransform, TextOutputAndErrors) {
    IXMLDOMDocumentPtr doc = Parse("<r><i>1</i><i>2</i></r>");
    IXMLDOMDocumentPtr text =
        Parse("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
              "<xsl:output method='text'/><xsl:template match='/'>"
              "<xsl:for-each select='r/i'><xsl:value-of select='. * 10'/>;</xsl:for-each>"
              "</xsl:template></xsl:stylesheet>");
    EXPECT_EQ(U8(doc->transformNode(text)), "10;20;");
    IXMLDOMDocumentPtr broken = Parse(
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:template match='/'><xsl:value-of select='))'/></xsl:template></xsl:stylesheet>");
    EXPECT_THROW(doc->transformNode(broken), xml::XmlError);
    IXMLDOMDocumentPtr notXslt = Parse("<plain/>");
    EXPECT_THROW(doc->transformNode(notXslt), xml::XmlError);
}

TEST(XmlTransform, NoFileOrNetworkAccess) {
    std::string secret =
        (std::filesystem::temp_directory_path() / "folioport-xslt-secret.xml").string();
    std::ofstream(secret) << "<secret>TOPSECRET</secret>";
    std::string written =
        (std::filesystem::temp_directory_path() / "folioport-xslt-out.txt").string();
    std::remove(written.c_str());
    IXMLDOMDocumentPtr doc = Parse("<r/>");
    IXMLDOMDocumentPtr reads =
        Parse("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
              "<xsl:output method='text'/><xsl:template match='/'>"
              "<xsl:value-of select=\"document('" +
              secret +
              "')\"/>"
              "<xsl:value-of select=\"document('http://127.0.0.1:9/x.xml')\"/>"
              "</xsl:template></xsl:stylesheet>");
    std::string out;
    try {
        out = U8(doc->transformNode(reads));
    } catch (const xml::XmlError&) {
    }
    EXPECT_EQ(out.find("TOPSECRET"), std::string::npos);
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
    EXPECT_FALSE(std::filesystem::exists(written));
    std::remove(secret.c_str());
}
