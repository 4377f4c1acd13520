/*
 * Follows an unpacked package folder on its way to one combined document. CollectPackageParts
 * lists the related parts, WritePackageXml and WritePackageText write them as text together with
 * the fixed parts and a closing RuvProperties part, and BuildPackageDom gives a COfficeFOFile the
 * same content as a DOM. The tests build small folders in temporary directories and compare part
 * names, their order, result codes and, for the DOM, the whole tree against the loaded text. The
 * list from CollectPackageParts has to be handed to the writer, which does not look for related
 * parts itself. Splitting file names and the string stream are tested on their own.
 */
#include "foporter/PackageText.h"
#include "foporter/OfficeFOFile.h"
#include "foporter/Transform.h"
#include "foporter/tests/ComTestSupport.h"
#include "platform/text/Text.h"

#include <gtest/gtest.h>

using namespace foporter_test;

namespace {

// Stops after the opening Relationships tag, so a test appends its Rel entries and the closing tag
// itself.
const char kRels[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
// The type is given by its last segment only, such as "footer", and put after the common prefix.
// With a null mode the TargetMode attribute is left out altogether, which is the form of an
// internal target.
std::string Rel(const char* id, const char* type, const std::string& target,
                const char* mode = nullptr) {
    return std::string("<Relationship Id=\"") + id +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type +
           "\" Target=\"" + target + "\"" +
           (mode ? std::string(" TargetMode=\"") + mode + "\"" : std::string()) + "/>";
}

// Keeps the names in text order and keeps repeated ones, because the tests check both the order
// and the repetition of parts.
std::vector<std::string> PartNames(const std::string& text) {
    std::vector<std::string> names;
    const std::string marker = "oox:name=\"";
    // The search goes on behind the marker just found, so each round moves forward and the loop
    // ends at npos.
    for (size_t pos = 0; (pos = text.find(marker, pos)) != std::string::npos;) {
        pos += marker.size();
        names.push_back(text.substr(pos, text.find('"', pos) - pos));
    }
    return names;
}

TEST(PackageText, FixedPartsAndProperties) {
    TempDir dir;
    MakePackage(dir.path(), "<w:p/>");
    WriteFile(dir.path() / "word/styles.xml", std::string("<w:styles ") + kW + "/>");
    std::u16string folder = text::Utf8ToUtf16(dir.path().string());
    std::vector<std::string> related;
    // The package has no relationships file. That is not an error: the call succeeds and the list
    // stays empty.
    EXPECT_EQ(foporter::CollectPackageParts(folder, related), S_OK);
    EXPECT_TRUE(related.empty());

    std::string text;
    ASSERT_EQ(foporter::WritePackageXml(text, u"", folder, related), S_OK);
    // The order is the writer's own: the styles come before the document although they were put on
    // disk after it, and RuvProperties closes the list.
    EXPECT_EQ(PartNames(text),
              (std::vector<std::string>{"word/styles.xml", "word/document.xml", "RuvProperties"}));
    EXPECT_NE(text.find("standalone=\"yes\""), std::string::npos);
    // No output file name: the folder only.
    EXPECT_EQ(text.find("OutputFOFileName"), std::string::npos);
    EXPECT_NE(text.find("<oox:TemploraryDirectory value=\"" + dir.path().string() + "\""),
              std::string::npos);

    // The name goes into an attribute value, so the ampersand and the angle brackets have to be
    // written as entities or the text would not parse.
    ASSERT_EQ(foporter::WritePackageXml(text, u"out & <1>.fo", folder, related), S_OK);
    EXPECT_NE(text.find("<oox:OutputFOFileName value=\"out &amp; &lt;1&gt;.fo\"/>"),
              std::string::npos);
    // Every part element ends with a full end tag.
    size_t ends = 0;
    for (size_t pos = 0; (pos = text.find("</oox:part>", pos)) != std::string::npos; ++pos) {
        ++ends;
    }
    // One end tag for each of the three names above; a part closed in the short form would be
    // missing from the count.
    EXPECT_EQ(ends, 3u);

    std::string fallback;
    std::u16string f(folder);
    // WritePackageText takes the folder as a pointer, yet has to produce the same parts in the
    // same order as WritePackageXml.
    ASSERT_EQ(foporter::WritePackageText(fallback, u"a\"b.fo", f.c_str(), related), S_OK);
    EXPECT_EQ(PartNames(fallback),
              (std::vector<std::string>{"word/styles.xml", "word/document.xml", "RuvProperties"}));
    // A plain double quote would end the attribute early.
    EXPECT_NE(fallback.find("value=\"a&quot;b.fo\""), std::string::npos);
    // A null folder is an argument error, whereas an empty output name is accepted.
    EXPECT_EQ(foporter::WritePackageText(fallback, u"", nullptr, related), E_INVALIDARG);
}

TEST(PackageText, RelatedPartsFromTheRelationships) {
    TempDir dir;
    MakePackage(dir.path(), "<w:p/>");
    // Two relationships name the same footer, one a header, one the footnotes, and one is an
    // external link. Of the parts they name, only the footer and its own relationships file are
    // put on disk.
    WriteFile(dir.path() / "word/_rels/document.xml.rels",
              std::string(kRels) + Rel("r1", "footer", "footer1.xml") +
                  Rel("r2", "footer", "footer1.xml") + Rel("r3", "header", "header1.xml") +
                  Rel("r4", "footnotes", "footnotes.xml") +
                  Rel("r5", "hyperlink", "http://example.org/", "External") + "</Relationships>");
    std::string part = std::string("<w:ftr ") + kW + "><w:p/></w:ftr>";
    WriteFile(dir.path() / "word/footer1.xml", part);
    WriteFile(dir.path() / "word/_rels/footer1.xml.rels", std::string(kRels) + "</Relationships>");
    std::u16string folder = text::Utf8ToUtf16(dir.path().string());
    std::vector<std::string> related;
    ASSERT_EQ(foporter::CollectPackageParts(folder, related), S_OK);
    // Each accepted relationship adds two entries, the part and the path of its relationships
    // file, before anyone checks that they exist. So r1 to r4 give eight entries, with the footer
    // pair twice, and the hyperlink gives none.
    EXPECT_EQ(related,
              (std::vector<std::string>{"word/footer1.xml", "word/_rels/footer1.xml.rels",
                                        "word/footer1.xml", "word/_rels/footer1.xml.rels",
                                        "word/header1.xml", "word/_rels/header1.xml.rels",
                                        "word/footnotes.xml", "word/_rels/footnotes.xml.rels"}));
    std::string text;
    ASSERT_EQ(foporter::WritePackageXml(text, u"x.fo", folder, related), S_OK);
    // The missing header and footnotes are skipped; the doubled footer is written twice.
    EXPECT_EQ(PartNames(text),
              (std::vector<std::string>{"word/_rels/document.xml.rels", "word/document.xml",
                                        "word/footer1.xml", "word/_rels/footer1.xml.rels",
                                        "word/footer1.xml", "word/_rels/footer1.xml.rels",
                                        "RuvProperties"}));
}

TEST(PackageText, TargetsOutsideThePackageAreRefused) {
    // The verdicts fit targets resolved from the word folder, one level below the package root.
    // One step up, as in ../customXml/item1.xml, stays inside the package; sub/../../../x.xml goes
    // one down and three up and so leaves it. Absolute paths, drive letters, server shares and
    // URLs are refused whatever they point to, and so are ".." alone and the empty target, which
    // name no part.
    struct Case {
        const char* target;
        bool safe;
    } cases[] = {{"footer1.xml", true},
                 {"sub/footer1.xml", true},
                 {"./footer1.xml", true},
                 {"../customXml/item1.xml", true},
                 {"sub/../footer1.xml", true},
                 {"../../etc/passwd", false},
                 {"sub/../../../x.xml", false},
                 {"/etc/passwd", false},
                 {"\\server\\share\\x.xml", false},
                 {"C:\\x.xml", false},
                 {"file:///etc/passwd", false},
                 {"http://example.org/x.xml", false},
                 {"..", false},
                 {"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(foporter::IsSafePartTarget(c.target), c.safe) << c.target;
    }

    TempDir dir;
    MakePackage(dir.path(), "<w:p/>");
    // A refused relationship is dropped without failing the whole call. r1 climbs out of the
    // package, r2 is absolute, and r3 has a harmless target but is marked External, so r4 alone
    // remains.
    WriteFile(dir.path() / "word/_rels/document.xml.rels",
              std::string(kRels) + Rel("r1", "footer", "../../secret.xml") +
                  Rel("r2", "header", "/etc/hostname") +
                  Rel("r3", "footer", "footer2.xml", "External") + Rel("r4", "footer", "ok.xml") +
                  "</Relationships>");
    std::vector<std::string> related;
    ASSERT_EQ(foporter::CollectPackageParts(text::Utf8ToUtf16(dir.path().string()), related), S_OK);
    // ok.xml was never written to disk, which shows again that collecting does not ask whether a
    // part exists.
    EXPECT_EQ(related, (std::vector<std::string>{"word/ok.xml", "word/_rels/ok.xml.rels"}));
}

// Both slashes count as separators, and the last one of either kind decides: a\b/c\d.fo gives
// d.fo. A path that ends in a separator has no file name and gives an empty string, not the
// folder's name.
TEST(PackageText, FileNameOfPath) {
    EXPECT_EQ(foporter::FileNameOfPath(u"C:\\dir\\sub/name.fo"), u"name.fo");
    EXPECT_EQ(foporter::FileNameOfPath(u"a\\b/c\\d.fo"), u"d.fo");
    EXPECT_EQ(foporter::FileNameOfPath(u"name.fo"), u"name.fo");
    EXPECT_EQ(foporter::FileNameOfPath(u"/tmp/out/"), u"");
    EXPECT_EQ(foporter::FileNameOfPath(u"dir\\"), u"");
    EXPECT_EQ(foporter::FileNameOfPath(u""), u"");
}

TEST(PackageText, StringStream) {
    Ruv::StringStreamImpl* stream = nullptr;
    ASSERT_EQ(Ruv::StringStreamImpl::Create(&stream), S_OK);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Ruv::StringStreamImpl::Create(nullptr), E_POINTER);
    ULONG written = 0;
    EXPECT_EQ(stream->Write("abc", 3, &written), S_OK);
    EXPECT_EQ(written, 3u);
    // The count of bytes written is optional, and a second write appends to the first.
    EXPECT_EQ(stream->Write("de", 2, nullptr), S_OK);
    Ruv::IStringStream* strings = nullptr;
    // The query adds a reference, so the stream now has two: stream and strings.
    ASSERT_EQ(stream->QueryInterface(Ruv::IID_IStringStream, reinterpret_cast<void**>(&strings)),
              S_OK);
    std::string out;
    EXPECT_EQ(strings->GetString(&out), S_OK);
    EXPECT_EQ(out, "abcde");
    EXPECT_EQ(strings->GetString(nullptr), E_POINTER);
    void* other = nullptr;
    EXPECT_EQ(stream->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
    strings->Release();
    // With strings released first, this gives up the last reference and the count returns 0. In
    // the other order the count here would be 1.
    EXPECT_EQ(stream->Release(), 0u);
}

TEST(PackageDom, UnparseablePartFailsAndKeepsThePreviousDom) {
    RegisterModules();
    com::ComPtr<COfficeFOFile> object = com::MakeObject<COfficeFOFile>();
    ASSERT_TRUE(object);
    TempDir good, bad, hostile;
    MakePackage(good.path(), "<w:p><w:r><w:t>fine</w:t></w:r></w:p>");
    ASSERT_EQ(
        foporter::BuildPackageDom(text::Utf8ToUtf16(good.path().string()), u"a.fo", object.Get()),
        S_OK);
    // Holding a reference keeps the first DOM alive, so the pointer comparison further down cannot
    // match a new document that happens to get the same address.
    MSXML2::IXMLDOMDocument3Ptr first = object->PackageDom();
    ASSERT_TRUE(first);

    WriteFile(bad.path() / "word/document.xml", "<?xml version=\"1.0\"?><w:document>broken");
    EXPECT_EQ(
        foporter::BuildPackageDom(text::Utf8ToUtf16(bad.path().string()), u"a.fo", object.Get()),
        E_FAIL);
    // A failed build must leave the object as it was: the earlier DOM is still the same object,
    // not merely an equal one.
    EXPECT_EQ(object->PackageDom().get(), first.get());

    // Raw text that would close the part and open another one is never spliced in.
    WriteFile(hostile.path() / "word/document.xml",
              "<?xml version=\"1.0\"?></oox:part><oox:part oox:name=\"RuvProperties\">");
    EXPECT_EQ(foporter::BuildPackageDom(text::Utf8ToUtf16(hostile.path().string()), u"a.fo",
                                        object.Get()),
              E_FAIL);
    std::string fallback;
    std::u16string folder = text::Utf8ToUtf16(hostile.path().string());
    // The text writer names the cause with a code of its own, where BuildPackageDom gives the
    // general E_FAIL for the same folder.
    EXPECT_EQ(foporter::WritePackageText(fallback, u"", folder.c_str(), {}),
              foporter::FOPORTER_E_PART_NOT_WELLFORMED);

    // An empty folder still gives a package text; the stylesheet finds no document.
    TempDir empty;
    EXPECT_EQ(
        foporter::BuildPackageDom(text::Utf8ToUtf16(empty.path().string()), u"", object.Get()),
        S_OK);
}

// The DOM built straight from the parts accepts and refuses what loading the written package
// text does: parts of other encodings, comments and instructions around the root, a document
// type (refused), and nesting up to the text reader's bound and one level beyond it.
TEST(PackageDom, PartsMovedInAcceptWhatThePackageTextAccepts) {
    RegisterModules();
    com::ComPtr<COfficeFOFile> object = com::MakeObject<COfficeFOFile>();
    ASSERT_TRUE(object);
    // Elements inside the root, for a part `depth` levels deep.
    auto nested = [](int depth) {
        std::string open, close;
        // Counts from 1 because the root is a level itself: depth 257 puts 256 elements inside it,
        // and depth 258 puts 257.
        for (int i = 1; i < depth; ++i) {
            open += "<w:x>";
            close += "</w:x>";
        }
        return open + close;
    };
    // The table holds no expected outcome; whether a case is accepted is decided by loading the
    // written package text. In the windows-1251 case the three text bytes are not valid UTF-8, so
    // the part can be read only by following its declared encoding.
    struct Case {
        const char* name;
        std::string document;
    } cases[] = {
        {"plain", std::string("<?xml version=\"1.0\"?>\n<w:document ") + kW +
                      "><w:body><w:p><w:r><w:t xml:space=\"preserve\"> a &amp; b </w:t></w:r>"
                      "</w:p></w:body></w:document>\n"},
        {"windows-1251", std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
                                     "<!-- before --><?pi data?><w:document ") +
                             kW +
                             "><w:body><w:p><w:r><w:t>\xCF\xF0\xE8</w:t></w:r></w:p>"
                             "</w:body></w:document><!-- after -->"},
        {"doctype",
         std::string("<?xml version=\"1.0\"?><!DOCTYPE w:document><w:document ") + kW + "/>"},
        {"depth 257", std::string("<w:document ") + kW + ">" + nested(257) + "</w:document>"},
        {"depth 258", std::string("<w:document ") + kW + ">" + nested(258) + "</w:document>"},
        {"two roots", std::string("<w:document ") + kW + "/><w:document " + kW + "/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.path() / "word/document.xml", c.document);
        std::u16string folder = text::Utf8ToUtf16(dir.path().string());
        // The written package text, loaded: the reference.
        std::string packageText;
        HRESULT written = foporter::WritePackageXml(packageText, u"x.fo", folder, {});
        MSXML2::IXMLDOMDocument3Ptr reference;
        ASSERT_EQ(foporter::CreateDomDocument(reference, 6), S_OK);
        // A text that could not be written counts as not loading, and the parser is not asked in
        // that case.
        bool loads = SUCCEEDED(written) && reference->loadXML(std::string_view(packageText));
        HRESULT hr = foporter::BuildPackageDom(folder, u"x.fo", object.Get());
        EXPECT_EQ(SUCCEEDED(hr), loads);
        // The same object serves all cases, and a failed build keeps the DOM of an earlier case.
        // Comparing trees here would therefore look at the wrong document.
        if (!loads) {
            EXPECT_EQ(hr, E_FAIL);
            continue;
        }
        // The same nodes, names, values and order (namespace declarations may sit elsewhere).
        auto shape = [](MSXML2::IXMLDOMNode* top) {
            std::string out;
            // An explicit stack stands in for recursion, since the trees can be more than 250
            // levels deep.
            std::vector<MSXML2::IXMLDOMNodePtr> work{top};
            while (!work.empty()) {
                MSXML2::IXMLDOMNodePtr n = work.back();
                work.pop_back();
                // Each node becomes its type, name and namespace, followed by its attributes or
                // its value and a semicolon. The w:t of the plain case gives 1w:t{namespace}
                // xml:space=preserve; and its text node gives 3#text{}= a & b ; with the spaces
                // kept.
                out += std::to_string(n->nodeType()) + text::Utf16ToUtf8(n->nodeName()) + "{" +
                       text::Utf16ToUtf8(n->namespaceURI()) + "}";
                if (n->nodeType() != MSXML2::NODE_ELEMENT) {
                    out += "=" + text::Utf16ToUtf8(n->nodeValue());
                } else {
                    MSXML2::IXMLDOMNamedNodeMapPtr attrs = n->attributes();
                    for (long i = 0; i < attrs->length(); ++i) {
                        MSXML2::IXMLDOMNodePtr a = attrs->item(i);
                        std::string qname = text::Utf16ToUtf8(a->nodeName());
                        // Declarations are left out of the comparison, but a wrongly bound prefix
                        // is still noticed, because the resolved namespace of each node is part of
                        // the string.
                        if (qname != "xmlns" && qname.rfind("xmlns:", 0) != 0)
                            out += " " + qname + "=" + text::Utf16ToUtf8(a->nodeValue());
                    }
                }
                out += ";";
                std::vector<MSXML2::IXMLDOMNodePtr> children;
                for (const MSXML2::IXMLDOMNodePtr& child : n->childNodes())
                    children.push_back(child);
                // The children are pushed last to first, so the first child is popped next and the
                // string follows document order.
                work.insert(work.end(), children.rbegin(), children.rend());
            }
            return out;
        };
        EXPECT_EQ(shape(object->PackageDom()->documentElement()),
                  shape(reference->documentElement()));
    }
}

TEST(PackageDom, DomVersions) {
    MSXML2::IXMLDOMDocument3Ptr dom;
    EXPECT_EQ(foporter::CreateDomDocument(dom, 6), S_OK);
    EXPECT_TRUE(dom);
    EXPECT_EQ(foporter::CreateDomDocument(dom, 4), S_OK);
    // Versions 6 and 4 are accepted, 5 is not. The failed call also has to clear the pointer,
    // which still held the version 4 document.
    EXPECT_EQ(foporter::CreateDomDocument(dom, 5), E_INVALIDARG);
    EXPECT_FALSE(dom);
}

} // namespace
