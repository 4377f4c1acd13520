/*
 * Tests the streaming XML reader and writer against exact output, node order and error codes. The
 * package test joins the two: readers over small documents are copied by WriteNode into one
 * writer, and the DOM then parses the result as an independent check. The other tests take the
 * reader's walk, its refusals and the writer's callback output separately. Throughout, input or
 * output is set before the first read or write, and written text is examined only after Flush.
 */
#include "platform/xml/XmlLite.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

using namespace xml;

namespace {

std::string U8(const std::u16string& s) {
    return text::Utf16ToUtf8(s);
}

// Steps on by one character, so overlapping matches count too: "aa" occurs twice in "aaa".
size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        ++n;
    return n;
}

} // namespace

TEST(XmlLite, PackageTextShape) {
    std::string out;
    IXmlWriterPtr w;
    ASSERT_EQ(CreateXmlWriter(w), S_OK);
    ASSERT_EQ(w->SetOutputBuffer(&out), S_OK);
    const char16_t* oox = u"urn:oox";
    ASSERT_EQ(w->WriteStartDocument(XmlStandalone_Yes), S_OK);
    ASSERT_EQ(w->WriteStartElement(u"oox", u"package", oox), S_OK);
    // The first part brings its own XML declaration and a short empty element; the second has an
    // empty element with a separate end tag. The copy must drop the declaration but keep each
    // empty element's form.
    const char* parts[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<w:document xmlns:w=\"urn:w\"><w:body><w:p><w:r><w:t xml:space=\"preserve\">a &amp; b"
        "</w:t></w:r></w:p><!--c--><w:sectPr/></w:body></w:document>",
        "<Relationships xmlns=\"urn:rel\"><Relationship "
        "Id=\"rId1\"></Relationship></Relationships>",
    };
    for (const char* part : parts) {
        IXmlReaderPtr r;
        ASSERT_EQ(CreateXmlReader(r), S_OK);
        ASSERT_EQ(r->SetInputBuffer(part), S_OK);
        ASSERT_EQ(w->WriteStartElement(u"oox", u"part", oox), S_OK);
        ASSERT_EQ(w->WriteAttributeString(u"oox", u"name", oox, u"p"), S_OK);
        // The reader has not been advanced yet, so this copies its whole document into the open
        // part element.
        ASSERT_EQ(w->WriteNode(r, TRUE), S_OK);
        ASSERT_EQ(w->WriteFullEndElement(), S_OK);
    }
    ASSERT_EQ(w->WriteStartElement(u"oox", u"part", oox), S_OK);
    ASSERT_EQ(w->WriteAttributeString(u"oox", u"name", oox, u"RuvProperties"), S_OK);
    ASSERT_EQ(w->WriteStartElement(u"oox", u"RuvProperties", oox), S_OK);
    ASSERT_EQ(w->WriteStartElement(u"oox", u"TemploraryDirectory", oox), S_OK);
    ASSERT_EQ(w->WriteAttributeString(nullptr, u"value", nullptr, u"/tmp/a\"b"), S_OK);
    // With no content written, this closes the element in the short "/>" form, unlike
    // WriteFullEndElement.
    ASSERT_EQ(w->WriteEndElement(), S_OK);
    ASSERT_EQ(w->WriteEndElement(), S_OK);
    ASSERT_EQ(w->WriteFullEndElement(), S_OK);
    ASSERT_EQ(w->WriteStartElement(u"oox", u"part", oox), S_OK);
    ASSERT_EQ(w->WriteFullEndElement(), S_OK); // an empty part keeps its end tag
    ASSERT_EQ(w->WriteEndElement(), S_OK);
    ASSERT_EQ(w->WriteEndDocument(), S_OK);
    ASSERT_EQ(w->Flush(), S_OK);

    // Searching backwards from offset 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", 0), 0u)
        << out;
    EXPECT_EQ(Count(out, "<?xml"), 1u);
    // Nested elements reuse the prefix declared on the root instead of declaring it again.
    EXPECT_EQ(Count(out, "xmlns:oox"), 1u);
    EXPECT_NE(out.find("<oox:part oox:name=\"p\"><w:document xmlns:w=\"urn:w\"><w:body><w:p><w:r>"
                       "<w:t xml:space=\"preserve\">a &amp; b</w:t></w:r></w:p><!--c--><w:sectPr/>"
                       "</w:body></w:document></oox:part>"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("<Relationship Id=\"rId1\"></Relationship>"), std::string::npos);
    EXPECT_NE(out.find("<oox:TemploraryDirectory value=\"/tmp/a&quot;b\"/>"), std::string::npos);
    EXPECT_NE(out.find("<oox:part></oox:part>"), std::string::npos);

    MSXML2::IXMLDOMDocumentPtr doc = MSXML2::CreateDOMDocument();
    ASSERT_TRUE(doc->loadXML(text::Utf8ToUtf16(out))) << U8(doc->parseError()->reason());
    doc->setProperty("SelectionLanguage", "XPath");
    // The query's prefix is bound here, not by the declarations inside the document.
    doc->setProperty("SelectionNamespaces", "xmlns:oox='urn:oox'");
    // Two copied parts, one holding RuvProperties and one empty make four.
    EXPECT_EQ(doc->selectNodes("/oox:package/oox:part")->length(), 4);
}

TEST(XmlLite, ReaderWalk) {
    IXmlReaderPtr r;
    ASSERT_EQ(CreateXmlReader(r), S_OK);
    ASSERT_EQ(r->SetInputBuffer("<a x='1' xmlns:p='urn:p'><p:b/>t<!--c--></a>"), S_OK);
    std::string trace;
    XmlNodeType type;
    // Each node adds "type:name:value:depth;", with an "e" after the depth of an empty element.
    while (r->Read(&type) == S_OK) {
        trace += std::to_string(type) + ":" + U8(r->QualifiedName()) + ":" + U8(r->Value()) + ":" +
                 std::to_string(r->Depth()) + (r->IsEmptyElement() ? "e" : "") + ";";
        if (type == XmlNodeType_Element && U8(r->LocalName()) == "a") {
            UINT count = 0;
            r->GetAttributeCount(&count);
            // The namespace declaration counts as an attribute alongside x.
            EXPECT_EQ(count, 2u);
            ASSERT_EQ(r->MoveToAttributeByName(u"x", nullptr), S_OK);
            const char16_t* value = nullptr;
            UINT len = 0;
            r->GetValue(&value, &len);
            EXPECT_EQ(std::u16string(value, len), u"1");
            // Returns the cursor from the attribute to its element, because the name check below
            // reads the current node.
            r->MoveToElement();
        }
        if (type == XmlNodeType_Element && U8(r->LocalName()) == "b") {
            EXPECT_EQ(U8(r->NamespaceUri()), "urn:p");
        }
    }
    EXPECT_TRUE(r->IsEOF());
    // The empty p:b has no end entry of type 15, while a's end entry has the same depth, 0, as its
    // start.
    EXPECT_EQ(trace, "1:a::0;1:p:b::1e;3::t:1;8::c:1;15:a::0;");
}

TEST(XmlLite, ReaderRefusesDoctypeAndBadInput) {
    struct Case {
        const char* name;
        const char* xml;
        HRESULT expected;
    } cases[] = {
        {"doctype", "<!DOCTYPE a><a/>", WC_E_DTDPROHIBITED},
        {"entities", "<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>&e;</a>",
         WC_E_DTDPROHIBITED},
        {"malformed", "<a><b></a>", WC_E_SYNTAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IXmlReaderPtr r;
        ASSERT_EQ(CreateXmlReader(r), S_OK);
        r->SetInputBuffer(c.xml);
        HRESULT hr;
        // Nodes before the error may still read well, so the loop runs to the first result other
        // than S_OK. Accepted input would end in S_FALSE and fail the comparison below.
        while ((hr = r->Read(nullptr)) == S_OK) {
        }
        EXPECT_EQ(hr, c.expected);
        // The writer's copy fails the same way.
        IXmlReaderPtr again;
        CreateXmlReader(again);
        again->SetInputBuffer(c.xml);
        std::string out;
        IXmlWriterPtr w;
        CreateXmlWriter(w);
        w->SetOutputBuffer(&out);
        w->WriteStartElement(nullptr, u"x", nullptr);
        // Any failure code passes here; only the direct read above pins the exact one.
        EXPECT_TRUE(FAILED(w->WriteNode(again, TRUE)));
    }
    IXmlReaderPtr r;
    CreateXmlReader(r);
    // A missing file is reported when the input is set, not at the first Read.
    EXPECT_EQ(r->SetInputFile(std::string("/nonexistent/part.xml")), STG_E_FILENOTFOUND);
}

TEST(XmlLite, WriterCallbackOutputAndErrors) {
    std::string sink;
    IXmlWriterPtr w;
    CreateXmlWriter(w);
    ASSERT_EQ(w->SetOutput([&](const void* data, ULONG size) {
        // Appends, so the test doesn't depend on how many pieces the writer delivers.
        sink.append(static_cast<const char*>(data), size);
        return S_OK;
    }),
              S_OK);
    // Set before WriteStartDocument, which would otherwise write the declaration ahead of the
    // element.
    w->SetProperty(XmlWriterProperty_OmitXmlDeclaration, TRUE);
    w->WriteStartDocument(XmlStandalone_Omit);
    w->WriteElementString(nullptr, u"a", u"urn:d", u"x<y");
    // WriteElementString has already closed its own element. The refused call must also leave the
    // pending output intact, as the text checked after Flush shows.
    EXPECT_EQ(w->WriteEndElement(), WR_E_INVALIDACTION); // nothing open
    w->Flush();
    EXPECT_EQ(sink, "<a xmlns=\"urn:d\">x&lt;y</a>");
    IXmlWriterPtr unset;
    CreateXmlWriter(unset);
    EXPECT_EQ(unset->WriteString(u"x"), E_UNEXPECTED);
}
