#include "services/conversion/Bundle.h"

#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "services/interfaces/FB2Converter.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace conversion {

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

namespace {

// Hands the caller's stop flag to the converter while it runs on the caller's thread: the
// converter reads its own flag, set through its "Stop" parameter.
class StopRelay {
public:
    StopRelay(IFB2File* converter, const std::atomic<bool>* stop) {
        if (!stop)
            return;
        thread_ = std::thread([this, converter, stop] {
            std::unique_lock lock(m_);
            while (!done_) {
                if (stop->load()) {
                    lock.unlock();
                    converter->SetAdditionalParam(com::Bstr(u"Stop").Get(), com::Variant(true));
                    return;
                }
                cv_.wait_for(lock, std::chrono::milliseconds(20));
            }
        });
    }
    ~StopRelay() {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    StopRelay(const StopRelay&) = delete;
    StopRelay& operator=(const StopRelay&) = delete;

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace

bool BookConverterAvailable() {
    com::ComPtr<IFB2File> book;
    return SUCCEEDED(com::CreateInstance(CLSID_CFB2File, book, nullptr, CLSCTX_INPROC_SERVER));
}

BookStatus Fb2ToDocx(const std::string& book, const std::string& workDir, std::string& docx,
                     const std::atomic<bool>* stop) {
    com::ComPtr<IFB2File> converter;
    if (FAILED(com::CreateInstance(CLSID_CFB2File, converter, nullptr, CLSCTX_INPROC_SERVER)) ||
        !converter)
        return BookStatus::NoEngine;
    const fs::path folder = fs::path(workDir) / "book";
    std::error_code ec;
    fs::create_directories(folder, ec);
    com::Bstr src(book), dst(folder.string()), options(std::string_view("<Options/>"));
    HRESULT hr = S_FALSE;
    {
        StopRelay relay(converter.Get(), stop);
        hr = converter->LoadFromFile(src.Get(), dst.Get(), options.Get());
    }
    if (hr == FB2_E_TOOLARGE)
        return BookStatus::TooLarge;
    if (hr == E_ABORT || (stop && stop->load()))
        return BookStatus::Stopped;
    // The library answers S_FALSE when the book cannot be converted: only S_OK is success.
    if (hr != S_OK || !fs::exists(folder / "word" / "document.xml", ec))
        return BookStatus::Failed;
    docx = (fs::path(workDir) / "book.docx").string();
    return ZipFolder(folder.string(), docx) ? BookStatus::Ok : BookStatus::WriteFailed;
}

} // namespace conversion
