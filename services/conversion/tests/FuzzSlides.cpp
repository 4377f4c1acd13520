// A presentation's pages as pdftohtml describes them, assembled as slides (their text above
// the drawn slide) and written as the page the writers read.
#include "services/conversion/PageImport.h"
#include "services/conversion/tests/FuzzScratch.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace {

// A picture the engine "wrote" for the XML to name, and the drawn slide.
const std::string& Picture() {
    static const std::string file = [] {
        const std::string path = (FuzzScratch() / "a.png").string();
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        if (!image.save(QString::fromStdString(path), "PNG"))
            __builtin_trap();
        return path;
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& picture = Picture();
    conversion::ImportLimits limits;
    limits.maxPages = 50;
    limits.maxPictures = 50;
    std::vector<conversion::SourcePage> pages;
    if (conversion::ParsePdfXml(std::string(reinterpret_cast<const char*>(data), size),
                                FuzzScratch().string(), pages,
                                limits) != conversion::ImportStatus::Ok)
        return 0;
    const size_t drawable = size % 7; // the document may have fewer pages than described
    if (conversion::PlacePagePictures(pages, drawable, true, nullptr, [&](size_t) {
            return picture;
        }) != conversion::ImportStatus::Ok)
        __builtin_trap();
    std::string html;
    conversion::WritePageHtml(pages, "Fuzz", (FuzzScratch() / "page").string(), html);
    return 0;
}
