// Writes a generated page of about 4 MB of text with a hundred pictures in each format; the
// MOBI case is mostly PalmDOC compression.
#include "services/ebookwriters/EbookWriters.h"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Builds the input once, on the first call, and returns the same path afterwards. BM_Write calls
// it before its timing loop, so generating the page is never measured. The process id in the
// folder name keeps concurrent runs apart.
const fs::path& Page() {
    static const fs::path page = [] {
        const fs::path folder =
            fs::temp_directory_path() / ("bench_ebookwriters_" + std::to_string(::getpid()));
        fs::create_directories(folder / "images");
        std::string html = "<html><head><title>Bench</title></head><body>";
        for (int i = 0; i < 100; ++i) {
            QImage image(200, 150, QImage::Format_RGB32);
            // Hues run from 0 to 297, inside the 0 to 359 that fromHsv accepts, so every picture
            // gets its own colour.
            image.fill(QColor::fromHsv(i * 3, 200, 200));
            image.save(QString::fromStdString(
                (folder / "images" / (std::to_string(i) + ".png")).string()));
            html += "<h1 id=\"c" + std::to_string(i) + "\">Chapter " + std::to_string(i) +
                    "</h1><p><img src=\"images/" + std::to_string(i) + ".png\"/></p>";
            for (int p = 0; p < 100; ++p)
                html += "<p>Paragraph " + std::to_string(p) +
                        " of a chapter with <b>bold</b>, <i>italic</i> words and a <a "
                        "href=\"#c0\">link back</a>; съешь же ещё этих мягких булок, да выпей "
                        "чаю. The quick brown fox jumps over the lazy dog again and again.</p>";
        }
        html += "</body></html>";
        // The temporary stream closes at the end of this statement, so the page is fully flushed
        // before its path is handed out.
        std::ofstream(folder / "index.html", std::ios::binary) << html;
        return folder / "index.html";
    }();
    return page;
}

// The writer is a template argument, giving each format its own instantiation. An empty string
// returned by the writer counts as success.
template <std::string (*Write)(const fs::path&, const ebookwriters::BookInfo&, const fs::path&)>
void BM_Write(benchmark::State& state) {
    // Placed beside the page so that main's cleanup removes it too. All the writers share this
    // path.
    const fs::path out = Page().parent_path() / "out";
    for (auto _ : state)
        if (!Write(Page(), {"Bench", "A Writer", "en", ""}, out).empty())
            state.SkipWithError("writer failed");
    // Throughput counts the HTML alone, without the pictures' bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(Page())));
}

BENCHMARK(BM_Write<ebookwriters::WriteMht>)->Name("WriteMht")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write<ebookwriters::WriteFb2>)->Name("WriteFb2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write<ebookwriters::WriteMobi>)->Name("WriteMobi")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // Runs after the last benchmark because they share the folder. The error code overload keeps a
    // failed removal from throwing.
    fs::remove_all(Page().parent_path(), ec);
    return 0;
}
