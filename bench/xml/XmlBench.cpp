// Load, select and save a generated 10 MB book through the DOM layer and through plain
// libxml2 calls in the same run; the layer's overhead is reported as a ratio.
#include "platform/xml/XmlDom.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <chrono>
#include <string>

namespace {

// The text is built by the lambda on the first call and kept in a function-local static, so later
// calls get the same string and both rounds parse identical bytes.
const std::string& Book() {
    static const std::string book = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" "
                        "xmlns:l=\"http://www.w3.org/1999/xlink\">\n"
                        " <description><title-info><book-title>Bench</book-title></title-info>"
                        "</description>\n <body>\n";
        int section = 0;
        // The size is tested only between sections, so the last section is finished and the text
        // ends a little above 10,485,760 bytes.
        while (s.size() < 10 * 1024 * 1024) {
            ++section;
            s += "  <section id=\"s" + std::to_string(section) + "\">\n   <title><p>Chapter " +
                 std::to_string(section) + "</p></title>\n";
            // These twenty paragraphs are direct children of the section. The one in the title is
            // a child of title, so the selections skip it and N sections give 20 x N hits.
            for (int p = 0; p < 20; ++p)
                s += "   <p>Lorem ipsum dolor sit amet, <strong>consectetur</strong> adipiscing "
                     "elit, "
                     "sed do <emphasis>eiusmod</emphasis> tempor &amp; incididunt.</p>\n";
            s += "  </section>\n";
        }
        s += " </body>\n</FictionBook>\n";
        return s;
    }();
    return book;
}

using Clock = std::chrono::steady_clock;

// One load-select-save round through the layer; answers the selected count.
long LayerRound(std::string* saved) {
    MSXML2::IXMLDOMDocumentPtr doc = MSXML2::CreateDOMDocument();
    if (!doc->loadXML(std::string_view(Book())))
        return -1;
    // The steps carry no prefix although the book has a default namespace; the count must still
    // equal the one LibxmlRound gets with its prefixed path.
    long n = doc->selectNodes("FictionBook/body/section/p")->length();
    *saved = doc->saveToString();
    return n;
}

long LibxmlRound(std::string* saved) {
    const std::string& book = Book();
    // XML_PARSE_HUGE lifts the parser's built-in size limits, XML_PARSE_NOBLANKS drops ignorable
    // whitespace nodes, and XML_PARSE_NONET forbids network access.
    xmlDocPtr doc = xmlReadMemory(book.data(), static_cast<int>(book.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOBLANKS);
    if (!doc)
        return -1;
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    // XPath 1.0 has no default namespace: an unprefixed name matches only elements in no
    // namespace. The book's namespace is therefore bound to a prefix that the expression uses.
    xmlXPathRegisterNs(ctx, BAD_CAST "f", BAD_CAST "http://www.gribuser.ru/xml/fictionbook/2.0");
    xmlXPathObjectPtr r =
        xmlXPathEvalExpression(BAD_CAST "/f:FictionBook/f:body/f:section/f:p", ctx);
    long n = r && r->nodesetval ? r->nodesetval->nodeNr : 0;
    // The node set points into the document, so the count is taken first and the document is freed
    // last.
    xmlXPathFreeObject(r);
    xmlXPathFreeContext(ctx);
    xmlChar* mem = nullptr;
    int size = 0;
    // The dump allocates the buffer for the caller; it is copied into the string and then released
    // with xmlFree.
    xmlDocDumpMemoryEnc(doc, &mem, &size, "UTF-8");
    saved->assign(reinterpret_cast<const char*>(mem), static_cast<size_t>(size));
    xmlFree(mem);
    xmlFreeDoc(doc);
    return n;
}

void BM_LayerLoadSelectSave(benchmark::State& state) {
    std::string saved;
    for (auto _ : state)
        benchmark::DoNotOptimize(LayerRound(&saved));
    // Throughput counts the input length once per round, although each round also selects and
    // serialises.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Book().size()));
}

void BM_Libxml2LoadSelectSave(benchmark::State& state) {
    std::string saved;
    for (auto _ : state)
        benchmark::DoNotOptimize(LibxmlRound(&saved));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Book().size()));
}

// Both in each iteration, so the ratio compares like with like.
void BM_LayerOverheadRatio(benchmark::State& state) {
    std::string a, b;
    double layer = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        long n1 = LayerRound(&a);
        auto t1 = Clock::now();
        long n2 = LibxmlRound(&b);
        auto t2 = Clock::now();
        // Equal counts alone are not enough: two failed loads would both answer -1 and match.
        if (n1 != n2 || n1 <= 0) {
            state.SkipWithError("the two selections differ");
            return;
        }
        layer += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["layer_s"] = benchmark::Counter(layer, benchmark::Counter::kAvgIterations);
    state.counters["libxml2_s"] = benchmark::Counter(plain, benchmark::Counter::kAvgIterations);
    // Both sums cover the same iterations, so their ratio equals the ratio of the averages: 3.0 s
    // against 2.0 s gives 1.5.
    state.counters["overhead_ratio"] = plain > 0 ? layer / plain : 0;
}

BENCHMARK(BM_LayerLoadSelectSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2LoadSelectSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerOverheadRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
