// Page engines: a document opened by a real engine, page sizes and pages rendered as images.
// An engine is not thread-safe; its owner serialises the calls.
#pragma once

#include "platform/win/WinTypes.h"

#include <QImage>

#include <memory>
#include <string>

namespace officefile {

class PageEngine {
public:
    virtual ~PageEngine() = default;
    virtual int PageCount() = 0;
    // Millimetres; false when the page cannot be read.
    virtual bool PageSizeMm(int page, double& width, double& height) = 0;
    // The page at exactly width x height as ARGB32 on white; a null image on failure.
    virtual QImage Render(int page, int width, int height) = 0;
    // KIV_PERM_* bits.
    virtual LONG Permissions() = 0;
    virtual LONG ImagesCount() = 0;
};

// PDF through poppler and qpdf; the password stays in memory. *hr: S_OK, KIV_E_PASSWORD (none
// given or a wrong one) or KIV_E_UNSUPPORTED (not a readable PDF). The PDF, DjVu and XPS engines
// are plug-ins loaded on first use (EnginePlugin.h): *hr is KIV_E_ENGINE when the plug-in is
// missing or cannot be loaded.
std::unique_ptr<PageEngine> OpenPdf(const std::string& path, const std::string& password,
                                    HRESULT* hr);

// Images through Qt's image readers, one page per frame (multi-page TIFF). *hr: S_OK or
// KIV_E_UNSUPPORTED.
std::unique_ptr<PageEngine> OpenImage(const std::string& path, HRESULT* hr);

// DjVu through djvulibre, when the build has it. *hr: S_OK or KIV_E_UNSUPPORTED.
std::unique_ptr<PageEngine> OpenDjvu(const std::string& path, HRESULT* hr);

// XPS through libgxps, when the build has it, all documents of the sequence one after the
// other. *hr: S_OK or KIV_E_UNSUPPORTED.
std::unique_ptr<PageEngine> OpenXps(const std::string& path, HRESULT* hr);

// Securely forgets a secret held in a string.
inline void WipeSecret(std::string& secret) {
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

} // namespace officefile
