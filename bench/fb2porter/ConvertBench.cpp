// Converts a generated book of over 5 MB with a hundred pictures; reports the time per
// conversion and the process's peak resident memory.
#include "fb2porter/Converter.h"
#include "services/zipextractor/ZipExtract.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

std::string Base64(const std::string& data) {
    static const char tbl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        uint32_t v = (uint8_t(data[i]) << 16) | (uint8_t(data[i + 1]) << 8) | uint8_t(data[i + 2]);
        out += {tbl[v >> 18], tbl[(v >> 12) & 63], tbl[(v >> 6) & 63], tbl[v & 63]};
        if (out.size() % 77 == 76)
            out += '\n';
    }
    if (i < data.size()) {
        uint32_t v = uint8_t(data[i]) << 16;
        if (i + 1 < data.size())
            v |= uint8_t(data[i + 1]) << 8;
        out += {tbl[v >> 18], tbl[(v >> 12) & 63], i + 1 < data.size() ? tbl[(v >> 6) & 63] : '=',
                '='};
    }
    return out;
}

void Be32(std::string& s, uint32_t v) {
    for (int sh = 24; sh >= 0; sh -= 8)
        s += char(v >> sh);
}

// A real PNG of w x h pixels with noisy rows, about `w * h * 3` bytes.
std::string Png(uint32_t w, uint32_t h, uint32_t seed) {
    std::string raw;
    for (uint32_t y = 0; y < h; ++y) {
        raw += '\0';
        for (uint32_t x = 0; x < w * 3; ++x) {
            seed = seed * 1103515245 + 12345;
            raw += char(seed >> 16);
        }
    }
    uLongf len = compressBound(raw.size());
    std::string z(len, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.data()),
              raw.size(), 1);
    z.resize(len);
    auto chunk = [](const char* type, const std::string& data) {
        std::string c;
        Be32(c, data.size());
        std::string body = std::string(type, 4) + data;
        c += body;
        Be32(c, crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
        return c;
    };
    std::string ihdr;
    Be32(ihdr, w);
    Be32(ihdr, h);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) +
           chunk("IEND", "");
}

std::string MakeBook(size_t images) {
    std::string book =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
        "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info>"
        "<author><first-name>Bench</first-name><last-name>Mark</last-name></author>"
        "<book-title>Large book</book-title><annotation><p>Generated.</p></annotation>"
        "<coverpage><image l:href=\"#img0.png\"/></coverpage></title-info></description><body>";
    for (size_t ch = 0; ch < 200; ++ch) {
        book += "<section id=\"s" + std::to_string(ch) + "\"><title><p>Chapter " +
                std::to_string(ch) + "</p></title>";
        for (size_t p = 0; p < 60; ++p)
            book += "<p>Paragraph " + std::to_string(p) +
                    " with <emphasis>some emphasis</emphasis>, <strong>strong words</strong> and a "
                    "<a l:href=\"#s0\">link</a> in a sentence long enough to look like prose.</p>";
        if (ch % 2 == 0)
            book += "<image l:href=\"#img" + std::to_string((ch / 2) % images) + ".png\"/>";
        book += "</section>";
    }
    book += "</body>";
    for (size_t i = 0; i < images; ++i)
        book += "<binary id=\"img" + std::to_string(i) + ".png\" content-type=\"image/png\">" +
                Base64(Png(112 + i % 17, 84 + i % 13, uint32_t(i + 1))) + "</binary>";
    book += "</FictionBook>";
    return book;
}

void BM_ConvertLargeBook(benchmark::State& state) {
    fs::path root = fs::temp_directory_path() / ("fb2bench_" + std::to_string(::getpid()));
    fs::create_directories(root);
    std::string book = MakeBook(100);
    std::ofstream(root / "book.fb2", std::ios::binary) << book;
    std::ifstream tin(FB2PORTER_TEMPLATE_ZIP, std::ios::binary);
    std::string archive((std::istreambuf_iterator<char>(tin)), {});
    std::span<const uint8_t> tpl(reinterpret_cast<const uint8_t*>(archive.data()), archive.size());
    std::u16string options =
        u"<Options><FB2Options><GenerateContent val=\"1\"/></FB2Options></Options>";
    for (auto _ : state) {
        std::u16string metadata;
        HRESULT hr =
            FB2Converter::ConvertBook((root / "book.fb2").string(), (root / "out").string(),
                                      options, tpl, zipextractor::ExtractArchive, metadata);
        if (hr != S_OK)
            state.SkipWithError("conversion failed");
        state.PauseTiming();
        fs::remove_all(root / "out");
        state.ResumeTiming();
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["book_MB"] = double(book.size()) / (1024 * 1024);
    state.counters["peak_RSS_MB"] = double(usage.ru_maxrss) / 1024;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(book.size()));
    fs::remove_all(root);
}

} // namespace

BENCHMARK(BM_ConvertLargeBook)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
