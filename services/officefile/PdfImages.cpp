// The PDF engine's image count through qpdf, a plug-in of its own (EnginePlugin.h).
#include "services/officefile/EnginePlugin.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

// Adds up the images qpdf finds in each page's resources, so one shared by two pages counts twice.
// An empty password is passed as none. Exceptions end here, and a failure midway gives 0, not a
// partial count.
extern "C" __attribute__((visibility("default"))) LONG
OfficeFileCountPdfImages(const std::string& path, const std::string& password) {
    LONG count = 0;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.c_str(), password.empty() ? nullptr : password.c_str());
        for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages())
            count += static_cast<LONG>(page.getImages().size());
    } catch (const std::exception&) {
        count = 0;
    }
    return count;
}
