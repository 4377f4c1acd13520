/*
 * Turns one document into one destination by walking a route, the list of steps found for the two
 * file types. Steps read the current file and either hand on a new one or write the destination.
 * ConvertDestination runs a whole route, while OfficeStepKey and PrepareOfficeStep let a caller
 * have the office step done ahead; the run then finds that result by its key. The key is made of
 * the document index, the steps already done and the filters, so all three must build it alike.
 * Stop requests are looked at between steps and handed to the longer calls.
 */
#include "services/officeconverter/ConvertJob.h"

#include "services/conversion/Bundle.h"
#include "services/conversion/DocumentNotes.h"
#include "services/conversion/EngineProcess.h"
#include "services/conversion/OfficeRunner.h"
#include "services/conversion/PageImport.h"
#include "services/conversion/ResultCodes.h"
#include "services/conversion/Routes.h"
#include "services/conversion/WebPage.h"
#include "services/interfaces/FormatTable.h"
#include "services/interfaces/OfficeConverter.h"
#include "services/officeconverter/ImageExtract.h"
#include "services/webdoc/HtmlAssemble.h"

#if FOLIOPORT_HAVE_XPS
#include "services/officeconverter/XpsConvert.h"
#endif
#include "services/ebookwriters/EbookWriters.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using conversion::Step;

