// The route of every {source, target} pair: the steps a document takes from its source
// format to the target. The service runs these steps; the README's matrix and the route
// test are printed from the same table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace conversion {

enum class Step {
    // Into a form a later step reads.
    CopySource,  // the source under the name its format calls for (office engine input)
    Fb2Package,  // FictionBook -> word-processing package (fb2porter)
    LocalHtml,   // HTML source -> page with its local pictures, remote references dropped
    WebHtml,     // EPUB / MHT / MOBI -> page (webdoc)
    OfficePdf,   // office engine input -> PDF (LibreOffice)
    OfficeHtml,  // office engine input -> page with its pictures (LibreOffice)
    XpsPdf,      // XPS -> PDF (libgxps)
    PdfPage,     // PDF -> flowing page (poppler's pdftohtml; image-only pages as pictures)
    SlidesPage,  // presentation PDF -> one section per slide, text and picture
    DjvuPage,    // DjVu -> page from its hidden text, picture pages drawn (djvulibre)
    DjvuTiff,    // DjVu -> multi-page TIFF (djvulibre)
    PicturePage, // TIFF -> page of its frames (Qt)
    // Into the destination.
    OfficeExport, // office engine input or page -> office format, EPUB or text (LibreOffice)
    PlacePage,    // page -> HTML destination with its pictures folder
    PlacePackage, // word-processing package -> DOCX destination as it stands
    PandocEpub,   // DOCX -> EPUB with the pictures it carries, nothing else read (pandoc)
    WriteBook,    // page -> MHT / FB2 / MOBI (the e-book writers)
    PdfOut,       // PDF -> destination, watermark and security as asked (qpdf, Qt)
    PdfPictures,  // PDF -> page pictures (poppler)
    PdfText,      // PDF -> text (poppler)
    DjvuText,     // DjVu -> its hidden text (djvulibre)
    PicturesPdf,  // picture file -> PDF (Qt)
    PictureFiles, // picture file -> picture targets (Qt, libtiff, giflib)
};

using Route = std::vector<Step>;

// The steps of a pair, or nullopt when there is no route.
std::optional<Route> FindRoute(int source, int target);

std::string_view StepName(Step step);

// The routes of every pair the window offers as a Markdown table (the README's matrix).
std::string RouteMatrix();

} // namespace conversion
