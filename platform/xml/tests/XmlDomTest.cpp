/*
 * Drives the DOM wrapper through its public handles: tests load small literal documents, query or
 * edit them, and compare names, text and serialised output with exact strings. Parse supplies most
 * of the documents and reports a failed load with the parser's reason, while U8 turns the UTF-16
 * answers into UTF-8 so that they compare and print easily. Several tests end a scope or null a
 * handle on purpose, because the order in which documents and nodes are released is what they
 * check. Tests that go through the disk write to fixed names in the temporary directory and delete
 * them afterwards.
 */
#include "platform/xml/XmlDom.h"
#include "platform/text/Text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace MSXML2;

namespace {

std::string U8(const std::u16string& s) {
    return text::Utf16ToUtf8(s);
}

// The white-space flag has to be set before loadXML, since it decides which text nodes the load
// creates. A failed load is recorded without ending the test, so the caller still gets a document,
// but an empty one.
IXMLDOMDocumentPtr Parse(std::string_view xml, bool preserve = false) {
    IXMLDOMDocumentPtr doc = CreateDOMDocument();
    doc->put_preserveWhiteSpace(preserve);
    EXPECT_TRUE(doc->loadXML(xml)) << U8(doc->parseError()->reason());
    return doc;
}

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        ++n;
    return n;
}

// The same name gives the same path on each call, so a test must remove its file before anything
// relies on the path being absent.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("folioport-xml-") + name))
        .string();
}

// Binary mode keeps the bytes as stored, which the encoding tests compare one by one. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The root puts unprefixed elements in a default namespace and also binds l, so the sample holds a
// body and an l:body that differ only in prefix. The line breaks and indents between elements
// vanish under Parse's default of dropping blank text.
const char* const kBook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
    "xmlns:l=\"http://www.w3.org/1999/xlink\">\n"
    "  <description>\n"
    "    <title-info>\n"
    "      <author><first-name>Ann</first-name><last-name>Lee</last-name></author>\n"
    "      <book-title>Tea &amp; Cake</book-title>\n"
    "      <coverpage><image l:href=\"#cover.jpg\"/></coverpage>\n"
    "    </title-info>\n"
    "  </description>\n"
    "  <body><p>One <strong>two</strong> <emphasis>three</emphasis></p></body>\n"
    "  <l:body><p>prefixed</p></l:body>\n"
    "  <binary id=\"cover.jpg\" content-type=\"image/jpeg\">AAAA</binary>\n"
    "</FictionBook>\n";

} // namespace

// Paths are matched against names as they stand in the markup, so an unprefixed step finds
// elements of a default namespace without any prefix being registered for it.
TEST(XmlDom, DefaultNamespaceRootFoundByNamesAsWritten) {
    IXMLDOMDocumentPtr doc = Parse(kBook);
    IXMLDOMNodeListPtr top = doc->selectNodes("FictionBook/*");
    // The four are description, body, l:body and binary. The items below count from zero, which
    // makes the prefixed body item 2.
    ASSERT_EQ(top->length(), 4);
    EXPECT_EQ(U8(top->item(0)->nodeName()), "description");
    EXPECT_EQ(U8(top->item(2)->nodeName()), "l:body");
    EXPECT_EQ(U8(top->item(2)->baseName()), "body");

    IXMLDOMNodePtr description = doc->selectSingleNode("FictionBook/description");
    ASSERT_TRUE(description);
    IXMLDOMNodePtr titleInfo = description->selectSingleNode(u"title-info");
    ASSERT_TRUE(titleInfo);
    IXMLDOMNodePtr image = titleInfo->selectSingleNode("./coverpage/image");
    ASSERT_TRUE(image);
    EXPECT_EQ(U8(titleInfo->selectSingleNode("book-title")->text()), "Tea & Cake");
    // Names match with the prefix: "body" does not find the prefixed body.
    EXPECT_EQ(doc->selectNodes("FictionBook/body")->length(), 1);
    EXPECT_EQ(doc->selectNodes("FictionBook/l:body")->length(), 1);
    // Both paragraphs are unprefixed, including the one inside l:body, so one name finds the two
    // of them.
    EXPECT_EQ(doc->selectNodes("//p")->length(), 2);
    // An attribute found by its local name through the attribute map.
    IXMLDOMNamedNodeMapPtr attrs = image->attributes();
    // Namespace declarations count as attributes in this map, but the l declaration stands on the
    // root, so the image itself has only l:href.
    ASSERT_EQ(attrs->length(), 1);
    EXPECT_EQ(U8(attrs->item(0)->baseName()), "href");
    EXPECT_EQ(U8(attrs->item(0)->nodeName()), "l:href");
    EXPECT_EQ(U8(attrs->item(0)->text()), "#cover.jpg");
}

