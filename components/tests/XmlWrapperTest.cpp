/*
 * Exercises the wrappers for XML documents, nodes and node lists. Copies of a document wrapper
 * share one reference-counted DOM document, and nodes and lists are reached through it. Where
 * nothing is found or nothing is wrapped, the calls answer with an empty wrapper, a zero count or
 * a failure result, so chained calls need no checks in between. Strings come back as BSTRs or
 * VARIANTs that the caller frees, which Text and VariantClear do here. The file tests work on
 * temporary files and unlink them at the end.
 */
#include "components/XmlWrapper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace XML;

namespace {

// A BSTR owned by the test.
struct Text {
    BSTR b = nullptr;
    // SysFreeString accepts null, so a Text that was not filled may be destroyed too. Copying a
    // Text would free the same string twice; pass its address instead.
    ~Text() { SysFreeString(b); }
    std::u16string str() const { return std::u16string(com::BstrView(b)); }
};

std::string TempFile(const std::string& content) {
    char name[] = "/tmp/xmlwrapperXXXXXX";
    const int fd = mkstemp(name);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
    // compile in a function that returns a string.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
    return name;
}

// Widens byte by byte, which is right for ASCII such as the temporary paths, but not for other
// UTF-8 text.
std::u16string U(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

} // namespace

TEST(XmlWrapper, CopiesShareTheDocument) {
    // On the heap, so that it can be destroyed while the copy is still in use.
    auto* first = new XMLDocumentWrapper();
    ASSERT_FALSE(first->IsEmpty());
    XMLDocumentWrapper copy(*first);
    first->AppendNode(u"root").AppendNode(u"child");
    EXPECT_EQ(copy.GetRootNode().GetNodesCount(), 1);
    delete first;
    // The copy's own reference must keep the document alive now that the first wrapper is gone.
    EXPECT_EQ(copy.GetRootNode().GetNode(0).AppendNode(u"leaf").IsEmpty(), false);
    Text xml;
    ASSERT_TRUE(copy.GetXML(&xml.b));
    EXPECT_NE(xml.str().find(u"<leaf/>"), std::u16string::npos);
    copy = copy; // self-assignment keeps the document
    EXPECT_FALSE(copy.GetRootNode().IsEmpty());
}

TEST(XmlWrapper, RawAssignmentTakesTheReferenceOver) {
    MSXML2::IXMLDOMDocumentPtr doc = MSXML2::CreateDOMDocument();
    MSXML2::IXMLDOMDocument* raw = doc.get();
    raw->AddRef(); // the caller's reference, handed to the wrapper
    {
        XMLDocumentWrapper w(nullptr, false);
        w = raw;
        EXPECT_EQ(w.Document(), raw);
    }
    // Only our own reference remains: the next AddRef makes two.
    EXPECT_EQ(raw->AddRef(), 2u);
    // Takes back the probing AddRef, leaving doc's reference alone for the next check.
    raw->Release();
    { XMLDocumentWrapper counted(raw, true); }
    // With true the constructor adds a reference and the destructor drops it, so the count is back
    // at one before this call.
    EXPECT_EQ(raw->AddRef(), 2u);
    raw->Release();
}

TEST(XmlWrapper, EmptyWrappersAnswerNothing) {
    // Null gives a wrapper with no document at all, unlike the default constructor, which makes an
    // empty document.
    XMLDocumentWrapper empty(nullptr, false);
    EXPECT_FALSE(empty.Load(u"/tmp/x.xml"));
    EXPECT_FALSE(empty.LoadXML(u"<a/>"));
    EXPECT_FALSE(empty.Save(u""));
    EXPECT_TRUE(empty.GetRootNode().IsEmpty());
    EXPECT_TRUE(empty.AppendNode(u"a").IsEmpty());
    EXPECT_EQ(empty.CreateProcessingInstruction(u"xml", u"version=\"1.0\""), E_FAIL);
    XMLNodeWrapper node;
    EXPECT_EQ(node.GetNodesCount(), 0);
    EXPECT_TRUE(node.GetParent().IsEmpty());
    EXPECT_TRUE(node.GetNextSibling().IsEmpty());
    EXPECT_TRUE(node.FindNode(u"a").IsEmpty());
    EXPECT_EQ(node.FindNodes(u"a").GetCount(), 0);
    EXPECT_EQ(node.GetAttributesCount(), 0);
    Text value;
    // False means that the attribute was not found, not that the output is unset: the fallback is
    // still written.
    EXPECT_FALSE(node.GetAttributeValue(u"x", &value.b, u"fallback"));
    EXPECT_EQ(value.str(), u"fallback");
    XMLNodeListWrapper list;
    EXPECT_FALSE(list.Start());
    EXPECT_TRUE(list.Next().IsEmpty());
}

TEST(XmlWrapper, NavigationAndNullLoad) {
    XMLDocumentWrapper doc;
    ASSERT_TRUE(doc.LoadXML(u"<r><a/><b>t</b><!--c--></r>"));
    XMLNodeWrapper root = doc.GetRootNode();
    // The comment counts as a child, so the valid indexes are 0 to 2.
    EXPECT_EQ(root.GetNodesCount(), 3);
    EXPECT_TRUE(root.GetNode(3).IsEmpty());
    EXPECT_TRUE(root.GetNode(-1).IsEmpty());
    XMLNodeWrapper last = root.GetNode(2);
    EXPECT_TRUE(last.GetNextSibling().IsEmpty());
    Text name;
    ASSERT_TRUE(last.GetPreviousSibling().GetName(&name.b));
    EXPECT_EQ(name.str(), u"b");
    Text text;
    ASSERT_TRUE(root.GetNode(u"b").GetText(&text.b));
    EXPECT_EQ(text.str(), u"t");
    EXPECT_TRUE(root.GetNode(u"b").GetParent().GetNode(0).FindNode(u"nothing").IsEmpty());
    // Loading null succeeds and clears the document, whereas malformed text fails.
    EXPECT_TRUE(doc.LoadXML(nullptr));
    EXPECT_TRUE(doc.GetRootNode().IsEmpty());
    EXPECT_FALSE(doc.LoadXML(u"<broken>"));
}

TEST(XmlWrapper, Attributes) {
    XMLDocumentWrapper doc;
    XMLNodeWrapper root = doc.AppendNode(u"r");
    // Integers, doubles and strings are all stored as text, so 5 reads back as "5".
    EXPECT_TRUE(root.SetAttributeValue(u"i", 5));
    EXPECT_TRUE(root.SetAttributeValue(u"d", 2.5));
    EXPECT_TRUE(root.SetAttributeValue(u"s", u"text"));
    EXPECT_EQ(root.GetAttributesCount(), 3);
    Text v;
    EXPECT_TRUE(root.GetAttributeValue(u"i", &v.b, u"x"));
    EXPECT_EQ(v.str(), u"5");
    EXPECT_TRUE(root.GetAttributeValue(u"d", &v.b, u"x"));
    EXPECT_EQ(v.str(), u"2.5");
    Text n;
    EXPECT_TRUE(root.GetAttributeName(2, &n.b));
    EXPECT_EQ(n.str(), u"s");
    EXPECT_FALSE(root.GetAttributeName(3, &n.b));
    EXPECT_EQ(n.str(), u"s"); // unchanged on failure
    EXPECT_FALSE(root.GetAttributeValue(u"missing", &v.b, u"def"));
    EXPECT_EQ(v.str(), u"def");
    VARIANT var;
    VariantInit(&var);
    // Unlike the BSTR form, this one succeeds for a missing attribute and marks it with VT_NULL,
    // so callers must look at vt before using bstrVal.
    EXPECT_TRUE(root.GetAttributeValue(u"missing", &var));
    EXPECT_EQ(var.vt, VT_NULL);
    EXPECT_TRUE(root.GetAttributeValue(u"s", &var));
    EXPECT_EQ(var.vt, VT_BSTR);
    EXPECT_EQ(com::BstrView(var.bstrVal), u"text");
    VariantClear(&var);
    // Here 0 is an index, not a name, and selects "i", the first attribute set.
    EXPECT_TRUE(root.GetAttributeValue(0, &var));
    EXPECT_EQ(com::BstrView(var.bstrVal), u"5");
    VariantClear(&var);
    root.RemoveAttribute(1);
    EXPECT_EQ(root.GetAttributesCount(), 2);
    // Puts "d" back, so that three attributes are there for RemoveAllAttributes to clear.
    root.SetAttributeValue(u"d", 1);
    root.RemoveAllAttributes();
    EXPECT_EQ(root.GetAttributesCount(), 0);
}

TEST(XmlWrapper, ChangingTheTree) {
    XMLDocumentWrapper doc;
    EXPECT_EQ(doc.CreateProcessingInstruction(u"xml", u"version=\"1.0\""), S_OK);
    XMLNodeWrapper root = doc.AppendNode(u"presets");
    // A second root element cannot be appended.
    EXPECT_TRUE(doc.AppendNode(u"second").IsEmpty());
    // CreateNode makes a node without attaching it, so it has no parent until it is appended.
    XMLNodeWrapper loose = doc.CreateNode(u"loose");
    EXPECT_TRUE(loose.GetParent().IsEmpty());
    for (int i = 0; i < 3; ++i)
        root.AppendNode(u"preset").SetAttributeValue(u"n", i);
    XMLNodeListWrapper list = root.FindNodes(u"preset");
    ASSERT_EQ(list.GetCount(), 3);
    // Start comes before the first Next, which then walks the nodes in document order and ends
    // with an empty wrapper.
    EXPECT_TRUE(list.Start());
    Text v;
    list.Next().GetAttributeValue(u"n", &v.b, u"");
    EXPECT_EQ(v.str(), u"0");
    list.Next();
    list.Next().GetAttributeValue(u"n", &v.b, u"");
    EXPECT_EQ(v.str(), u"2");
    EXPECT_TRUE(list.Next().IsEmpty());
    // A node of another document is appended as a deep copy.
    XMLDocumentWrapper other;
    other.LoadXML(u"<x><y z=\"1\"/></x>");
    XMLNodeWrapper copied = root.AppendNode(other.GetRootNode());
    EXPECT_EQ(copied.GetNodesCount(), 1);
    // The source document still has its child, so appending copied the node and did not move it.
    EXPECT_EQ(other.GetRootNode().GetNodesCount(), 1);
    XMLNodeWrapper removed = root.RemoveNode(copied);
    EXPECT_FALSE(removed.IsEmpty());
    EXPECT_TRUE(removed.GetParent().IsEmpty());
    // Takes an XPath expression. Of the presets 0, 1 and 2 it removes 0 and 2; the copied node has
    // already gone, so one child is left.
    root.RemoveNodes(u"preset[@n!='1']");
    EXPECT_EQ(root.GetNodesCount(), 1);
    EXPECT_TRUE(root.GetNode(0).SetText(u"body"));
    Text xml;
    doc.GetXML(&xml.b);
    // rfind with position 0 can match at the very start alone, which makes it a "starts with"
    // test.
    EXPECT_EQ(xml.str().rfind(u"<?xml", 0), 0u);
    EXPECT_NE(xml.str().find(u"<preset n=\"1\">body</preset>"), std::u16string::npos);
}

TEST(XmlWrapper, SaveWithEmptyPathWritesBack) {
    const std::string path = TempFile("<list GUID=\"{1}\"><file name=\"a.fb2\"/></list>");
    XMLDocumentWrapper doc;
    ASSERT_TRUE(doc.Load(U(path).c_str()));
    doc.GetRootNode().AppendNode(u"file").SetAttributeValue(u"name", u"b.fb2");
    // An empty path means the path given to Load.
    ASSERT_TRUE(doc.Save(u""));
    XMLDocumentWrapper again;
    ASSERT_TRUE(again.Load(U(path).c_str()));
    XMLNodeWrapper root = again.GetRootNode();
    VARIANT guid;
    VariantInit(&guid);
    EXPECT_TRUE(root.GetAttributeValue(u"GUID", &guid));
    EXPECT_EQ(com::BstrView(guid.bstrVal), u"{1}");
    VariantClear(&guid);
    XMLNodeListWrapper files = root.FindNodes(u"file");
    ASSERT_EQ(files.GetCount(), 2);
    VARIANT name;
    VariantInit(&name);
    files.GetNode(1).GetAttributeValue(u"name", &name);
    EXPECT_EQ(com::BstrView(name.bstrVal), u"b.fb2");
    VariantClear(&name);
    unlink(path.c_str());
    XMLDocumentWrapper fresh;
    fresh.AppendNode(u"r");
    EXPECT_FALSE(fresh.Save(u"")); // never loaded: nowhere to write back
}

TEST(XmlWrapper, UserNamedFilesLoadNoEntitiesOrDtds) {
    const std::string secret = TempFile("top secret");
    const std::string external = TempFile("<!DOCTYPE list [<!ENTITY e SYSTEM \"file://" + secret +
                                          "\">]><list GUID=\"&e;\"><file name=\"&e;\"/></list>");
    // Fully expanded, c is 10 * 10 * 10 = 1000 letters long.
    const std::string billion = TempFile(
        "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><list GUID=\"&c;\"/>");
    for (const std::string& path : {external, billion}) {
        XMLDocumentWrapper doc;
        // Refusing the file is fine too; a file that loads must not show the replaced text. The
        // search uses twenty letters because entity a itself has ten, so its declaration cannot
        // match but an expansion would.
        if (doc.Load(U(path).c_str())) {
            Text xml;
            doc.GetXML(&xml.b);
            EXPECT_EQ(xml.str().find(u"top secret"), std::u16string::npos);
            EXPECT_EQ(xml.str().find(u"aaaaaaaaaaaaaaaaaaaa"), std::u16string::npos);
        }
    }
    for (const std::string& p : {secret, external, billion})
        unlink(p.c_str());
}
