/*
 * Opens a document, learns its page sizes on a worker thread and renders pages on request.
 * OpenFile picks an engine at once for PDF, images, DjVu and XPS; for the other supported formats
 * it leaves the engine empty, and Parse converts them to PDF before opening one. Parse then adds
 * one size per page and fires events, and page calls accept only pages already added. One mutex
 * guards the document's state and another the engine; they are taken in turn, never nested.
 * CloseFile ends the worker before it drops the engine and the temporary folder.
 */
#include "services/officefile/OfficeFile.h"

#include "platform/com/Activation.h"
#include "platform/com/Variant.h"
#include "services/mediacore/MediaCore.h"
#include "services/officefile/EnginePlugin.h"
#include "services/officefile/FormatDetect.h"
#include "services/officefile/OfficeConverter.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

using officefile::PageEngine;

namespace {

// In milliseconds, so three minutes at the start. It is shared by all objects and read as a
// conversion begins, so a change does not touch one already running.
std::atomic<int64_t> g_conversionLimitMs{180000};

bool IsImage(LONG f) {
    return f == KIV_FMT_IMAGE || f == KIV_FMT_JPEG || f == KIV_FMT_TIFF || f == KIV_FMT_GIF ||
           f == KIV_FMT_PNG;
}

// Formats that go straight to LibreOffice. FB2 is left out because it needs the book converter
// first.
bool IsOffice(LONG f) {
    switch (f) {
    case KIV_FMT_DOCX:
    case KIV_FMT_DOC:
    case KIV_FMT_ODT:
    case KIV_FMT_RTF:
    case KIV_FMT_TXT:
    case KIV_FMT_HTML:
    case KIV_FMT_PPTX:
    case KIV_FMT_PPT:
    case KIV_FMT_ODP:
        return true;
    default:
        // E-books and web archives become one HTML page first, when that reader is built.
        return officefile::IsWebDocument(f);
    }
}

std::string SecretFromBstr(BSTR s) {
    return s ? com::BstrToUtf8(s) : std::string();
}

// Writes an ARGB32 image into a frame's plane 0 in the frame's colour space and row order.
HRESULT CopyIntoFrame(const QImage& img, IKivUncompressedVideoFrame* frame) {
    LONG width = 0, height = 0, cs = 0, stride = 0, size = 0;
    BYTE *plane = nullptr, *buffer = nullptr;
    frame->get_Width(&width);
    frame->get_Height(&height);
    frame->get_ColorSpace(&cs);
    frame->get_Stride(0, &stride);
    frame->get_Plane(0, &plane);
    frame->get_Buffer(&buffer);
    frame->get_BufferSize(&size);
    const LONG bpp = KivBytesPerPixel(cs);
    if (width != img.width() || height != img.height() || bpp == 0 || !plane || !buffer)
        return E_INVALIDARG;
    // The stride must hold a full row and all rows must fit behind the plane's start. For 100 x 50
    // pixels at 4 bytes, the stride is at least 400 and 20000 bytes must remain. The product is
    // taken in 64 bits so that large frames cannot overflow it, and a negative stride fails the
    // first test.
    if (stride < width * bpp || plane < buffer ||
        static_cast<int64_t>(stride) * height > size - (plane - buffer))
        return E_INVALIDARG;
    const bool bottomUp = (cs & KIV_CS_BOTTOMUP) != 0;
    // On a little-endian machine an ARGB32 row already is blue, green, red, alpha in memory.
    const bool sameLayout =
        Q_BYTE_ORDER == Q_LITTLE_ENDIAN && bpp == 4 && img.format() == QImage::Format_ARGB32;
    for (int y = 0; y < height; ++y) {
        // Rows are read as 32-bit pixels, so the image must be in such a format.
        const QRgb* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        // In a bottom-up frame of 50 rows, image row 0 lands in row 49.
        BYTE* dst = plane + static_cast<int64_t>(stride) * (bottomUp ? height - 1 - y : y);
        if (sameLayout) {
            std::memcpy(dst, src, static_cast<size_t>(width) * 4);
            continue;
        }
        for (int x = 0; x < width; ++x, dst += bpp) {
            const QRgb p = src[x];
            switch (bpp) {
            case 1:
                dst[0] = static_cast<BYTE>(qGray(p));
                break;
            case 3:
                dst[0] = qBlue(p), dst[1] = qGreen(p), dst[2] = qRed(p);
                break;
            default:
                dst[0] = qBlue(p), dst[1] = qGreen(p), dst[2] = qRed(p), dst[3] = qAlpha(p);
                break;
            }
        }
    }
    return S_OK;
}

} // namespace

