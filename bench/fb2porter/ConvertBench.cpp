// Converts a generated book of over 5 MB with a hundred pictures; reports the time per
// conversion and the process's peak resident memory. BM_AgainstPandoc runs the converter
// and pandoc as whole processes, one after the other, on a larger book and prints the ratios.
#include "bench/common/ChildRun.h"
#include "bench/fb2porter/BookMaker.h"
#include "fb2porter/Converter.h"
#include "services/zipextractor/ZipExtract.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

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

void Le(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char(v >> (8 * i));
}

// The package zipped as its parts arrive, the way a caller hands a .docx on: XML parts
// deflated at the fastest level while they are written (markup this repetitive shrinks nearly
// as far as at the default level, and no part is ever held whole as text), pictures
// (compressed already) stored, as pandoc writes its packages; content types first.
class ZipOutput : public FB2Converter::PackageOutput {
public:
    void PutXml(const std::string& name, const MSXML2::IXMLDOMDocument& doc) override {
        Entry& e = Start(name, true);
        z_stream z{};
        if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
        doc.saveTo([&](std::string_view piece) { return Deflate(z, e, piece, Z_NO_FLUSH); });
        bool done = Deflate(z, e, {}, Z_FINISH);
        deflateEnd(&z);
        if (!done)
            throw std::runtime_error("deflate failed");
    }
    bool PutMedia(const std::string& name, std::span<const uint8_t> bytes) override {
        Entry& e = Start(name, false);
        e.data.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        e.crc = crc32(0, bytes.data(), uInt(bytes.size()));
        e.size = bytes.size();
        return true;
    }
    bool CopyPart(const std::string& name, const std::string& from) override {
        std::ifstream in(from, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (!in.eof() && !in)
            return false;
        if (name.rfind("/word/media/", 0) == 0)
            return PutMedia(name,
                            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                     bytes.size()));
        Entry& e = Start(name, true);
        z_stream z{};
        if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        bool done = Deflate(z, e, bytes, Z_NO_FLUSH) && Deflate(z, e, {}, Z_FINISH);
        deflateEnd(&z);
        return done;
    }
    bool Holds(const std::string& name) const override { return index_.count(name) != 0; }

    // Local headers with the data, the central directory, its end record.
    bool Write(const fs::path& archive) {
        std::stable_partition(entries_.begin(), entries_.end(),
                              [](const Entry& e) { return e.name == "[Content_Types].xml"; });
        FILE* f = std::fopen(archive.c_str(), "wb");
        if (!f)
            return false;
        std::string directory;
        uint32_t offset = 0;
        bool ok = true;
        for (const Entry& e : entries_) {
            std::string header;
            Le(header, 0x04034b50, 4);
            Common(header, e);
            Le(header, uint32_t(e.name.size()), 2);
            Le(header, 0, 2);
            header += e.name;
            ok = ok && std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
                 std::fwrite(e.data.data(), 1, e.data.size(), f) == e.data.size();
            Le(directory, 0x02014b50, 4);
            Le(directory, 0x031e, 2); // made on Unix
            Common(directory, e);
            Le(directory, uint32_t(e.name.size()), 2);
            Le(directory, 0, 2);                       // extra field
            Le(directory, 0, 2);                       // comment
            Le(directory, 0, 2);                       // disk
            Le(directory, 0, 2);                       // internal attributes
            Le(directory, uint32_t(0100644) << 16, 4); // rw-r--r--
            Le(directory, offset, 4);
            directory += e.name;
            offset += uint32_t(header.size() + e.data.size());
        }
        std::string end;
        Le(end, 0x06054b50, 4);
        Le(end, 0, 4); // this disk, the directory's disk
        Le(end, uint32_t(entries_.size()), 2);
        Le(end, uint32_t(entries_.size()), 2);
        Le(end, uint32_t(directory.size()), 4);
        Le(end, offset, 4);
        Le(end, 0, 2);
        directory += end;
        ok = ok && std::fwrite(directory.data(), 1, directory.size(), f) == directory.size();
        return std::fclose(f) == 0 && ok;
    }

private:
    struct Entry {
        std::string name; // without the leading "/"
        bool deflated = false;
        std::string data;
        uint32_t crc = 0;
        size_t size = 0;
    };

    Entry& Start(const std::string& name, bool deflated) {
        auto [it, added] = index_.emplace(name, entries_.size());
        if (added)
            entries_.push_back({name.substr(1), deflated, {}, 0, 0});
        Entry& e = entries_[it->second];
        e = {e.name, deflated, {}, 0, 0};
        return e;
    }

    static bool Deflate(z_stream& z, Entry& e, std::string_view piece, int flush) {
        if (!piece.empty()) // a null buffer would reset the checksum
            e.crc = crc32(e.crc, reinterpret_cast<const Bytef*>(piece.data()), uInt(piece.size()));
        e.size += piece.size();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        z.avail_in = uInt(piece.size());
        char out[1 << 16];
        int rc;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR)
                return false;
            e.data.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        return true;
    }

    // Version, flags (UTF-8 names), method, time, date, checksum and sizes: the fields local
    // headers and directory entries share.
    void Common(std::string& out, const Entry& e) const {
        Le(out, 20, 2);
        Le(out, 0x0800, 2);
        Le(out, e.deflated ? 8 : 0, 2);
        Le(out, dosTime_, 2);
        Le(out, dosDate_, 2);
        Le(out, e.crc, 4);
        Le(out, uint32_t(e.data.size()), 4);
        Le(out, uint32_t(e.size), 4);
    }

    std::vector<Entry> entries_;
    std::map<std::string, size_t> index_;
    uint32_t dosTime_ = 0, dosDate_ = 0x21; // 1980-01-01
};

// The converter as a process of its own: book, folder for the converter's work folder,
// archive. The package goes from the converter into the archive in memory, as a caller that
// wants only the archive would take it.
int RunChild(const char* book, const char* folder, const char* archive) {
    std::ifstream tin(FB2PORTER_TEMPLATE_ZIP, std::ios::binary);
    std::string tpl((std::istreambuf_iterator<char>(tin)), {});
    std::u16string metadata;
    ZipOutput package;
    HRESULT hr = FB2Converter::ConvertBook(
        book, folder, u"<Options><FB2Options><GenerateContent val=\"1\"/></FB2Options></Options>",
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(tpl.data()), tpl.size()),
        zipextractor::ExtractArchive, metadata, package);
    return hr == S_OK && package.Write(archive) ? 0 : 1;
}

// 400 chapters with 1,200 pictures (about 11 MB), converted to .docx by this converter (load
// plus zipping) and by pandoc; the counters are our time and peak memory over pandoc's.
void BM_AgainstPandoc(benchmark::State& state) {
    fs::path root = fs::temp_directory_path() / ("fb2pandoc_" + std::to_string(::getpid()));
    fs::create_directories(root);
    std::string book = MakeBook(1200, 400);
    std::ofstream(root / "book.fb2", std::ios::binary) << book;
    std::string self = fs::read_symlink("/proc/self/exe").string();
    bench_child::ProcessRun ours, theirs;
    for (auto _ : state) {
        fs::remove_all(root / "out");
        ours = bench_child::Run({self, "--convert", (root / "book.fb2").string(),
                                 (root / "out").string(), (root / "ours.docx").string()});
        theirs = bench_child::Run({"pandoc", "-f", "fb2", "-t", "docx", "-o",
                                   (root / "pandoc.docx").string(), (root / "book.fb2").string()});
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
    state.counters["ours_tree_MB"] = ours.treePeakMB;
    state.counters["pandoc_tree_MB"] = theirs.treePeakMB;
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
