// PDF engines: pages to pictures and text with poppler, encryption with qpdf, the text
// watermark drawn with Qt.
#pragma once

#include "services/officeconverter/ConvertTask.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class QImage;

namespace conversion {
struct PageText;
}

namespace officeconv {

// Called with the share done, 0..1.
using ProgressFn = std::function<void(double)>;

struct PageImageJob {
    std::string pdf;
    std::string destination; // one page: this name; more: <stem>_<n><ext>; TIFF: one file
    LONG target = kPng;      // kJpeg, kImage, kPng, kTiff, kGif
    const ConvertOptions* options = nullptr;
    double dpi = 0; // 0: each page about 1,600 pixels high
    const std::atomic<bool>* stop = nullptr;
    ProgressFn progress;
};

// Renders every page; answers S_OK and the written files, or a KIVCONV_E_* code (the files
// written before a failure are removed).
HRESULT RenderPdfPages(const PageImageJob& job, std::vector<std::string>& written);

// The same for the frames of a picture file (JPEG, PNG, GIF, TIFF with all its pages).
HRESULT ConvertPictures(const std::string& source, const PageImageJob& job,
                        std::vector<std::string>& written);

// A PDF with one page per frame of a picture file, sized by the picture's resolution. With
// `text`, each page's text lies invisible over its picture where the boxes say, so the PDF can
// be searched and copied from.
HRESULT PicturesToPdf(const std::string& source, const std::string& destination,
                      const std::atomic<bool>* stop, const ProgressFn& progress,
                      const std::vector<conversion::PageText>* text = nullptr);

// The text of every page, pages separated by a form feed, in the asked encoding.
HRESULT PdfToText(const std::string& pdf, const std::string& destination, TextEncoding encoding,
                  const std::atomic<bool>* stop, const ProgressFn& progress);

// Writes bytes under a neighbour name and renames it into place.
HRESULT WriteTextFile(const std::string& bytes, const std::string& destination);

// A copy of an encrypted PDF without its encryption, opened with `password` (memory only),
// in a private scratch folder. KIVCONV_E_PASSWORD when the password does not open it.
HRESULT UnlockPdf(const std::string& source, const std::string& password,
                  const std::string& destination);

// Copies a PDF to `destination`, drawing the watermark on every page and encrypting with
// the passwords and rights when asked. Passwords stay in memory.
HRESULT WritePdf(const std::string& pdf, const std::string& destination,
                 const ConvertOptions& options);

// The watermark drawn on a picture of a page (the 10 x 10 direction box spans the picture).
// False when no font can be had (no GUI application).
bool DrawWatermark(QImage& image, const Watermark& watermark);

// Text re-encoded as the text options ask: UTF-8 with a byte-order mark, UTF-16LE with a
// byte-order mark, or the process code page (UTF-8) without one.
std::string EncodeText(const std::string& utf8, TextEncoding encoding);

// True when the file begins like a PDF.
bool LooksLikePdf(const std::string& path);

} // namespace officeconv