namespace officeconv {

namespace {

// Progress is optional, and a share outside 0 to 1 is clamped before the callback sees it.
void Report(const JobContext& c, double share) {
    if (c.progress)
        c.progress(std::clamp(share, 0.0, 1.0));
}

bool IsPresentation(LONG code) {
    return code == kPptx || code == kPpt || code == kOdp;
}

// Copies into place through a neighbour file, so a reader never sees half a file.
HRESULT PlaceFile(const std::string& from, const std::string& to) {
    // The partial file lies in the destination's own folder, so the rename stays on one file
    // system and replaces an older file in one step.
    std::error_code ec;
    const std::string partial = to + ".part";
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(partial, to, ec);
    // Covers a failed copy and a failed rename alike. ec is free for reuse in the clean-up, as the
    // answer is already decided.
    if (ec) {
        fs::remove(partial, ec);
        return KIVCONV_E_WRITE;
    }
    return S_OK;
}

// Moves a scratch file into place (a copy across file systems), through a neighbour name.
HRESULT MoveFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    const std::string partial = to + ".part";
    // A rename fails across file systems; from is then still in place and PlaceFile copies it,
    // which leaves the original in the scratch folder.
    fs::rename(from, partial, ec);
    if (ec)
        return PlaceFile(from, to);
    fs::rename(partial, to, ec);
    if (ec) {
        fs::remove(partial, ec);
        return KIVCONV_E_WRITE;
    }
    return S_OK;
}

// A status without a case of its own, such as Failed, becomes KIVCONV_E_ENGINE.
HRESULT HrFromEngine(conversion::EngineStatus st) {
    switch (st) {
    case conversion::EngineStatus::Ok:
        return S_OK;
    case conversion::EngineStatus::NotFound:
        return KIVCONV_E_NOENGINE;
    case conversion::EngineStatus::TimedOut:
        return KIVCONV_E_TIMEOUT;
    case conversion::EngineStatus::Stopped:
        return KIVCONV_E_STOPPED;
    case conversion::EngineStatus::TooLarge:
        return KIVCONV_E_TOOLARGE;
    default:
        return KIVCONV_E_ENGINE;
    }
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the steps pass on: a file and what it is.
struct Current {
    // The kind steers later steps: Page changes the engine's input filter and has its pictures
    // embedded, Office lets notes be added to a text, and Source marks a document no step has
    // replaced yet.
    enum Kind { Source, Office, Page, Pdf, Pictures } kind = Source;
    std::string file;
};

// One walk of a route for one document and one destination. It keeps references to the document,
// the destination and the context, so these must outlive it. cur_ passes from step to step, and
// prefix_ grows by one name after each finished step. Run, Prepare and StaticKey must grow it in
// the same way, or a result made ahead is not found under its key.
class RouteRun {
public:
    RouteRun(const TaskDocument& doc, const TaskDestination& dest, std::string scratch,
             const JobContext& c)
        : doc_(doc), dest_(dest), dir_(std::move(scratch)), c_(c) {}

    HRESULT Run(const conversion::Route& route, std::string source) {
        // Kept apart from cur_, because PicturesPdf goes back to the original DjVu for its text
        // after the current file has become a picture file.
        source_ = source;
        cur_.file = std::move(source);
        for (size_t i = 0; i < route.size(); ++i) {
            if (c_.stop && c_.stop->load())
                return KIVCONV_E_STOPPED;
            // Set before the step starts, since Sub uses both to place the step's own progress.
            step_ = i;
            steps_ = route.size();
            if (HRESULT hr = Do(route[i]); FAILED(hr))
                return hr;
            // Added after the step, so that the key of an office step names only the steps before
            // it.
            prefix_ += KeyPart(route[i]);
            Report(c_, double(i + 1) / double(route.size()));
        }
        return S_OK;
    }

    // Runs the import steps before the route's first office step and answers that step.
    std::optional<OfficeWork> Prepare(const conversion::Route& route, std::string source,
                                      const std::string& stem) {
        // A stop, a failed step and a route without an office step all answer nullopt. The error
        // code is dropped here; a later Run of the same route meets the failure itself and reports
        // it.
        cur_.file = std::move(source);
        for (Step step : route) {
            if (c_.stop && c_.stop->load())
                return std::nullopt;
            if (IsOfficeStep(step)) {
                // This leaves OfficePdf, the one office step for which Do also makes a copy of the
                // slides before it calls the engine.
                if (step != Step::OfficeExport && step != Step::OfficeHtml)
                    if (FAILED(SlidesCopy()))
                        return std::nullopt;
                // The input must be complete when it is handed out: Office embeds pictures only on
                // its own engine call, not when it finds a result made ahead.
                if (FAILED(PageForOffice()))
                    return std::nullopt;
                OfficeWork work;
                // The key takes the same two filters the engine will be given, and prefix_ does
                // not yet hold this step's name, just as when Run reaches the step.
                work.filter = FilterOf(step);
                work.inFilter = InFilter();
                work.key = Key(work.filter, work.inFilter);
                // A name of its own, so many inputs can share one engine call.
                fs::path input(cur_.file);
                // Only the stem changes. The extension stays, because the engine's import can
                // depend on it.
                const fs::path renamed = input.parent_path() / (stem + input.extension().string());
                std::error_code ec;
                fs::rename(input, renamed, ec);
                if (ec)
                    return std::nullopt;
                work.input = renamed.string();
                return work;
            }
            if (FAILED(Do(step)))
                return std::nullopt;
            prefix_ += KeyPart(step);
        }
        return std::nullopt;
    }

    // A step done, as the office step keys name it.
    static std::string KeyPart(Step step) { return std::string(conversion::StepName(step)) + ";"; }
    // The steps that ask the office engine for a file, and so the ones that have a key.
    static bool IsOfficeStep(Step step) {
        return step == Step::OfficePdf || step == Step::OfficeHtml || step == Step::OfficeExport;
    }
    // Import steps that run in-process and may run ahead of the office engine.
    static bool IsPreparable(Step step) {
        return step == Step::CopySource || step == Step::Fb2Package || step == Step::LocalHtml ||
               step == Step::WebHtml || step == Step::XpsPdf || step == Step::PdfPage ||
               step == Step::DjvuPage || step == Step::PicturePage;
    }
    // Mirrors the steps for which Do sets the kind to Page. StaticKey has no files to look at and
    // relies on this list for the input filter; a page step left out here would give a key that
    // Run never asks for.
    static bool MakesPage(Step step) {
        return step == Step::LocalHtml || step == Step::WebHtml || step == Step::PdfPage ||
               step == Step::DjvuPage || step == Step::PicturePage || step == Step::SlidesPage ||
               step == Step::OfficeHtml;
    }
    // For a PDF the document's own type decides whether the presentation filter is used.
    // OfficeHtml ignores the destination's type, since its page is input for later steps, and
    // OfficeExport follows it.
    std::string FilterOf(Step step) const {
        if (step == Step::OfficeHtml)
            return conversion::OfficeFilterFor(formats::Html);
        if (step == Step::OfficePdf)
            return conversion::OfficeFilterFor(formats::Pdf, IsPresentation(doc_.filetype));
        return conversion::OfficeFilterFor(dest_.filetype);
    }
    std::string Key(const std::string& filter, const std::string& inFilter) const {
        // Document 2 with no step done, filter F and no input filter gives "2||F|". The index
        // keeps documents apart. The destination is not in the key, so two destinations of one
        // document that need the same office file share it.
        return std::to_string(c_.documentIndex) + "|" + prefix_ + "|" + filter + "|" + inFilter;
    }
    static std::optional<std::string> StaticKey(const conversion::Route& route,
                                                const TaskDocument& doc,
                                                const TaskDestination& dest, int index) {
        std::string prefix;
        bool page = false;
        for (Step step : route) {
            if (IsOfficeStep(step)) {
                // The probe has no scratch folder and needs none: FilterOf, InFilter and Key touch
                // no file. It keeps a reference to c, so both live in this block.
                JobContext c;
                c.documentIndex = index;
                RouteRun probe(doc, dest, {}, c);
                probe.prefix_ = prefix;
                // InFilter only asks whether the kind is Page; Office stands for everything else.
                probe.cur_.kind = page ? Current::Page : Current::Office;
                return probe.Key(probe.FilterOf(step), probe.InFilter());
            }
            // A step that cannot run ahead of the engine, placed before the office step, means
            // there is nothing to prepare and so no key.
            if (!IsPreparable(step))
                return std::nullopt;
            // Assigned, not accumulated: a later step replaces the current file, so the last one
            // before the office step decides.
            page = MakesPage(step);
            prefix += KeyPart(step);
        }
        return std::nullopt;
    }

private:
    std::string Path(const std::string& name) const { return (fs::path(dir_) / name).string(); }
    // The title is the stem of the document's own name, not of the current file, which may be a
    // scratch copy: report.pdf stays "report" even when the import reads unlocked.pdf.
    conversion::ImportJob Import() const {
        conversion::ImportJob job;
        job.source = cur_.file;
        job.workDir = Path("import");
        job.title = fs::path(doc_.filename).stem().string();
        job.stop = c_.stop;
        std::error_code ec;
        fs::create_directories(job.workDir, ec);
        return job;
    }
    // Maps a step's own 0 to 1 onto its slice of the route: the second of four steps at 0.5
    // reports (1 + 0.5) / 4 = 0.375. The callback holds this object, so it must not outlive the
    // run.
    ProgressFn Sub() const {
        return [this](double share) {
            Report(c_, (double(step_) + share) / double(std::max<size_t>(steps_, 1)));
        };
    }
    std::string InFilter() const {
        // Pages go into the word processor, not the web editor.
        return cur_.kind == Current::Page ? "HTML (StarWriter)" : "";
    }
    // The office engine's conversion of the current file, or its result made ahead.
    HRESULT Office(const std::string& filter, std::string& output) {
        const std::string inFilter = InFilter();
        if (c_.ahead) {
            const std::string key = Key(filter, inFilter);
            std::unique_lock lock(c_.ahead->mutex);
            // The wait lets go of the mutex, so another thread can store the result. The 50 ms
            // limit on each wait lets the stop flag be seen even when nobody signals the change.
            while (!c_.ahead->Ready(key)) {
                if (c_.stop && c_.stop->load())
                    return KIVCONV_E_STOPPED;
                c_.ahead->changed.wait_for(lock, std::chrono::milliseconds(50));
            }
            // A failed entry ends the step, and an existing file is the answer. A missing entry or
            // a file that has gone falls through to an engine call of its own, made after the lock
            // has been released at the end of this block.
            auto it = c_.ahead->files.find(key);
            std::error_code ec;
            if (it != c_.ahead->files.end()) {
                // The engine's own retries are behind a failure: it is not tried again.
                if (it->second.status != conversion::EngineStatus::Ok)
                    return HrFromEngine(it->second.status);
                if (fs::is_regular_file(it->second.file, ec)) {
                    output = it->second.file;
                    return S_OK;
                }
            }
        }
        if (HRESULT hr = PageForOffice(); FAILED(hr))
            return hr;
        return HrFromEngine(conversion::RunOffice(cur_.file, filter, inFilter, Path("office"),
                                                  c_.officeTimeLimit, c_.stop, output));
    }
    // The notes of the office input. Packages are read here; a DOC, or an RTF that has notes,
    // is read through a package the engine makes of it.
    std::string Notes() {
        // Types other than DOC and RTF are handed to the reader as they are. The search for the
        // footnote word saves an engine run for each RTF that has none.
        if (doc_.filetype != kDoc && doc_.filetype != kRtf)
            return conversion::NotesText(cur_.file);
        if (doc_.filetype == kRtf && ReadAll(cur_.file).find("\\footnote") == std::string::npos)
            return {};
        std::string docx;
        // If this extra conversion fails there are simply no notes; the text itself is still
        // written.
        if (conversion::RunOffice(cur_.file, conversion::OfficeFilterFor(kDocx), "", Path("notes"),
                                  c_.officeTimeLimit, c_.stop,
                                  docx) != conversion::EngineStatus::Ok)
            return {};
        return conversion::NotesText(docx);
    }
    // A page's pictures go into the page: the engine would keep them as links to this
    // scratch folder, which is gone when the run ends.
    HRESULT PageForOffice() {
        if (cur_.kind != Current::Page)
            return S_OK;
        return conversion::EmbedPagePictures(cur_.file) ? S_OK : KIVCONV_E_WRITE;
    }
    // The engine's presentation import wants the format's extension.
    HRESULT SlidesCopy() {
        // Once the file is a PDF or a page it no longer has the presentation's format, and the
        // presentation's extension would be wrong for it.
        if (!IsPresentation(doc_.filetype) || cur_.kind == Current::Pdf ||
            cur_.kind == Current::Page)
            return S_OK;
        return CopyForOffice("slides");
    }
    // A copy of the current file named Stem plus the source format's extension, for the
    // office engine.
    HRESULT CopyForOffice(const std::string& stem) {
        // The extension comes from the declared file type, not from the file's name, so a document
        // with an odd name still reaches the engine under a fitting one.
        const std::string copy = Path(stem + std::string(formats::SourceExtension(doc_.filetype)));
        std::error_code ec;
        fs::copy_file(cur_.file, copy, fs::copy_options::overwrite_existing, ec);
        if (ec)
            return KIVCONV_E_SOURCE;
        // From here on the steps work on the copy and leave the document itself alone.
        cur_ = {Current::Office, copy};
        return S_OK;
    }
    // The picture writers' job for the destination.
    PageImageJob ImageJob() const {
        // The options pointer leads into dest_ and the progress callback to this object, so the
        // job is meant for use within the step. PdfPictures adds the PDF's path; PictureFiles
        // passes its input separately.
        PageImageJob job;
        job.destination = dest_.filename;
        job.target = dest_.filetype;
        job.options = &dest_.options;
        job.stop = c_.stop;
        job.progress = Sub();
        return job;
    }

    // Runs one step. Steps in the middle of a route replace cur_ with the file they made; closing
    // steps write dest_.filename. The status types of the helpers are turned into HRESULTs here,
    // and a step without a case ends as KIVCONV_E_UNSUPPORTED.
    HRESULT Do(Step step) {
        switch (step) {
        case Step::CopySource:
            return CopyForOffice("source");
        case Step::Fb2Package: {
            std::string docx;
            switch (conversion::Fb2ToDocx(cur_.file, dir_, docx, c_.stop)) {
            case conversion::BookStatus::Ok:
                cur_ = {Current::Office, docx};
                return S_OK;
            case conversion::BookStatus::NoEngine:
                return KIVCONV_E_NOENGINE;
            case conversion::BookStatus::WriteFailed:
                return KIVCONV_E_WRITE;
            case conversion::BookStatus::TooLarge:
                return KIVCONV_E_TOOLARGE;
            case conversion::BookStatus::Stopped:
                return KIVCONV_E_STOPPED;
            default:
                return KIVCONV_E_SOURCE;
            }
        }
        case Step::LocalHtml: {
            std::string html;
            if (HRESULT hr = conversion::ConversionCode(
                    conversion::PrepareHtmlSource(cur_.file, Path("web"), html));
                FAILED(hr))
                return hr;
            cur_ = {Current::Page, html};
            return S_OK;
        }
        case Step::WebHtml: {
            std::string html;
            if (HRESULT hr = conversion::ConversionCode(
                    conversion::WebSourceToPage(cur_.file, doc_.filetype, Path("web"), html));
                FAILED(hr))
                return hr;
            cur_ = {Current::Page, html};
            return S_OK;
        }
        case Step::OfficePdf: {
            std::string pdf;
            if (cur_.kind == Current::Source)
                cur_.kind = Current::Office;
            // Made before Office is asked, so an engine call that turns out to be needed reads the
            // copy with the right extension.
            if (HRESULT hr = SlidesCopy(); FAILED(hr))
                return hr;
            if (HRESULT hr = Office(FilterOf(step), pdf); FAILED(hr))
                return hr;
            cur_ = {Current::Pdf, pdf};
            return S_OK;
        }
        case Step::OfficeHtml: {
            std::string html;
            if (HRESULT hr = Office(conversion::OfficeFilterFor(formats::Html), html); FAILED(hr))
                return hr;
            // Marked as a page, so a later office step picks the page input filter and embeds the
            // pictures.
            cur_ = {Current::Page, html};
            return conversion::NeutralisePageFolder(html) ? S_OK : KIVCONV_E_WRITE;
        }
        case Step::XpsPdf: {
#if FOLIOPORT_HAVE_XPS
            const std::string pdf = Path("pages.pdf");
            if (HRESULT hr = XpsToPdf(cur_.file, pdf, c_.stop, Sub()); FAILED(hr))
                return hr;
            cur_ = {Current::Pdf, pdf};
            return S_OK;
#else
            // Built without XPS support, the step answers as if its engine were not installed.
            return KIVCONV_E_NOENGINE;
#endif
        }
        case Step::PdfPage:
        case Step::SlidesPage:
        case Step::DjvuPage:
        case Step::PicturePage: {
            // Both steps read a PDF, so content that does not match is refused as a bad source
            // before the import starts.
            if (step == Step::PdfPage || step == Step::SlidesPage)
                if (!LooksLikePdf(cur_.file))
                    return KIVCONV_E_SOURCE;
            conversion::ImportJob job = Import();
            // Slides go through the same PDF import as other pages; this flag is the difference.
            job.slides = step == Step::SlidesPage;
            std::string html;
            const auto st = step == Step::DjvuPage      ? conversion::DjvuToPage(job, html)
                            : step == Step::PicturePage ? conversion::PicturesToPage(job, html)
                                                        : conversion::PdfToPage(job, html);
            if (HRESULT hr = conversion::ConversionCode(st); FAILED(hr))
                return hr;
            cur_ = {Current::Page, html};
            return S_OK;
        }
        case Step::DjvuTiff: {
            const std::string tiff = Path("pages.tiff");
            if (HRESULT hr = conversion::ConversionCode(
                    conversion::DjvuToTiff(cur_.file, tiff, c_.stop, c_.officeTimeLimit));
                FAILED(hr))
                return hr;
            // The original DjVu is now reachable only through source_.
            cur_ = {Current::Pictures, tiff};
            return S_OK;
        }
        case Step::OfficeExport: {
            // A route can start with this step. Without the change the notes test further down,
            // which asks for Office, would pass over the document.
            if (cur_.kind == Current::Source)
                cur_.kind = Current::Office;
            std::string out;
            if (HRESULT hr = Office(conversion::OfficeFilterFor(dest_.filetype), out); FAILED(hr))
                return hr;
            if (dest_.filetype == kEpub) {
                // The engine names a book without a title "Unknown Title"; its file names it.
                const std::string author =
                    cur_.kind == Current::Page ? conversion::ReadPageInfo(cur_.file).author : "";
                // The title is filled in on a copy, because out may be a result made ahead that
                // another destination of this document also uses.
                const std::string book = Path("titled.epub");
                std::error_code ec;
                fs::copy_file(out, book, fs::copy_options::overwrite_existing, ec);
                if (ec)
                    return KIVCONV_E_WRITE;
                conversion::FillBookTitle(book, fs::path(doc_.filename).stem().string(), author);
                return PlaceFile(book, dest_.filename);
            }
            // A UTF-8 byte order mark is cut off first, so that it does not end up as a character
            // in the encoded text. Notes are set apart by a blank line: a body that ends in a
            // newline gets one more, and one that does not gets two.
            if (dest_.filetype == kTxt) {
                std::string body = ReadAll(out);
                if (body.rfind("\xEF\xBB\xBF", 0) == 0)
                    body.erase(0, 3);
                // The engine's text keeps a note's number but not its text: notes follow the body.
                if (cur_.kind == Current::Office)
                    if (const std::string notes = Notes(); !notes.empty())
                        body += (body.empty() || body.back() == '\n' ? "\n" : "\n\n") + notes;
                return WriteTextFile(EncodeText(body, dest_.options.textEncoding), dest_.filename);
            }
            return PlaceFile(out, dest_.filename);
        }
        case Step::PlacePage:
            return PlacePage();
        case Step::PlacePackage:
            // A move takes the current file away, so this has to be the last step to use it.
            return MoveFile(cur_.file, dest_.filename);
        case Step::PandocEpub:
            return PandocEpub();
        case Step::WriteBook:
            return WriteBook();
        case Step::PdfOut: {
            // Only a PDF that comes straight from the user is checked; one made by an earlier step
            // is taken as it is.
            if (cur_.kind == Current::Source && !LooksLikePdf(cur_.file))
                return KIVCONV_E_SOURCE;
            const ConvertOptions& o = dest_.options;
            // A PDF made on the way that needs neither security nor a watermark is placed
            // unchanged. A source PDF goes through WritePdf even without those options.
            if (!o.security && !o.watermark && cur_.kind != Current::Source)
                return PlaceFile(cur_.file, dest_.filename);
            return WritePdf(cur_.file, dest_.filename, o);
        }
        case Step::PdfPictures: {
            PageImageJob job = ImageJob();
            job.pdf = cur_.file;
            // written_ collects the names of the picture files, which ConvertDestination hands to
            // the caller.
            return RenderPdfPages(job, written_);
        }
        case Step::PdfText:
            return PdfToText(cur_.file, dest_.filename, dest_.options.textEncoding, c_.stop, Sub());
        case Step::DjvuText: {
            std::vector<std::string> pages;
            if (HRESULT hr = conversion::ConversionCode(
                    conversion::DjvuText(cur_.file, Path("djvutext"), pages, c_.stop, {}));
                FAILED(hr))
                return hr;
            std::string all;
            // The separator stands between pages only: pages A and B become "A", a newline, a form
            // feed and "B", and a single page gets none.
            for (size_t i = 0; i < pages.size(); ++i)
                all += (i ? "\n\f" : "") + pages[i];
            return WriteTextFile(EncodeText(all, dest_.options.textEncoding), dest_.filename);
        }
        case Step::PicturesPdf: {
            // A DjVu's hidden text stays searchable over its page pictures.
            std::vector<conversion::PageText> text;
            // Read from source_, because after DjvuTiff the current file holds pictures without
            // text. For other types the list stays empty.
            if (doc_.filetype == formats::Djvu)
                if (HRESULT hr = conversion::ConversionCode(
                        conversion::DjvuTextBoxes(source_, Path("djvuboxes"), text, c_.stop, {}));
                    FAILED(hr))
                    return hr;
            const ConvertOptions& o = dest_.options;
            // With nothing to add, the pictures go straight to the destination. Otherwise a plain
            // PDF is made in the scratch folder first, and WritePdf adds the security or watermark
            // to it.
            if (!o.security && !o.watermark)
                return PicturesToPdf(cur_.file, dest_.filename, c_.stop, Sub(), &text);
            const std::string plain = Path("pictures.pdf");
            if (HRESULT hr = PicturesToPdf(cur_.file, plain, c_.stop, Sub(), &text); FAILED(hr))
                return hr;
            return WritePdf(plain, dest_.filename, o);
        }
        case Step::PictureFiles: {
            return ConvertPictures(cur_.file, ImageJob(), written_);
        }
        }
        return KIVCONV_E_UNSUPPORTED;
    }

    // The page to the HTML destination; its pictures and style sheets go into
    // "<stem>_files" beside it, so the page shows them wherever the folder is moved.
    HRESULT PlacePage() {
        const fs::path page(cur_.file);
        const fs::path target(dest_.filename);
        const std::string folderName = target.stem().string() + "_files";
        const fs::path folder = target.parent_path() / folderName;
        // Maps a page file to its new reference, so a picture used twice is copied once. Its size
        // also numbers the copies: the first is "1.png", the next "2.png", which keeps files of
        // the same name from different folders apart.
        std::map<fs::path, std::string> copied;
        bool failed = false;
        std::string html = webdoc::RewriteTagLinks(
            ReadAll(cur_.file),
            [&](std::string_view tag, std::string_view attribute,
                std::string_view value) -> std::optional<std::string> {
                // These stay as written: links a reader follows, empty values, anchors within the
                // page, addresses with a scheme and absolute paths. What is left are relative
                // references to files.
                if ((attribute == "href" && (tag == "a" || tag == "area")) || value.empty() ||
                    value.front() == '#' || webdoc::HasScheme(value) || value.front() == '/')
                    return std::nullopt;
                std::string fragment;
                // Normalised, so that "a/../b.png" and "b.png" share one entry in the map and the
                // folder test below compares real places.
                const fs::path file = (page.parent_path() / webdoc::StripFragment(value, &fragment))
                                          .lexically_normal();
                if (auto it = copied.find(file); it != copied.end())
                    return it->second;
                // Only the page's own files travel with it.
                const fs::path rel = file.lexically_relative(page.parent_path().lexically_normal());
                // A reference such as "../x.png" is emptied before anything is read from the disk.
                if (rel.empty() || *rel.begin() == "..")
                    return std::string();
                std::error_code ec;
                // A missing file is no error; its reference stays as it was.
                if (!fs::is_regular_file(file, ec))
                    return std::nullopt;
                // Created with the first file, so a page without files gets no empty folder beside
                // it. If this fails, the copy below fails as well and is noted.
                if (copied.empty())
                    fs::create_directories(folder, ec);
                const std::string name =
                    std::to_string(copied.size() + 1) + file.extension().string();
                fs::copy_file(file, folder / name, fs::copy_options::overwrite_existing, ec);
                // The callback cannot end the rewriting, so failures are gathered and looked at
                // once it is over.
                failed |= static_cast<bool>(ec);
                const std::string ref = folderName + "/" + name;
                copied.emplace(file, ref);
                return ref;
            });
        if (failed)
            return KIVCONV_E_WRITE;
        // The page is written last, so a failed copy does not leave a new page that points at
        // missing files.
        return WriteTextFile(conversion::DropActiveMeta(html), dest_.filename);
    }

    // pandoc makes the book from the document alone: a filter drops every picture the
    // document does not carry inside (a linked one would be read from wherever it points).
    // Without pandoc the office engine makes it.
    HRESULT PandocEpub() {
        conversion::EngineCall call;
        call.program = conversion::FindProgram("pandoc");
        // The fallback goes through the same two steps an office route would use, so the book's
        // title is filled in by OfficeExport.
        if (call.program.empty()) {
            if (HRESULT hr = Do(Step::CopySource); FAILED(hr))
                return hr;
            return Do(Step::OfficeExport);
        }
        const std::string filter = Path("carried-pictures.lua");
        // A book needs a title: one the document lacks is its file's name, as the engine's
        // books get.
        if (FAILED(WriteTextFile("function Image(img)\n"
                                 "  if pandoc.mediabag.lookup(img.src) ~= nil then return nil end\n"
                                 "  return {}\n"
                                 "end\n"
                                 "function Meta(m)\n"
                                 "  if m.title == nil then\n"
                                 "    m.title = pandoc.utils.stringify(m['file-title'])\n"
                                 "  end\n"
                                 "  return m\n"
                                 "end\n",
                                 filter)))
            return KIVCONV_E_WRITE;
        // Written beside the destination and renamed only when complete, as in PlaceFile.
        const std::string partial = dest_.filename + ".part";
        // The output format has to be named because the ".part" ending does not tell it. The
        // file's stem travels as file-title, not as title, so that the filter can see whether the
        // document has a title of its own. "--" keeps a document path from being read as an
        // option.
        call.args = {"--lua-filter=" + filter,
                     "--metadata=file-title:" + fs::path(doc_.filename).stem().string(),
                     "-f",
                     "docx",
                     "-t",
                     "epub3",
                     "-o",
                     partial,
                     "--",
                     cur_.file};
        call.workDir = dir_;
        call.timeLimit = c_.officeTimeLimit;
        call.stop = c_.stop;
        const conversion::EngineResult result = conversion::RunEngine(call);
        std::error_code ec;
        HRESULT hr = result.status == conversion::EngineStatus::Ok && result.exitCode == 0 ? S_OK
                     : result.status == conversion::EngineStatus::Failed
                         ? KIVCONV_E_SOURCE
                         : HrFromEngine(result.status);
        // A good status is not enough: a missing or empty book counts as an engine failure and
        // must not replace the destination.
        if (SUCCEEDED(hr) && (!fs::is_regular_file(partial, ec) || fs::file_size(partial, ec) == 0))
            hr = KIVCONV_E_ENGINE;
        if (SUCCEEDED(hr))
            fs::rename(partial, dest_.filename, ec);
        // An earlier failure keeps its own code; only a failed rename becomes KIVCONV_E_WRITE.
        if (FAILED(hr) || ec) {
            fs::remove(partial, ec);
            return FAILED(hr) ? hr : KIVCONV_E_WRITE;
        }
        return S_OK;
    }

    HRESULT WriteBook() {
        if (!conversion::KeepPageInsideFolder(cur_.file))
            return KIVCONV_E_WRITE;
        // What the page says of its document; a document without a title is named by its file.
        const conversion::PageInfo page = conversion::ReadPageInfo(cur_.file);
        ebookwriters::BookInfo info;
        info.title = page.title.empty() ? fs::path(doc_.filename).stem().string() : page.title;
        info.author = page.author;
        info.language = page.language;
        const fs::path target(dest_.filename);
        const std::string partial = dest_.filename + ".part";
        std::string error;
        bool overLimit = false;
        // The writers answer with an error text, empty on success, and set overLimit when the book
        // is too large. A type that is neither MHT nor FB2 is written as MOBI.
        if (dest_.filetype == kMht)
            error = ebookwriters::WriteMht(cur_.file, info, partial, overLimit);
        else if (dest_.filetype == kFb2)
            error = ebookwriters::WriteFb2(cur_.file, info, partial, overLimit);
        else
            error = ebookwriters::WriteMobi(cur_.file, info, partial, overLimit);
        std::error_code ec;
        // The finished book takes the destination's name only when the writer reported no error.
        if (error.empty())
            fs::rename(partial, target, ec);
        if (!error.empty() || ec) {
            fs::remove(partial, ec);
            return overLimit ? KIVCONV_E_TOOLARGE : KIVCONV_E_ENGINE;
        }
        return S_OK;
    }

    const TaskDocument& doc_;
    const TaskDestination& dest_;
    std::string dir_;
    const JobContext& c_;
    Current cur_;
    std::string source_; // the document the route began with
    std::string prefix_; // names of the steps done, part of the office step keys

public:
    std::vector<std::string> written_; // picture pages written
    // Run sets both for each step. Prepare leaves them at 0 and 1, so a step it runs reports as if
    // it were the whole route.
    size_t step_ = 0, steps_ = 1;
};

// A PDF unlocked in the preview converts with the password it was opened with: Source becomes
// an unlocked copy in Scratch.
HRESULT UnlockSource(const TaskDocument& doc, const JobContext& c, const std::string& scratch,
                     std::string& source) {
    // Other types, and a PDF opened without a password, are used as they are.
    if (doc.filetype != kPdf || c.password.empty())
        return S_OK;
    const std::string unlocked = (fs::path(scratch) / "unlocked.pdf").string();
    if (HRESULT hr = UnlockPdf(source, c.password, unlocked); FAILED(hr))
        return hr;
    // Changed only on success. The copy goes away with the scratch folder, so it must be used
    // before that.
    source = unlocked;
    return S_OK;
}

// The working folder of one conversion: emptied on entry, in case an earlier run left files there,
// and removed when the scope ends, whichever return is taken. Conversions that run at the same
// time in one workDir need different indexes, or one would delete the other's files.
struct Scratch {
    std::string dir;
    Scratch(const JobContext& c, int index)
        : dir((fs::path(c.workDir) / ("doc" + std::to_string(index))).string()) {
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir, ec);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

} // namespace

// The key under which a later ConvertDestination looks for its office result. There is none when
// the types have no route, the route has no office step, or a step before it cannot run ahead. No
// file is touched, so this can be asked before any work is done.
std::optional<std::string> OfficeStepKey(const TaskDocument& doc, const TaskDestination& dest,
                                         int documentIndex) {
    const auto route = conversion::FindRoute(doc.filetype, dest.filetype);
    if (!route)
        return std::nullopt;
    return RouteRun::StaticKey(*route, doc, dest, documentIndex);
}

// Does the steps before the office step and returns the engine's input with its filters and key.
// The scratch folder is the caller's to remove: the prepared input must still be there when the
// engine reads it, so no Scratch object is used.
std::optional<OfficeWork> PrepareOfficeStep(const TaskDocument& doc, const TaskDestination& dest,
                                            const std::string& scratch, const std::string& stem,
                                            const JobContext& c) {
    const auto route = conversion::FindRoute(doc.filetype, dest.filetype);
    std::error_code ec;
    if (!route || !fs::is_regular_file(doc.filename, ec))
        return std::nullopt;
    fs::create_directories(scratch, ec);
    std::string source = doc.filename;
    if (FAILED(UnlockSource(doc, c, scratch, source)))
        return std::nullopt;
    RouteRun run(doc, dest, scratch, c);
    return run.Prepare(*route, source, stem);
}

HRESULT ConvertDestination(const TaskDocument& doc, const TaskDestination& dest, int index,
                           const JobContext& c) {
    std::error_code ec;
    // Missing and empty documents are caught first, so they answer KIVCONV_E_SOURCE and not
    // whatever an engine would make of them.
    if (!fs::is_regular_file(doc.filename, ec))
        return KIVCONV_E_SOURCE;
    if (fs::file_size(doc.filename, ec) == 0)
        return KIVCONV_E_SOURCE;
    // Extraction has no route. ExtractImages does the whole job and reports the files it wrote, so
    // neither a scratch folder nor unlocking is involved.
    if (dest.filetype == kExtract) {
        std::vector<std::string> written;
        const HRESULT hr = ExtractImages(
            doc.filename, doc.filetype, dest.filename, c.stop,
            [&](double share) { Report(c, share); }, written);
        if (SUCCEEDED(hr) && c.written)
            *c.written = written;
        return hr;
    }
    const auto route = conversion::FindRoute(doc.filetype, dest.filetype);
    if (!route)
        return KIVCONV_E_UNSUPPORTED;
    const fs::path target(dest.filename);
    // A bare file name has no folder to create. An error here is not looked at, as a missing
    // folder shows when the result is written.
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);

    // Declared before run, so it is destroyed after it and the files last as long as the route
    // needs them.
    Scratch scratch(c, index);
    std::string source = doc.filename;
    if (HRESULT hr = UnlockSource(doc, c, scratch.dir, source); FAILED(hr))
        return hr;
    Report(c, 0.02);
    RouteRun run(doc, dest, scratch.dir, c);
    HRESULT hr = run.Run(*route, source);
    // Stopped while placing the result: a stopped destination leaves nothing behind.
    if (SUCCEEDED(hr) && c.stop && c.stop->load()) {
        fs::remove(dest.filename, ec);
        hr = KIVCONV_E_STOPPED;
    }
    // One clean-up for the steps that write through a neighbour name, whichever of them failed.
    if (FAILED(hr))
        fs::remove(dest.filename + ".part", ec);
    if (SUCCEEDED(hr) && c.written) {
        *c.written = run.written_;
        // Picture routes may write only numbered files, which are already in the list, so the
        // destination's own name is added only if it exists.
        if (fs::exists(target, ec))
            c.written->push_back(target.string());
        // Must be the folder name PlacePage builds: report.html has its pictures in report_files.
        const fs::path pictures = target.parent_path() / (target.stem().string() + "_files");
        if (dest.filetype == kHtml && fs::exists(pictures, ec))
            c.written->push_back(pictures.string());
    }
    return hr;
}

} // namespace officeconv
