// Fuzzes the book input of a conversion: any bytes as the FictionBook file. The package handed
// to a MemoryOutput must hold what the folder holds.
#include "fb2porter/Converter.h"
#include "services/zipextractor/ZipExtract.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <unistd.h>

// Converts each input twice, into a folder and into memory, and traps when the two disagree so
// that the fuzzer records the input as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Set up once per process; the process id keeps fuzzers that run side by side out of each
    // other's folders.
    static const std::string root = [] {
        std::string base =
            std::filesystem::temp_directory_path() / ("fb2fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(base);
        return base;
    }();
    std::string book = root + "/book.fb2";
    if (FILE* f = std::fopen(book.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    static const std::string archive = [] {
        std::ifstream in(FB2PORTER_TEMPLATE_ZIP, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::string out = root + "/out";
    std::u16string metadata;
    const std::u16string_view options =
        u"<Options><FB2Options><GenerateContent val=\"1\"/></FB2Options></Options>";
    std::span<const uint8_t> tpl(reinterpret_cast<const uint8_t*>(archive.data()), archive.size());
    HRESULT toFolder =
        FB2Converter::ConvertBook(book, out, options, tpl, zipextractor::ExtractArchive, metadata);
    FB2Converter::MemoryOutput memory;
    HRESULT toMemory = FB2Converter::ConvertBook(book, root, options, tpl,
                                                 zipextractor::ExtractArchive, metadata, memory);
    // The results must agree for refused books too. The contents are compared only after S_OK.
    if (toFolder != toMemory)
        __builtin_trap();
    if (toFolder == S_OK) {
        size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
            files += entry.is_regular_file();
        // The loop below walks only the parts in memory, so an additional file on disk shows up
        // through this count.
        if (files != memory.Parts().size())
            __builtin_trap();
        for (const auto& [name, bytes] : memory.Parts()) {
            std::ifstream in(out + "/" + name, std::ios::binary);
            if (std::string(std::istreambuf_iterator<char>(in), {}) != bytes)
                __builtin_trap();
        }
    }
    // Leftovers would be counted with the next input's files. The error_code overload does not
    // throw when a refused book left no folder.
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    return 0;
}