// The text column has three special values: nullptr means no node may be found, "!" means the
// query must raise, and "" means a node must be found whose text is empty. Positions in paths
// count from one, so b[2] picks the second b, unlike item().
TEST(XmlDom, SimplePathsOfTheConverters) {
    struct Case {
        const char* xml;
        const char* path;
        const char* text; // nullptr: nothing found
    } cases[] = {
        {"<Options><FB2Options><GenerateContent val='FALSE'/></FB2Options></Options>",
         "Options/FB2Options/GenerateContent/@val", "FALSE"},
        {"<Options><Other/></Options>", "Options/FB2Options/GenerateContent/@val", nullptr},
        {"<w:styles xmlns:w='urn:w'><w:style/></w:styles>", "w:styles", ""},
        {"<w:styles xmlns:w='urn:w'><w:style w:styleId='A'/></w:styles>",
         "w:styles/w:style/@w:styleId", "A"},
        {"<a><b>1</b><b>2</b><c>3</c></a>", "a/b[2]", "2"},
        {"<a><b>1</b><b>2</b><c>3</c></a>", "a/*[name()='c']", "3"},
        {"<a><b x='1'>1</b><b x='2'>2</b></a>", "a/b[@x = 2]", "2"},
        {"<a><b>1</b><b>2</b></a>", "a/b[last()]", "2"},
        {"<a><b>1</b><b>2</b></a>", "count(a/b) * 2", "!"}, // not a node set: error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        IXMLDOMDocumentPtr doc = Parse(c.xml);
        if (c.text && std::string(c.text) == "!") {
            // The path evaluates to the number 4 rather than to nodes, and selectSingleNode
            // reports that as an error instead of answering null.
            EXPECT_THROW(doc->selectSingleNode(c.path), xml::XmlError);
            continue;
        }
        IXMLDOMNodePtr n = doc->selectSingleNode(c.path);
        if (!c.text) {
            EXPECT_FALSE(n);
            continue;
        }
        // Without a node the text call below would raise, so the test ends here and the remaining
        // cases do not run.
        ASSERT_TRUE(n);
        EXPECT_EQ(U8(n->text()), c.text);
    }
}

TEST(XmlDom, WhiteSpaceOnlyTextIsDroppedUnlessPreserved) {
    const char* xml = "<p>  <strong>a</strong> <emphasis>b</emphasis>\n<c xml:space='preserve'> "
                      "<e xml:space='default'> </e><e/> </c> <d> </d></p>";
    IXMLDOMDocumentPtr dropped = Parse(xml);
    IXMLDOMElementPtr p = dropped->documentElement();
    // The blanks directly inside p are gone, although c turns preservation on for its own content.
    ASSERT_EQ(p->childNodes()->length(), 4); // strong, emphasis, c, d
    IXMLDOMNodePtr c = p->selectSingleNode("c");
    // The four are a blank, the first e, the second e and a blank.
    EXPECT_EQ(c->childNodes()->length(), 4); // xml:space keeps the blanks around the e's
    // The first child of c is the kept blank, so its sibling is the e marked "default", whose own
    // blank was dropped: the nearest xml:space setting decides.
    EXPECT_FALSE(c->firstChild()->nextSibling()->hasChildNodes()); // but not inside "default"
    EXPECT_FALSE(p->selectSingleNode("d")->hasChildNodes());
    IXMLDOMDocumentPtr kept = Parse(xml, true);
    // With blanks kept, p has its four elements plus a text node before each of them: two spaces,
    // one space, a newline-free run or line break, and a space.
    EXPECT_EQ(kept->documentElement()->childNodes()->length(), 8);
}

TEST(XmlDom, TextRules) {
    IXMLDOMDocumentPtr doc =
        Parse("<r><a>  x <b> y </b> z  </a><c><!--no-->t<![CDATA[ <cd> ]]></c><d a=' v '/></r>");
    IXMLDOMNodePtr a = doc->selectSingleNode("r/a");
    // The pieces "  x ", " y " and " z  " are joined first and only the two ends of the result are
    // trimmed, so the double blanks in the middle survive.
    EXPECT_EQ(U8(a->text()), "x  y  z");
    EXPECT_EQ(U8(a->firstChild()->text()), "x"); // a text node trims too
    // This is a second handle to the same element, so the attribute set through it changes what
    // the first handle answers: trimming stops for the element and for its text children.
    IXMLDOMElementPtr ae = a;
    ae->setAttribute("xml:space", "preserve");
    EXPECT_EQ(U8(a->text()), "  x  y  z  ");
    EXPECT_EQ(U8(a->firstChild()->text()), "  x ");
    // The comment adds nothing, and "t" joined with the CDATA content " <cd> " loses only its last
    // blank. The blank after t is inside the whole and stays.
    EXPECT_EQ(U8(doc->selectSingleNode("r/c")->text()), "t <cd>"); // the ends of the whole
    // Attribute values are not trimmed, even without xml:space.
    EXPECT_EQ(U8(doc->selectSingleNode("r/d/@a")->text()), " v ");
    // Setting the text replaces the content by one text node.
    a->put_text(u"new & <text>");
    EXPECT_EQ(a->childNodes()->length(), 1);
    EXPECT_NE(U8(a->xml()).find("new &amp; &lt;text&gt;"), std::string::npos);
}

