// Converts a generated book of over 5 MB with a hundred pictures; reports the time per
// conversion and the process's peak resident memory. BM_AgainstPandoc runs the converter
// and pandoc as whole processes, one after the other, on a larger book and prints the ratios.
#include "bench/fb2porter/BookMaker.h"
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

using namespace bench_book;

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

// Zips the package the way a caller hands a .docx on, content types first: the XML parts
// deflated at the fastest level (markup this repetitive shrinks nearly as far), the pictures
// (compressed already) stored, as pandoc writes its packages. The parts stay in memory until
// the archive is closed.
bool ZipParts(std::vector<std::pair<std::string, std::string>>& parts, const fs::path& archive) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    std::stable_partition(parts.begin(), parts.end(),
                          [](const auto& part) { return part.first == "[Content_Types].xml"; });
    for (const auto& [name, bytes] : parts) {
        zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        zip_int64_t index = src ? zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
        if (name.rfind("word/media/", 0) == 0)
            zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
        else
            zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    return zip_close(za) == 0;
}

// The converter as a process of its own: book, folder for the converter's work folder,
// archive. The package goes from the converter to the zip writer in memory, as a caller that
// wants only the archive would take it.
int RunChild(const char* book, const char* folder, const char* archive) {
    std::ifstream tin(FB2PORTER_TEMPLATE_ZIP, std::ios::binary);
    std::string tpl((std::istreambuf_iterator<char>(tin)), {});
    std::u16string metadata;
    FB2Converter::MemoryOutput package;
    HRESULT hr = FB2Converter::ConvertBook(
        book, folder, u"<Options><FB2Options><GenerateContent val=\"1\"/></FB2Options></Options>",
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(tpl.data()), tpl.size()),
        zipextractor::ExtractArchive, metadata, package);
    return hr == S_OK && ZipParts(package.Parts(), archive) ? 0 : 1;
}

struct ProcessRun {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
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
            run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                             double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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
    // Processor time (all threads): steadier than the clock on a busy machine.
    state.counters["cpu_ratio"] = theirs.cpuSeconds > 0 ? ours.cpuSeconds / theirs.cpuSeconds : 0;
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
