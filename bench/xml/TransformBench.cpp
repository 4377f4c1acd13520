// XSLT transform of a generated 8 MB catalogue through the DOM layer and through plain
// libxslt in the same run; the layer's overhead is reported as a ratio. The stylesheet
// uses keys, modes, named templates, sorting and attribute value templates.
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <chrono>
#include <string>

namespace {

// No white space between elements, so both sides see the same tree.
const std::string& Catalogue() {
    // Built on the first call and then shared by all benchmarks in the process. The reference
    // stays valid until exit, and the setup code calls this before any timing starts.
    static const std::string doc = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                        "<c:catalogue xmlns:c=\"urn:catalogue\"><c:authors>";
        // 500 authors share 37 countries, so the stylesheet's sort by country meets many equal
        // keys.
        for (int a = 0; a < 500; ++a)
            s += "<c:author id=\"a" + std::to_string(a) + "\"><c:name>Author " + std::to_string(a) +
                 "</c:name><c:country>C" + std::to_string(a % 37) + "</c:country></c:author>";
        s += "</c:authors><c:books>";
        int book = 0;
        // The size is tested only between books, so the text ends with a whole book, a little over
        // 8 MB.
        while (s.size() < 8 * 1024 * 1024) {
            ++book;
            std::string n = std::to_string(book);
            // 7 and 500 have no common factor, so the books pass through all 500 authors before
            // one repeats: book 1 goes to a7, book 72 to a4 (504 % 500). The price of book 123 is
            // 26.35, from 123 % 97, 123 % 10 and the fixed 5.
            s += "<c:book id=\"b" + n + "\" author=\"a" + std::to_string(book * 7 % 500) +
                 "\" kind=\"" +
                 (book % 3 == 0   ? "novel"
                  : book % 3 == 1 ? "essay"
                                  : "poem") +
                 "\"><c:title>Book " + n + "</c:title><c:price>" + std::to_string(book % 97) + "." +
                 std::to_string(book % 10) + "5</c:price>";
            // Each chapter refers to book / 2 + 1, which is never beyond the current book: book 1
            // points to b1, book 10 to b6. Every lookup through the stylesheet's book key
            // therefore finds a title. The escaped ampersand makes both parsing and output handle
            // an entity.
            for (int ch = 0; ch < 4; ++ch)
                s += "<c:chapter n=\"" + std::to_string(ch + 1) +
                     "\"><c:para>The quick brown fox &amp; the lazy dog, part " +
                     std::to_string(ch) +
                     ".</c:para><c:para style=\"q\">A <c:em>quoted</c:em> "
                     "line that refers to <c:ref to=\"b" +
                     std::to_string(book / 2 + 1) + "\"/> and more words.</c:para></c:chapter>";
            s += "</c:book>";
        }
        s += "</c:books></c:catalogue>";
        return s;
    }();
    return doc;
}

// The XML declaration has to be the very first text, so it follows the opening parenthesis
// directly. Of the two paragraph templates, the one with the style test has the higher default
// priority, so quoted paragraphs become blockquotes and the others plain paragraphs. Indenting is
// off, so neither side adds white space that would upset the comparison of results.
const char* const kStylesheet = R"XSL(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:c="urn:catalogue" exclude-result-prefixes="c">
  <xsl:output method="xml" encoding="UTF-8" indent="no"/>
  <xsl:key name="author" match="c:author" use="@id"/>
  <xsl:key name="book" match="c:book" use="@id"/>
  <xsl:key name="by-author" match="c:book" use="@author"/>
  <xsl:template match="/c:catalogue">
    <html>
      <head><title>Catalogue</title></head>
      <body>
        <xsl:apply-templates select="c:books/c:book" mode="toc"/>
        <xsl:apply-templates select="c:books/c:book"/>
        <xsl:for-each select="c:authors/c:author">
          <xsl:sort select="c:country"/>
          <p class="author"><xsl:value-of select="c:name"/>:
            <xsl:value-of select="count(key('by-author', @id)[@kind = 'novel'])"/></p>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>
  <xsl:template match="c:book" mode="toc">
    <a href="#{@id}"><xsl:value-of select="c:title"/></a>
  </xsl:template>
  <xsl:template match="c:book">
    <div id="{@id}" class="{@kind}">
      <h2><xsl:value-of select="c:title"/></h2>
      <p class="by"><xsl:call-template name="author-name">
        <xsl:with-param name="id" select="@author"/></xsl:call-template></p>
      <xsl:apply-templates select="c:chapter"/>
      <p class="price"><xsl:value-of select="format-number(c:price, '0.00')"/></p>
    </div>
  </xsl:template>
  <xsl:template name="author-name">
    <xsl:param name="id"/>
    <xsl:value-of select="key('author', $id)/c:name"/>
  </xsl:template>
  <xsl:template match="c:chapter">
    <section n="{@n}"><xsl:apply-templates/></section>
  </xsl:template>
  <xsl:template match="c:para[@style = 'q']"><blockquote><xsl:apply-templates/></blockquote></xsl:template>
  <xsl:template match="c:para"><p><xsl:apply-templates/></p></xsl:template>
  <xsl:template match="c:em"><em><xsl:apply-templates/></em></xsl:template>
  <xsl:template match="c:ref">
    <xsl:variable name="target" select="key('book', @to)"/>
    <a href="#{@to}"><xsl:value-of select="$target/c:title"/></a>
  </xsl:template>