CKivOfficeFile::CKivOfficeFile() {
    events_ = AddConnectionPoint(DIID__IKivOfficeFileEvents);
}

// A std::thread that is still joinable when destroyed ends the process, so the parser is joined or
// detached before the members go.
CKivOfficeFile::~CKivOfficeFile() {
    JoinParse();
}

void CKivOfficeFile::FinalRelease() {
    CloseFile();
}

void CKivOfficeFile::SetConversionTimeLimit(std::chrono::milliseconds limit) {
    g_conversionLimitMs = limit.count();
}

// Parse copies the folder when it starts, so a change during a parse counts from the next one. An
// empty value means the system's temporary folder.
HRESULT CKivOfficeFile::set_TempDirectory(BSTR folder) {
    std::lock_guard lock(mutex_);
    tempRoot_ = folder ? com::BstrToUtf8(folder) : std::string();
    return S_OK;
}

HRESULT CKivOfficeFile::get_TempDirectory(BSTR* folder) {
    if (!folder)
        return E_POINTER;
    std::lock_guard lock(mutex_);
    *folder = com::AllocBstrUtf8(tempRoot_.empty() ? QDir::tempPath().toStdString() : tempRoot_);
    return S_OK;
}

// The old password is wiped before it is replaced. The new one serves an OpenFile call that brings
// none, and CloseFile forgets it.
HRESULT CKivOfficeFile::set_Password(BSTR password) {
    std::lock_guard lock(mutex_);
    officefile::WipeSecret(password_);
    password_ = SecretFromBstr(password);
    return S_OK;
}

HRESULT CKivOfficeFile::GetOpenPassword(BSTR* password) {
    if (!password)
        return E_POINTER;
    std::lock_guard lock(mutex_);
    *password = nullptr;
    if (!open_)
        return KIV_E_NOTOPEN;
    *password = com::AllocBstrUtf8(password_);
    return *password ? S_OK : E_OUTOFMEMORY;
}

