// Version records: read back the ".fpversion" section that VersionInfo.cmake embeds.
#include "components/KivShell.h"
#include "platform/text/Text.h"

#include <cstdio>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace KIVUTILS {

namespace {

// Caps the name table and the section, so a damaged header cannot ask for a huge allocation.
constexpr uint64_t kMaxRecord = 1 << 20;

// Reads exactly len bytes at an absolute offset or fails; a short pread is continued from where it
// stopped.
bool ReadAt(int fd, uint64_t size, uint64_t offset, void* out, uint64_t len) {
    // Subtracting avoids the wrap that offset + len could suffer. With size 100, offset 90 and len
    // 20, the test 20 > 10 refuses the read.
    if (offset > size || len > size - offset)
        return false;
    uint64_t done = 0;
    while (done < len) {
        const ssize_t n = pread(fd, static_cast<char*>(out) + done, len - done,
                                static_cast<off_t>(offset + done));
        // Zero means the file ended sooner than the size taken earlier promised.
        if (n <= 0)
            return false;
        done += static_cast<uint64_t>(n);
    }
    return true;
}

// Finds an ELF section by name and returns a copy of its bytes. The header types are parameters so
// that one body serves 32-bit and 64-bit files.
template <typename Ehdr, typename Shdr>
std::optional<std::vector<unsigned char>> FindSection(int fd, uint64_t fileSize,
                                                      const char* wanted) {
    Ehdr eh;
    if (!ReadAt(fd, fileSize, 0, &eh, sizeof eh))
        return std::nullopt;
    // The table is read as an array of Shdr, so the entry size in the file has to match the
    // struct, and the index of the name table must lie inside that array.
    if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum)
        return std::nullopt;
    std::vector<Shdr> sections(eh.e_shnum);
    if (!ReadAt(fd, fileSize, eh.e_shoff, sections.data(),
                static_cast<uint64_t>(eh.e_shnum) * sizeof(Shdr)))
        return std::nullopt;
    const Shdr& strtab = sections[eh.e_shstrndx];
    if (strtab.sh_size > kMaxRecord)
        return std::nullopt;
    // The extra zero byte ends the last name even when the table does not, which keeps strcmp
    // inside the buffer.
    std::vector<char> names(strtab.sh_size + 1, '\0');
    if (!ReadAt(fd, fileSize, strtab.sh_offset, names.data(), strtab.sh_size))
        return std::nullopt;
    for (const Shdr& s : sections) {
        // The offset test has to come first, since it keeps the name pointer within the table.
        if (s.sh_name >= strtab.sh_size || std::strcmp(names.data() + s.sh_name, wanted) != 0)
            continue;
        // A NOBITS section has no bytes in the file. The first section with the wanted name
        // decides the result; the search does not go on to a later one.
        if (s.sh_type == SHT_NOBITS || s.sh_size == 0 || s.sh_size > kMaxRecord)
            return std::nullopt;
        std::vector<unsigned char> data(s.sh_size);
        if (!ReadAt(fd, fileSize, s.sh_offset, data.data(), s.sh_size))
            return std::nullopt;
        return data;
    }
    return std::nullopt;
}

struct VersionRecord {
    WORD language = 0;
    WORD codePage = 0;
    std::map<std::string, std::string> strings;
};

// Parses the record; every length is checked against what is left.
std::optional<VersionRecord> ParseRecord(const std::vector<unsigned char>& data) {
    // pos never passes data.size(), so the unsigned subtractions below cannot wrap.
    size_t pos = 0;
    auto u16 = [&](WORD& v) {
        if (data.size() - pos < 2)
            return false;
        // Low byte first: the bytes 09 04 give 0x0409.
        v = static_cast<WORD>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return true;
    };
    // Reads a 16-bit byte count followed by that many bytes, with no terminator expected.
    auto str = [&](std::string& s) {
        WORD len;
        if (!u16(len) || data.size() - pos < len)
            return false;
        s.assign(reinterpret_cast<const char*>(data.data() + pos), len);
        pos += len;
        return true;
    };
    if (data.size() < 8 || std::memcmp(data.data(), "FPVERSN1", 8) != 0)
        return std::nullopt;
    pos = 8;
    VersionRecord r;
    WORD count;
    // The fixed part after the tag is language, code page and pair count, in this order; the key
    // and value pairs follow.
    if (!u16(r.language) || !u16(r.codePage) || !u16(count))
        return std::nullopt;
    for (WORD i = 0; i < count; ++i) {
        std::string k, v;
        if (!str(k) || !str(v))
            return std::nullopt;
        // A repeated key keeps its last value.
        r.strings[k] = v;
    }
    return r;
}

