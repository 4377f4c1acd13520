// Fuzzes the book input of a conversion: any bytes as the FictionBook file.
#include "fb2porter/Converter.h"
#include "services/zipextractor/ZipExtract.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    FB2Converter::ConvertBook(
        book, out, u"<Options><FB2Options><GenerateContent val=\"1\"/></FB2Options></Options>",
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(archive.data()), archive.size()),
        zipextractor::ExtractArchive, metadata);
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    return 0;
}
