// glib's headers come before Qt's, whose keyword macros would change them.
#include <cairo-pdf.h>
#include <cairo.h>
#include <libgxps/gxps.h>

#include "services/officeconverter/XpsConvert.h"

#include "services/interfaces/OfficeConverter.h"

#include <cmath>
#include <filesystem>
#include <vector>

namespace officeconv {
namespace {

// A page 816 units wide comes out 612 points wide, since 816 * 0.75 = 612.
constexpr double kPointsPerUnit = 72.0 / 96.0; // XPS units are 1/96 inch

// Gives back the one reference its holder owns, so the early returns below release what was opened
// before them.
template <typename T> struct Unref {
    void operator()(T* p) const {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using GPtr = std::unique_ptr<T, Unref<T>>;

// The page's size in XPS units: the document's reference, else the page's own.
bool PageUnits(GXPSDocument* doc, guint index, GXPSPage* page, double& w, double& h) {
    // A document may carry no usable size for the page, so zero and negative values also fall back
    // to the page itself.
    if (!gxps_document_get_page_size(doc, index, &w, &h) || w <= 0 || h <= 0)
        gxps_page_get_size(page, &w, &h);
    // NaN, infinity and absurd sizes are refused here, before they can reach cairo as a surface
    // size.
    return std::isfinite(w) && std::isfinite(h) && w >= 1 && h >= 1 && w < 1e6 && h < 1e6;
}

} // namespace

// Opens every document first to learn the page total, then draws page by page; from the surface's
// creation on, each failure runs through the same cleanup at the end.
HRESULT XpsToPdf(const std::string& xps, const std::string& pdf, const std::atomic<bool>* stop,
                 const ProgressFn& progress) {
    GError* error = nullptr;
    GPtr<GFile> gfile(g_file_new_for_path(xps.c_str()));
    GPtr<GXPSFile> file(gxps_file_new(gfile.get(), &error));
    // GLib wants the error pointer null before each call, so the shared variable is cleared after
    // every use.
    g_clear_error(&error);
    if (!file)
        return KIVCONV_E_SOURCE;
    std::vector<GPtr<GXPSDocument>> documents;
    size_t total = 0;
    for (guint i = 0; i < gxps_file_get_n_documents(file.get()); ++i) {
        GPtr<GXPSDocument> d(gxps_file_get_document(file.get(), i, &error));
        g_clear_error(&error);
        // A document that cannot be opened is skipped, while an unreadable page later fails the
        // whole conversion.
        if (d) {
            total += gxps_document_get_n_pages(d.get());
            documents.push_back(std::move(d));
        }
    }
    if (total == 0)
        return KIVCONV_E_SOURCE;

    // Every page sets its own size before it is drawn.
    cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 612, 792);
    HRESULT hr = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS ? S_OK : KIVCONV_E_WRITE;
    size_t done = 0;
    for (auto& doc : documents) {
        for (guint p = 0; SUCCEEDED(hr) && p < gxps_document_get_n_pages(doc.get()); ++p) {
            // Stop is polled once per page, so a page already being drawn is finished first.
            if (stop && stop->load()) {
                hr = KIVCONV_E_STOPPED;
                break;
            }
            GPtr<GXPSPage> page(gxps_document_get_page(doc.get(), p, &error));
            g_clear_error(&error);
            double w = 0, h = 0;
            if (!page || !PageUnits(doc.get(), p, page.get(), w, h)) {
                hr = KIVCONV_E_SOURCE;
                break;
            }
            cairo_pdf_surface_set_size(surface, w * kPointsPerUnit, h * kPointsPerUnit);
            cairo_t* cr = cairo_create(surface);
            // The page draws in its own units, and this scale turns them into points.
            cairo_scale(cr, kPointsPerUnit, kPointsPerUnit);
            const bool drawn = gxps_page_render(page.get(), cr, &error);
            g_clear_error(&error);
            cairo_show_page(cr);
            cairo_destroy(cr);
            if (!drawn)
                hr = KIVCONV_E_SOURCE;
            if (progress)
                progress(static_cast<double>(++done) / static_cast<double>(total));
        }
    }
    // Finishing writes out the rest of the PDF, so a late write error shows only in the status
    // read after it.
    cairo_surface_finish(surface);
    if (SUCCEEDED(hr) && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        hr = KIVCONV_E_WRITE;
    cairo_surface_destroy(surface);
    if (FAILED(hr)) {
        std::error_code ec;
        std::filesystem::remove(pdf, ec);
    }
    return hr;
}

} // namespace officeconv
