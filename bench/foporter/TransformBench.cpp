// The transform of a document of about 300 pages (5000 paragraphs with headings, bold runs,
// numbered list items and tables; about 300 pages when FOP lays it out): package text, DOM
// load and the XSLT transform, the work of one conversion before encipherment.
// BM_AgainstXsltproc times that work on the 300-page package and on the package fb2porter
// makes of a large generated book, against xsltproc running the same stylesheet over the
// same package text as a whole process, and prints the ratio.
#include "bench/fb2porter/BookMaker.h"
#include "fb2porter/Converter.h"
#include "foporter/OfficeFOFile.h"
#include "foporter/PackageText.h"
#include "foporter/Transform.h"
#include "platform/text/Text.h"
#include "services/zipextractor/ZipExtract.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <span>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>

// Handed to posix_spawnp so that xsltproc runs with this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Reads the whole file unchanged, byte for byte. A file that cannot be opened gives an empty
// string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The process id keeps two benchmark processes running at once out of each other's folders.
fs::path TempPath(const std::string& stem) {
    return fs::temp_directory_path() / (stem + std::to_string(::getpid()));
}

// The pandoc fixture with its body replaced by a long generated one.
fs::path MakeLongPackage(const fs::path& dir = TempPath("foporter_bench_")) {
    // Whatever stands at dir is deleted first, because the recursive copy fails on files that
    // already exist. Pass only a folder that may be lost.
    fs::remove_all(dir);
    fs::copy(FOPORTER_BASE_PACKAGE, dir, fs::copy_options::recursive);
    std::string doc = ReadFile(dir / "word/document.xml");
    // 8 is the length of the body tag, so bodyStart is the first character after it. The text from
    // there up to the section properties is replaced, and those properties are kept. The fixture
    // must spell both tags exactly like this, without attributes.
    size_t bodyStart = doc.find("<w:body>") + 8;
    size_t bodyEnd = doc.find("<w:sectPr>");
    std::string body;
    // Every i gives a paragraph, and some give more before it: i = 101 adds a heading, i = 10 a
    // list item, i = 50 a table and then a list item. In total that makes 50 headings, 100 tables
    // and 500 list items.
    for (int i = 1; i <= 5000; ++i) {
        std::string n = std::to_string(i);
        if (i % 100 == 1) {
            body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Chapter " + n +
                    "</w:t></w:r></w:p>";
        }
        if (i % 50 == 0) {
            body += "<w:tbl><w:tblPr><w:tblStyle w:val=\"Table\"/></w:tblPr><w:tblGrid>"
                    "<w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
            // Five rows of two cells, matching the two columns declared in the grid above.
            for (int r = 0; r < 5; ++r) {
                body += "<w:tr><w:tc><w:p><w:r><w:t>cell " + n +
                        " a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>cell " + n +
                        " b</w:t></w:r></w:p></w:tc></w:tr>";
            }
            body += "</w:tbl>";
        }
        if (i % 10 == 0) {
            body += "<w:p><w:pPr><w:pStyle w:val=\"Compact\"/><w:numPr><w:ilvl w:val=\"0\"/>"
                    "<w:numId w:val=\"1001\"/></w:numPr></w:pPr><w:r><w:t>List item " +
                    n + "</w:t></w:r></w:p>";
        }
        // Three runs, the middle one bold. The outer two preserve space because the blanks next to
        // the bold words would otherwise be open to trimming.
        body += "<w:p><w:pPr><w:pStyle w:val=\"BodyText\"/></w:pPr><w:r><w:t "
                "xml:space=\"preserve\">Paragraph " +
                n +
                ": the quick brown fox jumps over the lazy dog, </w:t></w:r><w:r><w:rPr><w:b/>"
                "</w:rPr><w:t>bold words</w:t></w:r><w:r><w:t xml:space=\"preserve\"> and more "
                "plain text that fills the line to make a realistic paragraph.</w:t></w:r></w:p>";
    }
    doc = doc.substr(0, bodyStart) + body + doc.substr(bodyEnd);
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the caller reads it.
    std::ofstream(dir / "word/document.xml", std::ios::binary) << doc;
    return dir;
}

