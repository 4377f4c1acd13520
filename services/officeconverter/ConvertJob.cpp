#include "services/officeconverter/ConvertJob.h"

#include "services/interfaces/OfficeConverter.h"
#include "services/officeconverter/ImageExtract.h"
#include "services/officeconverter/OfficeEngine.h"

#if FOLIOPORT_HAVE_FB2PORTER
#include "fb2porter/FB2Ids.h"
#include "platform/com/Activation.h"
#include <zip.h>
#endif

#if FOLIOPORT_HAVE_WEBDOC
#include "services/webdoc/WebDoc.h"
#endif

#if FOLIOPORT_HAVE_XPS
#include "services/officeconverter/XpsConvert.h"
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace officeconv {

namespace {

bool IsOfficeSource(LONG code) {
    return code >= kDocx && code <= kHtml;
}
// Slides have a page each and become PDF or pictures, not word-processing documents.
bool IsPresentationSource(LONG code) {
    return code == kPptx || code == kPpt || code == kOdp;
}
// Books and saved pages become one HTML page with its resources first.
bool IsWebSource(LONG code) {
    return code == kEpub || code == kMht || code == kMobi;
}
bool IsPictureSource(LONG code) {
    return code == kJpeg || code == kTiff || code == kGif || code == kPng;
}
bool IsOfficeTarget(LONG code) {
    return (code >= kDocx && code <= kHtml) || code == kEpub;
}
bool IsImageTarget(LONG code) {
    return code == kImage || code == kJpeg || code == kTiff || code == kGif || code == kPng;
}

// Copies into place through a neighbour file, so a reader never sees half a file.
HRESULT PlaceFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::string partial = to + ".part";
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(partial, to, ec);
    if (ec) {
        fs::remove(partial, ec);
        return KIVCONV_E_WRITE;
    }
    return S_OK;
}

void Report(const JobContext& c, double share) {
    if (c.progress)
        c.progress(std::clamp(share, 0.0, 1.0));
}

struct Scratch {
    std::string dir;
    explicit Scratch(const JobContext& c, int index)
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

#if FOLIOPORT_HAVE_FB2PORTER
// Zips an unpacked package folder into a .docx file.
HRESULT ZipFolder(const std::string& folder, const std::string& archive) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return KIVCONV_E_WRITE;
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            files.push_back(it->path());
    // [Content_Types].xml first, as readers of the package expect.
    std::stable_partition(files.begin(), files.end(),
                          [](const fs::path& p) { return p.filename() == "[Content_Types].xml"; });
    for (auto& f : files) {
        std::string name = fs::relative(f, folder).generic_string();
        zip_source_t* src = zip_source_file(za, f.c_str(), 0, -1);
        if (!src || zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(za);
            return KIVCONV_E_WRITE;
        }
    }
    if (zip_close(za) != 0) {
        zip_discard(za);
        return KIVCONV_E_WRITE;
    }
    return S_OK;
}

HRESULT Fb2ToDocx(const std::string& book, const std::string& scratch, std::string& docx) {
    com::ComPtr<IFB2File> fb2;
    if (FAILED(com::CreateInstance(CLSID_CFB2File, fb2)) || !fb2)
        return KIVCONV_E_NOENGINE;
    std::string package = (fs::path(scratch) / "package").string();
    std::error_code ec;
    fs::create_directories(package, ec);
    com::Bstr src(book), dst(package), options(std::string_view(""));
    if (FAILED(fb2->LoadFromFile(src, dst, options)))
        return KIVCONV_E_SOURCE;
    docx = (fs::path(scratch) / "book.docx").string();
    return ZipFolder(package, docx);
}
#endif

// The office engine's conversion of `input` into `target`, written to `output` in the
// scratch folder.
HRESULT OfficeConvert(const std::string& input, LONG sourceType, LONG target,
                      const std::string& scratch, const JobContext& c, std::string& output) {
    OfficeRun run;
    run.input = input;
    run.filter = target == kEpub                                      ? "epub"
                 : IsPresentationSource(sourceType) && target == kPdf ? "pdf:impress_pdf_Export"
                                                                      : OfficeFilterFor(target);
    if (sourceType == kHtml)
        run.inFilter = "HTML (StarWriter)"; // into the word processor, not the web editor
    run.outDir = (fs::path(scratch) / "out").string();
    run.profileDir = c.profileDir;
    run.timeLimit = c.officeTimeLimit;
    run.stop = c.stop;
    std::error_code ec;
    fs::create_directories(run.outDir, ec);
    return RunOffice(run, output);
}

// Strips a byte-order mark the engine wrote and re-encodes as asked.
HRESULT WriteText(const std::string& utf8File, const std::string& destination,
                  TextEncoding encoding) {
    std::ifstream in(utf8File, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (body.rfind("\xEF\xBB\xBF", 0) == 0)
        body.erase(0, 3);
    std::string bytes = EncodeText(body, encoding);
    std::string partial = destination + ".part";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    std::error_code ec;
    if (out)
        fs::rename(partial, destination, ec);
    if (!out || ec) {
        fs::remove(partial, ec);
        return KIVCONV_E_WRITE;
    }
    return S_OK;
}

HRESULT FromPdf(const std::string& pdf, const TaskDestination& dest, const JobContext& c,
                double from) {
    auto sub = [&](double share) { Report(c, from + (1.0 - from) * share); };
    if (dest.filetype == kPdf) {
        HRESULT hr = WritePdf(pdf, dest.filename, dest.options);
        sub(1);
        return hr;
    }
    if (dest.filetype == kTxt)
        return PdfToText(pdf, dest.filename, dest.options.textEncoding, c.stop, sub);
    if (IsImageTarget(dest.filetype)) {
        PageImageJob job;
        job.pdf = pdf;
        job.destination = dest.filename;
        job.target = dest.filetype;
        job.options = &dest.options;
        job.stop = c.stop;
        job.progress = sub;
        std::vector<std::string> written;
        return RenderPdfPages(job, written);
    }
    return KIVCONV_E_UNSUPPORTED;
}

HRESULT FromPictures(const TaskDocument& doc, const TaskDestination& dest, int index,
                     const JobContext& c) {
    if (IsImageTarget(dest.filetype)) {
        PageImageJob job;
        job.destination = dest.filename;
        job.target = dest.filetype;
        job.options = &dest.options;
        job.stop = c.stop;
        job.progress = [&](double share) { Report(c, share); };
        std::vector<std::string> written;
        return ConvertPictures(doc.filename, job, written);
    }
    const ConvertOptions& o = dest.options;
    if (!o.security && !o.watermark)
        return PicturesToPdf(doc.filename, dest.filename, c.stop,
                             [&](double share) { Report(c, share); });
    Scratch scratch(c, index);
    std::string plain = (fs::path(scratch.dir) / "pictures.pdf").string();
    HRESULT hr =
        PicturesToPdf(doc.filename, plain, c.stop, [&](double share) { Report(c, share * 0.8); });
    return FAILED(hr) ? hr : FromPdf(plain, dest, c, 0.8);
}

// XPS pages become PDF pages first, then go where PDF sources go.
HRESULT FromXps(const TaskDocument& doc, const TaskDestination& dest, int index,
                const JobContext& c) {
#if FOLIOPORT_HAVE_XPS
    const ConvertOptions& o = dest.options;
    const bool plain = dest.filetype == kPdf && !o.security && !o.watermark;
    Scratch scratch(c, index);
    const std::string pdf = (fs::path(scratch.dir) / "pages.pdf").string();
    HRESULT hr = XpsToPdf(doc.filename, pdf, c.stop,
                          [&](double share) { Report(c, share * (plain ? 0.95 : 0.5)); });
    if (FAILED(hr) || !plain)
        return FAILED(hr) ? hr : FromPdf(pdf, dest, c, 0.5);
    hr = PlaceFile(pdf, dest.filename);
    if (SUCCEEDED(hr))
        Report(c, 1.0);
    return hr;
#else
    (void)doc, (void)dest, (void)index, (void)c;
    return KIVCONV_E_NOENGINE;
#endif
}

} // namespace

HRESULT ConvertDestination(const TaskDocument& doc, const TaskDestination& dest, int index,
                           const JobContext& c) {
    std::error_code ec;
    if (!fs::is_regular_file(doc.filename, ec))
        return KIVCONV_E_SOURCE;
    LONG source = doc.filetype;
    if (dest.filetype == kExtract) {
        std::vector<std::string> written;
        return ExtractImages(
            doc.filename, source, dest.filename, c.stop, [&](double share) { Report(c, share); },
            written);
    }
    bool officeIn = IsOfficeSource(source) || source == kFb2 || IsWebSource(source);
    bool supported =
        (officeIn && (IsOfficeTarget(dest.filetype) || dest.filetype == kPdf ||
                      IsImageTarget(dest.filetype))) ||
        ((source == kPdf || source == kXps) &&
         (dest.filetype == kPdf || dest.filetype == kTxt || IsImageTarget(dest.filetype))) ||
        ((IsPictureSource(source) || IsPresentationSource(source)) &&
         (dest.filetype == kPdf || IsImageTarget(dest.filetype)));
    if (!supported)
        return KIVCONV_E_UNSUPPORTED;
    fs::path target(dest.filename);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);

    if (source == kPdf)
        return FromPdf(doc.filename, dest, c, 0.0);
    if (IsPictureSource(source))
        return FromPictures(doc, dest, index, c);
    if (source == kXps)
        return FromXps(doc, dest, index, c);

    Scratch scratch(c, index);
    Report(c, 0.05);
    // The engine reads a copy with a plain name whose extension names the format.
    std::string input;
    if (source == kFb2) {
#if FOLIOPORT_HAVE_FB2PORTER
        if (HRESULT hr = Fb2ToDocx(doc.filename, scratch.dir, input); FAILED(hr))
            return hr;
        source = kDocx;
        // The book's package already is the word-processing document asked for.
        if (dest.filetype == kDocx) {
            HRESULT hr = PlaceFile(input, dest.filename);
            if (SUCCEEDED(hr))
                Report(c, 1.0);
            return hr;
        }
#else
        return KIVCONV_E_NOENGINE;
#endif
    } else if (IsWebSource(source)) {
#if FOLIOPORT_HAVE_WEBDOC
        const webdoc::DocumentKind kind = source == kEpub   ? webdoc::DocumentKind::Epub
                                          : source == kMobi ? webdoc::DocumentKind::Mobi
                                                            : webdoc::DocumentKind::Mht;
        const webdoc::Status st = webdoc::ConvertFile(
            doc.filename, kind, (fs::path(scratch.dir) / "web").string(), &input);
        if (st == webdoc::Status::WriteFailed)
            return KIVCONV_E_WRITE;
        if (st != webdoc::Status::Ok)
            return KIVCONV_E_SOURCE;
        source = kHtml;
#else
        return KIVCONV_E_UNSUPPORTED;
#endif
    } else {
        input = (fs::path(scratch.dir) / ("source" + FormatExtension(source))).string();
        fs::copy_file(doc.filename, input, fs::copy_options::overwrite_existing, ec);
        if (ec)
            return KIVCONV_E_SOURCE;
    }
    Report(c, 0.1);

    bool viaPdf = dest.filetype == kPdf || IsImageTarget(dest.filetype);
    std::string written;
    HRESULT hr =
        OfficeConvert(input, source, viaPdf ? kPdf : dest.filetype, scratch.dir, c, written);
    if (FAILED(hr))
        return hr;
    Report(c, 0.7);
    if (viaPdf) {
        if (dest.filetype == kPdf && !dest.options.security && !dest.options.watermark)
            hr = PlaceFile(written, dest.filename);
        else
            return FromPdf(written, dest, c, 0.7);
    } else if (dest.filetype == kTxt) {
        hr = WriteText(written, dest.filename, dest.options.textEncoding);
    } else {
        hr = PlaceFile(written, dest.filename);
    }
    if (SUCCEEDED(hr))
        Report(c, 1.0);
    return hr;
}

} // namespace officeconv
