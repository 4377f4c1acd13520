// The transform of a document of about 300 pages (5000 paragraphs with headings, bold runs,
// numbered list items and tables; about 300 pages when FOP lays it out): package text, DOM
// load and the XSLT transform, the work of one conversion before encipherment.
#include "foporter/OfficeFOFile.h"
#include "foporter/Transform.h"
#include "platform/text/Text.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pandoc fixture with its body replaced by a long generated one.
fs::path MakeLongPackage() {
    fs::path dir = fs::temp_directory_path() / ("foporter_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(FOPORTER_BASE_PACKAGE, dir, fs::copy_options::recursive);
    std::string doc = ReadFile(dir / "word/document.xml");
    size_t bodyStart = doc.find("<w:body>") + 8;
    size_t bodyEnd = doc.find("<w:sectPr>");
    std::string body;
    for (int i = 1; i <= 5000; ++i) {
        std::string n = std::to_string(i);
        if (i % 100 == 1) {
            body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Chapter " + n +
                    "</w:t></w:r></w:p>";
        }
        if (i % 50 == 0) {
            body += "<w:tbl><w:tblPr><w:tblStyle w:val=\"Table\"/></w:tblPr><w:tblGrid>"
                    "<w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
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
        body += "<w:p><w:pPr><w:pStyle w:val=\"BodyText\"/></w:pPr><w:r><w:t "
                "xml:space=\"preserve\">Paragraph " +
                n +
                ": the quick brown fox jumps over the lazy dog, </w:t></w:r><w:r><w:rPr><w:b/>"
                "</w:rPr><w:t>bold words</w:t></w:r><w:r><w:t xml:space=\"preserve\"> and more "
                "plain text that fills the line to make a realistic paragraph.</w:t></w:r></w:p>";
    }
    doc = doc.substr(0, bodyStart) + body + doc.substr(bodyEnd);
    std::ofstream(dir / "word/document.xml", std::ios::binary) << doc;
    return dir;
}

struct LongDocument {
    LongDocument() : dir(MakeLongPackage()), folder(text::Utf8ToUtf16(dir.string())) {
        foporter::CreateDomDocument(stylesheet, 6);
        loaded = stylesheet->load(std::string(FOPORTER_STYLESHEET_SOURCE));
        object = com::MakeObject<COfficeFOFile>();
    }
    ~LongDocument() { fs::remove_all(dir); }
    fs::path dir;
    std::u16string folder;
    MSXML2::IXMLDOMDocument3Ptr stylesheet;
    bool loaded = false;
    com::ComPtr<COfficeFOFile> object;
};

// Package text and its DOM.
void BM_PackageDom300Pages(benchmark::State& state) {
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
    if (!doc.loaded ||
        FAILED(foporter::BuildPackageDom(doc.folder, u"book.fo", doc.object.Get()))) {
        state.SkipWithError("stylesheet or package not loaded");
        return;
    }
    size_t foChars = 0;
    for (auto _ : state) {
        std::u16string fo;
        if (FAILED(foporter::TransformPackage(doc.stylesheet.get(), doc.object->PackageDom().get(),
                                              fo))) {
            state.SkipWithError("transform failed");
            break;
        }
        foChars = fo.size();
        benchmark::DoNotOptimize(fo);
    }
    state.counters["fo_chars"] = double(foChars);
}

BENCHMARK(BM_PackageDom300Pages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Transform300Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