// Setup shared by the benchmarks of the long package: the folder on disk, the parsed stylesheet
// and the object that BuildPackageDom fills and PackageDom reads back. Constructing it before the
// timing loop keeps all of that out of the measurement, and the folder goes away with it.
struct LongDocument {
    LongDocument() : dir(MakeLongPackage()), folder(text::Utf8ToUtf16(dir.string())) {
        foporter::CreateDomDocument(stylesheet, 6);
        loaded = stylesheet->load(std::string(FOPORTER_STYLESHEET_SOURCE));
        object = com::MakeObject<COfficeFOFile>();
    }
    ~LongDocument() { fs::remove_all(dir); }
    // Must stay declared before folder: members are initialized in this order, and folder is
    // computed from dir.
    fs::path dir;
    std::u16string folder;
    MSXML2::IXMLDOMDocument3Ptr stylesheet;
    // Holds the result of the stylesheet load. A benchmark that transforms has to check it first.
    bool loaded = false;
    com::ComPtr<COfficeFOFile> object;
};

// Package text and its DOM.
void BM_PackageDom300Pages(benchmark::State& state) {
    // One object serves all iterations, so each pass builds its DOM into the object that held the
    // previous one.
    LongDocument doc;
    for (auto _ : state) {
        if (FAILED(foporter::BuildPackageDom(doc.folder, u"book.fo", doc.object.Get()))) {
            state.SkipWithError("package not built");
            break;
        }
    }
}

// The XSLT transform of that DOM.
void BM_Transform300Pages(benchmark::State& state) {
    LongDocument doc;
    // The DOM is built once here, ahead of the loop, so the loop times the transform alone.
    if (!doc.loaded ||
        FAILED(foporter::BuildPackageDom(doc.folder, u"book.fo", doc.object.Get()))) {
        state.SkipWithError("stylesheet or package not loaded");
        return;
    }
    size_t foChars = 0;
    for (auto _ : state) {
        // A fresh string for each pass, so growing the output buffer from nothing is part of every
        // measured transform.
        std::u16string fo;
        if (FAILED(foporter::TransformPackage(doc.stylesheet.get(), doc.object->PackageDom().get(),
                                              fo))) {
            state.SkipWithError("transform failed");
            break;
        }
        // Counts UTF-16 units, not bytes. Each pass overwrites it, so the counter shows the size
        // of the last output.
        foChars = fo.size();
        benchmark::DoNotOptimize(fo);
    }
    state.counters["fo_chars"] = double(foChars);
}

// fb2porter's package of a 400-chapter book with 1,200 pictures, in dir/package.
fs::path MakeBookPackage(const fs::path& dir = TempPath("foporter_book_")) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    // As a temporary, the stream is closed before ConvertBook opens the book by its path.
    std::ofstream(dir / "book.fb2", std::ios::binary) << bench_book::MakeBook(1200, 400);
    std::string tpl = ReadFile(FB2PORTER_TEMPLATE_ZIP);
    std::u16string metadata;
    // The template archive is passed as a view of tpl's bytes, so tpl has to live until the call
    // returns. The metadata output is required by the call and not used here.
    FB2Converter::ConvertBook(
        (dir / "book.fb2").string(), (dir / "package").string(),
        u"<Options><FB2Options><GenerateContent val=\"1\"/></FB2Options></Options>",
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(tpl.data()), tpl.size()),
        zipextractor::ExtractArchive, metadata);
    return dir;
}