HRESULT CKivOfficeFile::OpenFile(BSTR path, BSTR password) {
    if (!path || SysStringLen(path) == 0)
        return E_INVALIDARG;
    // The password of set_Password is for this open; closing the previous file forgets it.
    std::string secret = SecretFromBstr(password);
    {
        // A password given as argument wins. The stored one has to be copied out now, because
        // CloseFile below wipes it.
        std::lock_guard lock(mutex_);
        if (secret.empty())
            secret = password_;
    }
    // This also joins the previous parse thread, so nothing still works on the old document when
    // the new engine is put in.
    CloseFile();
    {
        // Stored again so that GetOpenPassword can return the password this document was opened
        // with.
        std::lock_guard lock(mutex_);
        password_ = secret;
    }
    const std::string file = com::BstrToUtf8(path);
    LONG format = KIV_FMT_UNKNOWN;
    HRESULT hr = officefile::DetectFormatOfFile(file, &format);
    if (FAILED(hr)) {
        officefile::WipeSecret(secret);
        return hr;
    }

    // Stays null for formats that need conversion; Parse takes a null engine as its sign to
    // convert.
    std::unique_ptr<PageEngine> engine;
    if (format == KIV_FMT_PDF) {
        engine = officefile::OpenPdf(file, secret, &hr);
    } else if (IsImage(format)) {
        engine = officefile::OpenImage(file, &hr);
    } else if (format == KIV_FMT_DJVU) {
#ifdef OFFICEFILE_HAVE_DJVU
        engine = officefile::OpenDjvu(file, &hr);
#else
        hr = KIV_E_UNSUPPORTED;
#endif
    } else if (format == KIV_FMT_XPS) {
#ifdef OFFICEFILE_HAVE_XPS
        engine = officefile::OpenXps(file, &hr);
#else
        hr = KIV_E_UNSUPPORTED;
#endif
    } else if (IsOffice(format)) {
        // Converted when parsing starts, so opening stays quick; a book that cannot be
        // read at all is refused now.
        hr = officefile::CheckWebDocument(file, format);
        // Without LibreOffice the parse could only fail later, so the open is refused here.
        if (SUCCEEDED(hr))
            hr = officefile::FindOfficeProgram().empty() ? KIV_E_ENGINE : S_OK;
    } else if (format == KIV_FMT_FB2) {
        // A book needs both steps, FB2 to DOCX and DOCX to PDF, so both tools must be present.
        hr = officefile::FindOfficeProgram().empty() || !officefile::BookConverterAvailable()
                 ? KIV_E_ENGINE
                 : S_OK;
    } else {
        hr = KIV_E_UNSUPPORTED;
    }
    officefile::WipeSecret(secret);
    if (FAILED(hr))
        return hr;

    // A document awaiting conversion has no engine to ask and gets all permissions.
    const LONG permissions = engine ? engine->Permissions() : KIV_PERM_ALL;
    {
        // The engine goes in before open_ is set, so a call that sees an open document also finds
        // its engine.
        std::lock_guard lock(engineMutex_);
        engine_ = std::move(engine);
    }
    std::lock_guard lock(mutex_);
    path_ = file;
    format_ = format;
    permissions_ = permissions;
    open_ = true;
    return S_OK;
}

HRESULT CKivOfficeFile::get_Permissions(LONG* permissions) {
    if (!permissions)
        return E_POINTER;
    std::lock_guard lock(mutex_);
    *permissions = 0;
    if (!open_)
        return KIV_E_NOTOPEN;
    *permissions = permissions_;
    return S_OK;
}

// The field comes by reference so that its value is read only once the lock is held.
HRESULT CKivOfficeFile::GetSetting(const LONG& field, LONG* out) {
    if (!out)
        return E_POINTER;
    std::lock_guard lock(mutex_);
    *out = field;
    return S_OK;
}

// An invalid value is refused before the field is touched, so the earlier setting stays.
HRESULT CKivOfficeFile::PutSetting(LONG& field, LONG value, bool valid) {
    if (!valid)
        return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    field = value;
    return S_OK;
}

namespace {
bool ValidSide(LONG pixels) {
    return pixels > 0 && pixels <= 32767;
}
} // namespace

HRESULT CKivOfficeFile::set_Width(LONG width) {
    return PutSetting(width_, width, ValidSide(width));
}

HRESULT CKivOfficeFile::get_Width(LONG* width) {
    return GetSetting(width_, width);
}

HRESULT CKivOfficeFile::set_Height(LONG height) {
    return PutSetting(height_, height, ValidSide(height));
}

HRESULT CKivOfficeFile::get_Height(LONG* height) {
    return GetSetting(height_, height);
}

HRESULT CKivOfficeFile::set_ResizeMode(LONG mode) {
    return PutSetting(resizeMode_, mode, mode == KIV_RESIZE_FIT || mode == KIV_RESIZE_EXACT);
}

HRESULT CKivOfficeFile::get_ResizeMode(LONG* mode) {
    return GetSetting(resizeMode_, mode);
}

