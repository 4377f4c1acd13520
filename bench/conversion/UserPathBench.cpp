// Conversions the way the window makes them: `runtask` with a task XML through the registered
// conversion service, as a whole process (its office engine instances included), raced against
// the programs a user would reach for instead: pandoc, `soffice --convert-to` and calibre's
// `ebook-convert`. Each iteration runs every side once, the order turning round each time; the
// counters are medians: seconds, processor seconds and the peak memory of each side's whole
// process tree, and `ratio` / `cpu_ratio` / `memory_ratio` of ours over the fastest peer. A
// peer that is not installed, or cannot make the pair, is left out.
//
//   bench_user_paths [--benchmark_filter=...]
//   bench_user_paths --chapters N    the large book's chapters (400)
#include "bench/common/ChildRun.h"
#include "bench/fb2porter/BookMaker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

size_t gChapters = 400;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    for (size_t b = 0, e; b <= dirs.size(); b = e + 1) {
        e = dirs.find(':', b);
        if (e == std::string::npos)
            e = dirs.size();
        if (::access((fs::path(dirs.substr(b, e - b)) / program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string Esc(const std::string& s) {
    std::string o;
    for (char c : s)
        o += c == '&' ? "&amp;" : c == '"' ? "&quot;" : c == '<' ? "&lt;" : std::string(1, c);
    return o;
}

// The window's format codes of the pairs below.
const std::map<std::string, int> kCodes = {
    {"docx", 65}, {"doc", 66}, {"odt", 67},  {"rtf", 68},  {"txt", 69},   {"html", 70},
    {"epub", 72}, {"fb2", 73}, {"mobi", 74}, {"pdf", 513}, {"jpg", 1025}, {"png", 1029}};

// A book of one page: a poem, a picture, a table and a note.
std::string SmallBook() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
           "xmlns:l=\"http://www.w3.org/1999/xlink\"><description><title-info>"
           "<author><first-name>Ada</first-name><last-name>Lane</last-name></author>"
           "<book-title>Harbour</book-title><lang>en</lang></title-info></description>"
           "<body><title><p>Harbour</p></title><section><title><p>Evening</p></title>"
           "<poem><stanza><v>Quiet harbour lamps glow softly,</v><v>boats lean on the tide,"
           "</v><v>gulls fold in the rigging</v><v>and the town goes inside.</v></stanza>"
           "</poem><p>The keeper wrote it down<a l:href=\"#n1\" type=\"note\">1</a> one "
           "evening.</p><image l:href=\"#pic\"/><table><tr><th>Boat</th><th>Berth</th></tr>"
           "<tr><td>Gull</td><td>4</td></tr><tr><td>Tern</td><td>7</td></tr></table>"
           "</section></body><body name=\"notes\"><section id=\"n1\"><title><p>1</p></title>"
           "<p>In the harbour log.</p></section></body><binary id=\"pic\" "
           "content-type=\"image/png\">" +
           bench_book::Base64(bench_book::Png(96, 64, 7)) + "</binary></FictionBook>\n";
}

// The same page as pandoc's Markdown (made into the DOCX source) and as HTML.
const char kSmallMarkdown[] =
    "# Harbour\n\nQuiet harbour lamps glow softly, boats lean on the tide, gulls fold in the "
    "rigging and the town goes inside.\n\nThe keeper wrote it down[^1] one evening.\n\n"
    "![Harbour](pic.png)\n\n| Boat | Berth |\n|------|-------|\n| Gull | 4 |\n| Tern | 7 |\n\n"
    "[^1]: In the harbour log.\n";
const char kSmallHtml[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Harbour</title></head><body>"
    "<h1>Harbour</h1><p>Quiet harbour lamps glow softly, boats lean on the tide, gulls fold in "
    "the rigging and the town goes inside.</p><p>The keeper wrote it down one evening.</p>"
    "<p><img src=\"pic.png\" width=\"96\" height=\"64\" alt=\"Harbour\"></p><table><tr><th>Boat"
    "</th><th>Berth</th></tr><tr><td>Gull</td><td>4</td></tr><tr><td>Tern</td><td>7</td></tr>"
    "</table></body></html>";

struct Fixture {
    fs::path root;
    std::string error;
    std::string largeBook, smallBook, smallDocx, smallHtml;
    std::vector<std::string> docx; // copies of the small DOCX for the batches
    std::string sofficeProfile;

    Fixture() {
        root = fs::temp_directory_path() / ("bench-userpath-" + std::to_string(::getpid()));
        fs::create_directories(root);
        const std::string registry = (root / "registry").string();
        ::setenv("FOLIOPORT_REGISTRY", registry.c_str(), 1);
        std::vector<std::string> reg{REGSVR_PATH};
        for (const char* m : {"officeconverter.so", "fb2porter.so", "zipextractor.so"})
            reg.push_back((fs::path(MODULES_DIR) / m).string());
        if (!bench_child::Run(reg).ok) {
            error = "the modules cannot be registered";
            return;
        }
        largeBook = (root / "large.fb2").string();
        Write(largeBook, bench_book::MakeBook(3 * gChapters, gChapters));
        smallBook = (root / "small.fb2").string();
        Write(smallBook, SmallBook());
        Write(root / "small" / "pic.png", bench_book::Png(96, 64, 7));
        smallHtml = (root / "small" / "small.html").string();
        Write(smallHtml, kSmallHtml);
        Write(root / "small" / "small.md", kSmallMarkdown);
        smallDocx = (root / "small" / "small.docx").string();
        if (!bench_child::Run({"pandoc", "--resource-path", (root / "small").string(), "-o",
                               smallDocx, (root / "small" / "small.md").string()})
                 .ok) {
            error = "pandoc cannot make the DOCX source (installed?)";
            return;
        }
        fs::create_directories(root / "batch");
        for (int i = 0; i < 100; ++i) {
            docx.push_back((root / "batch" / ("doc" + std::to_string(i) + ".docx")).string());
            fs::copy_file(smallDocx, docx.back());
        }
        // The plain call's profile, made before the timing as a command-line user has one.
        sofficeProfile = "-env:UserInstallation=file://" + (root / "soffice-profile").string();
        if (OnPath("soffice"))
            bench_child::Run({"soffice", sofficeProfile, "--headless", "--convert-to", "pdf",
                              "--outdir", (root / "warm").string(), smallDocx});
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // A task of the sources to `ext` in `out`; the task file's path.
    std::string Task(const std::string& name, const std::vector<std::string>& sources,
                     const std::string& ext, const fs::path& out) const {
        std::string xml = "<Paperwick>";
        int id = 1;
        for (const std::string& s : sources) {
            const std::string in = fs::path(s).extension().string().substr(1);
            xml += "<Document><Source filename=\"" + Esc(s) + "\" id=\"" + std::to_string(id++) +
                   "\" filetype=\"" + std::to_string(kCodes.at(in)) +
                   "\"/><Destinations><Destination filename=\"" +
                   Esc((out / (fs::path(s).stem().string() + "." + ext)).string()) +
                   "\" filetype=\"" + std::to_string(kCodes.at(ext)) +
                   "\"/></Destinations></Document>";
        }
        xml += "</Paperwick>";
        const fs::path file = root / "tasks" / (name + ".xml");
        Write(file, xml);
        return file.string();
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

struct Side {
    std::string name;
    std::vector<std::string> args;
    fs::path out; // emptied before each run
};

// Runs ours and every peer once per iteration, turning the order round; medians as counters.
void Race(benchmark::State& state, const Side& ours, const std::vector<Side>& peers) {
    std::vector<Side> sides{ours};
    sides.insert(sides.end(), peers.begin(), peers.end());
    std::vector<std::vector<double>> secs(sides.size()), cpu(sides.size()), mem(sides.size());
    size_t turn = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t i = (turn + k) % sides.size();
            std::error_code ec;
            fs::remove_all(sides[i].out, ec);
            fs::create_directories(sides[i].out, ec);
            const bench_child::ProcessRun run = bench_child::Run(sides[i].args);
            if (!run.ok) {
                state.SkipWithError((sides[i].name + " failed").c_str());
                return;
            }
            secs[i].push_back(run.seconds);
            cpu[i].push_back(run.cpuSeconds);
            mem[i].push_back(run.treePeakMB);
        }
        ++turn;
    }
    size_t fastest = 0;
    for (size_t i = 0; i < sides.size(); ++i) {
        state.counters[sides[i].name + "_s"] = Median(secs[i]);
        state.counters[sides[i].name + "_cpu_s"] = Median(cpu[i]);
        state.counters[sides[i].name + "_tree_MB"] = Median(mem[i]);
        if (i > 0 && (fastest == 0 || Median(secs[i]) < Median(secs[fastest])))
            fastest = i;
    }
    if (fastest == 0)
        return; // no peer
    auto ratio = [&](const std::vector<std::vector<double>>& v) {
        const double p = Median(v[fastest]);
        return p > 0 ? Median(v[0]) / p : 0;
    };
    state.counters["ratio"] = ratio(secs);
    state.counters["cpu_ratio"] = ratio(cpu);
    state.counters["memory_ratio"] = ratio(mem);
    state.SetLabel("against " + sides[fastest].name);
}

Side Ours(const std::string& task, const fs::path& out) {
    return {"ours", {RUNTASK_PATH, task}, out};
}

// Peers that can make `source` into `ext`: pandoc reads DOCX, HTML and FB2 and writes no PDF,
// DOC or MOBI; the office engine reads no FB2; calibre writes no DOC, ODT, HTML page or
// pictures.
std::vector<Side> Peers(const std::string& source, const std::string& ext, const fs::path& dir,
                        bool pandoc, bool soffice, bool calibre) {
    const std::string in = fs::path(source).extension().string().substr(1);
    const std::string name = fs::path(source).stem().string() + "." + ext;
    std::vector<Side> peers;
    if (pandoc && ext != "pdf" && ext != "mobi" && ext != "doc" && OnPath("pandoc")) {
        const fs::path out = dir / "pandoc";
        std::vector<std::string> args{"pandoc"};
        if (in == "html") // its pictures beside it, as the service takes them
            args.insert(args.end(), {"--resource-path", fs::path(source).parent_path().string()});
        args.insert(args.end(), {"-f", in, "-o", (out / name).string(), source});
        peers.push_back({"pandoc", args, out});
    }
    if (soffice && in != "fb2" && OnPath("soffice")) {
        const fs::path out = dir / "soffice";
        std::vector<std::string> args{"soffice", Shared().sofficeProfile, "--headless"};
        if (in == "html")
            args.push_back("--infilter=HTML (StarWriter)");
        args.insert(args.end(), {"--convert-to", ext, "--outdir", out.string(), source});
        peers.push_back({"soffice", args, out});
    }
    static const std::vector<std::string> kCalibre = {"docx", "pdf",  "rtf", "txt",
                                                      "epub", "mobi", "fb2"};
    if (calibre && std::count(kCalibre.begin(), kCalibre.end(), ext) && OnPath("ebook-convert")) {
        const fs::path out = dir / "calibre";
        std::vector<std::string> args{"ebook-convert", source, (out / name).string()};
        // Its PDF writer's browser refuses to start as root inside its own sandbox.
        if (::geteuid() == 0)
            args.insert(args.begin(), {"env", "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox"});
        peers.push_back({"calibre", args, out});
    }
    return peers;
}

// FictionBook to DOCX, the large book and a one-page one, against pandoc.
void BM_Fb2Docx(benchmark::State& state, bool large) {
    Fixture& f = Shared();
    if (!f.error.empty())
        return state.SkipWithError(f.error.c_str());
    const std::string book = large ? f.largeBook : f.smallBook;
    const std::string name = large ? "fb2docx-large" : "fb2docx-small";
    const fs::path dir = f.root / "out" / name;
    Race(state, Ours(f.Task(name, {book}, "docx", dir / "ours"), dir / "ours"),
         Peers(book, "docx", dir, true, false, false));
}

// The large book to every target, against calibre where it writes that format.
void BM_Fb2Target(benchmark::State& state, const std::string& ext) {
    Fixture& f = Shared();
    if (!f.error.empty())
        return state.SkipWithError(f.error.c_str());
    const fs::path dir = f.root / "out" / ("fb2-" + ext);
    Race(state, Ours(f.Task("fb2-" + ext, {f.largeBook}, ext, dir / "ours"), dir / "ours"),
         Peers(f.largeBook, ext, dir, false, false, true));
}

// One small document to PDF, DOCX or EPUB, against the faster of pandoc and the office
// engine's own command line.
void BM_Small(benchmark::State& state, const std::string& in, const std::string& ext) {
    Fixture& f = Shared();
    if (!f.error.empty())
        return state.SkipWithError(f.error.c_str());
    const std::string source = in == "docx"   ? f.smallDocx
                               : in == "html" ? f.smallHtml
                                              : f.smallBook;
    const std::string name = "small-" + in + "-" + ext;
    const fs::path dir = f.root / "out" / name;
    Race(state, Ours(f.Task(name, {source}, ext, dir / "ours"), dir / "ours"),
         Peers(source, ext, dir, true, true, false));
}

// A batch of DOCX files to PDF against one plain office engine call over them all.
void BM_Batch(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.error.empty())
        return state.SkipWithError(f.error.c_str());
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<std::string> files(f.docx.begin(), f.docx.begin() + long(n));
    const std::string name = "batch" + std::to_string(n);
    const fs::path dir = f.root / "out" / name;
    std::vector<std::string> plain{
        "soffice",  f.sofficeProfile,          "--headless", "--convert-to", "pdf",
        "--outdir", (dir / "soffice").string()};
    plain.insert(plain.end(), files.begin(), files.end());
    std::vector<Side> peers;
    if (OnPath("soffice"))
        peers.push_back({"soffice", plain, dir / "soffice"});
    Race(state, Ours(f.Task(name, files, "pdf", dir / "ours"), dir / "ours"), peers);
    state.counters["ours_per_doc_s"] = state.counters["ours_s"] / double(n);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--chapters") == 0) {
            gChapters = static_cast<size_t>(std::max(1, std::atoi(argv[i + 1])));
            std::copy(argv + i + 2, argv + argc, argv + i);
            argc -= 2;
            break;
        }
    benchmark::RegisterBenchmark("BM_Fb2Docx/large", BM_Fb2Docx, true)
        ->Unit(benchmark::kSecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_Fb2Docx/one_page", BM_Fb2Docx, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(15);
    for (const char* in : {"docx", "fb2", "html"})
        for (const char* ext : {"pdf", "docx", "epub"})
            benchmark::RegisterBenchmark((std::string("BM_Small/") + in + "_to_" + ext).c_str(),
                                         BM_Small, std::string(in), std::string(ext))
                ->Unit(benchmark::kMillisecond)
                ->Iterations(9);
    benchmark::RegisterBenchmark("BM_Batch", BM_Batch)
        ->Arg(20)
        ->Arg(100)
        ->Unit(benchmark::kSecond)
        ->Iterations(3);
    for (const char* ext :
         {"docx", "pdf", "doc", "odt", "rtf", "txt", "html", "epub", "mobi", "png"})
        benchmark::RegisterBenchmark((std::string("BM_Fb2Target/") + ext).c_str(), BM_Fb2Target,
                                     std::string(ext))
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
