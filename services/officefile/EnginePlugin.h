// The entry points of a page-engine plug-in. Engines over large libraries (poppler and qpdf,
// djvulibre, libgxps) live in plug-ins of their own, officefile_<kind>.so, which the module
// loads on the first document of their format, so that loading the module stays cheap.
#pragma once

#include "services/officefile/PageEngine.h"

#include <string>

namespace officefile {

// Raised whenever PageEngine or the entry points change: a plug-in of another build is refused.
inline constexpr int kEnginePluginAbi = 1;

struct EnginePluginInfo {
    int abi;
    const char* kind; // "pdf", "djvu", "xps": what the file name says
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

// The PDF engine's image count lives in a plug-in of its own beside the PDF plug-in, over qpdf:
// the number of image XObjects of every page, 0 when the file cannot be read.
using PdfImagesCountFn = LONG (*)(const std::string& path, const std::string& password);
inline constexpr char kPdfImagesPlugin[] = "officefile_pdfimages.so";
inline constexpr char kPdfImagesSymbol[] = "OfficeFileCountPdfImages";

} // namespace officefile

// Defines a plug-in's two entry points over its factory, which has OpenEngineFn's arguments and
// returns a std::unique_ptr<PageEngine>.
#define OFFICEFILE_ENGINE_PLUGIN(KIND, FACTORY)                                                    \
    extern "C" __attribute__((visibility("default"))) const officefile::EnginePluginInfo*          \
    OfficeFileEngineInfo() {                                                                       \
        static const officefile::EnginePluginInfo info{officefile::kEnginePluginAbi, KIND};        \
        return &info;                                                                              \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) officefile::PageEngine*                      \
    OfficeFileOpenEngine(const std::string& path, const std::string& password, HRESULT* hr) {      \
        return FACTORY(path, password, hr).release();                                              \
    }