std::optional<VersionRecord> ReadVersionRecord(const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::vector<unsigned char>> data;
    struct stat st;
    unsigned char ident[EI_NIDENT];
    // FindSection copies header fields raw, with no byte swapping, so big-endian files are turned
    // away here along with anything that is not a regular ELF file.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ReadAt(fd, static_cast<uint64_t>(st.st_size), 0, ident, sizeof ident) &&
        std::memcmp(ident, ELFMAG, SELFMAG) == 0 && ident[EI_DATA] == ELFDATA2LSB) {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        if (ident[EI_CLASS] == ELFCLASS64)
            data = FindSection<Elf64_Ehdr, Elf64_Shdr>(fd, size, ".fpversion");
        else if (ident[EI_CLASS] == ELFCLASS32)
            data = FindSection<Elf32_Ehdr, Elf32_Shdr>(fd, size, ".fpversion");
    }
    // The section is already in memory, so parsing needs no descriptor.
    close(fd);
    if (!data)
        return std::nullopt;
    return ParseRecord(*data);
}

// Looks a query path up the way the system's version query does.
std::optional<std::string> QueryValue(const VersionRecord& r, const std::string& path) {
    // Language 0x0409 with code page 0x04b0 makes the block name "040904b0".
    char block[16];
    std::snprintf(block, sizeof block, "%04x%04x", r.language, r.codePage);
    const std::string prefix = std::string("\\StringfileInfo\\") + block + "\\";
    // Block names compare without regard to case, as the system does.
    if (path.size() <= prefix.size() ||
        !text::EqualsNoCase(std::string_view(path).substr(0, prefix.size()), prefix))
        return std::nullopt;
    // Unlike the block name, the key itself must match in case.
    auto it = r.strings.find(path.substr(prefix.size()));
    if (it == r.strings.end())
        return std::nullopt;
    return it->second;
}

} // namespace

// Gives an empty string for a language not listed, which GetVersionInfo turns into its default.
std::string LanguageName(WORD language) {
    static const std::map<WORD, const char*> names = {
        {0x0409, "English (United States)"}, {0x0809, "English (United Kingdom)"},
        {0x0419, "Russian (Russia)"},        {0x0407, "German (Germany)"},
        {0x040c, "French (France)"},         {0x0410, "Italian (Italy)"},
        {0x0c0a, "Spanish (Spain)"},         {0x0422, "Ukrainian (Ukraine)"},
        {0x0415, "Polish (Poland)"},         {0x0416, "Portuguese (Brazil)"},
        {0x0411, "Japanese (Japan)"},        {0x0804, "Chinese (Simplified)"},
        {0x0000, "Language Neutral"},
    };
    auto it = names.find(language);
    return it == names.end() ? std::string() : it->second;
}

std::string GetVersionInfo(const std::string& file, const std::string& key) {
    std::string result = "0.0.0.0";
    try {
        if (FileExists(file) == 0)
            return result;
        const std::optional<VersionRecord> record = ReadVersionRecord(file);
        if (!record)
            return result;
        static const char* const known[] = {
            "LegalCopyright",   "ProductName",    "FileVersion", "FileDescription",
            "CompanyName",      "InternalName",   "Language",    "LegalTrademarks",
            "OriginalFileName", "ProductVersion", "Comments"};
        // Keys outside the list are refused even if the record holds them.
        bool isKnown = false;
        for (const char* k : known)
            isKnown = isKnown || key == k;
        if (!isKnown)
            return result;
        if (key == "Language") {
            const std::string name = LanguageName(record->language);
            // Keeps seven characters at most: "English (United States)" becomes "English".
            return name.empty() ? result : name.substr(0, 7);
        }
        char block[16];
        std::snprintf(block, sizeof block, "%04x%04x", record->language, record->codePage);
        // The path is built from the record's own language and code page, so the block always
        // matches in QueryValue and only a key that is not there leaves the default.
        const std::string path = std::string("\\StringfileInfo\\") + block + "\\" + key;
        if (auto value = QueryValue(*record, path))
            result = *value;
    } catch (...) {
        return "0.0.0.0";
    }
    return result;
}

std::string FileVersion(const std::string& file) {
    return GetVersionInfo(file, "FileVersion");
}

std::string FileVersion(const std::string& file, long parts) {
    const std::string version = FileVersion(file);
    long n[4] = {0, 0, 0, 0};
    const int read = std::sscanf(version.c_str(), "%ld.%ld.%ld.%ld", &n[0], &n[1], &n[2], &n[3]);
    if (read < 1 || parts < 1 || parts > 3)
        return version;
    std::string out = std::to_string(n[0]);
    for (long i = 1; i < parts; ++i)
        out += "." + std::to_string(n[i]);
    return out;
}

} // namespace KIVUTILS
