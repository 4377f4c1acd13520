// Converts a generated book of over 5 MB with a hundred pictures; reports the time per
// conversion and the process's peak resident memory. BM_AgainstPandoc runs the converter
// and pandoc as whole processes, one after the other, on a larger book and prints the ratios.
#include "fb2porter/Converter.h"
#include "services/zipextractor/ZipExtract.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zlib.h>

extern char** environ;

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

std::string MakeBook(size_t images, size_t chapters = 200) {
    std::string book =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
        "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info>"
        "<author><first-name>Bench</first-name><last-name>Mark</last-name></author>"
        "<book-title>Large book</book-title><annotation><p>Generated.</p></annotation>"
        "<coverpage><image l:href=\"#img0.png\"/></coverpage></title-info></description><body>";
    for (size_t ch = 0; ch < chapters; ++ch) {
        book += "<section id=\"s" + std::to_string(ch) + "\"><title><p>Chapter " +
                std::to_string(ch) + "</p></title>";
        for (size_t p = 0; p < 60; ++p)
            book += "<p>Paragraph " + std::to_string(p) +
                    " with <emphasis>some emphasis</emphasis>, <strong>strong words</strong> and a "
                    "<a l:href=\"#s0\">link</a> in a sentence long enough to look like prose.</p>";
        if (chapters == 200 && ch % 2 == 0)
            book += "<image l:href=\"#img" + std::to_string((ch / 2) % images) + ".png\"/>";
        for (size_t k = 0; chapters != 200 && k < images / chapters; ++k)
            book +=
                "<image l:href=\"#img" + std::to_string(ch * (images / chapters) + k) + ".png\"/>";
        book += "</section>";
    }
    book += "</body>";
    // The larger book has smaller pictures, about 5 KB each.
    uint32_t w = chapters == 200 ? 112 : 32, h = chapters == 200 ? 84 : 28;
    for (size_t i = 0; i < images; ++i)
        book += "<binary id=\"img" + std::to_string(i) + ".png\" content-type=\"image/png\">" +
                Base64(Png(w + i % 17, h + i % 13, uint32_t(i + 1))) + "</binary>";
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

// Zips the package folder the way a caller hands a .docx on, content types first.
bool ZipFolder(const fs::path& folder, const fs::path& archive) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::stable_partition(files.begin(), files.end(),
                          [](const fs::path& p) { return p.filename() == "[Content_Types].xml"; });
    for (const fs::path& f : files) {
        zip_source_t* src = zip_source_file(za, f.c_str(), 0, -1);
        if (!src || zip_file_add(za, fs::relative(f, folder).generic_string().c_str(), src,
                                 ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

// The converter as a process of its own: book, package folder, archive.
int RunChild(const char* book, const char* folder, const char* archive) {
    std::ifstream tin(FB2PORTER_TEMPLATE_ZIP, std::ios::binary);
    std::string tpl((std::istreambuf_iterator<char>(tin)), {});
    std::u16string metadata;
    HRESULT hr = FB2Converter::ConvertBook(
        book, folder, u"<Options><FB2Options><GenerateContent val=\"1\"/></FB2Options></Options>",
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(tpl.data()), tpl.size()),
        zipextractor::ExtractArchive, metadata);
    return hr == S_OK && ZipFolder(folder, archive) ? 0 : 1;
}

struct ProcessRun {
    bool ok = false;
    double seconds = 0;
    double peakMB = 0;
};

ProcessRun Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    ProcessRun run;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage {};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            run.peakMB = double(usage.ru_maxrss) / 1024;
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// 400 chapters with 1,200 pictures (about 11 MB), converted to .docx by this converter (load
// plus zipping) and by pandoc; the counters are our time and peak memory over pandoc's.
void BM_AgainstPandoc(benchmark::State& state) {
    fs::path root = fs::temp_directory_path() / ("fb2pandoc_" + std::to_string(::getpid()));
    fs::create_directories(root);
    std::string book = MakeBook(1200, 400);
    std::ofstream(root / "book.fb2", std::ios::binary) << book;
    std::string self = fs::read_symlink("/proc/self/exe").string();
    ProcessRun ours, theirs;
    for (auto _ : state) {
        fs::remove_all(root / "out");
        ours = Run({self, "--convert", (root / "book.fb2").string(), (root / "out").string(),
                    (root / "ours.docx").string()});
        theirs = Run({"pandoc", "-f", "fb2", "-t", "docx", "-o", (root / "pandoc.docx").string(),
                      (root / "book.fb2").string()});
        if (!ours.ok || !theirs.ok) {
            state.SkipWithError(!ours.ok ? "conversion failed" : "pandoc failed (installed?)");
            break;
        }
    }
    state.counters["book_MB"] = double(book.size()) / (1024 * 1024);
    state.counters["ours_s"] = ours.seconds;
    state.counters["pandoc_s"] = theirs.seconds;
    state.counters["ours_peak_MB"] = ours.peakMB;
    state.counters["pandoc_peak_MB"] = theirs.peakMB;
    state.counters["time_ratio"] = theirs.seconds > 0 ? ours.seconds / theirs.seconds : 0;
    state.counters["memory_ratio"] = theirs.peakMB > 0 ? ours.peakMB / theirs.peakMB : 0;
    fs::remove_all(root);
}

} // namespace

BENCHMARK(BM_ConvertLargeBook)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AgainstPandoc)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--convert") == 0)
        return RunChild(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "--write-book") == 0) {
        std::ofstream(argv[2], std::ios::binary) << MakeBook(1200, 400);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
