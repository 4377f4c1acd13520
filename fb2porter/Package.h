// The unpacked package: the top-level parts read from the origin folder and written, with
// their folders, into the destination.
#pragma once

#include "fb2porter/Document.h"
#include "fb2porter/Parts.h"

#include <string>

namespace FB2Converter {

class Package {
public:
    Package(std::string originFolder, bool allowContents, bool generateContents);
    bool Read();
    bool Write(PackageOutput& out);

    bool ConvertBodyNode(IXMLDOMNode* node) { return document_.ConvertBodyNode(node, u"body"); }
    bool WriteBinary(IXMLDOMNode* node, const std::u16string& id) {
        return document_.WriteBinary(node, id);
    }
    void WriteAnnotation(IXMLDOMNode* node) { document_.WriteAnnotation(node); }
    Document& GetDocument() { return document_; }

private:
    std::string originFolder_;
    ContentTypes contentTypes_;
    DocxRels docxRels_;
    App app_;
    Core core_;
    Document document_;
};

} // namespace FB2Converter
