/*
 * Writes and edits zip packages with libzip, and turns a FictionBook into a DOCX. For the latter
 * the converter fills a folder with the package's parts while a StopRelay watches the caller's
 * stop flag from a second thread, and ZipFolder then packs that folder. FillBookTitle stands apart
 * from that path and swaps the markup entries of an existing EPUB. Both archive writers only queue
 * their changes: zip_close puts them on disk, and zip_discard drops them all when a step fails.
 */
#include "services/conversion/Bundle.h"

#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "services/interfaces/FB2Converter.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace conversion {

namespace {

// Covers what element text needs. Quotes pass unchanged, so the result does not suit attribute
// values.
std::string EscapeXml(const std::string& s) {
    std::string out;
    for (char c : s)
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return out;
}

// Replaces the text of every <tag>stand-in</tag> (or empty <tag/>, <tag></tag>) by `value`.
bool FillElement(std::string& xml, const std::string& tag, const std::string& standIn,
                 const std::string& value) {
    if (value.empty())
        return false;
    bool changed = false;
    // Matching is literal: an element that carries attributes or holds any other text stays as it
    // is.
    for (const std::string& from : {"<" + tag + ">" + standIn + "</" + tag + ">",
                                    "<" + tag + "></" + tag + ">", "<" + tag + "/>"})
        for (size_t i; (i = xml.find(from)) != std::string::npos; changed = true)
            xml.replace(i, from.size(), "<" + tag + ">" + EscapeXml(value) + "</" + tag + ">");
    return changed;
}

bool Compressed(const fs::path& file) {
    std::string ext = file.extension().string();
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}

} // namespace

bool FillBookTitle(const std::string& epub, const std::string& title, const std::string& author) {
    int err = 0;
    zip_t* za = zip_open(epub.c_str(), 0, &err);
    if (!za)
        return false;
    bool ok = true;
    std::vector<std::string> keep; // the new texts live until the archive is written
    // libzip keeps pointers into these strings, because zip_source_buffer does not copy. At most
    // one string is added per entry, so reserving the entry count rules out a reallocation that
    // would move short strings and leave those pointers dangling. The max keeps a negative count
    // from turning into a huge size.
    keep.reserve(static_cast<size_t>(std::max<zip_int64_t>(zip_get_num_entries(za, 0), 0)));
    for (zip_int64_t i = 0; ok && i < zip_get_num_entries(za, 0); ++i) {
        const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        const std::string name = raw ? raw : "";
        const bool opf = name.ends_with(".opf"), ncx = name.ends_with(".ncx");
        if (!opf && !ncx)
            continue;
        zip_stat_t st;
        // An entry above 16 MiB (16777216 bytes) fails the whole call, not just this entry, and
        // the archive on disk stays as it was. The check comes before the buffer is sized from
        // st.size.
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            st.size > (16u << 20)) {
            ok = false;
            break;
        }
        std::string xml(static_cast<size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        // A short read counts as failure, since writing back a cut document would damage the book.
        ok = f && zip_fread(f, xml.data(), st.size) == static_cast<zip_int64_t>(st.size);
        if (f)
            zip_fclose(f);
        if (!ok)
            break;
        bool changed = false;
        if (opf) {
            // The |= evaluates both calls, so the author is filled in whether or not the title
            // changed.
            changed |= FillElement(xml, "dc:title", "Unknown Title", title);
            changed |= FillElement(xml, "dc:creator", "Unknown Author", author);
        } else if (!title.empty()) {
            for (const std::string standIn :
                 {"<docTitle><text/></docTitle>", "<docTitle><text></text></docTitle>",
                  "<docTitle><text>Unknown Title</text></docTitle>"})
                for (size_t at; (at = xml.find(standIn)) != std::string::npos; changed = true)
                    xml.replace(at, standIn.size(),
                                "<docTitle><text>" + EscapeXml(title) + "</text></docTitle>");
        }
        if (!changed)
            continue;
        // Moved into `keep` before the source is made, so that the source points at the string
        // that lasts and not at the loop's local one.
        keep.push_back(std::move(xml));
        zip_source_t* src = zip_source_buffer(za, keep.back().data(), keep.back().size(), 0);
        ok = src && zip_file_replace(za, static_cast<zip_uint64_t>(i), src, 0) == 0;
        // A successful zip_file_replace takes over the source; after a failure it still belongs to
        // this function and has to be freed here.
        if (!ok && src)
            zip_source_free(src);
    }
    if (!ok) {
        zip_discard(za);
        return false;
    }
    return zip_close(za) == 0;
}

