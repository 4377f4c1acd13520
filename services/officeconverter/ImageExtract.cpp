/*
 * Pulls the embedded pictures out of one document into separate files. ExtractImages checks the
 * source and the target folder, then hands PDFs to FromPdf and word-processing packages to
 * FromPackage. Both walk the document in order, ask NextName for a free name, record it in the
 * shared `written` list and only then create the file. That order matters: when an extractor
 * fails, ExtractImages deletes what the list names and empties it, so a failed run leaves no
 * pictures behind. Pictures whose encoding is not handled are skipped without an error.
 */
#include "services/officeconverter/ImageExtract.h"

#include "platform/text/Text.h"
#include "services/interfaces/OfficeConverter.h"

#include <QImage>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace officeconv {

namespace {

// The stream state is read after close(), because buffered bytes may reach the disk only then and
// a full disk would otherwise go unnoticed.
bool WriteBytes(const std::string& path, const unsigned char* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}

// The next free name: pictures of two documents with one stem never overwrite each other.
std::string NextName(const std::string& folder, const std::string& stem, int& n,
                     const std::string& ext) {
    // The caller raises `n` before each call, and the loop raises it further past taken names.
    // With a_1.png and a_2.png present, n = 1 ends at 3 and the next picture starts at 4.
    for (;;) {
        fs::path path = fs::path(folder) / (stem + "_" + std::to_string(n) + ext);
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link also counts as taken. A path
        // that cannot be examined counts as free, which ends the loop and leaves the failure to
        // the write.
        if (!fs::exists(fs::symlink_status(path, ec)))
            return path.string();
        ++n;
    }
}

// A one-element array means the same as a bare name. A longer chain answers false, because its raw
// bytes carry an outer encoding: [/FlateDecode /DCTDecode] is deflated data, not a JPEG file.
bool HasFilter(QPDFObjectHandle dict, const std::string& name) {
    QPDFObjectHandle f = dict.getKey("/Filter");
    if (f.isName())
        return f.getName() == name;
    if (f.isArray() && f.getArrayNItems() == 1 && f.getArrayItem(0).isName())
        return f.getArrayItem(0).getName() == name;
    return false;
}

// Components of a colour space we can lay out as pixels: 1 grey, 3 RGB; 0 for others.
int Components(QPDFObjectHandle cs) {
    if (cs.isName()) {
        if (cs.getName() == "/DeviceGray")
            return 1;
        if (cs.getName() == "/DeviceRGB")
            return 3;
        return 0;
    }
    if (cs.isArray() && cs.getArrayNItems() == 2 && cs.getArrayItem(0).isName() &&
        cs.getArrayItem(0).getName() == "/ICCBased") {
        // An ICC profile stream states its component count in /N. CMYK has 4 and falls through to
        // 0, like indexed and other array spaces.
        QPDFObjectHandle n = cs.getArrayItem(1).getDict().getKey("/N");
        if (n.isInteger() && (n.getIntValue() == 1 || n.getIntValue() == 3))
            return static_cast<int>(n.getIntValue());
    }
    return 0;
}

HRESULT FromPdf(const std::string& source, const std::string& folder, const std::string& stem,
                const std::atomic<bool>* stop, const ProgressFn& progress,
                std::vector<std::string>& written) {
    QPDF pdf;
    try {
        pdf.processFile(source.c_str());
    } catch (const QPDFExc& e) {
        return e.getErrorCode() == qpdf_e_password ? KIVCONV_E_PASSWORD : KIVCONV_E_SOURCE;
    } catch (const std::exception&) {
        return KIVCONV_E_SOURCE;
    }
    try {
        auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
        // Object ids already handled: a logo used on forty pages is one object and is written
        // once.
        std::set<QPDFObjGen> seen;
        int n = 0;
        for (size_t p = 0; p < pages.size(); ++p) {
            if (stop && stop->load())
                return KIVCONV_E_STOPPED;
            for (auto& [name, image] : pages[p].getImages()) {
                if (!seen.insert(image.getObjGen()).second)
                    continue;
                QPDFObjectHandle dict = image.getDict();
                if (HasFilter(dict, "/DCTDecode")) {
                    // /DCTDecode data is a complete JPEG file, so the stored bytes are copied
                    // undecoded and lose no quality.
                    auto raw = image.getRawStreamData();
                    std::string path = NextName(folder, stem, ++n, ".jpg");
                    written.push_back(path);
                    if (!WriteBytes(path, raw->getBuffer(), raw->getSize()))
                        return KIVCONV_E_WRITE;
                    continue;
                }
                int comps = Components(dict.getKey("/ColorSpace"));
                QPDFObjectHandle bpc = dict.getKey("/BitsPerComponent");
                QPDFObjectHandle w = dict.getKey("/Width"), h = dict.getKey("/Height");
                if (!comps || !bpc.isInteger() || bpc.getIntValue() != 8 || !w.isInteger() ||
                    !h.isInteger())
                    continue; // a layout we do not decode
                long long width = w.getIntValue(), height = h.getIntValue();
                // The bound also keeps later arithmetic in range: 30000 x 3 x 30000 is 2.7 billion
                // bytes, too much for a 32-bit int but not for a 64-bit size_t.
                if (width <= 0 || height <= 0 || width > 30000 || height > 30000)
                    continue;
                std::shared_ptr<Buffer> data;
                try {
                    data = image.getStreamData(qpdf_dl_generalized);
                } catch (const std::exception&) {
                    continue; // a filter qpdf cannot undo
                }
                size_t stride = static_cast<size_t>(width) * comps;
                // QImage reads `height` rows of `stride` bytes from this buffer without knowing
                // its length, so short data has to be refused here.
                if (data->getSize() < stride * static_cast<size_t>(height))
                    continue;
                // PDF rows are packed, whereas QImage by default expects rows padded to four
                // bytes: a 10-pixel RGB row is 30 bytes, not 32. Hence the explicit stride.
                QImage picture(data->getBuffer(), static_cast<int>(width), static_cast<int>(height),
                               static_cast<qsizetype>(stride),
                               comps == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
                std::string path = NextName(folder, stem, ++n, ".png");
                written.push_back(path);
                if (!picture.copy().save(QString::fromStdString(path), "PNG"))
                    return KIVCONV_E_WRITE;
            }
            if (progress)
                progress(double(p + 1) / pages.size());
        }
    } catch (const std::exception&) {
        return KIVCONV_E_ENGINE;
    }
    return S_OK;
}

// Word-processing packages keep their pictures as parts under a media folder.
HRESULT FromPackage(const std::string& source, const std::string& folder, const std::string& stem,
                    const std::atomic<bool>* stop, const ProgressFn& progress,
                    std::vector<std::string>& written) {
    int err = 0;
    zip_t* za = zip_open(source.c_str(), ZIP_RDONLY, &err);
    if (!za)
        return KIVCONV_E_SOURCE;
    HRESULT hr = S_OK;
    zip_int64_t count = zip_get_num_entries(za, 0);
    int n = 0;
    for (zip_int64_t i = 0; i < count && SUCCEEDED(hr); ++i) {
        if (stop && stop->load()) {
            hr = KIVCONV_E_STOPPED;
            break;
        }
        const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        std::string name = raw ? raw : "";
        std::string lower = text::AsciiLower(name);
        bool media = lower.rfind("word/media/", 0) == 0 || lower.rfind("pictures/", 0) == 0;
        std::string ext = text::AsciiLower(fs::path(name).extension().string());
        static const char* kPictures[] = {".png", ".jpg",  ".jpeg", ".gif", ".bmp",
                                          ".tif", ".tiff", ".emf",  ".wmf", ".svg"};
        if (!media ||
            std::find(std::begin(kPictures), std::end(kPictures), ext) == std::end(kPictures))
            continue;
        zip_stat_t st;
        // The declared size decides the allocation below, so entries above 512 MiB are passed over
        // before any memory is taken.
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || st.size > (512u << 20))
            continue;
        std::vector<unsigned char> bytes(st.size);
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!f)
            continue;
        zip_int64_t got = zip_fread(f, bytes.data(), bytes.size());
        zip_fclose(f);
        // A short or failed read marks a damaged part; it is skipped and the rest of the package
        // still yields its pictures.
        if (got != static_cast<zip_int64_t>(bytes.size()))
            continue;
        // The part's own extension; the name inside the package is never used as a path.
        std::string path = NextName(folder, stem, ++n, ext);
        written.push_back(path);
        if (!WriteBytes(path, bytes.data(), bytes.size()))
            hr = KIVCONV_E_WRITE;
        if (progress)
            progress(double(i + 1) / count);
    }
    // Reached on each way out of the loop, which is why failures set `hr` instead of returning.
    // Nothing was changed, so the archive is discarded, not written.
    zip_discard(za);
    return hr;
}

} // namespace

HRESULT ExtractImages(const std::string& source, LONG sourceType, const std::string& folder,
                      const std::atomic<bool>* stop, const ProgressFn& progress,
                      std::vector<std::string>& written) {
    written.clear();
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        return KIVCONV_E_SOURCE;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec))
        return KIVCONV_E_WRITE;
    std::string stem = fs::path(source).stem().string();
    HRESULT hr = KIVCONV_E_UNSUPPORTED;
    if (sourceType == kPdf)
        hr = LooksLikePdf(source) ? FromPdf(source, folder, stem, stop, progress, written)
                                  : KIVCONV_E_SOURCE;
    else if (sourceType == kDocx || sourceType == kOdt)
        hr = FromPackage(source, folder, stem, stop, progress, written);
    if (FAILED(hr)) {
        for (auto& f : written)
            fs::remove(f, ec);
        written.clear();
    }
    return hr;
}

} // namespace officeconv
