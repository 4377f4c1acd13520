// A hand-made package that uses the features the stylesheet maps: sections with their own
// page sizes, headers with fields, style inheritance, lists, merged table cells with borders,
// links, bookmarks, fields, content controls, breaks, tabs, pictures and notes.
#pragma once

#include "foporter/tests/ComTestSupport.h"

#include <string>

namespace foporter_test {

// Part puts these declarations on every root element, so fragments can use the five prefixes
// without declaring them.
inline const char kNs[] =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

// Wraps content in a complete XML part. root is the prefixed name without brackets, such as w:hdr,
// and is used for both the start and the end tag. Nothing is escaped, so content has to be
// well-formed already.
inline std::string Part(const char* root, const std::string& content) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<") + root +
           " " + kNs + ">" + content + "</" + root + ">";
}

// Properties come before the text, as the format requires, and no empty w:rPr is written.
// xml:space keeps spaces at the edges, which texts such as "Header text " depend on. The text goes
// in as it is, so & or < would have to be escaped by the caller.
inline std::string TextRun(const std::string& text, const std::string& rPr = "") {
    return "<w:r>" + (rPr.empty() ? "" : "<w:rPr>" + rPr + "</w:rPr>") +
           "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// content is markup, usually the result of TextRun, and not plain text. As in a run, the
// properties have to come first.
inline std::string Para(const std::string& content, const std::string& pPr = "") {
    return "<w:p>" + (pPr.empty() ? "" : "<w:pPr>" + pPr + "</w:pPr>") + content + "</w:p>";
}

// A table cell must hold at least one paragraph, so even an empty text gives a w:p; the continued
// cell of the vertical merge relies on this.
inline std::string Cell(const std::string& text, const std::string& tcPr = "") {
    return "<w:tc>" + (tcPr.empty() ? "" : "<w:tcPr>" + tcPr + "</w:tcPr>") + Para(TextRun(text)) +
           "</w:tc>";
}

// Writes the parts under dir/word as loose files, not as a zip. The parts are tied together by ids
// that are repeated as literals: relationship ids, style ids, numbering ids and note ids. Changing
// one means changing it in each part that mentions it.
inline void MakeFeaturePackage(const fs::path& dir) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // rH, rF, rImg and rLink are used by id in the document below. rFn and rEn are not mentioned
    // there, so a reader has to find the notes by relationship type. The link target is marked
    // External because it names no part of the package.
    WriteFile(
        dir / "word/_rels/document.xml.rels",
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rH\" Type=\"" +
            rel +
            "header\" Target=\"header1.xml\"/>"
            "<Relationship Id=\"rF\" Type=\"" +
            rel +
            "footer\" Target=\"footer1.xml\"/>"
            "<Relationship Id=\"rFn\" Type=\"" +
            rel +
            "footnotes\" Target=\"footnotes.xml\"/>"
            "<Relationship Id=\"rEn\" Type=\"" +
            rel +
            "endnotes\" Target=\"endnotes.xml\"/>"
            "<Relationship Id=\"rImg\" Type=\"" +
            rel +
            "image\" Target=\"media/dot.png\"/>"
            "<Relationship Id=\"rLink\" Type=\"" +
            rel +
            "hyperlink\" Target=\"https://example.org/a?b=1&amp;c=2\" TargetMode=\"External\"/>"
            "</Relationships>");
    // Derived adds only italics; its centring and the colour 112233 come from Base, and the 8
    // points of space after it (160 twentieths) from the defaults. Font sizes count half points:
    // 22 is 11 points and 32 is 16. Border sizes count eighths, so the red top line is 1 point
    // wide and the inner lines half a point.
    WriteFile(
        dir / "word/styles.xml",
        Part("w:styles",
             "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Liberation Serif\"/>"
             "<w:sz w:val=\"22\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
             "<w:spacing w:after=\"160\"/></w:pPr></w:pPrDefault></w:docDefaults>"
             "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
             "<w:name w:val=\"Normal\"/></w:style>"
             "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:basedOn w:val=\"Normal\"/>"
             "<w:pPr><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:color w:val=\"112233\"/>"
             "</w:rPr></w:style>"
             "<w:style w:type=\"paragraph\" w:styleId=\"Derived\"><w:basedOn w:val=\"Base\"/>"
             "<w:rPr><w:i/></w:rPr></w:style>"
             "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
             "<w:basedOn w:val=\"Normal\"/><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
             "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:rPr><w:b/></w:rPr></w:style>"
             "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:tblPr><w:tblBorders>"
             "<w:top w:val=\"single\" w:sz=\"8\" w:color=\"FF0000\"/>"
             "<w:insideH w:val=\"dashed\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/>"
             "</w:tblBorders></w:tblPr></w:style>"));
    // The first list starts at 3 in Roman numerals, so its items read III. and IV., and the sub
    // item between them reads III.a) because %1 repeats the upper level. A paragraph names a
    // w:num, which leads to the abstract list: numId 1 to abstract 0, numId 2 to abstract 1. The
    // bullet is a private-use character that has a shape only in the Symbol font.
    WriteFile(dir / "word/numbering.xml",
              Part("w:numbering",
                   "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/>"
                   "<w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%1.\"/><w:pPr><w:ind "
                   "w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl><w:lvl w:ilvl=\"1\">"
                   "<w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText "
                   "w:val=\"%1.%2)\"/></w:lvl></w:abstractNum>"
                   "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt "
                   "w:val=\"bullet\"/><w:lvlText w:val=\"&#xF0B7;\"/><w:rPr><w:rFonts "
                   "w:ascii=\"Symbol\"/></w:rPr></w:lvl></w:abstractNum>"
                   "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                   "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"));
    // Turns on separate headers for even pages, while the sections below refer only to the default
    // type.
    WriteFile(dir / "word/settings.xml", Part("w:settings", "<w:evenAndOddHeaders/>"));
    // The page number is a simple field with a stored result of 1, so a converter that copies the
    // stored text shows 1 on every page.
    WriteFile(dir / "word/header1.xml",
              Part("w:hdr", Para(TextRun("Header text ") + "<w:fldSimple w:instr=\" PAGE \">" +
                                 TextRun("1") + "</w:fldSimple>")));
    // The same field in its long form, begin and end marks in separate runs. It has no separate
    // mark and no stored result, so there is no text to fall back on.
    WriteFile(dir / "word/footer1.xml",
              Part("w:ftr", Para(TextRun("Footer page ") +
                                 "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>"
                                 " PAGE </w:instrText></w:r><w:r><w:fldChar "
                                 "w:fldCharType=\"end\"/></w:r>")));
    // Id 1 is the one the footnote reference in the document asks for. w:footnoteRef stands for
    // the note's own number, which has to be worked out since the text does not contain it.
    WriteFile(
        dir / "word/footnotes.xml",
        Part("w:footnotes", "<w:footnote w:id=\"1\">" +
                                Para("<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
                                     "<w:footnoteRef/></w:r>" +
                                     TextRun(" Footnote body words")) +
                                "</w:footnote>"));
    // Unlike the footnote, this one has no mark for its own number in the body.
    WriteFile(dir / "word/endnotes.xml",
              Part("w:endnotes", "<w:endnote w:id=\"2\">" + Para(TextRun("Endnote body words")) +
                                     "</w:endnote>"));
    // These bytes are no image, so the package suits checks of names, sizes and copying, but not a
    // step that decodes the picture.
    WriteFile(dir / "word/media/dot.png", "not really a picture");

    // The extent is in EMU, 12700 to a point, so the picture is 100 by 50 points. r:embed leads
    // through rImg to media/dot.png.
    std::string drawing =
        "<w:r><w:drawing><wp:inline><wp:extent cx=\"1270000\" cy=\"635000\"/><a:graphic>"
        "<a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rImg\"/></pic:blipFill>"
        "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    // The table of contents field opens in the first paragraph and ends in the second, with a
    // complete PAGEREF field inside its result, so begin and end marks have to be matched by depth
    // and across paragraphs. The stored 99 is visibly not the real page. In the table, the wide
    // cell covers the first two columns, 2000 + 2000 twentieths of a point. The tall cell starts
    // in row one and goes on in the empty third cell of row two. The bookmark name 2nd:part.x
    // starts with a digit and holds a colon, so it cannot serve as an XML id unchanged.
    std::string body =
        // Section 1: a TOC field whose result holds a PAGEREF, then content.
        Para("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>TOC \\o "
             "\"1-3\"</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                 std::string("<w:hyperlink w:anchor=\"2nd:part.x\">") + TextRun("Chapter entry") +
                 "<w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                 "<w:r><w:instrText> PAGEREF \"2nd:part.x\" \\h </w:instrText></w:r>"
                 "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                 TextRun("99") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:hyperlink>",
             "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"9000\"/></w:tabs>") +
        Para("<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
        "<w:bookmarkStart w:id=\"1\" w:name=\"2nd:part.x\"/>" +
        Para(TextRun("Chapter One"), "<w:pStyle w:val=\"Heading1\"/>") +
        "<w:bookmarkEnd w:id=\"1\"/>" +
        Para(TextRun("Derived style text"), "<w:pStyle w:val=\"Derived\"/>") +
        Para(TextRun("Roman three"),
             "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>") +
        Para(TextRun("Sub item"),
             "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr>") +
        Para(TextRun("Roman four"),
             "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>") +
        Para(TextRun("Bullet item"),
             "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr>") +
        Para(TextRun("Landscape follows"),
             "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH\"/><w:pgSz "
             "w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:bottom=\"1440\" "
             "w:left=\"1440\" w:right=\"1440\" w:header=\"720\" w:footer=\"720\"/></w:sectPr>") +
        // Section 2: landscape, with table, links, notes, controls and breaks.
        "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/></w:tblPr><w:tblGrid><w:gridCol "
        "w:w=\"2000\"/><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>"
        "<w:tr>" +
        Cell("Wide cell", "<w:gridSpan w:val=\"2\"/>") +
        Cell("Tall cell", "<w:vMerge w:val=\"restart\"/>") +
        "</w:tr>"
        "<w:tr>" +
        Cell("A2") + Cell("B2", "<w:shd w:fill=\"FFFF00\"/>") + Cell("", "<w:vMerge/>") +
        "</w:tr></w:tbl>" +
        Para("<w:hyperlink r:id=\"rLink\">" + TextRun("external link") + "</w:hyperlink>" +
             TextRun(" and ") + "<w:hyperlink w:anchor=\"2nd:part.x\">" + TextRun("internal link") +
             "</w:hyperlink>" + TextRun(" with a note") +
             "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" + TextRun(" and an endnote") +
             "<w:r><w:endnoteReference w:id=\"2\"/></w:r>") +
        // Two names that clean to the same id text, each with its own link.
        Para("<w:bookmarkStart w:id=\"5\" w:name=\"a b\"/>" + TextRun("Clash one") +
             "<w:bookmarkEnd w:id=\"5\"/>") +
        Para("<w:bookmarkStart w:id=\"6\" w:name=\"a:b\"/>" + TextRun("Clash two") +
             "<w:bookmarkEnd w:id=\"6\"/>") +
        Para("<w:hyperlink w:anchor=\"a b\">" + TextRun("to one") + "</w:hyperlink>" +
             "<w:hyperlink w:anchor=\"a:b\">" + TextRun("to two") + "</w:hyperlink>" +
             "<w:hyperlink w:anchor=\"nowhere\">" + TextRun("to nothing") + "</w:hyperlink>") +
        "<w:sdt><w:sdtPr/><w:sdtContent>" + Para(TextRun("Inside a control")) +
        "</w:sdtContent></w:sdt>" +
        Para(TextRun("Before break") + "<w:r><w:br/></w:r>" + TextRun("after line break") +
             "<w:r><w:br w:type=\"page\"/></w:r>" + TextRun("New page") + "<w:r><w:tab/></w:r>" +
             TextRun("tabbed") + "<w:sdt><w:sdtContent>" + TextRun(" inline control") +
             "</w:sdtContent></w:sdt>") +
        Para(drawing) +
        Para(TextRun("Strong run", "<w:rStyle w:val=\"Strong\"/><w:u w:val=\"single\"/>") +
             TextRun("hidden run", "<w:vanish/>")) +
        "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rF\"/><w:pgSz w:w=\"16838\" "
        "w:h=\"11906\" w:orient=\"landscape\"/><w:pgMar w:top=\"720\" w:bottom=\"720\" "
        "w:left=\"720\" w:right=\"720\" w:header=\"360\" w:footer=\"360\"/>"
        "<w:pgNumType w:start=\"7\"/></w:sectPr>";
    // A section's settings stand at its end. Those of the first are in the "Landscape follows"
    // paragraph, those of the last are the final child of w:body, so nothing may be added to body
    // after them. The first page size, 11906 by 16838 twentieths, is 595.3 by 841.9 points,
    // upright A4. The second swaps the two numbers and restarts the page count at 7.
    WriteFile(dir / "word/document.xml", Part("w:document", "<w:body>" + body + "</w:body>"));
}

} // namespace foporter_test
