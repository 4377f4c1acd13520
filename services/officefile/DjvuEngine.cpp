/*
 * Opens DjVu files and gives their page count, page sizes and rendered pages through the
 * PageEngine interface. DjVuLibre decodes in the background and reports by messages, so each step
 * asks for a status and waits on the shared context until it is final. The document is fully
 * opened before an engine is made, which is why the page count can be read at once. The engine
 * then owns both context and document.
 */
#include "services/interfaces/OfficeFile.h"
#include "services/officefile/EnginePlugin.h"

#include <libdjvu/ddjvuapi.h>

namespace officefile {
namespace {

class DjvuEngine final : public PageEngine {
public:
    DjvuEngine(ddjvu_context_t* ctx, ddjvu_document_t* doc) : ctx_(ctx), doc_(doc) {}
    ~DjvuEngine() override {
        // The document was created in the context, so it goes first.
        ddjvu_document_release(doc_);
        ddjvu_context_release(ctx_);
    }

    int PageCount() override { return ddjvu_document_get_pagenum(doc_); }

    bool PageSizeMm(int page, double& width, double& height) override {
        if (page < 0 || page >= PageCount())
            return false;
        ddjvu_pageinfo_t info{};
        ddjvu_status_t r;
        // A status below OK means the page information is still on its way.
        while ((r = ddjvu_document_get_pageinfo(doc_, page, &info)) < DDJVU_JOB_OK)
            Wait(ctx_);
        if (r >= DDJVU_JOB_FAILED || info.width <= 0 || info.height <= 0)
            return false;
        // A page without a usable resolution is taken as 300 dpi. For example, 2550 pixels at 300
        // dpi are 8.5 inches, or 215.9 mm.
        const int dpi = info.dpi > 0 ? info.dpi : 300;
        width = info.width * 25.4 / dpi;
        height = info.height * 25.4 / dpi;
        // Rotation counts quarter turns, so 1 and 3 exchange the sides while 0 and 2 keep them.
        if (info.rotation % 2)
            std::swap(width, height);
        return true;
    }

    QImage Render(int page, int width, int height) override {
        if (page < 0 || page >= PageCount() || width <= 0 || height <= 0)
            return {};
        ddjvu_page_t* p = ddjvu_page_create_by_pageno(doc_, page);
        if (!p)
            return {};
        // Decoding also counts as done when it failed, so the loop ends either way and the error
        // is checked afterwards.
        while (!ddjvu_page_decoding_done(p))
            Wait(ctx_);
        QImage img;
        if (!ddjvu_page_decoding_error(p)) {
            ddjvu_format_t* format = ddjvu_format_create(DDJVU_FORMAT_RGB24, 0, nullptr);
            // Rows and coordinates both run from the top down, as in a QImage.
            ddjvu_format_set_row_order(format, 1);
            ddjvu_format_set_y_direction(format, 1);
            img = QImage(width, height, QImage::Format_RGB888);
            img.fill(Qt::white);
            // The same rectangle serves as page and as visible part, so the whole page is
            // stretched to the given size. Rows are spaced by bytesPerLine because QImage pads
            // them to four bytes: 101 pixels take 303 bytes but occupy 304.
            ddjvu_rect_t rect{0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height)};
            // A page with nothing to draw leaves the white paper.
            ddjvu_page_render(p, DDJVU_RENDER_COLOR, &rect, &rect, format,
                              static_cast<unsigned long>(img.bytesPerLine()),
                              reinterpret_cast<char*>(img.bits()));
            ddjvu_format_release(format);
        }
        ddjvu_page_release(p);
        // A page that failed to decode comes back as a null image, not as a white one.
        return img.isNull() ? img : img.convertToFormat(QImage::Format_ARGB32);
    }

    LONG Permissions() override { return KIV_PERM_ALL; }
    LONG ImagesCount() override { return PageCount(); }

    // Blocks until a message is there, then empties the queue. A message left in it would make the
    // next wait return at once and turn the callers' loops into busy ones. The contents are
    // ignored, since callers ask for the status themselves.
    static void Wait(ddjvu_context_t* ctx) {
        ddjvu_message_wait(ctx);
        while (ddjvu_message_peek(ctx))
            ddjvu_message_pop(ctx);
    }

private:
    ddjvu_context_t* ctx_;
    ddjvu_document_t* doc_;
};

std::unique_ptr<PageEngine> OpenDjvuFile(const std::string& path, const std::string&, HRESULT* hr) {
    *hr = KIV_E_UNSUPPORTED;
    ddjvu_context_t* ctx = ddjvu_context_create("officefile");
    if (!ctx)
        return nullptr;
    ddjvu_document_t* doc = ddjvu_document_create_by_filename_utf8(ctx, path.c_str(), 1);
    if (!doc) {
        ddjvu_context_release(ctx);
        return nullptr;
    }
    while (!ddjvu_document_decoding_done(doc))
        DjvuEngine::Wait(ctx);
    // A document that opens but has no pages is refused like a damaged one, and the result stays
    // KIV_E_UNSUPPORTED.
    if (ddjvu_document_decoding_error(doc) || ddjvu_document_get_pagenum(doc) <= 0) {
        ddjvu_document_release(doc);
        ddjvu_context_release(ctx);
        return nullptr;
    }
    *hr = S_OK;
    return std::make_unique<DjvuEngine>(ctx, doc);
}

} // namespace
} // namespace officefile

// OpenDjvu asks the loader for the kind "djvu", and a plug-in that reports a different kind is
// refused.
OFFICEFILE_ENGINE_PLUGIN("djvu", officefile::OpenDjvuFile)
