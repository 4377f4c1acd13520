// XPS documents into PDF through libgxps and cairo's PDF surface: every page of every
// document of the sequence becomes a page of its own size, drawn as vectors.
#pragma once

#include "services/officeconverter/PdfEngine.h"

#include <atomic>
#include <string>

namespace officeconv {

// S_OK when `pdf` was written; KIVCONV_E_SOURCE for a package that is not a readable XPS
// document, KIVCONV_E_WRITE when the PDF cannot be written, KIVCONV_E_STOPPED when `stop`
// became true. Nothing is left at `pdf` on failure.
HRESULT XpsToPdf(const std::string& xps, const std::string& pdf, const std::atomic<bool>* stop,
                 const ProgressFn& progress);

} // namespace officeconv
