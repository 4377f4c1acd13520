#include "services/officefile/OfficeConverter.h"

#include "fb2porter/FB2Ids.h"
#include "platform/com/Activation.h"
#include "services/interfaces/OfficeFile.h"

#if OFFICEFILE_HAVE_WEBDOC
#include "services/webdoc/WebDoc.h"
#endif

#include <zip.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace officefile {
namespace {

// LibreOffice picks its import filter partly by extension, so the source is linked under
// the name its content calls for.
const char* ExtensionOf(LONG format) {
    switch (format) {
    case KIV_FMT_DOCX:
        return "docx";
    case KIV_FMT_DOC:
        return "doc";
    case KIV_FMT_ODT:
        return "odt";
    case KIV_FMT_RTF:
        return "rtf";
    case KIV_FMT_TXT:
        return "txt";
    case KIV_FMT_HTML:
        return "html";
    case KIV_FMT_PPTX:
        return "pptx";
    case KIV_FMT_PPT:
        return "ppt";
    case KIV_FMT_ODP:
        return "odp";
    default:
        return nullptr;
    }
}

} // namespace

bool IsWebDocument(LONG format) {
#if OFFICEFILE_HAVE_WEBDOC
    return format == KIV_FMT_EPUB || format == KIV_FMT_MHT || format == KIV_FMT_MOBI;
#else
    (void)format;
    return false;
#endif
}

HRESULT WebDocumentToHtml(const std::string& source, LONG format, const std::string& workDir,
                          std::string* htmlPath) {
#if OFFICEFILE_HAVE_WEBDOC
    if (!IsWebDocument(format))
        return E_INVALIDARG;
    const std::string folder = (std::filesystem::path(workDir) / "web").string();
    const webdoc::DocumentKind kind = format == KIV_FMT_EPUB   ? webdoc::DocumentKind::Epub
                                      : format == KIV_FMT_MOBI ? webdoc::DocumentKind::Mobi
                                                               : webdoc::DocumentKind::Mht;
    const webdoc::Status st = webdoc::ConvertFile(source, kind, folder, htmlPath);
    if (st == webdoc::Status::Ok)
        return S_OK;
    return st == webdoc::Status::WriteFailed ? KIV_E_ENGINE : KIV_E_UNSUPPORTED;
#else
    (void)source, (void)format, (void)workDir, (void)htmlPath;
    return KIV_E_UNSUPPORTED;
#endif
}

HRESULT CheckWebDocument(const std::string& source, LONG format) {
#if OFFICEFILE_HAVE_WEBDOC
    if (format == KIV_FMT_MOBI && webdoc::CheckMobiFile(source) != webdoc::Status::Ok)
        return KIV_E_UNSUPPORTED;
#else
    (void)source, (void)format;
#endif
    return S_OK;
}

std::string FindOfficeProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("soffice")).toStdString();
}

HRESULT ConvertToPdf(const std::string& source, LONG format, const std::string& workDir,
                     const std::atomic<bool>& stop, std::chrono::milliseconds limit,
                     std::string* pdfPath) {
    const bool web = IsWebDocument(format);
    const char* ext = web ? "html" : ExtensionOf(format);
    const QString program = QString::fromStdString(FindOfficeProgram());
    if (!ext || program.isEmpty())
        return KIV_E_ENGINE;
    const QDir work(QString::fromStdString(workDir));
    QString input = work.filePath(QStringLiteral("source.") + QLatin1String(ext));
    const QString outDir = work.filePath(QStringLiteral("pdf"));
    const QString profile = work.filePath(QStringLiteral("profile"));
    if (web) {
        // The page links its resources by relative names, so it is read where it was written.
        std::string page;
        if (HRESULT hr = WebDocumentToHtml(source, format, workDir, &page); FAILED(hr))
            return hr;
        input = QString::fromStdString(page);
    } else {
        QFile::remove(input);
        if (!QFile::link(QFileInfo(QString::fromStdString(source)).absoluteFilePath(), input) &&
            !QFile::copy(QString::fromStdString(source), input))
            return KIV_E_ENGINE;
    }
    if (!work.mkpath(QStringLiteral("pdf")) || !work.mkpath(QStringLiteral("profile")))
        return KIV_E_ENGINE;

    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--nolockcheck"),
                          QStringLiteral("-env:UserInstallation=") +
                              QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
                          QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                          QStringLiteral("--outdir"), outDir});
    // Into the word processor, whose import keeps the chapters' page breaks.
    if (web)
        process.setArguments(process.arguments() << QStringLiteral("--infilter=HTML (StarWriter)"));
    process.setArguments(process.arguments() << input);
    process.setWorkingDirectory(work.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(10000))
        return KIV_E_ENGINE;

    QElapsedTimer timer;
    timer.start();
    HRESULT hr = S_OK;
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (stop.load()) {
            hr = E_ABORT;
            break;
        }
        if (timer.elapsed() > limit.count()) {
            hr = KIV_E_ENGINE;
            break;
        }
        process.readAll(); // keep the pipe from filling
    }
    if (FAILED(hr)) {
        process.kill();
        process.waitForFinished(5000);
        return hr;
    }
    const QString pdf =
        QDir(outDir).filePath(QFileInfo(input).completeBaseName() + QStringLiteral(".pdf"));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        !QFileInfo(pdf).isFile() || QFileInfo(pdf).size() == 0)
        return KIV_E_ENGINE;
    *pdfPath = pdf.toStdString();
    return S_OK;
}

namespace {

// Packs a folder into a zip archive, content types first as packages expect.
bool ZipFolder(const std::filesystem::path& folder, const std::string& archive) {
    namespace fs = std::filesystem;
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            files.push_back(it->path());
    std::stable_partition(files.begin(), files.end(),
                          [](const fs::path& p) { return p.filename() == "[Content_Types].xml"; });
    bool ok = !ec && !files.empty();
    for (const fs::path& file : files) {
        if (!ok)
            break;
        const std::string name = fs::relative(file, folder, ec).generic_string();
        zip_source_t* src = zip_source_file(za, file.c_str(), 0, -1);
        ok = !ec && src && zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) >= 0;
        if (!ok && src)
            zip_source_free(src);
    }
    if (!ok) {
        zip_discard(za);
        return false;
    }
    return zip_close(za) == 0;
}

} // namespace

bool BookConverterAvailable() {
    com::ComPtr<IFB2File> book;
    return SUCCEEDED(com::CreateInstance(CLSID_CFB2File, book, nullptr, CLSCTX_INPROC_SERVER));
}

HRESULT ConvertBookToDocx(const std::string& source, const std::string& workDir,
                          std::string* docxPath) {
    com::ComPtr<IFB2File> book;
    if (FAILED(com::CreateInstance(CLSID_CFB2File, book, nullptr, CLSCTX_INPROC_SERVER)))
        return KIV_E_ENGINE;
    const std::filesystem::path folder = std::filesystem::path(workDir) / "book";
    com::Bstr src(source), dst(folder.string()), options(std::string_view("<Options/>"));
    // S_FALSE is the library's failure answer.
    if (book->LoadFromFile(src.Get(), dst.Get(), options.Get()) != S_OK ||
        !std::filesystem::exists(folder / "word" / "document.xml"))
        return KIV_E_ENGINE;
    const std::string docx = (std::filesystem::path(workDir) / "book.docx").string();
    if (!ZipFolder(folder, docx))
        return KIV_E_ENGINE;
    *docxPath = docx;
    return S_OK;
}

} // namespace officefile
