// The package parts that the converter saves as the template holds them, and the content
// types part, which also learns the media files the conversion places.
#pragma once

#include "fb2porter/File.h"

#include <set>
#include <string>

namespace FB2Converter {

class ContentTypes : public PlainPart {
public:
    explicit ContentTypes(std::string origin)
        : PlainPart(std::move(origin), "/[Content_Types].xml") {}
    // Gives a media part a content type: an Override unless a Default covers its extension.
    // `uriName` is the part's name below "/word/media/" as it stands in a part name.
    void AddMedia(const std::string& uriName, const std::string& contentType);

private:
    // Extensions of the Default elements and part names of the Override elements, ASCII
    // lower case, read at the first AddMedia.
    bool indexed_ = false;
    std::set<std::string> extensions_;
    std::set<std::string> partNames_;
};

#define FB2PORTER_PLAIN_PART(Class, path)                                                          \
    class Class : public PlainPart {                                                               \
    public:                                                                                        \
        explicit Class(std::string origin) : PlainPart(std::move(origin), path) {}                 \
    }

FB2PORTER_PLAIN_PART(DocxRels, "/_rels/.rels");
FB2PORTER_PLAIN_PART(App, "/docProps/app.xml");
FB2PORTER_PLAIN_PART(Core, "/docProps/core.xml");
FB2PORTER_PLAIN_PART(Theme, "/word/theme/theme1.xml");
FB2PORTER_PLAIN_PART(Settings, "/word/settings.xml");
FB2PORTER_PLAIN_PART(WebSettings, "/word/webSettings.xml");
FB2PORTER_PLAIN_PART(FontTable, "/word/fontTable.xml");

#undef FB2PORTER_PLAIN_PART

class Footnotes : public HolderPart {
public:
    explicit Footnotes(std::string origin)
        : HolderPart(std::move(origin), "/word/footnotes.xml", "w:footnotes", "w:footnotes",
                     "w:footnote") {}
};

class Endnotes : public HolderPart {
public:
    explicit Endnotes(std::string origin)
        : HolderPart(std::move(origin), "/word/endnotes.xml", "w:endnotes", "w:endnotes",
                     "w:endnote") {}
};

} // namespace FB2Converter