TEST(XmlDom, OneDeclarationAfterLoadAndSave) {
    IXMLDOMDocumentPtr doc =
        Parse("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<r><a/></r>");
    IXMLDOMNodePtr first = doc->firstChild();
    // The declaration is visible as the document's first child, a processing instruction named
    // xml. Saving therefore has to write it from that node or generate it, but not both.
    ASSERT_EQ(first->nodeType(), NODE_PROCESSING_INSTRUCTION);
    EXPECT_EQ(U8(first->nodeName()), "xml");
    std::string saved = doc->saveToString();
    EXPECT_EQ(Count(saved, "<?xml"), 1u) << saved;
    EXPECT_NE(saved.find("standalone=\"yes\""), std::string::npos);
    // The xml property is UTF-16 text, so the encoding is left out of the declaration there while
    // saveToString keeps it.
    EXPECT_EQ(Count(U8(doc->xml()), "encoding"), 0u);
    // Round trip: still one.
    IXMLDOMDocumentPtr again = Parse(saved);
    EXPECT_EQ(Count(again->saveToString(), "<?xml"), 1u);

    IXMLDOMDocumentPtr built = CreateDOMDocument();
    built->appendChild(
        built->createProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\""));
    built->appendChild(built->createElement("root"));
    // A declaration built by hand is written once like a parsed one, with a line break after it
    // and after the root. The document further down that has no declaration gets none added.
    EXPECT_EQ(built->saveToString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root/>\n");
    IXMLDOMDocumentPtr none = Parse("<r/>");
    EXPECT_EQ(none->saveToString(), "<r/>\n");
}

