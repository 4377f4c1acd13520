/*
 * Opens a PDF with poppler and answers page count, sizes, rendering and permissions from it.
 * OpenPdfFile settles the password before an engine exists, so a PdfEngine starts with an unlocked
 * document of at least one page. The image count comes from a second plug-in that opens the file
 * again by itself, which is why the engine keeps the path and the password.
 */
#include "services/interfaces/OfficeFile.h"
#include "services/officefile/EnginePlugin.h"

#include <poppler/qt6/poppler-qt6.h>

#include <QFile>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace officefile {
namespace {

// A point is 1/72 inch: a page 595 points wide comes out at 595 * 25.4 / 72 = 209.9 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

const char kAnchor = 0; // an address inside this plug-in

// qpdf's image count, from the plug-in beside this one: qpdf and its cryptography are needed
// for nothing else, so they are loaded when the count is first asked for.
PdfImagesCountFn ImagesCounter() {
    // The initialiser of a local static runs once, even with several threads calling. A failure is
    // remembered too: the null pointer stays, with no second attempt and no second message.
    static PdfImagesCountFn count = [] {
        Dl_info info{};
        // dladdr tells which shared object holds kAnchor, so the counter is looked for in this
        // plug-in's own directory and not on the library search path.
        if (!::dladdr(&kAnchor, &info) || !info.dli_fname)
            return PdfImagesCountFn(nullptr);
        const std::string file =
            (std::filesystem::path(info.dli_fname).parent_path() / kPdfImagesPlugin).string();
        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a count;
        // RTLD_LOCAL keeps the loaded symbols out of the global scope. The handle must stay open,
        // because the returned function lives in that library.
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto fn = handle ? reinterpret_cast<PdfImagesCountFn>(::dlsym(handle, kPdfImagesSymbol))
                         : nullptr;
        if (!fn) {
            const char* why = handle ? "no image counter in it" : ::dlerror();
            std::fprintf(stderr, "officefile: no PDF image count: %s: %s\n", file.c_str(),
                         why ? why : "cannot be loaded");
        }
        return fn;
    }();
    return count;
}

class PdfEngine final : public PageEngine {
public:
    PdfEngine(std::unique_ptr<Poppler::Document> doc, std::string path, std::string password)
        : doc_(std::move(doc)), path_(std::move(path)), password_(std::move(password)) {
        doc_->setRenderHint(Poppler::Document::Antialiasing);
        doc_->setRenderHint(Poppler::Document::TextAntialiasing);
        doc_->setPaperColor(Qt::white);
    }
    // The password has to last as long as the engine, since ImagesCount may need it at any time
    // until then.
    ~PdfEngine() override { WipeSecret(password_); }

    int PageCount() override { return doc_->numPages(); }

    bool PageSizeMm(int page, double& width, double& height) override {
        // poppler hands over ownership of the page and gives null for an index it does not have.
        std::unique_ptr<Poppler::Page> p(doc_->page(page));
        if (!p)
            return false;
        QSizeF pt = p->pageSizeF();
        if (pt.width() <= 0 || pt.height() <= 0)
            return false;
        width = pt.width() * kMmPerPoint;
        height = pt.height() * kMmPerPoint;
        return true;
    }

    QImage Render(int page, int width, int height) override {
        std::unique_ptr<Poppler::Page> p(doc_->page(page));
        if (!p || width <= 0 || height <= 0)
            return {};
        QSizeF pt = p->pageSizeF();
        if (pt.width() <= 0 || pt.height() <= 0)
            return {};
        // Resolution is pixels per inch on each axis: 1240 pixels across 595 points is 1240 * 72 /
        // 595, about 150 dpi. The axes are worked out separately, so a box of other proportions
        // stretches the page instead of cropping it.
        QImage img = p->renderToImage(width * 72.0 / pt.width(), height * 72.0 / pt.height());
        if (img.isNull())
            return {};
        // The size poppler derives from a fractional resolution can be a pixel off; callers are
        // promised the exact size.
        if (img.width() != width || img.height() != height)
            img = img.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Opaque 0xffRRGGBB pixels are ARGB32 as they are: no copy of the page.
        if (img.format() == QImage::Format_RGB32 && img.reinterpretAsFormat(QImage::Format_ARGB32))
            return img;
        return img.convertToFormat(QImage::Format_ARGB32);
    }

    LONG Permissions() override {
        LONG p = 0;
        if (doc_->okToPrint())
            p |= KIV_PERM_PRINT;
        if (doc_->okToChange())
            p |= KIV_PERM_MODIFY;
        if (doc_->okToCopy())
            p |= KIV_PERM_COPY;
        if (doc_->okToAddNotes())
            p |= KIV_PERM_ANNOTATE;
        return p;
    }

    // Image XObjects of every page, counted through qpdf (poppler does not list them); 0 when
    // the counter cannot be loaded.
    LONG ImagesCount() override {
        // -1 means not counted yet. The result is kept, a 0 from a missing counter included, so
        // the file is opened for counting at most once per engine.
        if (images_ < 0) {
            PdfImagesCountFn count = ImagesCounter();
            images_ = count ? count(path_, password_) : 0;
        }
        return images_;
    }

private:
    std::unique_ptr<Poppler::Document> doc_;
    std::string path_;
    std::string password_;
    LONG images_ = -1;
};

// The first load goes without a password, which is tried only if the document turns out locked. A
// password given for an unlocked file is therefore not checked, merely passed on to the engine.
// Each failure sets *hr and returns null.
std::unique_ptr<PageEngine> OpenPdfFile(const std::string& path, const std::string& password,
                                        HRESULT* hr) {
    // A damaged or locked file is answered by the result code, not by the engine's chatter.
    static std::once_flag quiet;
    // The error function is global to poppler, so setting it once serves every later document.
    std::call_once(quiet, [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
    });
    const QString file = QString::fromStdString(path);
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(file);
    if (!doc) {
        *hr = KIV_E_UNSUPPORTED;
        return nullptr;
    }
    if (doc->isLocked()) {
        if (password.empty()) {
            *hr = KIV_E_PASSWORD;
            return nullptr;
        }
        // The password may be the owner's or the user's.
        QByteArray pw = QByteArray::fromStdString(password);
        // load takes the owner's password before the user's: this attempt offers it as the user's,
        // the next one as the owner's.
        doc = Poppler::Document::load(file, QByteArray(), pw);
        if (!doc || doc->isLocked())
            doc = Poppler::Document::load(file, pw, QByteArray());
        // Overwritten only now, because the second attempt still needs it, and before the return
        // below so that both outcomes pass here.
        pw.fill('\0');
        if (!doc || doc->isLocked()) {
            *hr = KIV_E_PASSWORD;
            return nullptr;
        }
    }
    if (doc->numPages() <= 0) {
        *hr = KIV_E_UNSUPPORTED;
        return nullptr;
    }
    *hr = S_OK;
    return std::make_unique<PdfEngine>(std::move(doc), path, password);
}

} // namespace
} // namespace officefile

OFFICEFILE_ENGINE_PLUGIN("pdf", officefile::OpenPdfFile)
