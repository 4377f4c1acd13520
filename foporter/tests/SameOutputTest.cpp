// The FO of three packages, byte for byte, against what the converter produced before the
// relationship key, the direct package DOM and the shorter text paths. The references under
// tests/reference were written by that earlier converter (the package folder written as
// "@PKG@"); setting FOPORTER_WRITE_REFERENCE=1 writes them anew from the present one.
#include "foporter/OfficeFOFile.h"
#include "foporter/Transform.h"
#include "foporter/tests/ComTestSupport.h"
#include "foporter/tests/FeaturePackage.h"
#include "platform/text/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace foporter_test;

namespace {

// One reference file for each package name, in the reference folder under the stylesheet source
// directory.
fs::path Reference(const std::string& name) {
    return fs::path(FOPORTER_STYLESHEET_SOURCE_DIR) / "reference" / (name + ".fo");
}

// The pandoc package with a long body: headings, lists, tables, links and pictures known and
// unknown, and a header whose own relationships reuse an id of the document's.
void MakeLongPackage(const fs::path& dir) {
    fs::copy(FOPORTER_BASE_PACKAGE, dir, fs::copy_options::recursive);
    std::string doc = ReadFile(dir / "word/document.xml");
    // The 8 is the length of the body tag, so bodyStart lies just behind it. Everything from there
    // up to the section properties is replaced, and those stay as they are. Both tags must stand
    // in the base document in exactly this spelling.
    size_t bodyStart = doc.find("<w:body>") + 8;
    size_t bodyEnd = doc.find("<w:sectPr>");
    std::string body;
    // Left open inside the r:embed attribute, so the loop can add the picture id and close the
    // elements. The extent is in EMU, 12700 to a point, which makes the picture 100 by 50 points.
    std::string drawing = "<w:r><w:drawing><wp:inline><wp:extent cx=\"1270000\" cy=\"635000\"/>"
                          "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"";
    // The different intervals mix the features. 150 rounds give 6 headings, 5 tables, 21 list
    // items and 13 pictures; the pictures at multiples of 22 use the unknown id, as at 22, and the
    // others the known one, as at 11. Links use the known id in odd rounds and the unknown one in
    // even rounds.
    for (int i = 1; i <= 150; ++i) {
        std::string n = std::to_string(i);
        if (i % 25 == 1)
            body += Para(TextRun("Chapter " + n), "<w:pStyle w:val=\"Heading1\"/>");
        if (i % 30 == 0)
            body += "<w:tbl><w:tblPr><w:tblStyle w:val=\"Table\"/></w:tblPr><w:tblGrid><w:gridCol "
                    "w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr>" +
                    Cell("cell " + n + " a") + Cell("cell " + n + " b") + "</w:tr></w:tbl>";
        if (i % 7 == 0)
            body +=
                Para(TextRun("List item " + n), "<w:pStyle w:val=\"Compact\"/><w:numPr><w:ilvl "
                                                "w:val=\"0\"/><w:numId w:val=\"1001\"/></w:numPr>");
        std::string content = TextRun("Paragraph " + n + ": words, ") +
                              TextRun("bold words", "<w:b/>") + "<w:hyperlink r:id=\"" +
                              (i % 2 ? "rId20" : "rIdNone") + "\">" + TextRun(" a link") +
                              "</w:hyperlink>";
        if (i % 11 == 0)
            content += drawing + (i % 22 ? "rId23" : "rIdGone") +
                       "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
                       "</w:drawing></w:r>";
        body += Para(content, "<w:pStyle w:val=\"BodyText\"/>");
    }
    doc = doc.substr(0, bodyStart) + body + doc.substr(bodyEnd);
    WriteFile(dir / "word/document.xml", doc);
    WriteFile(dir / "word/header1.xml",
              Part("w:hdr", Para("<w:hyperlink r:id=\"rId20\">" + TextRun("header link") +
                                 "</w:hyperlink>")));
    // rId20 has a target of its own here. A lookup by id alone, without the part that owns it,
    // could give the header the document's link or the other way round.
    WriteFile(dir / "word/_rels/header1.xml.rels",
              "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
              "package/2006/relationships\"><Relationship Id=\"rId20\" Type=\"http://schemas."
              "openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
              "Target=\"https://example.org/header\" TargetMode=\"External\"/></Relationships>");
}

// Runs the stylesheet source directly through BuildPackageDom and TransformPackage, without
// enciphering or encoding. The output name is fixed because it can show up in the FO.
std::string Fo(const fs::path& package) {
    MSXML2::IXMLDOMDocument3Ptr stylesheet;
    EXPECT_EQ(foporter::CreateDomDocument(stylesheet, 6), S_OK);
    EXPECT_TRUE(stylesheet->load(std::string(FOPORTER_STYLESHEET_SOURCE)));
    auto object = com::MakeObject<COfficeFOFile>();
    std::u16string fo;
    EXPECT_EQ(
        foporter::BuildPackageDom(text::Utf8ToUtf16(package.string()), u"book.fo", object.Get()),
        S_OK);
    EXPECT_EQ(foporter::TransformPackage(stylesheet.get(), object->PackageDom().get(), fo), S_OK);
    std::string out = text::Utf16ToUtf8(fo);
    // The folder differs between runs and machines, so it is replaced by a fixed mark before
    // comparing. The mark does not contain the path, so the loop ends.
    for (size_t at; (at = out.find(package.string())) != std::string::npos;)
        out.replace(at, package.string().size(), "@PKG@");
    return out;
}

void ExpectSameFo(const std::string& name, const fs::path& package) {
    std::string fo = Fo(package);
    // With the variable set, the file is written first and then read back below, so that run
    // compares the FO with itself.
    if (const char* write = std::getenv("FOPORTER_WRITE_REFERENCE"); write && *write == '1')
        WriteFile(Reference(name), fo);
    std::string expected = ReadFile(Reference(name));
    // The ASSERT leaves only this helper, so the packages after it are still compared.
    ASSERT_FALSE(expected.empty()) << "no reference " << Reference(name);
    // Comparing inside EXPECT_TRUE keeps two whole FO texts out of the failure message.
    EXPECT_TRUE(fo == expected) << name << ": the FO differs";
}

TEST(SameOutput, FoStaysByteForByte) {
    ExpectSameFo("pandoc", FOPORTER_BASE_PACKAGE);
    TempDir features;
    MakeFeaturePackage(features.path());
    ExpectSameFo("features", features.path());
    TempDir long_;
    // The empty folder goes first, so the recursive copy creates it under the same path.
    fs::remove(long_.path());
    MakeLongPackage(long_.path());
    ExpectSameFo("long", long_.path());
}

} // namespace