</xsl:stylesheet>
)XSL";

using Clock = std::chrono::steady_clock;

// The DOM layer's side. Both documents are parsed in the constructor, so Run covers only
// transformNode. It passes the stylesheet as a document, and any preparation the layer does with
// it on a call counts as the layer's time.
struct Layer {
    Layer() {
        source = MSXML2::CreateDOMDocument();
        style = MSXML2::CreateDOMDocument();
        // The stylesheet is loaded only if the catalogue was. Check ok before calling Run.
        ok = source->loadXML(std::string_view(Catalogue())) &&
             style->loadXML(std::string_view(kStylesheet));
    }
    std::u16string Run() const { return source->transformNode(style.get()); }
    MSXML2::IXMLDOMDocumentPtr source, style;
    bool ok = false;
};

// The plain library as a program using it directly would: parsed once, compiled once.
struct Plain {
    Plain() {
        const std::string& c = Catalogue();
        // XML_PARSE_HUGE lifts the parser's built-in limits for this large input, and
        // XML_PARSE_NONET keeps it from fetching anything over the network.
        source = xmlReadMemory(c.data(), static_cast<int>(c.size()), nullptr, nullptr,
                               XML_PARSE_NONET | XML_PARSE_HUGE);
        std::string_view s(kStylesheet);
        // The compiled stylesheet takes over the document it was parsed from, so no separate
        // pointer is kept and xsltFreeStylesheet releases both.
        style = xsltParseStylesheetDoc(
            xmlReadMemory(s.data(), static_cast<int>(s.size()), nullptr, nullptr, XML_PARSE_NONET));
    }
    ~Plain() {
        xsltFreeStylesheet(style);
        xmlFreeDoc(source);
    }
    // Applies the compiled stylesheet and serializes the result, because transformNode also
    // returns text. Leaving out the second step would make the ratio unfair.
    std::string Run() const {
        xmlDocPtr result = xsltApplyStylesheet(style, source, nullptr);
        xmlChar* bytes = nullptr;
        int size = 0;
        // Writes the tree as the stylesheet's output element asks, here in UTF-8, into a buffer
        // that libxml2 allocates and xmlFree must release.
        xsltSaveResultToString(&bytes, &size, result, style);
        // An empty result leaves bytes null and size 0. The empty literal stands in then, as a
        // string cannot be built from a null pointer.
        std::string out(bytes ? reinterpret_cast<const char*>(bytes) : "",
                        static_cast<size_t>(size));
        xmlFree(bytes);
        xmlFreeDoc(result);
        return out;
    }
    xmlDocPtr source = nullptr;
    xsltStylesheetPtr style = nullptr;
};

void BM_LayerTransform(benchmark::State& state) {
    Layer layer;
    if (!layer.ok) {
        state.SkipWithError("not loaded");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(layer.Run());
    // Counts the input, not the output, so the reported rate is catalogue bytes transformed per
    // second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Catalogue().size()));
}

void BM_LibxsltTransform(benchmark::State& state) {
    Plain plain;
    // The input tree and compiled stylesheet are reused, while the result tree and its text are
    // made and freed in each pass.
    for (auto _ : state)
        benchmark::DoNotOptimize(plain.Run());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Catalogue().size()));
}

// Both in each iteration, so the ratio compares like with like; the results must agree.
void BM_TransformOverheadRatio(benchmark::State& state) {
    Layer layer;
    Plain plain;
    if (!layer.ok || !plain.style) {
        state.SkipWithError("not loaded");
        return;
    }
    double layerSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        // t1 closes the layer's interval and opens the library's. Conversion and comparison come
        // after t2 and are charged to neither.
        auto t0 = Clock::now();
        std::u16string a = layer.Run();
        auto t1 = Clock::now();
        std::string b = plain.Run();
        auto t2 = Clock::now();
        // The layer returns UTF-16 and libxslt UTF-8, so one is converted before the byte
        // comparison. The test for an empty text is there because two empty results would
        // otherwise count as agreement.
        if (a.empty() || text::Utf16ToUtf8(a) != b) {
            state.SkipWithError("the two results differ");
            return;
        }
        layerSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // kAvgIterations divides the sum by the number of iterations, so this shows seconds per
    // transform.
    state.counters["layer_s"] =
        benchmark::Counter(layerSeconds, benchmark::Counter::kAvgIterations);
    state.counters["libxslt_s"] =
        benchmark::Counter(plainSeconds, benchmark::Counter::kAvgIterations);
    // Taken from the two sums, which gives the same value as the averages would. 1.1 means the
    // layer needs a tenth more time than the plain library.
    state.counters["overhead_ratio"] = plainSeconds > 0 ? layerSeconds / plainSeconds : 0;
}

BENCHMARK(BM_LayerTransform)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LibxsltTransform)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TransformOverheadRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