// Gives S_FALSE as long as the thread object is held, which includes a parse that has finished,
// was stopped or was cancelled. CloseFile releases it, so each open document is parsed at most
// once.
HRESULT CKivOfficeFile::StartParse() {
    std::lock_guard lock(mutex_);
    if (!open_)
        return KIV_E_NOTOPEN;
    if (parser_.joinable())
        return S_FALSE;
    stop_ = false;
    // The thread is created under the lock, so Parse waits at its own first lock until parser_ has
    // been assigned.
    parser_ = std::thread([this] { Parse(); });
    return S_OK;
}

HRESULT CKivOfficeFile::StopParse() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock although it is atomic: otherwise the change could fall between the
        // test and the sleep in Stopping and its wake-up be lost. The converters get the flag by
        // reference, without the lock.
        stop_ = true;
    }
    wake_.notify_all();
    return S_OK;
}

// Takes effect at the next page boundary, where Parse calls Stopping. A running conversion is not
// paused.
HRESULT CKivOfficeFile::SuspendParse() {
    std::lock_guard lock(mutex_);
    suspended_ = true;
    return S_OK;
}

HRESULT CKivOfficeFile::ResumeParse() {
    {
        std::lock_guard lock(mutex_);
        suspended_ = false;
    }
    wake_.notify_all();
    return S_OK;
}

// Counts the pages parsed so far, so the number grows until parsing ends.
HRESULT CKivOfficeFile::GetPageCount(LONG* count) {
    if (!count)
        return E_POINTER;
    std::lock_guard lock(mutex_);
    *count = static_cast<LONG>(sizes_.size());
    return open_ ? S_OK : KIV_E_NOTOPEN;
}

HRESULT CKivOfficeFile::get_IsParseFileComplete(VARIANT_BOOL* complete) {
    if (!complete)
        return E_POINTER;
    std::lock_guard lock(mutex_);
    *complete = complete_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Pages count from zero. One that the parser has not reached yet gives KIV_E_PAGE, just like one
// past the end.
HRESULT CKivOfficeFile::GetPageSize(LONG page, double* width, double* height) {
    if (!width || !height)
        return E_POINTER;
    std::lock_guard lock(mutex_);
    if (!open_)
        return KIV_E_NOTOPEN;
    if (page < 0 || static_cast<size_t>(page) >= sizes_.size())
        return KIV_E_PAGE;
    *width = sizes_[page].first;
    *height = sizes_[page].second;
    return S_OK;
}

// The engine lock is held for the whole rendering, so pages are drawn one at a time and the parser
// waits for the engine meanwhile.
QImage CKivOfficeFile::RenderPage(LONG page, int width, int height) {
    std::lock_guard lock(engineMutex_);
    return engine_ ? engine_->Render(page, width, height) : QImage();
}

HRESULT CKivOfficeFile::ReadPage(LONG page, IUnknown** frame) {
    if (!frame)
        return E_POINTER;
    *frame = nullptr;
    int width = 0, height = 0;
    {
        std::lock_guard lock(mutex_);
        if (!open_)
            return KIV_E_NOTOPEN;
        if (page < 0 || static_cast<size_t>(page) >= sizes_.size())
            return KIV_E_PAGE;
        width = width_;
        height = height_;
        // The page is scaled to fit the box with its proportions kept. An A4 page of 210 x 297 in
        // a 200 x 200 box has scale min(0.952, 0.673), which gives 141 x 200 pixels. In the exact
        // mode the box itself is the size and the page may be stretched.
        if (resizeMode_ == KIV_RESIZE_FIT) {
            const auto [w, h] = sizes_[page];
            const double scale = std::min(width / w, height / h);
            width = std::max(1, static_cast<int>(std::lround(w * scale)));
            height = std::max(1, static_cast<int>(std::lround(h * scale)));
        }
    }
    // The state lock is already released here, so slow rendering does not hold up the property
    // calls.
    const QImage img = RenderPage(page, width, height);
    if (img.isNull())
        return KIV_E_UNSUPPORTED;

    com::ComPtr<IKivUncompressedVideoFrame> out;
    HRESULT hr =
        com::CreateInstance(CLSID_CKivUncompressedVideoFrame, out, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr))
        return hr;
    // The order matters: strides follow from the width and colour space, and the buffer's implied
    // size from strides and height. On a failure the smart pointer releases the frame.
    if (FAILED(hr = out->set_Width(width)) || FAILED(hr = out->set_Height(height)) ||
        FAILED(hr = out->set_ColorSpace(KIV_CS_BGRA32)) || FAILED(hr = out->SetDefaultStrides()) ||
        FAILED(hr = out->AllocateBuffer(KIV_IMPLIED_SIZE)) || FAILED(hr = CopyIntoFrame(img, out)))
        return hr;
    *frame = out.Detach();
    return S_OK;
}

