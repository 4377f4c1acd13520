/*
 * Works out one KIV_FMT_* code from a document's bytes, whether they lie in a file or in memory.
 * Both entry points wrap their input in a Source and pass it to Classify, which reads the head and
 * tries signatures in a fixed order. Zip packages and compound files are containers shared by
 * several formats, so they go on to routines that read further through the same Source; what
 * matches no signature is judged as text. libzip is bound at the first zip signature, and its
 * function table is shared by later calls.
 */
#include "services/officefile/FormatDetect.h"

#include "services/interfaces/OfficeFile.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace officefile {
namespace {

constexpr size_t kHeadSize = 64 * 1024;

// libzip, with OpenSSL's crypto beneath it, is loaded only when a file starts like a zip
// package: it is a large part of loading the module, and most documents opened are no package.
struct ZipLibrary {
    decltype(&zip_open) open = nullptr;
    decltype(&zip_error_init) errorInit = nullptr;
    decltype(&zip_error_fini) errorFini = nullptr;
    decltype(&zip_source_buffer_create) sourceBufferCreate = nullptr;
    decltype(&zip_source_free) sourceFree = nullptr;
    decltype(&zip_open_from_source) openFromSource = nullptr;
    decltype(&zip_discard) discard = nullptr;
    decltype(&zip_name_locate) nameLocate = nullptr;
    decltype(&zip_fopen_index) fopenIndex = nullptr;
    decltype(&zip_fread) fread = nullptr;
    decltype(&zip_fclose) fclose = nullptr;
    decltype(&zip_get_num_entries) getNumEntries = nullptr;
    decltype(&zip_get_name) getName = nullptr;
};

// Null, after saying why on the error stream, when libzip cannot be loaded: packages are then
// not told apart.
const ZipLibrary* Zip() {
    // The function-local static runs the lambda once, even when threads arrive together. A failure
    // is kept like a success: no second load is tried.
    static const ZipLibrary* const zip = []() -> const ZipLibrary* {
        void* lib = ::dlopen(OFFICEFILE_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        static ZipLibrary z;
        bool ok = lib != nullptr;
        // Once one lookup fails, ok stays false and the remaining pointers become null without
        // calling dlsym, so a failed dlopen needs no branch of its own. remove_reference_t is
        // needed because fn is a reference and the cast must name the pointer type itself.
        auto get = [&](auto& fn, const char* name) {
            fn = ok ? reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name))
                    : nullptr;
            ok = fn != nullptr;
        };
        get(z.open, "zip_open");
        get(z.errorInit, "zip_error_init");
        get(z.errorFini, "zip_error_fini");
        get(z.sourceBufferCreate, "zip_source_buffer_create");
        get(z.sourceFree, "zip_source_free");
        get(z.openFromSource, "zip_open_from_source");
        get(z.discard, "zip_discard");
        get(z.nameLocate, "zip_name_locate");
        get(z.fopenIndex, "zip_fopen_index");
        get(z.fread, "zip_fread");
        get(z.fclose, "zip_fclose");
        get(z.getNumEntries, "zip_get_num_entries");
        get(z.getName, "zip_get_name");
        if (!ok) {
            const char* why = lib ? "a function is missing" : ::dlerror();
            std::fprintf(stderr, "officefile: no zip packages: %s: %s\n", OFFICEFILE_LIBZIP_SONAME,
                         why ? why : "cannot be loaded");
        }
        return ok ? &z : nullptr;
    }();
    return zip;
}

// Random access to the bytes being examined: a file or a buffer.
class Source {
public:
    virtual ~Source() = default;
    virtual uint64_t Size() const = 0;
    // Exactly `len` bytes at `offset`, or false.
    virtual bool Read(uint64_t offset, size_t len, uint8_t* out) const = 0;
    // Null when the bytes do not open as an archive. The caller closes the result with z.discard
    // while this Source is alive, because a BufferSource's archive reads the span's memory
    // directly.
    virtual zip_t* OpenZip(const ZipLibrary& z) const = 0;
};