TEST(XmlDom, SingleByteAndUtf16DocumentsDecode) {
    // "Привет" in windows-1251 and in KOI8-R.
    struct Case {
        const char* name;
        // This is a string and not a pointer because the UTF-16 case contains NUL bytes, which
        // would cut a C string short. Its explicit length of 28 is 2 for the byte-order mark, 6
        // for the opening tag, 12 for the six letters and 8 for the closing tag.
        std::string bytes;
    } cases[] = {
        {"windows-1251",
         "<?xml version=\"1.0\" encoding=\"windows-1251\"?><t>\xCF\xF0\xE8\xE2\xE5\xF2</t>"},
        {"KOI8-R", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><t>\xF0\xD2\xC9\xD7\xC5\xD4</t>"},
        {"UTF-16",
         std::string(
             "\xFF\xFE<\0t\0>\0\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04<\0/\0t\0>\0", 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = TempPath("enc.xml");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before load reads it.
        std::ofstream(path, std::ios::binary) << c.bytes;
        IXMLDOMDocumentPtr doc = CreateDOMDocument();
        ASSERT_TRUE(doc->load(path)) << U8(doc->parseError()->reason());
        EXPECT_EQ(U8(doc->documentElement()->text()), "Привет");
        std::remove(path.c_str());
    }
    // Saving keeps the declared single-byte encoding.
    IXMLDOMDocumentPtr doc = CreateDOMDocument();
    // The characters arrive as UTF-16, so the declared encoding plays no part in reading them. It
    // is remembered and decides the bytes written later.
    ASSERT_TRUE(doc->loadXML(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><t>Привет</t>"));
    // A UTF-16 declaration saves UTF-16 with a byte-order mark, which loads back.
    IXMLDOMDocumentPtr wide = CreateDOMDocument();
    ASSERT_TRUE(wide->loadXML(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><t>Привет</t>"));
    std::string path = TempPath("utf16.xml");
    wide->save(path);
    // The four bytes are the little-endian mark FF FE and then "<" as 3C 00. The length is given
    // because the last byte is NUL.
    EXPECT_EQ(ReadFile(path).substr(0, 4), std::string("\xFF\xFE<\0", 4));
    ASSERT_TRUE(wide->load(path)) << U8(wide->parseError()->reason());
    EXPECT_EQ(U8(wide->documentElement()->text()), "Привет");
    std::remove(path.c_str());
    EXPECT_EQ(doc->saveToString(), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                                   "<t>\xCF\xF0\xE8\xE2\xE5\xF2</t>\n");
    // A file gets the bytes saveToString answers, streamed; a full disk is a write fault and
    // an unknown declared encoding fails before any file is made.
    IXMLDOMDocumentPtr plain = Parse("<a><b c='&amp;'>x</b></a>");
    // One document declares a single-byte encoding and the other declares nothing, so the streamed
    // output is compared with the in-memory one for both kinds.
    for (IXMLDOMDocument* d : {doc.get(), plain.get()}) {
        d->save(path);
        EXPECT_EQ(ReadFile(path), d->saveToString());
        std::remove(path.c_str());
    }
    try {
        // On Linux this device opens normally and fails on writing with a no-space error, so the
        // fault has to come from the write and not from the open.
        doc->save(std::string("/dev/full"));
        ADD_FAILURE() << "no error on a full disk";
    } catch (const xml::XmlError& e) {
        EXPECT_EQ(e.hr(), HRESULT_FROM_WIN32(ERROR_WRITE_FAULT));
    }
    IXMLDOMDocumentPtr odd = CreateDOMDocument();
    // Loading succeeds because UTF-16 input needs no decoder for the declared name. Only saving
    // has to find a converter, and that is where it raises.
    ASSERT_TRUE(odd->loadXML(u"<?xml version=\"1.0\" encoding=\"no-such-set\"?><t/>"));
    EXPECT_THROW(odd->save(path), xml::XmlError);
    // The loop above removed this path, so a file found here could only come from the failed save.
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST(XmlDom, NodeMovedBetweenDocumentsAndSaved) {
    IXMLDOMDocumentPtr target = Parse("<w:document xmlns:w='urn:w'><w:body/></w:document>");
    IXMLDOMNodePtr moved;
    {
        IXMLDOMDocumentPtr source = Parse(
            "<w:x xmlns:w='urn:w' xmlns:a='urn:a'><w:sectPr a:k='1'><w:pgSz/></w:sectPr></w:x>");
        moved = source->selectSingleNode("w:x/w:sectPr");
        target->selectSingleNode("w:document/w:body")->appendChild(moved);
        // Appending to another document takes the node out of its old tree; nothing is left behind
        // as a copy.
        EXPECT_FALSE(source->documentElement()->hasChildNodes());
    } // the source document goes away
    EXPECT_EQ(moved->ownerDocument(), target);
    // A node whose document nobody else holds moves too, and its old tree goes away.
    IXMLDOMNodePtr orphan = Parse("<w:a xmlns:w='urn:w'><w:b/></w:a>")->selectSingleNode("w:a/w:b");
    // The orphan's document was a temporary that ended with the previous statement, so only this
    // handle keeps the old tree alive. Its prefix was declared on the old root and must resolve to
    // the target's declaration after the move.
    target->documentElement()->appendChild(orphan);
    EXPECT_EQ(U8(orphan->namespaceURI()), "urn:w");
    std::string path = TempPath("moved.xml");
    target->save(path);
    std::string saved = ReadFile(path);
    std::remove(path.c_str());
    // The prefix w is already bound to the same URI in the target, so it is not declared again.
    // Nothing there binds a, so the moved element has to carry that declaration itself.
    EXPECT_NE(
        saved.find("<w:body><w:sectPr xmlns:a=\"urn:a\" a:k=\"1\"><w:pgSz/></w:sectPr></w:body>"),
        std::string::npos)
        << saved;
    IXMLDOMDocumentPtr reread = Parse(saved);
    EXPECT_EQ(U8(reread->selectSingleNode("w:document/w:body/w:sectPr")->namespaceURI()), "urn:w");
}

// Names (and the short values the parser keeps with them) in a document's shared store must
// leave with nodes moved elsewhere: each document frees only what it owns.
TEST(XmlDom, SharedNamesMoveBetweenDocuments) {
    // kNone leaves a document without a shared store, kOwn gives it one of its own, and kTogether
    // makes the source use the target's. The last describes the pair, so it appears on both sides
    // of its case.
    enum Share { kNone, kOwn, kTogether };
    struct Case {
        Share source, target;
    } cases[] = {{kOwn, kNone}, {kNone, kOwn}, {kOwn, kOwn}, {kTogether, kTogether}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << "/" << c.target);
        IXMLDOMDocumentPtr target = CreateDOMDocument();
        if (c.target == kOwn)
            target->shareNames();
        // In the kTogether case the target is loaded before the source joins its store, so sharing
        // also has to work with a document that already has content.
        ASSERT_TRUE(target->loadXML(std::string_view("<w:d xmlns:w='urn:w'><w:body/></w:d>")));
        IXMLDOMNodePtr moved;
        {
            IXMLDOMDocumentPtr source = CreateDOMDocument();
            // Blanks are preserved so that w:i keeps its single space, a short value that travels
            // with the moved nodes.
            source->put_preserveWhiteSpace(true);
            if (c.source == kOwn)
                source->shareNames();
            else if (c.source == kTogether)
                source->shareNamesWith(target);
            ASSERT_TRUE(source->loadXML(
                std::string_view("<w:x xmlns:w='urn:w'><w:p a='1'>ab<w:i> </w:i></w:p></w:x>")));
            moved = source->selectSingleNode("w:x/w:p");
            // Adds a name and a value made by calls rather than by the parser, so both origins
            // cross over in the same move.
            IXMLDOMElementPtr run = source->createElement(std::string_view("w:r"));
            run->setAttribute(std::string_view("w:val"), std::string_view("on"));
            moved->appendChild(run);
            target->selectSingleNode("w:d/w:body")->appendChild(moved);
        } // the source and its store go
        moved->appendChild(target->createTextNode(u"c"));
        // Replacing this text and removing the attribute below discard strings that came from the
        // source after it is gone. A string still tied to the source's store would be used or
        // freed wrongly here.
        moved->selectSingleNode("w:i")->put_text(u"  more");
        IXMLDOMElementPtr p = moved;
        p->removeAttribute(u"a");
        EXPECT_EQ(U8(target->documentElement()->xml()),
                  "<w:d xmlns:w=\"urn:w\"><w:body><w:p>ab<w:i>  more</w:i><w:r w:val=\"on\"/>c"
                  "</w:p></w:body></w:d>");
    }
    // A document keeps its names in one store only.
    IXMLDOMDocumentPtr a = CreateDOMDocument(), b = CreateDOMDocument(), d = CreateDOMDocument();
    d->shareNamesWith(a);
    d->shareNamesWith(a);
    // Joining the same store twice is accepted, as the repeated call shows; joining a second one
    // raises.
    EXPECT_THROW(d->shareNamesWith(b), xml::XmlError);
}

TEST(XmlDom, HasChildElementMatchesNodeName) {
    IXMLDOMDocumentPtr doc = Parse("<r xmlns:w='urn:w' xmlns:d='urn:d'><p>image<w:image/></p>"
                                   "<q><image xmlns='urn:d'/></q><s><w:images/><d:x/></s></r>");
    // Only direct element children count, compared by the whole name as written. The text "image"
    // in p does not match, w:images does not answer for w:image, and the image in q is found
    // unprefixed although it has a namespace.
    struct Case {
        const char* parent;
        const char* name;
        bool found;
    } cases[] = {{"r/p", "w:image", true},  {"r/p", "image", false}, {"r/q", "image", true},
                 {"r/s", "w:image", false}, {"r/s", "d:x", true},    {"r/s", "x", false},
                 {"r/s", "w:images", true}, {"r", "p", true},        {"r/p/w:image", "w", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parent) + " " + c.name);
        IXMLDOMNodePtr parent = doc->selectSingleNode(std::string_view(c.parent));
        ASSERT_TRUE(parent);
        EXPECT_EQ(parent->hasChildElement(c.name), c.found);
    }
}

TEST(XmlDom, MovedNodeKeepsItsDefaultNamespaceUnprefixed) {
    IXMLDOMDocumentPtr book = Parse(kBook);
    IXMLDOMDocumentPtr target = Parse("<w:document xmlns:w='urn:w'><w:body/></w:document>");
    IXMLDOMNodePtr image =
        book->selectSingleNode("FictionBook/description/title-info/coverpage/image");
    ASSERT_TRUE(image);
    target->selectSingleNode("w:document/w:body")->appendChild(image);
    EXPECT_EQ(U8(image->nodeName()), "image");
    EXPECT_EQ(U8(image->namespaceURI()), "http://www.gribuser.ru/xml/fictionbook/2.0");
    const std::string xml = U8(target->xml());
    // The target has no default namespace, so the node must bring its own declaration. Solving it
    // with an invented prefix such as "default" would change the node's name.
    EXPECT_EQ(xml.find("default"), std::string::npos) << xml;
    // The match stops before the end of the tag because the image also has its l:href attribute.
    EXPECT_NE(xml.find("<image xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\""),
              std::string::npos)
        << xml;
}

TEST(XmlDom, LoopMovingEveryChildVisitsEachOnce) {
    IXMLDOMDocumentPtr doc = Parse("<r><from><a/>text<b/><c/></from><to/></r>");
    IXMLDOMNodePtr from = doc->selectSingleNode("r/from");
    IXMLDOMNodePtr to = doc->selectSingleNode("r/to");
    IXMLDOMNodeListPtr list = from->childNodes();
    std::string visited;
    // The list has to keep its positions while children leave. With plain live indexing, moving a
    // would shift b to index 1 and the text would be skipped, and the loop would end after "a,b,".
    for (long i = 0; i < list->length(); ++i) {
        visited += U8(list->item(i)->nodeName()) + ",";
        to->appendChild(list->item(i));
    }
    EXPECT_EQ(visited, "a,#text,b,c,");
    EXPECT_FALSE(from->hasChildNodes());
    EXPECT_EQ(U8(to->xml()), "<to><a/>text<b/><c/></to>");
    // The iterator form and a second document alike.
    IXMLDOMDocumentPtr other = Parse("<x/>");
    IXMLDOMNodeListPtr again = to->childNodes();
    int n = 0;
    // Each node leaves for another document before the next is asked for, so the iterator cannot
    // find its way by the sibling links of the node it last gave out. A null handle ends the loop.
    while (IXMLDOMNodePtr node = again->nextNode()) {
        other->documentElement()->appendChild(node);
        ++n;
    }
    EXPECT_EQ(n, 4);
    EXPECT_EQ(U8(other->documentElement()->xml()), "<x><a/>text<b/><c/></x>");
}

TEST(XmlDom, RemovedNodesLiveWhileHeld) {
    IXMLDOMDocumentPtr doc = Parse("<r><a><b>x</b></a><c/></r>");
    IXMLDOMNodePtr b = doc->selectSingleNode("r/a/b");
    IXMLDOMNodePtr a = doc->documentElement()->removeChild(doc->selectSingleNode("r/a"));
    a = nullptr; // the detached subtree stays while b is held
    EXPECT_EQ(U8(b->text()), "x");
    // The parent of b is still the removed a, and the chain ends there because a no longer has a
    // parent.
    EXPECT_FALSE(b->parentNode()->parentNode());
    doc = nullptr; // the document lives on through its node
    // The removed subtree is not part of the document's output. A whole document is serialised
    // with a closing line break, an element without one.
    EXPECT_EQ(U8(b->ownerDocument()->xml()), "<r><c/></r>\n");
    // Removing a node that is not a child is an error.
    IXMLDOMDocumentPtr d2 = Parse("<r><a/><b/></r>");
    EXPECT_THROW(d2->selectSingleNode("r/a")->removeChild(d2->selectSingleNode("r/b")),
                 xml::XmlError);
}

TEST(XmlDom, TreeEditing) {
    IXMLDOMDocumentPtr doc = Parse("<r><a/><c/></r>");
    IXMLDOMElementPtr r = doc->documentElement();
    IXMLDOMElementPtr b = doc->createElement("b");
    r->insertBefore(b, r->lastChild());
    EXPECT_EQ(U8(r->xml()), "<r><a/><b/><c/></r>");
    // replaceChild answers the node taken out, here a, and not the new text.
    IXMLDOMNodePtr old = r->replaceChild(doc->createTextNode("t"), r->firstChild());
    EXPECT_EQ(U8(old->nodeName()), "a");
    // Adjacent text nodes stay two nodes.
    r->insertBefore(doc->createTextNode(u"u"), b);
    // The children are now t, u, b and c. Serialised, the two texts run together as "tu", so only
    // the count shows that they were not merged.
    EXPECT_EQ(r->childNodes()->length(), 4);
    EXPECT_EQ(U8(r->text()), "tu");
    IXMLDOMNodePtr copy = r->cloneNode(true);
    EXPECT_FALSE(copy->parentNode());
    EXPECT_EQ(U8(copy->xml()), "<r>tu<b/><c/></r>");
    EXPECT_EQ(U8(r->cloneNode(false)->xml()), "<r/>");
    // A node cannot go below itself; a document has one root.
    EXPECT_THROW(b->appendChild(r), xml::XmlError);
    EXPECT_THROW(doc->appendChild(doc->createElement("second")), xml::XmlError);
    // A fragment inserts its children.
    IXMLDOMDocumentFragmentPtr frag = doc->createDocumentFragment();
    frag->appendChild(doc->createElement("f1"));
    frag->appendChild(doc->createElement("f2"));
    // The fragment itself does not enter the tree; f1 and f2 become direct children of b in their
    // order.
    b->appendChild(frag);
    EXPECT_EQ(U8(b->xml()), "<b><f1/><f2/></b>");
    // Null handles raise the pointer error.
    IXMLDOMNodePtr none;
    try {
        // Using the empty handle raises before any method runs, so the line after it is reached
        // only if that check is missing.
        none->text();
        FAIL();
    } catch (const xml::XmlError& e) {
        EXPECT_EQ(e.hr(), E_POINTER);
    }
}

TEST(XmlDom, LiteralPrefixesBindWhenInserted) {
    IXMLDOMDocumentPtr doc =
        Parse("<w:document xmlns:w='urn:w' xmlns:r='urn:r'><w:body/></w:document>");
    // A detached parent gives p a place in a tree but no declaration of w in scope, so being
    // appended is not enough to bind the prefix.
    IXMLDOMElementPtr holder = doc->createElement("w:body"); // never inserted
    IXMLDOMElementPtr p = doc->createElement("w:p");
    p->setAttribute("w:rsid", "1");
    IXMLDOMElementPtr link = doc->createElement(u"w:hyperlink");
    link->setAttribute(u"r:id", u"rId10");
    p->appendChild(link);
    holder->appendChild(p);
    EXPECT_EQ(U8(p->namespaceURI()), ""); // no declaration in scope yet
    EXPECT_EQ(U8(p->xml()), "<w:p w:rsid=\"1\"><w:hyperlink r:id=\"rId10\"/></w:p>");
    IXMLDOMNodePtr body = doc->selectSingleNode("w:document/w:body");
    // Moves p out of holder to a place where w and r are declared. Binding covers the whole
    // subtree and its attributes, so r:id on the nested link gains its namespace too.
    body->appendChild(p);
    EXPECT_EQ(U8(p->namespaceURI()), "urn:w");
    EXPECT_EQ(U8(link->getAttributeNode("r:id")->namespaceURI()), "urn:r");
    EXPECT_EQ(U8(link->getAttribute("r:id").value()), "rId10");
    std::string saved = doc->saveToString();
    EXPECT_NE(saved.find("<w:body><w:p w:rsid=\"1\"><w:hyperlink r:id=\"rId10\"/></w:p></w:body>"),
              std::string::npos)
        << saved;
    IXMLDOMDocumentPtr reread = Parse(saved);
    EXPECT_EQ(U8(reread->selectSingleNode("//w:hyperlink/@r:id")->text()), "rId10");

    // Text parsed without the declaration keeps the literal names and binds when moved in.
    IXMLDOMDocumentPtr fixed = Parse("<w:sectPr><w:pgSz w:w='11906'/></w:sectPr>");
    IXMLDOMNodePtr sect = fixed->documentElement();
    body->appendChild(sect);
    // The parser accepted the undeclared prefix and kept w:sectPr as a plain name until this move
    // gave it a namespace.
    EXPECT_EQ(U8(sect->namespaceURI()), "urn:w");
    EXPECT_EQ(U8(sect->selectSingleNode("w:pgSz/@w:w")->namespaceURI()), "urn:w");

    // createNode with the root's default namespace: no declaration of its own once inserted.
    IXMLDOMDocumentPtr rels =
        Parse("<Relationships xmlns='urn:rel'><Relationship Id='rId1'/></Relationships>");
    // The new node has the namespace before it has a parent. Once under the root, which declares
    // the same URI as default, it must be written without an xmlns of its own.
    IXMLDOMNodePtr rel = rels->createNode(NODE_ELEMENT, "Relationship", "urn:rel");
    IXMLDOMElementPtr(rel)->setAttribute("Id", "rId10");
    rels->documentElement()->appendChild(rel);
    EXPECT_EQ(U8(rels->documentElement()->xml()),
              "<Relationships xmlns=\"urn:rel\"><Relationship Id=\"rId1\"/><Relationship "
              "Id=\"rId10\"/></Relationships>");
}

TEST(XmlDom, Attributes) {
    IXMLDOMDocumentPtr doc = Parse("<e xmlns:l='urn:l' a='1' l:href='#x'/>");
    IXMLDOMElementPtr e = doc->documentElement();
    // A missing attribute answers an empty optional, which differs from an attribute whose value
    // is empty.
    EXPECT_FALSE(e->getAttribute("missing").has_value());
    EXPECT_EQ(U8(*e->getAttribute("a")), "1");
    EXPECT_EQ(U8(*e->getAttribute("xmlns:l")), "urn:l");
    e->setAttribute("a", "2");
    e->setAttribute("b", 5L);
    EXPECT_EQ(U8(*e->getAttribute(u"a")), "2");
    EXPECT_EQ(U8(*e->getAttribute(u"b")), "5");
    IXMLDOMNamedNodeMapPtr map = e->attributes();
    // The four are xmlns:l, a, l:href and b. The declaration comes first, and setting a again
    // changed its value without adding an entry.
    ASSERT_EQ(map->length(), 4);
    EXPECT_EQ(U8(map->item(0)->nodeName()), "xmlns:l");
    EXPECT_EQ(U8(map->item(3)->nodeName()), "b");
    e->removeAttribute("a");
    // Removing a name that is not there does nothing and raises no error.
    e->removeAttribute("never");
    // The map was fetched before the removal, so it has to follow the element instead of keeping a
    // snapshot.
    EXPECT_EQ(map->length(), 3);
    // Index 0 is the namespace declaration, which stays. Each removal shortens the map, so index 1
    // is first l:href and then b.
    while (map->length() > 1)
        map->removeNamedItem(map->item(1)->nodeName());
    EXPECT_EQ(U8(e->xml()), "<e xmlns:l=\"urn:l\"/>");
    e->setAttribute("v", "a&b<\"c\"");
    // The value is passed and returned as plain text; escaping belongs to serialisation only.
    EXPECT_EQ(U8(e->getAttributeNode("v")->value()), "a&b<\"c\"");
}

TEST(XmlDom, ParseErrorsAndRefusedDocuments) {
    struct Case {
        const char* name;
        const char* xml;
        // Entity cases expect their own code rather than the general parse error. In the nested
        // one each level multiplies by ten, so a single reference to d stands for 10,000
        // characters.
        HRESULT code;
    } cases[] = {
        {"malformed", "<a><b></a>", xml::XML_E_PARSEERROR},
        {"empty", "", xml::XML_E_PARSEERROR},
        {"billion laughs",
         "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
         "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         "<l>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</l>",
         xml::XML_E_ENTITYREFUSED},
        {"external entity", "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>",
         xml::XML_E_ENTITYREFUSED},
        {"parameter entity",
         "<!DOCTYPE x [<!ENTITY % p SYSTEM \"http://127.0.0.1:1/x.dtd\"> %p;]><x/>",
         xml::XML_E_ENTITYREFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a loaded document, so that a missing root afterwards proves the old content
        // was dropped.
        IXMLDOMDocumentPtr doc = Parse("<old/>");
        EXPECT_FALSE(doc->loadXML(c.xml));
        EXPECT_EQ(doc->parseError()->errorCode(), c.code);
        EXPECT_FALSE(doc->parseError()->reason().empty());
        EXPECT_FALSE(doc->documentElement()); // a failed load empties the document
    }
    IXMLDOMDocumentPtr doc = CreateDOMDocument();
    EXPECT_FALSE(doc->loadXML("<a>\n<b>\n</a>"));
    // The mismatch shows at the closing tag of a, which stands on the third line, not where b was
    // opened.
    EXPECT_EQ(doc->parseError()->line(), 3);
    // Deep nesting is bounded.
    std::string deep;
    // The tags are never closed, so the input is malformed as well. The expected code shows that
    // the depth limit is reported ahead of the missing end tags.
    for (int i = 0; i < 5000; ++i)
        deep += "<d>";
    EXPECT_FALSE(doc->loadXML(deep));
    EXPECT_EQ(doc->parseError()->errorCode(), xml::XML_E_TOODEEP);
    // A missing file.
    EXPECT_FALSE(doc->load(TempPath("does-not-exist.xml")));
    EXPECT_NE(doc->parseError()->errorCode(), 0);
    // A document type without entities is fine.
    EXPECT_TRUE(doc->loadXML("<!DOCTYPE x><x>&amp;&#65;</x>"));
    EXPECT_EQ(U8(doc->documentElement()->text()), "&A");
}

TEST(XmlDom, FactoryByProgId) {
    IXMLDOMDocumentPtr doc;
    // The way the class is named sets the starting query language: this name gives XSLPattern,
    // while the class identifier in braces below gives XPath.
    EXPECT_EQ(CreateDOMDocument(u"Msxml2.DOMDocument", doc), S_OK);
    EXPECT_EQ(U8(doc->getProperty(u"SelectionLanguage")), "XSLPattern");
    EXPECT_EQ(CreateDOMDocument("{88D96A05-F192-11D4-A65F-0040963251E5}", doc), S_OK);
    EXPECT_EQ(U8(doc->getProperty(u"SelectionLanguage")), "XPath");
    EXPECT_EQ(CreateDOMDocument("No.Such.Class", doc), REGDB_E_CLASSNOTREG);
    // The handle still held the document from the call before, so a failed creation has to clear
    // it.
    EXPECT_FALSE(doc);
    IXMLDOMDocumentPtr d = CreateDOMDocument();
    EXPECT_THROW(d->setProperty("NoSuchProperty", "x"), xml::XmlError);
    d->setProperty("ProhibitDTD", "false");
}

// Random moves, removals, clones and releases across two documents; run under the sanitizers
// this catches lifetime faults of the node proxies.
TEST(XmlDom, RandomEditsKeepTreesSound) {
    // Fixed seeds make the sequence of edits repeat exactly, so a failure can be reproduced.
    for (unsigned start : {12345u, 777u, 4242u}) {
        unsigned seed = start;
        auto next = [&](unsigned bound) {
            // Unsigned arithmetic wraps around by definition, which this generator needs. The
            // upper half is used because the low bits of such a sequence repeat after short
            // periods.
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % bound;
        };
        IXMLDOMDocumentPtr docs[2] = {
            Parse("<w:r xmlns:w='urn:w'><w:a><w:b>t</w:b></w:a><c x='1'/></w:r>"),
            Parse("<r xmlns='urn:d'><a/><b>u</b></r>")};
        std::vector<IXMLDOMNodePtr> held;
        for (int step = 0; step < 3000; ++step) {
            IXMLDOMDocumentPtr& doc = docs[next(2)];
            IXMLDOMNodeListPtr all = doc->selectNodes("//node()");
            // A document can lose its root to the other one and stay empty for a while; the
            // remainder by a length of zero must not be taken.
            if (all->length() == 0)
                continue;
            IXMLDOMNodePtr pick =
                all->item(static_cast<long>(next(static_cast<unsigned>(all->length()))));
            try {
                switch (next(7)) {
                case 0:
                    held.push_back(pick);
                    break;
                case 1:
                    // The root is spared so that this case does not empty the document; a node
                    // without a parent has nothing to be removed from.
                    if (pick->parentNode() && pick != doc->documentElement())
                        held.push_back(pick->parentNode()->removeChild(pick));
                    break;
                case 2:
                    if (!held.empty()) {
                        // The held node may come from either document, be detached, or even
                        // contain pick. The last is refused with an exception, which the loop
                        // accepts.
                        IXMLDOMNodePtr h = held[next(static_cast<unsigned>(held.size()))];
                        if (pick->nodeType() == NODE_ELEMENT)
                            pick->appendChild(h);
                    }
                    break;
                case 3:
                    held.push_back(pick->cloneNode(next(2) == 0));
                    break;
                case 4:
                    // Dropping a handle may release the last hold on a detached subtree, while
                    // other handles may still point inside that subtree.
                    if (!held.empty())
                        held.erase(held.begin() + next(static_cast<unsigned>(held.size())));
                    break;
                case 5:
                    if (pick->nodeType() == NODE_ELEMENT) {
                        IXMLDOMElementPtr e = pick;
                        // The prefix w is not declared in the second starting document, so this
                        // also produces names that stay unbound.
                        e->appendChild(doc->createElement(next(2) ? "w:n" : "n"));
                        e->setAttribute("w:k", "v");
                    }
                    break;
                case 6:
                    if (pick->parentNode() && !held.empty()) {
                        IXMLDOMNodePtr h = held[next(static_cast<unsigned>(held.size()))];
                        pick->parentNode()->insertBefore(h, pick);
                    }
                    break;
                }
            } catch (const xml::XmlError&) {
                // Refused edits (cycles, a second root, text at the top) are fine.
            }
            // At 41 handles the 20 oldest go at once and 21 remain, which mixes mass releases with
            // the single ones.
            if (held.size() > 40)
                held.erase(held.begin(), held.begin() + 20);
        }
        for (auto& doc : docs) {
            if (!doc->documentElement())
                continue; // its root was moved into the other document
            std::string saved = doc->saveToString();
            IXMLDOMDocumentPtr again = CreateDOMDocument();
            // Whatever the edits did, the saved text has to be well-formed, including names whose
            // prefix was never bound.
            EXPECT_TRUE(again->loadXML(saved)) << saved;
        }
        // Handles left over may point into detached trees. Serialising them touches the nodes once
        // more, so one that was freed too early shows up under the sanitizers.
        for (auto& h : held)
            (void)h->xml();
    }
}

TEST(XmlDom, ElementDepthCountsNestedElements) {
    IXMLDOMDocumentPtr doc = Parse("<?pi x?><a><b><c/>text</b><d><e><f/></e></d></a>");
    // The longest chain is a, d, e, f. The document node and the processing instruction add
    // nothing, so the document and its root give the same answer.
    EXPECT_EQ(doc->elementDepth(), 4);
    EXPECT_EQ(doc->documentElement()->elementDepth(), 4);
    // The count includes the starting element: b and c make 2, c alone makes 1, and a text node or
    // an empty document makes 0.
    EXPECT_EQ(doc->selectSingleNode("a/b")->elementDepth(), 2);
    EXPECT_EQ(doc->selectSingleNode("a/b/c")->elementDepth(), 1);
    EXPECT_EQ(doc->selectSingleNode("a/b")->lastChild()->elementDepth(), 0); // the text
    EXPECT_EQ(CreateDOMDocument()->elementDepth(), 0);
}
