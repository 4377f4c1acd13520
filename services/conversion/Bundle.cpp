#include "services/conversion/Bundle.h"

#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "services/interfaces/FB2Converter.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace conversion {

namespace {

bool Compressed(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}

} // namespace

bool ZipFolder(const std::string& folder, const std::string& archive) {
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
        const zip_int64_t index =
            !ec && src ? zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        ok = index >= 0;
        if (!ok && src)
            zip_source_free(src);
        // Pictures are compressed already; markup this repetitive shrinks at the fastest level
        // nearly as far as at the best, in a fraction of the time.
        if (ok)
            ok = Compressed(file) ? zip_set_file_compression(za, index, ZIP_CM_STORE, 0) == 0
                                  : zip_set_file_compression(za, index, ZIP_CM_DEFLATE, 1) == 0;
    }
    if (!ok) {
        zip_discard(za);
        return false;
    }
    return zip_close(za) == 0;
}

bool BookConverterAvailable() {
    com::ComPtr<IFB2File> book;
    return SUCCEEDED(com::CreateInstance(CLSID_CFB2File, book, nullptr, CLSCTX_INPROC_SERVER));
}

BookStatus Fb2ToDocx(const std::string& book, const std::string& workDir, std::string& docx) {
    com::ComPtr<IFB2File> converter;
    if (FAILED(com::CreateInstance(CLSID_CFB2File, converter, nullptr, CLSCTX_INPROC_SERVER)) ||
        !converter)
        return BookStatus::NoEngine;
    const fs::path folder = fs::path(workDir) / "book";
    std::error_code ec;
    fs::create_directories(folder, ec);
    com::Bstr src(book), dst(folder.string()), options(std::string_view("<Options/>"));
    // The library answers S_FALSE when the book cannot be converted: only S_OK is success.
    if (converter->LoadFromFile(src.Get(), dst.Get(), options.Get()) != S_OK ||
        !fs::exists(folder / "word" / "document.xml", ec))
        return BookStatus::Failed;
    docx = (fs::path(workDir) / "book.docx").string();
    return ZipFolder(folder.string(), docx) ? BookStatus::Ok : BookStatus::WriteFailed;
}

} // namespace conversion