// Adds user and system time, each split into seconds and microseconds: 1 s 500000 us of user time
// and 0 s 250000 us of system time give 1.75.
double CpuSeconds(const struct rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Covers all threads of this process but not its children, so a run of xsltproc does not show up
// in our processor time.
double ProcessCpuSeconds() {
    struct timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Wall seconds of an xsltproc run; its processor seconds go to `cpu`.
double RunXsltproc(const fs::path& packageText, const fs::path& out, double& cpu) {
    // The argument array takes pointers to mutable characters, so each argument is held in a local
    // string that outlives the spawn call.
    std::string self = "xsltproc", o = "-o", outS = out.string(), xsl = FOPORTER_STYLESHEET_SOURCE,
                in = packageText.string();
    char* argv[] = {self.data(), o.data(), outS.data(), xsl.data(), in.data(), nullptr};
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // The program is looked up on PATH. A negative result marks failure, since a real duration
    // cannot be below zero, and cpu is then left as the caller set it.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    // wait4 reports the usage of this one child. Totals for all children would also contain the
    // runs of earlier iterations.
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    cpu = CpuSeconds(usage);
    // The time spans process start, parsing of stylesheet and input, the transform, writing the
    // output and exit.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_AgainstXsltproc(benchmark::State& state) {
    bool book = state.range(0) == 1;
    // Stays null for the book, so the long package is generated only when it is measured.
    // Otherwise it owns that folder and deletes it when the benchmark returns.
    std::unique_ptr<LongDocument> longDoc;
    fs::path bookDir, folder;
    if (book) {
        bookDir = MakeBookPackage();
        folder = bookDir / "package";
    } else {
        longDoc = std::make_unique<LongDocument>();
        folder = longDoc->dir;
    }
    std::u16string folderText = text::Utf8ToUtf16(folder.string());
    MSXML2::IXMLDOMDocument3Ptr stylesheet;
    // Our side parses the stylesheet once, outside the timing, while xsltproc parses it again in
    // every run. Keep that in mind when reading the ratio.
    foporter::CreateDomDocument(stylesheet, 6);
    if (!stylesheet->load(std::string(FOPORTER_STYLESHEET_SOURCE))) {
        state.SkipWithError("stylesheet not loaded");
        return;
    }
    // The package text xsltproc reads: what the converter parses.
    std::vector<std::string> related;
    foporter::CollectPackageParts(folderText, related);
    // Written once before the loop, so xsltproc is not charged for gathering the package. Our side
    // starts from the folder in every iteration.
    std::string packageText;
    foporter::WritePackageXml(packageText, u"book.fo", folderText, related);
    // The name is appended to the folder's path, so the file lands beside the folder, not in it.
    // For the long package that is the temporary directory itself.
    fs::path textFile = folder.string() + ".package.xml";
    std::ofstream(textFile, std::ios::binary) << packageText;
    auto object = com::MakeObject<COfficeFOFile>();
    double ours = 0, theirs = 0, oursCpu = 0, theirsCpu = 0;
    size_t foChars = 0;
    for (auto _ : state) {
        // The processor clock is read first and last, around the wall clock, so both cover the
        // same conversion. Our part has finished before xsltproc starts, and the two never
        // compete.
        double c0 = ProcessCpuSeconds();
        auto t0 = std::chrono::steady_clock::now();
        std::u16string fo;
        if (FAILED(foporter::BuildPackageDom(folderText, u"book.fo", object.Get())) ||
            FAILED(foporter::TransformPackage(stylesheet.get(), object->PackageDom().get(), fo))) {
            state.SkipWithError("conversion failed");
            break;
        }
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        oursCpu += ProcessCpuSeconds() - c0;
        foChars = fo.size();
        double cpu = 0;
        double t = RunXsltproc(textFile, folder.string() + ".xsltproc.fo", cpu);
        if (t < 0) {
            state.SkipWithError("xsltproc failed (installed?)");
            break;
        }
        theirs += t;
        theirsCpu += cpu;
    }
    double n = double(state.iterations());
    state.counters["fo_chars"] = double(foChars);
    // Seconds summed over the iterations become milliseconds per iteration: 1.2 s over 3
    // iterations is 400.
    state.counters["ours_ms"] = ours / n * 1000;
    state.counters["xsltproc_ms"] = theirs / n * 1000;
    // Below 1 means our side was faster; 0 means that xsltproc was never timed.
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    // Processor time: steadier than the clock on a busy machine.
    state.counters["cpu_ratio"] = theirsCpu > 0 ? oursCpu / theirsCpu : 0;
    // Needed for the long package, whose two side files lie outside the folder its owner deletes.
    // Removing a file that was never written is not an error.
    fs::remove(textFile);
    fs::remove(folder.string() + ".xsltproc.fo");
    if (book)
        fs::remove_all(bookDir);
}

BENCHMARK(BM_PackageDom300Pages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Transform300Pages)->Unit(benchmark::kMillisecond)->Iterations(3);
// 0: the 300-page package; 1: fb2porter's package of the large book.
BENCHMARK(BM_AgainstXsltproc)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AgainstXsltproc)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

namespace {

// Converts the package folder `runs` times, printing each run's processor seconds, and
// writes the last FO as UTF-8.
int ConvertByHand(const char* stylesheetPath, const char* folderPath, const char* out, int runs) {
    // Loaded once and reused by all runs, so the printed times leave out parsing the stylesheet.
    MSXML2::IXMLDOMDocument3Ptr stylesheet;
    foporter::CreateDomDocument(stylesheet, 6);
    if (!stylesheet->load(std::string(stylesheetPath))) {
        std::fprintf(stderr, "stylesheet not loaded\n");
        return 1;
    }
    std::u16string folder = text::Utf8ToUtf16(folderPath);
    auto object = com::MakeObject<COfficeFOFile>();
    std::u16string fo;
    for (int i = 0; i < runs; ++i) {
        double c0 = ProcessCpuSeconds();
        // Only the last run's output is kept. With runs at 0 the loop is skipped and an empty file
        // is written.
        fo.clear();
        if (FAILED(foporter::BuildPackageDom(folder, u"book.fo", object.Get())) ||
            FAILED(foporter::TransformPackage(stylesheet.get(), object->PackageDom().get(), fo))) {
            std::fprintf(stderr, "conversion failed\n");
            return 1;
        }
        std::printf("run %d cpu %.3f s\n", i, ProcessCpuSeconds() - c0);
        // Shows each line as soon as its run ends, also when the output goes to a pipe.
        std::fflush(stdout);
    }
    std::ofstream(out, std::ios::binary) << text::Utf16ToUtf8(fo);
    return 0;
}

} // namespace

// --write-packages DIR writes both packages (DIR/long, DIR/book/package) for runs by hand,
// xsltproc's over their package text included. --convert STYLESHEET FOLDER OUT.fo [RUNS]
// converts one of them in process; the same loop built against an older tree gives the
// time before a change.
int main(int argc, char** argv) {
    // Both private options are handled before the benchmark library sees the arguments, since it
    // would report them as unrecognized.
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--convert") == 0)
        return ConvertByHand(argv[2], argv[3], argv[4], argc == 6 ? std::atoi(argv[5]) : 1);
    if (argc == 3 && std::strcmp(argv[1], "--write-packages") == 0) {
        fs::path root = argv[2];
        fs::create_directories(root);
        // Both packages are made before the first pass of the loop, and anything already in
        // DIR/long or DIR/book is deleted. The texts end up in DIR/long.package.xml and
        // DIR/book/package.package.xml.
        for (const fs::path& folder :
             {MakeLongPackage(root / "long"), MakeBookPackage(root / "book") / "package"}) {
            std::u16string folderText = text::Utf8ToUtf16(folder.string());
            std::vector<std::string> related;
            foporter::CollectPackageParts(folderText, related);
            std::string packageText;
            foporter::WritePackageXml(packageText, u"book.fo", folderText, related);
            std::ofstream(folder.string() + ".package.xml", std::ios::binary) << packageText;
        }
        return 0;
    }
    // Initialize takes the options it knows out of argv, so whatever remains is a mistake and ends
    // the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