class FileSource final : public Source {
public:
    // The descriptor is borrowed: DetectFormatOfFile opens and closes it. The path is kept as well
    // because OpenZip lets libzip open the file by name.
    FileSource(int fd, uint64_t size, std::string path)
        : fd_(fd), size_(size), path_(std::move(path)) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, size_t len, uint8_t* out) const override {
        // Testing offset first keeps size_ - offset from wrapping below zero, and subtracting
        // avoids the overflow that offset + len could have. With size 1000 and offset 900, a len
        // of 100 passes and 101 fails.
        if (offset > size_ || len > size_ - offset)
            return false;
        size_t done = 0;
        // pread may return fewer bytes than asked, so the loop goes on until len is reached; 0
        // means the file ended early and counts as failure.
        while (done < len) {
            ssize_t n = ::pread(fd_, out + done, len - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    zip_t* OpenZip(const ZipLibrary& z) const override {
        int err = 0;
        return z.open(path_.c_str(), ZIP_RDONLY, &err);
    }

private:
    int fd_;
    uint64_t size_;
    std::string path_;
};

class BufferSource final : public Source {
public:
    explicit BufferSource(std::span<const uint8_t> data) : data_(data) {}
    uint64_t Size() const override { return data_.size(); }
    bool Read(uint64_t offset, size_t len, uint8_t* out) const override {
        if (offset > data_.size() || len > data_.size() - offset)
            return false;
        std::memcpy(out, data_.data() + offset, len);
        return true;
    }
    zip_t* OpenZip(const ZipLibrary& z) const override {
        zip_error_t error;
        z.errorInit(&error);
        zip_source_t* src = z.sourceBufferCreate(data_.data(), data_.size(), 0, &error);
        zip_t* za = src ? z.openFromSource(src, ZIP_RDONLY, &error) : nullptr;
        // A successful zip_open_from_source takes over the source; after a failure it still
        // belongs to this function and has to be freed here.
        if (!za && src)
            z.sourceFree(src);
        z.errorFini(&error);
        return za;
    }

private:
    std::span<const uint8_t> data_;
};

bool StartsWith(std::span<const uint8_t> d, std::string_view sig, size_t at = 0) {
    return d.size() >= at + sig.size() && std::memcmp(d.data() + at, sig.data(), sig.size()) == 0;
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// ---- zip packages ---------------------------------------------------------------------------

LONG ClassifyZip(const Source& src) {
    const ZipLibrary* z = Zip();
    zip_t* za = z ? src.OpenZip(*z) : nullptr;
    if (!za)
        return KIV_FMT_UNKNOWN;
    std::unique_ptr<zip_t, decltype(z->discard)> guard(za, z->discard);
    auto has = [&](const char* name) { return z->nameLocate(za, name, ZIP_FL_NOCASE) >= 0; };

    // OpenDocument and EPUB packages state their type in a member called mimetype, so it is asked
    // first. An unlisted type does not end the search: the member names below still get their
    // turn.
    zip_int64_t mimeIndex = z->nameLocate(za, "mimetype", 0);
    if (mimeIndex >= 0) {
        char buf[128] = {};
        zip_file_t* f = z->fopenIndex(za, static_cast<zip_uint64_t>(mimeIndex), 0);
        zip_int64_t n = f ? z->fread(f, buf, sizeof buf - 1) : -1;
        if (f)
            z->fclose(f);
        std::string_view mime(buf, n > 0 ? static_cast<size_t>(n) : 0);
        while (!mime.empty() && std::isspace(static_cast<unsigned char>(mime.back())))
            mime.remove_suffix(1);
        if (mime == "application/vnd.oasis.opendocument.text" ||
            mime == "application/vnd.oasis.opendocument.text-template")
            return KIV_FMT_ODT;
        if (mime == "application/vnd.oasis.opendocument.presentation" ||
            mime == "application/vnd.oasis.opendocument.presentation-template")
            return KIV_FMT_ODP;
        if (mime == "application/epub+zip")
            return KIV_FMT_EPUB;
    }
    if (has("word/document.xml"))
        return KIV_FMT_DOCX;
    if (has("ppt/presentation.xml"))
        return KIV_FMT_PPTX;
    if (has("xl/workbook.xml"))
        return KIV_FMT_XLSX;
    // The document sequence of an XPS package is recognised by its ending, not by a fixed name, so
    // the members are searched one by one. The cap bounds the time spent on an archive with a huge
    // directory.
    zip_int64_t count = z->getNumEntries(za, 0);
    for (zip_int64_t i = 0; i < count && i < 100000; ++i) {
        const char* name = z->getName(za, static_cast<zip_uint64_t>(i), 0);
        if (!name)
            continue;
        std::string_view n(name);
        if (n.size() >= 6 && n.substr(n.size() - 6) == ".fdseq")
            return KIV_FMT_XPS;
    }
    return KIV_FMT_UNKNOWN;
}

// ---- compound files -------------------------------------------------------------------------

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;

// Follows the directory's chain through the allocation table and decides by the stream names
// found. Sector n starts at (n + 1) * sectorSize because the header takes the first place: with
// 512-byte sectors, sector 0 is at 512 and sector 3 at 2048.
LONG ClassifyCompoundFile(const Source& src) {
    uint8_t header[512];
    if (!src.Read(0, sizeof header, header))
        return KIV_FMT_UNKNOWN;
    const unsigned shift = Le16(header + 0x1E);
    // The sector size is stored as a power of two: 9 gives 512 bytes and 12 gives 4096. Other
    // values are refused before they are used in a shift.
    if (shift != 9 && shift != 12)
        return KIV_FMT_UNKNOWN;
    const uint32_t sectorSize = 1u << shift;
    // Upper bound for both chain walks below: a chain longer than the file has sectors must loop
    // back on itself, and the guards end it.
    const uint64_t maxSectors = src.Size() / sectorSize + 1;

    // Sectors holding the allocation table: 109 in the header, the rest in a chain.
    std::vector<uint32_t> fatSectors;
    const uint32_t fatCount = Le32(header + 0x2C);
    // The header's list fills it to the end: 76 + 109 * 4 = 512.
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(Le32(header + 0x4C + 4 * i));
    uint32_t difat = Le32(header + 0x44);
    std::vector<uint8_t> sector(sectorSize);
    for (uint64_t guard = 0;
         fatSectors.size() < fatCount && difat < kEndOfChain && guard < maxSectors; ++guard) {
        if (!src.Read((uint64_t(difat) + 1) * sectorSize, sectorSize, sector.data()))
            break;
        // The last four bytes of the sector link to the next one, so a 512-byte sector yields 127
        // entries, not 128.
        for (uint32_t i = 0; i + 1 < sectorSize / 4 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(Le32(sector.data() + 4 * i));
        difat = Le32(sector.data() + sectorSize - 4);
    }
    const uint32_t perSector = sectorSize / 4;
    // Finds the sector after s in its chain. With 512-byte sectors, 128 entries fit in one, so s =
    // 300 is entry 44 of the third table sector, at byte 176. A missing table sector or a failed
    // read ends the chain, and the names found until then still count.
    auto next = [&](uint32_t s) -> uint32_t {
        uint32_t index = s / perSector;
        if (index >= fatSectors.size())
            return kEndOfChain;
        uint8_t entry[4];
        if (!src.Read((uint64_t(fatSectors[index]) + 1) * sectorSize + uint64_t(s % perSector) * 4,
                      4, entry))
            return kEndOfChain;
        return Le32(entry);
    };

    bool word = false, powerPoint = false, workbook = false;
    uint32_t dir = Le32(header + 0x30);
    for (uint64_t guard = 0; dir < kEndOfChain && guard < maxSectors; ++guard) {
        if (!src.Read((uint64_t(dir) + 1) * sectorSize, sectorSize, sector.data()))
            break;
        for (uint32_t off = 0; off + 128 <= sectorSize; off += 128) {
            const uint8_t* e = sector.data() + off;
            // The length counts bytes of UTF-16 with the terminator, 26 for WordDocument, and is
            // capped at 64 so that a larger value cannot lead past the name field.
            uint16_t bytes = std::min<uint16_t>(Le16(e + 0x40), 64);
            std::string name;
            for (uint16_t i = 0; i + 1 < bytes; i += 2) {
                uint16_t c = Le16(e + i);
                if (c == 0)
                    break;
                name.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            }
            if (e[0x42] != 2) // streams only
                continue;
            word |= name == "WordDocument";
            powerPoint |= name == "PowerPoint Document";
            workbook |= name == "Workbook" || name == "Book";
        }
        dir = next(dir);
    }
    // Entries are looked at without regard to the storage holding them, so a Word document with an
    // embedded workbook can set both flags; the order here makes it KIV_FMT_DOC.
    if (word)
        return KIV_FMT_DOC;
    if (powerPoint)
        return KIV_FMT_PPT;
    if (workbook)
        return KIV_FMT_XLS;
    return KIV_FMT_UNKNOWN;
}

// ---- text -----------------------------------------------------------------------------------

// The head as lower-case ASCII (other characters as '?'), decoding UTF-16 with a byte order
// mark. `binary` tells whether it looks like no text at all.
std::string TextHead(std::span<const uint8_t> d, bool& binary) {
    std::string out;
    binary = false;
    size_t i = 0;
    // step is the size of a code unit and low the place of its low byte, 0 for little-endian and 1
    // for big-endian, so i + 1 - low is the high byte.
    int step = 1, low = 0;
    if (StartsWith(d, "\xEF\xBB\xBF"))
        i = 3;
    else if (StartsWith(d, "\xFF\xFE"))
        i = 2, step = 2, low = 0;
    else if (StartsWith(d, "\xFE\xFF"))
        i = 2, step = 2, low = 1;
    size_t controls = 0, count = 0;
    for (; i + step <= d.size(); i += step) {
        uint8_t c = d[i + low];
        if (step == 2 && d[i + 1 - low] != 0)
            c = '?';
        if (c == 0) {
            binary = true;
            return out;
        }
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != 0x1A)
            ++controls;
        ++count;
        out.push_back(c < 0x80 ? static_cast<char>(std::tolower(c)) : '?');
    }
    // More than one control character in a hundred means binary: among 1000 characters 10 pass and
    // 11 do not. Below 100 characters a single one is enough.
    if (count == 0 || controls * 100 > count)
        binary = true;
    return out;
}

LONG ClassifyText(std::span<const uint8_t> head) {
    bool binary = false;
    std::string t = TextHead(head, binary);
    if (binary)
        return KIV_FMT_UNKNOWN;
    size_t start = t.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return KIV_FMT_TXT;
    std::string_view s = std::string_view(t).substr(start);
    if (s.starts_with("{\\rtf"))
        return KIV_FMT_RTF;
    std::string_view first = s.substr(0, std::min<size_t>(s.size(), 8192));
    if (s[0] == '<') {
        // FictionBook has a <body> element too, so it must be tested before the HTML tags.
        if (first.find("<fictionbook") != std::string_view::npos)
            return KIV_FMT_FB2;
        if (s.starts_with("<!doctype html") || first.find("<html") != std::string_view::npos ||
            first.find("<head") != std::string_view::npos ||
            first.find("<body") != std::string_view::npos)
            return KIV_FMT_HTML;
        return KIV_FMT_TXT;
    }
    // A MIME message whose root is multipart/related: a web archive.
    if (first.find("mime-version:") != std::string_view::npos &&
        first.find("multipart/related") != std::string_view::npos)
        return KIV_FMT_MHT;
    return KIV_FMT_TXT;
}

LONG Classify(const Source& src) {
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(src.Size(), kHeadSize)));
    if (head.empty() || !src.Read(0, head.size(), head.data()))
        return KIV_FMT_UNKNOWN;
    std::span<const uint8_t> d(head);

    // A PDF header may have other bytes before it, so it is searched for in the first 1024 instead
    // of being expected at 0. Coming first, this test wins over the signatures below.
    std::string_view h(reinterpret_cast<const char*>(head.data()),
                       std::min<size_t>(head.size(), 1024));
    if (h.find("%PDF-") != std::string_view::npos)
        return KIV_FMT_PDF;
    if (StartsWith(d, "AT&TFORM") &&
        (StartsWith(d, "DJVU", 12) || StartsWith(d, "DJVM", 12) || StartsWith(d, "DJVI", 12)))
        return KIV_FMT_DJVU;
    if (StartsWith(d, "PK\x03\x04"))
        return ClassifyZip(src);
    if (StartsWith(d, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return ClassifyCompoundFile(src);
    // The explicit length of 4 is needed since a string_view built from the literal alone would
    // stop at the NUL.
    if (StartsWith(d, std::string_view("II*\0", 4)) ||
        StartsWith(d, std::string_view("MM\0*", 4)) ||
        StartsWith(d, std::string_view("II+\0", 4)) || StartsWith(d, std::string_view("MM\0+", 4)))
        return KIV_FMT_TIFF;
    if (StartsWith(d, "\xFF\xD8\xFF"))
        return KIV_FMT_JPEG;
    if (StartsWith(d, "GIF87a") || StartsWith(d, "GIF89a"))
        return KIV_FMT_GIF;
    if (StartsWith(d, "\x89PNG\r\n\x1A\n"))
        return KIV_FMT_PNG;
    if (StartsWith(d, "RIFF") && StartsWith(d, "WEBP", 8))
        return KIV_FMT_IMAGE;
    // Two letters could also open an ordinary text, so the header size at 14 must be a known one
    // and the pixel offset at 10 must lie inside the file.
    if (StartsWith(d, "BM") && d.size() >= 18) {
        uint32_t dib = Le32(d.data() + 14);
        if ((dib == 12 || dib == 40 || dib == 52 || dib == 56 || dib == 108 || dib == 124) &&
            Le32(d.data() + 10) < src.Size())
            return KIV_FMT_IMAGE;
    }
    if (StartsWith(d, "BOOKMOBI", 60) || StartsWith(d, "TEXtREAd", 60))
        return KIV_FMT_MOBI;
    return ClassifyText(d);
}

} // namespace

LONG DetectFormatOfBytes(std::span<const uint8_t> data) {
    return Classify(BufferSource(data));
}

HRESULT DetectFormatOfFile(const std::string& path, LONG* code) {
    if (!code)
        return E_POINTER;
    *code = KIV_FMT_UNKNOWN;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        return HRESULT_FROM_WIN32(e == ENOENT || e == ENOTDIR ? ERROR_FILE_NOT_FOUND
                                  : e == EACCES               ? ERROR_ACCESS_DENIED
                                                              : ERROR_READ_FAULT);
    }
    struct stat st {};
    // open succeeds on a directory too, so the file type is checked before anything is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    LONG found = Classify(FileSource(fd, static_cast<uint64_t>(st.st_size), path));
    ::close(fd);
    *code = found;
    return found == KIV_FMT_UNKNOWN ? KIV_E_UNSUPPORTED : S_OK;
}

} // namespace officefile