// Fits the page into the caller's frame, whatever its size; the width, height and resize-mode
// properties play no part.
HRESULT CKivOfficeFile::DrawPage(LONG page, IUnknown* target) {
    if (!target)
        return E_POINTER;
    com::ComPtr<IKivUncompressedVideoFrame> frame;
    if (FAILED(target->QueryInterface(IID_IKivUncompressedVideoFrame,
                                      reinterpret_cast<void**>(&frame))))
        return E_NOINTERFACE;
    LONG fw = 0, fh = 0;
    frame->get_Width(&fw);
    frame->get_Height(&fh);
    if (fw <= 0 || fh <= 0)
        return E_INVALIDARG;
    double w = 0, h = 0;
    HRESULT hr = GetPageSize(page, &w, &h);
    if (FAILED(hr))
        return hr;
    // Fitted and centred, the rest white.
    const double scale = std::min(fw / w, fh / h);
    // Clamping keeps a very thin page at one pixel or more and stops rounding from passing the
    // frame, which the row copies below rely on.
    const int pw = std::clamp(static_cast<int>(std::lround(w * scale)), 1, static_cast<int>(fw));
    const int ph = std::clamp(static_cast<int>(std::lround(h * scale)), 1, static_cast<int>(fh));
    const QImage img = RenderPage(page, pw, ph);
    if (img.isNull())
        return KIV_E_UNSUPPORTED;
    QImage canvas(fw, fh, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    // An A4 page in a 400 x 300 frame becomes 212 x 300, so left is 94 and top is 0.
    const int left = (fw - pw) / 2, top = (fh - ph) / 2;
    for (int y = 0; y < ph; ++y)
        std::memcpy(canvas.scanLine(top + y) + left * 4, img.constScanLine(y),
                    static_cast<size_t>(pw) * 4);
    // The canvas has exactly the frame's size, as CopyIntoFrame demands, and is converted there to
    // the frame's colour space and row order.
    return CopyIntoFrame(canvas, frame);
}

HRESULT CKivOfficeFile::PrintPage(LONG page, LONG* deviceContext, BSTR settings) {
    // The document as the print plug-in sees it: its page sizes and its pages rendered.
    class Source final : public officefile::PrintSource {
    public:
        explicit Source(CKivOfficeFile& file) : file_(file) {}
        // Page -1 asks for all pages parsed so far. Any other negative number becomes a huge
        // size_t and ends as KIV_E_PAGE.
        HRESULT PageSizes(LONG page, std::vector<std::pair<double, double>>& sizes) override {
            std::lock_guard lock(file_.mutex_);
            if (!file_.open_)
                return KIV_E_NOTOPEN;
            if (page == -1)
                sizes = file_.sizes_;
            else if (static_cast<size_t>(page) < file_.sizes_.size())
                sizes.push_back(file_.sizes_[page]);
            else
                return KIV_E_PAGE;
            return S_OK;
        }
        QImage Render(LONG page, int width, int height) override {
            return file_.RenderPage(page, width, height);
        }

    private:
        CKivOfficeFile& file_;
    };
    const officefile::PrintPageFn print = officefile::LoadPrinting();
    if (!print)
        return E_NOTIMPL; // as a build without the graphics layer
    // The text is taken by its stored length, so embedded nulls survive; null settings become an
    // empty string.
    const std::u16string xml =
        settings
            ? std::u16string(reinterpret_cast<const char16_t*>(settings), SysStringLen(settings))
            : std::u16string();
    // Lives on the stack and refers to this object, so it is valid only during the print call.
    Source source(*this);
    return print(page, deviceContext, xml, source);
}

HRESULT CKivOfficeFile::GetAdditionalParam(BSTR name, VARIANT* value) {
    if (!name || !value)
        return E_POINTER;
    // The variant must be initialised by the caller, since clearing frees what it holds. It stays
    // empty when the name is unknown or no document is open.
    VariantClear(value);
    if (com::BstrToUtf8(name) != "ImagesCount")
        return E_INVALIDARG;
    {
        std::lock_guard lock(mutex_);
        if (!open_)
            return KIV_E_NOTOPEN;
    }
    // Counted when first asked for (the engine keeps the count): for a PDF that loads qpdf,
    // which neither the pages nor their sizes need.
    LONG count = 0;
    {
        std::lock_guard lock(engineMutex_);
        // Before an office document has been converted there is no engine, and the count is 0.
        if (engine_)
            count = engine_->ImagesCount();
    }
    value->vt = VT_I4;
    value->lVal = count;
    return S_OK;
}

// The order is essential: the parser uses the engine, so it must end first, and the engine goes
// before the folder that holds its converted PDF. Calling this with nothing open also succeeds.
HRESULT CKivOfficeFile::CloseFile() {
    StopParse();
    JoinParse();
    {
        std::lock_guard lock(engineMutex_);
        engine_.reset();
    }
    std::lock_guard lock(mutex_);
    open_ = false;
    complete_ = false;
    suspended_ = false;
    sizes_.clear();
    path_.clear();
    format_ = KIV_FMT_UNKNOWN;
    permissions_ = KIV_PERM_ALL;
    officefile::WipeSecret(password_);
    work_.reset();
    return S_OK;
}

// The thread is moved out under the lock but joined without it, because Parse needs that lock to
// finish. A second caller finds an empty thread and returns at once.
void CKivOfficeFile::JoinParse() {
    std::thread parser;
    {
        std::lock_guard lock(mutex_);
        parser = std::move(parser_);
    }
    if (!parser.joinable())
        return;
    // The last reference may go on the parse thread itself (a sink called there).
    if (parser.get_id() == std::this_thread::get_id())
        parser.detach();
    else
        parser.join();
}

// Sleeps while parsing is suspended. A stop also ends the wait, so CloseFile does not hang on a
// suspended parse.
bool CKivOfficeFile::Stopping() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return stop_ || !suspended_; });
    return stop_;
}