bool ZipFolder(const std::string& folder, const std::string& archive) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    std::vector<fs::path> files;
    std::error_code ec;
    // A listing error ends the loop and stays in `ec`, which the check on `ok` below turns into
    // failure. is_regular_file follows links, hence the separate is_symlink test.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            files.push_back(it->path());
    // The stable form leaves the remaining files in the order they were listed.
    std::stable_partition(files.begin(), files.end(),
                          [](const fs::path& p) { return p.filename() == "[Content_Types].xml"; });
    // A folder without files is a failure, so no empty package is reported as written.
    bool ok = !ec && !files.empty();
    for (const fs::path& file : files) {
        if (!ok)
            break;
        // Entry names are relative with forward slashes: for folder /t/book, the file
        // /t/book/word/document.xml becomes word/document.xml.
        const std::string name = fs::relative(file, folder, ec).generic_string();
        // Offset 0 and length -1 mean the whole file. Its bytes are read when the archive is
        // closed, so the folder must stay unchanged until then.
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

namespace {

// Hands the caller's stop flag to the converter while it runs on the caller's thread: the
// converter reads its own flag, set through its "Stop" parameter.
class StopRelay {
public:
    // Without a stop flag no thread is started, and the destructor finds nothing to join.
    StopRelay(IFB2File* converter, const std::atomic<bool>* stop) {
        if (!stop)
            return;
        thread_ = std::thread([this, converter, stop] {
            std::unique_lock lock(m_);
            while (!done_) {
                if (stop->load()) {
                    // The lock is released before calling the converter, so the destructor can set
                    // `done_` without waiting for that call. The join still waits for it.
                    lock.unlock();
                    converter->SetAdditionalParam(com::Bstr(u"Stop").Get(), com::Variant(true));
                    return;
                }
                // Nothing signals a change of the caller's atomic, so it is polled every 20 ms;
                // the condition variable only lets the destructor cut the wait short.
                cv_.wait_for(lock, std::chrono::milliseconds(20));
            }
        });
    }
    // Joining here guarantees that the thread no longer uses the converter pointer or these
    // members once the relay is gone.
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
    // Guarded by `m_`.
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
        // The inner scope ends the relay as soon as the load returns, before the result is judged.
        StopRelay relay(converter.Get(), stop);
        hr = converter->LoadFromFile(src.Get(), dst.Get(), options.Get());
    }
    if (hr == FB2_E_TOOLARGE)
        return BookStatus::TooLarge;
    // The flag is checked even after a successful load, so a stop that came too late for the
    // converter still reports Stopped. TooLarge is tested first and wins over it.
    if (hr == E_ABORT || (stop && stop->load()))
        return BookStatus::Stopped;
    // The library answers S_FALSE when the book cannot be converted: only S_OK is success.
    if (hr != S_OK || !fs::exists(folder / "word" / "document.xml", ec))
        return BookStatus::Failed;
    // Set before zipping, so the caller also gets the path on WriteFailed; the earlier returns
    // leave `docx` untouched.
    docx = (fs::path(workDir) / "book.docx").string();
    return ZipFolder(folder.string(), docx) ? BookStatus::Ok : BookStatus::WriteFailed;
}

} // namespace conversion
