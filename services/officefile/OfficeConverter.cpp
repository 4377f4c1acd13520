/*
 * Brings documents into a form that LibreOffice can load and has it write a PDF, folding the
 * statuses of the conversion helpers into HRESULTs. ConvertToPdf first gets an input file inside
 * the work folder: an unpacked page for web documents, a prepared copy for HTML, or a link with a
 * fitting extension for the rest. It then makes a single LibreOffice run on that file. A
 * FictionBook needs two calls, since the package from ConvertBookToDocx has to be passed to
 * ConvertToPdf as DOCX.
 */
#include "services/officefile/OfficeConverter.h"

#include "services/conversion/Bundle.h"
#include "services/conversion/OfficeRunner.h"
#include "services/conversion/WebPage.h"
#include "services/interfaces/OfficeFile.h"

#include "services/webdoc/WebDoc.h"

#include <filesystem>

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
    return format == KIV_FMT_EPUB || format == KIV_FMT_MHT || format == KIV_FMT_MOBI;
}

HRESULT WebDocumentToHtml(const std::string& source, LONG format, const std::string& workDir,
                          std::string* htmlPath) {
    if (!IsWebDocument(format))
        return E_INVALIDARG;
    const std::string folder = (std::filesystem::path(workDir) / "web").string();
    // The path goes straight to the page writer, so *htmlPath counts only when S_OK comes back.
    switch (conversion::WebSourceToPage(source, format, folder, *htmlPath)) {
    case conversion::PageStatus::Ok:
        return S_OK;
    case conversion::PageStatus::WriteFailed:
        return KIV_E_ENGINE;
    case conversion::PageStatus::TooLarge:
        return KIV_E_TOOLARGE;
    default:
        return KIV_E_UNSUPPORTED;
    }
}

HRESULT CheckWebDocument(const std::string& source, LONG format) {
    // Only MOBI is looked into here. A malformed EPUB or MHT passes and is refused later, by
    // WebDocumentToHtml.
    if (format == KIV_FMT_MOBI && webdoc::CheckMobiFile(source) != webdoc::Status::Ok)
        return KIV_E_UNSUPPORTED;
    return S_OK;
}

std::string FindOfficeProgram() {
    return conversion::FindOfficeProgram();
}

HRESULT ConvertToPdf(const std::string& source, LONG format, const std::string& workDir,
                     const std::atomic<bool>& stop, std::chrono::milliseconds limit,
                     std::string* pdfPath) {
    namespace fs = std::filesystem;
    const bool web = IsWebDocument(format);
    // A format without an extension here, such as PDF or FB2, gives null and ends as KIV_E_ENGINE.
    const char* ext = web ? "html" : ExtensionOf(format);
    if (!ext || FindOfficeProgram().empty())
        return KIV_E_ENGINE;
    const fs::path work(workDir);
    // A DOCX becomes source.docx in the work folder. For web documents this name is replaced by
    // the path of the written page.
    std::string input = (work / (std::string("source.") + ext)).string();
    std::error_code ec;
    if (web) {
        // The page links its resources by relative names, so it is read where it was written.
        if (HRESULT hr = WebDocumentToHtml(source, format, workDir, &input); FAILED(hr))
            return hr;
    } else if (format == KIV_FMT_HTML) {
        // Its local pictures come along; remote references are dropped.
        const conversion::PageStatus st =
            conversion::PrepareHtmlSource(source, (work / "web").string(), input);
        if (st == conversion::PageStatus::TooLarge)
            return KIV_E_TOOLARGE;
        if (st != conversion::PageStatus::Ok)
            return KIV_E_UNSUPPORTED;
    } else {
        // A link cannot be created over an existing name, so a leftover from an earlier run goes
        // first; a missing file is no error.
        fs::remove(input, ec);
        // The target is made absolute because a relative one would be resolved from the link's own
        // folder, not from the current directory.
        fs::create_symlink(fs::absolute(source, ec), input, ec);
        // Where links cannot be made, a full copy serves instead.
        if (ec && !fs::copy_file(source, input, ec))
            return KIV_E_ENGINE;
    }
    const bool presentation =
        format == KIV_FMT_PPTX || format == KIV_FMT_PPT || format == KIV_FMT_ODP;
    // Pages of a web page go into the word processor, whose import keeps chapter breaks.
    const bool page = web || format == KIV_FMT_HTML;
    std::string pdf;
    const conversion::EngineStatus st = conversion::RunOffice(
        input, conversion::OfficeFilterFor(KIV_FMT_PDF, presentation),
        page ? "HTML (StarWriter)" : "", (work / "pdf").string(), limit, &stop, pdf);
    // A stop is told apart from failure so that the caller can end quietly instead of reporting an
    // error.
    if (st == conversion::EngineStatus::Stopped)
        return E_ABORT;
    if (st != conversion::EngineStatus::Ok)
        return KIV_E_ENGINE;
    *pdfPath = pdf;
    return S_OK;
}

bool BookConverterAvailable() {
    return conversion::BookConverterAvailable();
}

HRESULT ConvertBookToDocx(const std::string& source, const std::string& workDir,
                          const std::atomic<bool>& stop, std::string* docxPath) {
    std::string docx;
    // The path is collected in a local, so *docxPath stays untouched unless the conversion
    // succeeds.
    switch (conversion::Fb2ToDocx(source, workDir, docx, &stop)) {
    case conversion::BookStatus::Ok:
        break;
    case conversion::BookStatus::TooLarge:
        return KIV_E_TOOLARGE;
    case conversion::BookStatus::Stopped:
        return E_ABORT;
    default:
        return KIV_E_ENGINE;
    }
    *docxPath = docx;
    return S_OK;
}

} // namespace officefile
