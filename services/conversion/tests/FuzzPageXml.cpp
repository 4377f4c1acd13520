// pdftohtml's description of pages carries the source's text: its reader must take anything.
#include "services/conversion/PageImport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<conversion::SourcePage> pages;
    conversion::ImportLimits limits;
    limits.maxPages = 50;
    limits.maxPictures = 50;
    conversion::ParsePdfXml(std::string(reinterpret_cast<const char*>(data), size), "/nonexistent",
                            pages, limits);
    return 0;
}
