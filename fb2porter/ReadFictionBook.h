// Walks the top level of a book and hands its pieces to the main document part in order:
// cover and annotations, the contents placeholder, the bodies, the binaries.
#pragma once

#include "platform/xml/XmlDom.h"

namespace FB2Converter {

class Metadata;
class Package;

class ReadFictionBook {
public:
    explicit ReadFictionBook(bool generateContents) : generateContents_(generateContents) {}
    bool Walk(Metadata& metadata, Package& package);
    void ReadDescription(MSXML2::IXMLDOMNode* description, Package& package);
    void ReadBody(MSXML2::IXMLDOMNode* body, Package& package);
    void ReadBinary(MSXML2::IXMLDOMNode* binary, Package& package);
    void FindAnnotations(MSXML2::IXMLDOMNode* element, Package& package);

private:
    bool generateContents_;
};

} // namespace FB2Converter
