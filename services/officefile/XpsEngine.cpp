// glib's headers come before Qt's, whose keyword macros would change them.
#include <cairo.h>
#include <libgxps/gxps.h>

#include "services/interfaces/OfficeFile.h"
#include "services/officefile/EnginePlugin.h"

#include <zip.h>

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace officefile {
namespace {

// One unit is 1/96 inch: a page 816 units wide is 8.5 inches, or 215.9 mm.
constexpr double kUnitsPerInch = 96.0; // XPS page units
// Limit for all documents of a file together; pages beyond it are left out of the list without an
// error.
constexpr size_t kMaxPages = 100000;

// Picture parts of the package, what the images count reports.
LONG CountPictureParts(const std::string& path) {
    int err = 0;
    // An XPS file is a ZIP package, opened here a second time, apart from libgxps. If that fails
    // the count is 0 and the document still opens.
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!za)
        return 0;
    LONG count = 0;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        // A name that cannot be had becomes an empty string, which has no dot and is skipped.
        std::string_view s = name ? name : "";
        const size_t dot = s.rfind('.');
        if (dot == std::string_view::npos)
            continue;
        std::string ext;
        // Parts are judged by the extension after the last dot, in any case: "a.PNG" counts.
        // Whether a page uses the picture is not looked at, and one used on several pages counts
        // once.
        for (char c : s.substr(dot + 1))
            ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "tif" || ext == "tiff" ||
            ext == "wdp" || ext == "jxr")
            ++count;
    }
    zip_discard(za);
    return count;
}

// Presents the documents of an XPS file as one run of pages. pages_ maps a page number to a
// document and a page in it: with documents of 3 and 2 pages, page 3 is {1, 0}. Units checks the
// number and the size, so the other methods call it before they index pages_ or divide by a size.
// The engine owns the file and document references and drops them in its destructor.
class XpsEngine final : public PageEngine {
public:
    XpsEngine(GXPSFile* file, std::vector<GXPSDocument*> documents, LONG pictures)
        : file_(file), documents_(std::move(documents)), pictures_(pictures) {
        for (size_t d = 0; d < documents_.size(); ++d)
            for (guint p = 0;
                 p < gxps_document_get_n_pages(documents_[d]) && pages_.size() < kMaxPages; ++p)
                pages_.emplace_back(d, p);
    }
    ~XpsEngine() override {
        for (GXPSDocument* d : documents_)
            g_object_unref(d);
        g_object_unref(file_);
    }

    int PageCount() override { return static_cast<int>(pages_.size()); }

    bool PageSizeMm(int page, double& width, double& height) override {
        double w = 0, h = 0;
        if (!Units(page, w, h))
            return false;
        width = w / kUnitsPerInch * 25.4;
        height = h / kUnitsPerInch * 25.4;
        return true;
    }

    QImage Render(int page, int width, int height) override {
        double w = 0, h = 0;
        // Units has to succeed before pages_ is indexed below; it also guarantees sides of at
        // least 1 for the divisions in cairo_scale.
        if (width <= 0 || height <= 0 || !Units(page, w, h))
            return {};
        GError* error = nullptr;
        GXPSPage* p =
            gxps_document_get_page(documents_[pages_[page].first], pages_[page].second, &error);
        if (!p) {
            g_clear_error(&error);
            return {};
        }
        // cairo's ARGB32 holds premultiplied colour, so the image is created in the matching Qt
        // format and cairo draws straight into its memory.
        QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
        if (img.isNull()) {
            g_object_unref(p);
            return {};
        }
        // A new QImage has undefined content, and whatever the page does not paint must come out
        // as white paper.
        img.fill(Qt::white);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            img.bits(), CAIRO_FORMAT_ARGB32, width, height, static_cast<int>(img.bytesPerLine()));
        cairo_t* cr = cairo_create(surface);
        // Maps page units to pixels: 816 units drawn 1632 pixels wide give a factor of 2. Each
        // axis has its own factor, so the page fills the box exactly.
        cairo_scale(cr, width / w, height / h);
        const bool drawn = gxps_page_render(p, cr, &error);
        cairo_destroy(cr);
        // The surface borrows the pixels of img, so drawing must be flushed and the surface gone
        // before the image is converted or released.
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        g_clear_error(&error);
        g_object_unref(p);
        if (!drawn)
            return {};
        return img.convertToFormat(QImage::Format_ARGB32);
    }

    LONG Permissions() override { return KIV_PERM_ALL; }
    LONG ImagesCount() override { return pictures_; }

private:
    // The page's size in XPS units, from the document or else from the page itself.
    bool Units(int page, double& width, double& height) {
        if (page < 0 || static_cast<size_t>(page) >= pages_.size())
            return false;
        GXPSDocument* doc = documents_[pages_[page].first];
        const guint index = pages_[page].second;
        // The document answers -1 when its page reference carries no size.
        if (!gxps_document_get_page_size(doc, index, &width, &height) || width <= 0 ||
            height <= 0) {
            GError* error = nullptr;
            // Fallback that loads the page itself to ask for its size, which costs more than
            // asking the document.
            GXPSPage* p = gxps_document_get_page(doc, index, &error);
            g_clear_error(&error);
            if (!p)
                return false;
            gxps_page_get_size(p, &width, &height);
            g_object_unref(p);
        }
        // Also turns away sizes that are not finite, below 1 or from a million units up, whichever
        // source they came from, so callers can scale by them.
        return std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1 &&
               width < 1e6 && height < 1e6;
    }

    GXPSFile* file_;
    std::vector<GXPSDocument*> documents_;
    std::vector<std::pair<size_t, guint>> pages_; // document, page in it
    LONG pictures_;
};

// *hr starts as the failure code, so the early returns need not set it. The password parameter is
// unnamed because it is not used.
std::unique_ptr<PageEngine> OpenXpsFile(const std::string& path, const std::string&, HRESULT* hr) {
    *hr = KIV_E_UNSUPPORTED;
    GFile* gfile = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    GXPSFile* file = gxps_file_new(gfile, &error);
    g_object_unref(gfile);
    g_clear_error(&error);
    if (!file)
        return nullptr;
    std::vector<GXPSDocument*> documents;
    // A document that cannot be read is skipped and the pages of the next one move up; the file is
    // refused only when no page is left.
    for (guint i = 0; i < gxps_file_get_n_documents(file); ++i) {
        if (GXPSDocument* d = gxps_file_get_document(file, i, &error))
            documents.push_back(d);
        g_clear_error(&error);
    }
    // From here the engine owns file and documents, so the return for an empty file releases them
    // through its destructor.
    auto engine = std::make_unique<XpsEngine>(file, std::move(documents), CountPictureParts(path));
    if (engine->PageCount() == 0)
        return nullptr;
    *hr = S_OK;
    return engine;
}

} // namespace
} // namespace officefile

OFFICEFILE_ENGINE_PLUGIN("xps", officefile::OpenXpsFile)
