// The book's metadata text, and the parse of the book that the source walker then walks.
#pragma once

#include "platform/xml/XmlDom.h"

#include <string>

namespace FB2Converter {

// Escapes the five XML markup characters, the ampersand first.
std::u16string EscapeXmlText(std::u16string_view text);

class Metadata {
public:
    Metadata();
    // Loads the book and builds the text; answers whether the book parsed.
    bool Build(const std::string& path);
    const std::u16string& Text() const { return text_; }
    MSXML2::IXMLDOMDocument* Dom() const { return dom_; }
    // Lets the parse go once the walk has taken what it needs (null Dom() afterwards).
    void ReleaseDom() { dom_ = nullptr; }

private:
    std::u16string text_;
    MSXML2::IXMLDOMDocumentPtr dom_;
};

} // namespace FB2Converter