// Runs on the parse thread with neither lock held, so a sink may call back into this object.
void CKivOfficeFile::Fire(DISPID id, std::vector<com::Variant> args) {
    events_->FireDispatch(id, args);
}

void CKivOfficeFile::Parse() {
    std::string path;
    LONG format = KIV_FMT_UNKNOWN;
    std::string tempRoot;
    bool haveEngine = false;
    {
        // Works on copies, so the lock is not held through a conversion that may take minutes.
        std::lock_guard lock(mutex_);
        path = path_;
        format = format_;
        tempRoot = tempRoot_.empty() ? QDir::tempPath().toStdString() : tempRoot_;
    }
    {
        std::lock_guard lock(engineMutex_);
        haveEngine = engine_ != nullptr;
    }

    // Marks the parse complete before the error event, so a caller that polls instead of listening
    // also sees the end. A stop or a cancel leaves the flag false.
    auto fail = [this](HRESULT code) {
        {
            std::lock_guard lock(mutex_);
            complete_ = true;
        }
        Fire(DISPID_KivOnError, {com::Variant(static_cast<int>(code))});
    };

    if (!haveEngine) {
        // An office document: LibreOffice makes a PDF of it in a private folder first.
        auto work = std::make_unique<QTemporaryDir>(
            QDir(QString::fromStdString(tempRoot)).filePath(QStringLiteral("kivoffice-XXXXXX")));
        // On the early returns below the folder is removed with its contents as the local pointer
        // goes out of scope.
        if (!work->isValid())
            return fail(KIV_E_ENGINE);
        HRESULT hr = S_OK;
        if (format == KIV_FMT_FB2) {
            // A book becomes a word-processing package first.
            std::string docx;
            hr = officefile::ConvertBookToDocx(path, work->path().toStdString(), stop_, &docx);
            // Also catches a stop that came just after the book was converted. It ends without an
            // event.
            if (hr == E_ABORT || stop_)
                return;
            if (FAILED(hr))
                return fail(hr);
            path = docx;
            format = KIV_FMT_DOCX;
        }
        std::string pdf;
        hr = officefile::ConvertToPdf(path, format, work->path().toStdString(), stop_,
                                      std::chrono::milliseconds(g_conversionLimitMs.load()), &pdf);
        if (hr == E_ABORT)
            return;
        if (FAILED(hr))
            return fail(hr);
        // The PDF was made here and has no password. Failing to open it counts as a failed
        // conversion, whatever the reason.
        std::unique_ptr<PageEngine> engine = officefile::OpenPdf(pdf, std::string(), &hr);
        if (FAILED(hr))
            return fail(KIV_E_ENGINE);
        {
            std::lock_guard lock(engineMutex_);
            engine_ = std::move(engine);
        }
        std::lock_guard lock(mutex_);
        // Keeps the folder until CloseFile; otherwise the PDF would vanish when Parse ends.
        work_ = std::move(work);
    }

    int pages = 0;
    {
        std::lock_guard lock(engineMutex_);
        pages = engine_->PageCount();
    }
    for (int page = 0; page < pages; ++page) {
        if (Stopping())
            return;
        double w = 0, h = 0;
        bool known = false;
        {
            std::lock_guard lock(engineMutex_);
            known = engine_->PageSizeMm(page, w, h);
        }
        if (!known) {
            // A page that cannot be read is kept at A4, so the document's pages stay in place.
            w = 210.0;
            h = 297.0;
        }
        {
            std::lock_guard lock(mutex_);
            // Added before the events fire, so a sink can ask for this page's size or image at
            // once.
            sizes_.emplace_back(w, h);
        }
        SHORT cancel = 0;
        com::Variant cancelRef;
        // The sink gets a pointer to the local and may write a nonzero value through it to cancel.
        cancelRef.vt = VT_I2 | VT_BYREF;
        cancelRef.piVal = &cancel;
        // With 4 pages, page 0 reports a quarter of the full value and page 3 all of it. The
        // 64-bit product avoids overflow in long documents.
        const int progress =
            static_cast<int>(static_cast<int64_t>(page + 1) * KIV_PROGRESS_FULL / pages);
        Fire(DISPID_KivOnProgressParsePage, {com::Variant(page)});
        Fire(DISPID_KivOnCompleteParsePage, {});
        Fire(DISPID_KivOnProgressParseFile,
             {com::Variant(page), com::Variant(progress), cancelRef});
        cancelRef.vt = VT_EMPTY; // points at a local, nothing to free
        // Pages parsed so far stay usable, but no completion event follows.
        if (cancel)
            return;
    }

    {
        std::lock_guard lock(mutex_);
        // Set before the last event, so a sink that checks the flag there reads true. A document
        // without pages comes straight here.
        complete_ = true;
    }
    Fire(DISPID_KivOnCompleteParseFile, {});
}
