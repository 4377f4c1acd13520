// The styles part: the template's styles plus the converter's five own styles.
#pragma once

#include "fb2porter/File.h"

namespace FB2Converter {

class Styles : public HolderPart {
public:
    explicit Styles(std::string origin)
        : HolderPart(std::move(origin), "/word/styles.xml", "w:styles", "w:styles", "w:style") {}
    void AddConverterStyles();
    using File::Write;
    bool Write(PackageOutput& out) override;
};

} // namespace FB2Converter
