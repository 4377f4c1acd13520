// Pictures taken out of documents: PDF image objects through qpdf, the media parts of
// word-processing packages through libzip.
#pragma once

#include "services/officeconverter/PdfEngine.h"

#include <string>
#include <vector>

namespace officeconv {

// Writes every distinct picture of `source` (format code `sourceType`) into `folder` as
// <source stem>_<n>.<ext>, JPEG data as it stands, other pictures as PNG. S_OK also when
// the document holds none; KIVCONV_E_UNSUPPORTED for a format without an extractor.
HRESULT ExtractImages(const std::string& source, LONG sourceType, const std::string& folder,
                      const std::atomic<bool>* stop, const ProgressFn& progress,
                      std::vector<std::string>& written);

} // namespace officeconv
