/*
 * Turns a book and a template archive into the parts of a document package. Both ConvertBook
 * overloads check the folder with PackageFolder and pass on to Convert; they differ only in where
 * the parts go. Convert copies its inputs into a WorkFolder and has the template unpacked there.
 * Metadata then parses the book, Package reads the template, ReadFictionBook carries one into the
 * other, and the package is written to the output. Most failures end as S_FALSE, and the work
 * folder goes on each way out.
 */
#include "fb2porter/Converter.h"

#include "fb2porter/File.h"
#include "fb2porter/Metadata.h"
#include "fb2porter/Package.h"
#include "fb2porter/ReadFictionBook.h"
#include "platform/text/Text.h"
#include "services/interfaces/FB2Converter.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace FB2Converter {

namespace fs = std::filesystem;

namespace {

// A work folder that this conversion made; removed with everything below it, links
// removed as links, never followed.
class WorkFolder {
public:
    explicit WorkFolder(const std::string& parent) {
        std::string pattern = parent + "/.fb2porter-XXXXXX";
        // mkdtemp writes the chosen name into its argument, so it gets a writable, null-terminated
        // copy. If it fails, path_ stays empty, which Ok reports and the destructor takes as
        // nothing to remove.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()))
            path_ = buf.data();
    }
    ~WorkFolder() {
        if (!path_.empty()) {
            std::error_code ec;
            fs::remove_all(path_, ec);
        }
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    bool Ok() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

bool CopyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

bool WriteBytes(const std::string& path, std::span<const uint8_t> bytes) {
    // O_EXCL makes the call fail if the file already exists, so nothing is overwritten; mode 0600
    // limits the file to its owner.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from the count already done.
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(w);
    }
    // Some write errors show up only on close, so its result counts too.
    return ::close(fd) == 0;
}

bool Readable(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    // Opening the file tests the permission, which the file type alone does not tell.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

bool ParseGenerateContent(std::u16string_view optionsXml) {
    try {
        IXMLDOMDocumentPtr options = NewDocument();
        if (!options->loadXML(optionsXml))
            return false;
        IXMLDOMElementPtr node =
            options->selectSingleNode(std::string_view("Options/FB2Options/GenerateContent"));
        if (!node)
            return false;
        auto value = node->getAttribute(std::string_view("val"));
        if (!value)
            return false;
        // "FALSE" is lowered to "false" and turns contents off; "1", "no" and an empty value all
        // leave them on.
        std::u16string lowered = text::AsciiLower(*value);
        return !(lowered == u"0" || lowered == u"false");
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// `dst` is absolute and without a trailing slash; the work folder goes inside it.
HRESULT Convert(const std::string& source, const std::string& dst, std::u16string_view optionsXml,
                std::span<const uint8_t> templateArchive, const ExtractArchiveFn& extract,
                std::u16string& metadata, PackageOutput& output, const std::atomic<bool>* stop) {
    bool generateContents = ParseGenerateContent(optionsXml);
    ::mkdir(dst.c_str(), 0755);
    if (!Readable(source)) {
        metadata.clear();
        return S_FALSE;
    }

    // Declared before the reader and the package, so it is destroyed after them and the folder
    // outlives both.
    WorkFolder work(dst);
    if (!work.Ok())
        return S_FALSE;
    std::string bookFolder = work.Path() + "/FB2";
    std::string origin = work.Path() + "/Origin";
    ::mkdir(bookFolder.c_str(), 0700);
    ::mkdir(origin.c_str(), 0700);
    std::string bookCopy = bookFolder + "/1";
    if (!CopyFile(source, bookCopy)) {
        metadata.clear();
        return S_FALSE;
    }

    std::string archive = origin + "/origin.docx";
    if (templateArchive.empty() || !WriteBytes(archive, templateArchive))
        return S_FALSE;
    // An empty function counts as a failed extraction. The archive is deleted whatever the answer,
    // so it is gone from the template's folder before Package reads it.
    HRESULT extracted = extract ? extract(archive, origin) : E_FAIL;
    ::unlink(archive.c_str());
    if (FAILED(extracted))
        return S_FALSE;
    // The template may carry no folder entries; pictures go here.
    ::mkdir((origin + "/word").c_str(), 0700);
    ::mkdir((origin + "/word/media").c_str(), 0700);

    try {
        Metadata reader;
        Package package(origin, true, generateContents);
        package.GetDocument().SetStopFlag(stop);
        ReadFictionBook walker(generateContents);
        bool parsed = reader.Build(bookCopy);
        // The text is handed over before the parse result is checked, so the caller gets what the
        // reader holds even when the book is rejected.
        metadata = reader.Text();
        if (!parsed)
            return S_FALSE;
        if (!package.Read())
            return S_FALSE;
        walker.Walk(reader, package);
        // The package holds its own nodes and the pictures' bytes: the book's tree goes
        // before the package is written, which is when memory use peaks.
        reader.ReleaseDom();
        package.Write(output);
        // The footer is copied from the work folder, so this must happen before Convert returns
        // and that folder is removed.
        output.CopyPart("/word/footer1.xml", origin + "/word/footer1.xml");
    } catch (const BookTooLarge&) {
        // The two specific handlers must come before the catch-all, which would otherwise turn
        // their codes into S_FALSE.
        return FB2_E_TOOLARGE;
    } catch (const ConversionStopped&) {
        return E_ABORT;
    } catch (...) {
        return S_FALSE;
    }
    return S_OK;
}

// An empty destination would mean the file-system root, a relative one the caller's current
// folder: neither is a package folder anyone asked for. Empty when refused.
std::string PackageFolder(const std::string& destination) {
    if (destination.empty() || destination.front() != '/')
        return {};
    std::string dst = destination;
    // "/out//" becomes "/out"; the size test keeps "/" itself from shrinking to an empty string,
    // which means refused.
    while (dst.size() > 1 && dst.back() == '/')
        dst.pop_back();
    return dst;
}

} // namespace

HRESULT ConvertBook(const std::string& source, const std::string& destination,
                    std::u16string_view optionsXml, std::span<const uint8_t> templateArchive,
                    const ExtractArchiveFn& extract, std::u16string& metadata,
                    const std::atomic<bool>* stop) {
    std::string dst = PackageFolder(destination);
    if (dst.empty())
        return S_FALSE;
    FolderOutput output(dst);
    return Convert(source, dst, optionsXml, templateArchive, extract, metadata, output, stop);
}

HRESULT ConvertBook(const std::string& source, const std::string& workParent,
                    std::u16string_view optionsXml, std::span<const uint8_t> templateArchive,
                    const ExtractArchiveFn& extract, std::u16string& metadata,
                    PackageOutput& output, const std::atomic<bool>* stop) {
    std::string dst = PackageFolder(workParent);
    if (dst.empty())
        return S_FALSE;
    return Convert(source, dst, optionsXml, templateArchive, extract, metadata, output, stop);
}

} // namespace FB2Converter
