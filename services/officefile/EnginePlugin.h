// The entry points of the module's plug-ins. Engines over large libraries (poppler and qpdf,
// djvulibre, libgxps), the LibreOffice glue and printing live in plug-ins of their own,
// officefile_<kind>.so, which the module loads on the first document that needs them, so that
// loading the module stays cheap.
#pragma once

#include "services/officefile/OfficeConverter.h"
#include "services/officefile/PageEngine.h"

#include <string>
#include <utility>
#include <vector>

namespace officefile {

// Raised whenever PageEngine or the entry points change: a plug-in of another build is refused.
inline constexpr int kEnginePluginAbi = 2;

struct EnginePluginInfo {
    int abi;
    const char* kind; // "pdf", "djvu", "xps", "office", "print": what the file name says
};

// A new engine the caller owns, or null with *hr set as the formats' factories describe.
using OpenEngineFn = PageEngine* (*)(const std::string& path, const std::string& password,
                                     HRESULT* hr);

// The plug-ins are looked for in this folder beside the module; the variable names another
// folder (a relocated installation, or tests that need a missing plug-in).
inline constexpr char kEngineFolderName[] = "officefile-engines";
inline constexpr char kEngineFolderVariable[] = "FOLIOPORT_OFFICEFILE_ENGINES";

inline constexpr char kEngineInfoSymbol[] = "OfficeFileEngineInfo";
inline constexpr char kOpenEngineSymbol[] = "OfficeFileOpenEngine";

// The LibreOffice glue, officefile_office.so: OfficeConverter.h's functions over the conversion
// pipeline and the web-document library (with libxml2 and libxslt beneath them).
struct OfficeGlue {
    decltype(&FindOfficeProgram) findOfficeProgram;
    decltype(&ConvertToPdf) convertToPdf;
    decltype(&ConvertBookToDocx) convertBookToDocx;
    decltype(&IsWebDocument) isWebDocument;
    decltype(&WebDocumentToHtml) webDocumentToHtml;
    decltype(&CheckWebDocument) checkWebDocument;
    decltype(&BookConverterAvailable) bookConverterAvailable;
};
inline constexpr char kOfficeGlueSymbol[] = "OfficeFileOfficeGlue";

// Printing, officefile_print.so over the class library's graphics layer and the XML layer: what
// IKivOfficeFile::PrintPage does, with the settings as text and the document seen through this.
class PrintSource {
public:
    // S_OK with the sizes (millimetres) of `page`, or of every page for -1; KIV_E_NOTOPEN or
    // KIV_E_PAGE.
    virtual HRESULT PageSizes(LONG page, std::vector<std::pair<double, double>>& sizes) = 0;
    virtual QImage Render(LONG page, int width, int height) = 0;

protected:
    ~PrintSource() = default;
};
using PrintPageFn = HRESULT (*)(LONG page, LONG* deviceContext, const std::u16string& settings,
                                PrintSource& source);
inline constexpr char kPrintPageSymbol[] = "OfficeFilePrintPage";

// The print plug-in's entry, loaded on first use; null after saying why on the error stream.
PrintPageFn LoadPrinting();

// The PDF engine's image count lives in a plug-in of its own beside the PDF plug-in, over qpdf:
// the number of image XObjects of every page, 0 when the file cannot be read.
using PdfImagesCountFn = LONG (*)(const std::string& path, const std::string& password);
inline constexpr char kPdfImagesPlugin[] = "officefile_pdfimages.so";
inline constexpr char kPdfImagesSymbol[] = "OfficeFileCountPdfImages";

} // namespace officefile

// Defines the entry point every plug-in has: what it is.
#define OFFICEFILE_PLUGIN_INFO(KIND)                                                               \
    extern "C" __attribute__((visibility("default"))) const officefile::EnginePluginInfo*          \
    OfficeFileEngineInfo() {                                                                       \
        static const officefile::EnginePluginInfo info{officefile::kEnginePluginAbi, KIND};        \
        return &info;                                                                              \
    }

// Defines an engine plug-in's two entry points over its factory, which has OpenEngineFn's
// arguments and returns a std::unique_ptr<PageEngine>.
#define OFFICEFILE_ENGINE_PLUGIN(KIND, FACTORY)                                                    \
    OFFICEFILE_PLUGIN_INFO(KIND)                                                                   \
    extern "C" __attribute__((visibility("default"))) officefile::PageEngine*                      \
    OfficeFileOpenEngine(const std::string& path, const std::string& password, HRESULT* hr) {      \
        return FACTORY(path, password, hr).release();                                              \
    }
