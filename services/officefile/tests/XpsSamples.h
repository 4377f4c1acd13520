// A small XPS package made in memory: a sequence of two fixed documents, the first with a
// letter-size page holding a red rectangle and a line of text, the second with a landscape
// page holding a blue rectangle (its size only on the page, not in the document).
#pragma once

#include "services/webdoc/tests/Samples.h"

#include <fstream>
#include <iterator>
#include <string>

namespace xps_samples {

// Goes into the package as a resource because the Glyphs element must name a font. The tests print
// this path when they skip.
inline const char kFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Both arguments go into the markup as they are: size is attribute text inside the start tag, body
// is the page content. The caller has to pass well-formed XML with its special characters already
// escaped.
inline std::string Page(const char* size, const char* body) {
    return std::string("<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" ") + size +
           " xml:lang=\"en-US\">" + body + "</FixedPage>";
}

// Empty when the font is missing.
inline std::string MakeXps() {
    std::ifstream in(kFontPath, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration. A file that did not open yields no characters.
    const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (font.empty())
        return {};
    // The default namespace for the sequence and the two documents; Page writes the same one for
    // the pages.
    const std::string ns = "xmlns=\"http://schemas.microsoft.com/xps/2005/06\"";
    // The parts form a chain that a reader follows by name: relationships, sequence, documents,
    // pages, font. Renaming an entry means changing the reference to it. Both documents say
    // Pages/1.fpage, which is relative to their own folder and so leads to two different pages.
    // References that begin with a slash start at the package root, while entry names have no
    // leading slash. The test reads pixels at half these coordinates: the red rectangle from 96 to
    // 480 across lies at 48 to 240 in its image, and the text baseline at 600 becomes row 300.
    return webdoc_samples::MakeZip({
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"fdseq\" "
         "ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
         "<Default Extension=\"fdoc\" "
         "ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
         "<Default Extension=\"fpage\" "
         "ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/>"
         "<Default Extension=\"ttf\" ContentType=\"application/vnd.ms-opentype\"/></Types>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"R1\" "
         "Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" "
         "Target=\"/FixedDocumentSequence.fdseq\"/></Relationships>"},
        {"FixedDocumentSequence.fdseq",
         "<FixedDocumentSequence " + ns +
             "><DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/>"
             "<DocumentReference Source=\"/Documents/2/FixedDocument.fdoc\"/>"
             "</FixedDocumentSequence>"},
        {"Documents/1/FixedDocument.fdoc",
         "<FixedDocument " + ns +
             "><PageContent Source=\"Pages/1.fpage\" Width=\"816\" Height=\"1056\"/>"
             "</FixedDocument>"},
        {"Documents/1/Pages/1.fpage",
         Page("Width=\"816\" Height=\"1056\"",
              "<Path Data=\"M 96,96 L 480,96 L 480,384 L 96,384 Z\" Fill=\"#FFFF0000\"/>"
              "<Glyphs FontUri=\"/Resources/DejaVuSans.ttf\" FontRenderingEmSize=\"48\" "
              "OriginX=\"96\" OriginY=\"600\" UnicodeString=\"Hello XPS\" Fill=\"#FF000000\"/>")},
        {"Documents/2/FixedDocument.fdoc",
         "<FixedDocument " + ns + "><PageContent Source=\"Pages/1.fpage\"/></FixedDocument>"},
        {"Documents/2/Pages/1.fpage",
         Page("Width=\"1056\" Height=\"816\"",
              "<Path Data=\"M 100,100 L 956,100 L 956,716 L 100,716 Z\" Fill=\"#FF0000FF\"/>")},
        {"Resources/DejaVuSans.ttf", font},
    });
}

} // namespace xps_samples
