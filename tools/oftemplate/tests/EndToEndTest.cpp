// End to end: regsvr registers the converter and the zip extractor into a fresh store,
// oftemplate converts a book through the registration, the folder is zipped as a .docx and
// an independent reader (pandoc) reads it back.
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace MSXML2;

namespace {

// Runs a command line of fixed, test-made arguments and answers its exit code and output.
int RunCommand(const std::string& command, std::string* output = nullptr) {
    // Error output is merged into the pipe, so one string holds both the tool's printed HRESULT
    // and its messages for a failed assertion.
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    std::string out;
    std::array<char, 4096> buf;
    size_t n;
    // The pipe is drained before pclose, which waits for the command; a command with much output
    // would otherwise block on a full pipe.
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    int status = ::pclose(p);
    if (output)
        *output = out;
    // A command ended by a signal has no exit code and gives -1, the same as one that could not be
    // started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes keep spaces and shell characters literal, provided the path itself has no single
// quote.
std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

void ZipFolder(const fs::path& folder, const fs::path& archive) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    // The content types part first, as packages usually begin.
    std::vector<fs::path> files;
    // Only regular files are gathered. Folders get no entries of their own and exist in the
    // archive only through the names of their files.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files.push_back(e.path());
    std::stable_partition(files.begin(), files.end(),
                          [](const fs::path& p) { return p.filename() == "[Content_Types].xml"; });
    for (const fs::path& f : files) {
        // libzip reads the file's content at zip_close, not here, so the folder must stay
        // unchanged until then. A length of -1 takes the file to its end.
        zip_source_t* src = zip_source_file(za, f.c_str(), 0, -1);
        ASSERT_NE(src, nullptr);
        // The name is relative to the package folder, so a part is stored as, say,
        // "word/document.xml" with no leading slash.
        ASSERT_GE(zip_file_add(za, fs::relative(f, folder).c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(za), 0);
}

// Gives null when the document does not load, which callers must check. The prefixes are needed
// because XPath names without one do not match elements in a default namespace.
IXMLDOMDocumentPtr Load(const fs::path& path) {
    IXMLDOMDocumentPtr doc;
    CreateDOMDocument(std::string_view("Msxml2.DOMDocument.6.0"), doc);
    if (!doc->load(path.string()))
        return nullptr;
    doc->setProperty(
        std::string_view("SelectionNamespaces"),
        std::string_view(
            "xmlns:rel='http://schemas.openxmlformats.org/package/2006/relationships' "
            "xmlns:ct='http://schemas.openxmlformats.org/package/2006/content-types'"));
    return doc;
}

// Turns "my%20pic.png" into "my pic.png" so that a reference can be compared with a name on disk.
// A percent sign needs two characters after it to be decoded, and they must be hex digits, as stoi
// throws when it finds no number; nearer the end it is copied as it is.
std::string PercentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("fb2e2e_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "store");
        ::setenv("FOLIOPORT_REGISTRY", (root / "store").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root); }

    // Registers the converter into the fresh store and converts the fixture into `package`.
    void Convert(const fs::path& package, bool contents) {
        std::string out;
        // Registration comes first because oftemplate finds the converter by ProgID in the store,
        // which SetUp leaves empty.
        ASSERT_EQ(RunCommand(std::string(REGSVR_PATH) + " " + FB2PORTER_MODULE + " " +
                                 ZIPEXTRACTOR_MODULE,
                             &out),
                  0)
            << out;
        fs::path options = root / "options.xml";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the tool reads it.
        std::ofstream(options) << "<Options><FB2Options><GenerateContent val=\""
                               << (contents ? 1 : 0) << "\"/></FB2Options></Options>";
        ASSERT_EQ(RunCommand(std::string(OFTEMPLATE_PATH) + " fb2porter.FB2File load " +
                                 Quote(FIXTURE_BOOK) + " " + Quote(package) + " " + Quote(options),
                             &out),
                  0)
            << out;
    }

    fs::path root;
};

// The bytes of one entry of a zip archive; empty when it is missing.
std::string ReadEntry(const fs::path& archive, const char* name, long* pictures = nullptr) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    if (!za)
        return {};
    std::string data;
    if (zip_file_t* f = zip_fopen(za, name, 0)) {
        std::array<char, 8192> buf;
        zip_int64_t n;
        while ((n = zip_fread(f, buf.data(), buf.size())) > 0)
            data.append(buf.data(), static_cast<size_t>(n));
        zip_fclose(f);
    }
    if (pictures) {
        *pictures = 0;
        // Counts by name prefix whether or not the wanted entry was found. An archive that does
        // not open returns earlier and leaves the caller's counter as it was.
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
            if (std::string(zip_get_name(za, i, 0)).starts_with("Pictures/"))
                ++*pictures;
    }
    zip_close(za);
    return data;
}

long Occurrences(const std::string& text, const std::string& what) {
    long n = 0;
    // The search moves on by one character, so overlapping matches count too: "aa" is found twice
    // in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The bookmark `name` opens the paragraph or heading whose text starts with `text`.
bool BookmarkOpens(const std::string& content, const std::string& name, const std::string& text) {
    size_t mark = content.find("text:name=\"" + name + "\"");
    if (mark == std::string::npos)
        return false;
    // The text must come after the bookmark and before the next closing paragraph and heading
    // tags. If one of those tags is missing, find gives npos, which is larger than any position,
    // so that comparison still holds.
    size_t at = content.find(text, mark);
    return at != std::string::npos && content.find("</text:p>", mark) > at &&
           content.find("</text:h>", mark) > at;
}

} // namespace

// Follows a book through registration, conversion, a check of the package's own structure and a
// reading by pandoc. The structure is checked on the unpacked folder, so a dangling reference is
// reported by part name, not as an unexplained reader error.
TEST_F(EndToEndTest, ConvertsThroughTheRegistrationAndPandocReadsIt) {
    std::string out;
    ASSERT_EQ(
        RunCommand(std::string(REGSVR_PATH) + " " + FB2PORTER_MODULE + " " + ZIPEXTRACTOR_MODULE,
                   &out),
        0)
        << out;

    fs::path options = root / "options.xml";
    std::ofstream(options)
        << "<Options><FB2Options><GenerateContent val=\"1\"/></FB2Options></Options>";
    fs::path package = root / "package";
    ASSERT_EQ(RunCommand(std::string(OFTEMPLATE_PATH) + " fb2porter.FB2File load " +
                             Quote(FIXTURE_BOOK) + " " + Quote(package) + " " + Quote(options),
                         &out),
              0)
        << out;
    EXPECT_NE(out.find("HRESULT 0x00000000"), std::string::npos) << out;

    // A fresh object has no metadata yet: an empty answer, S_OK.
    ASSERT_EQ(RunCommand(std::string(OFTEMPLATE_PATH) + " fb2porter.FB2File param Metadata", &out),
              0)
        << out;
    // A converter that is not registered: a failure code, exit 1.
    EXPECT_EQ(RunCommand(std::string(OFTEMPLATE_PATH) + " no.Such.Class param Metadata", &out), 1);
    // Failure codes have the top bit set, so in eight hex digits this one is expected to start
    // with 8.
    EXPECT_NE(out.find("HRESULT 0x8"), std::string::npos) << out;
    // SaveToFile is not offered by this converter and touches nothing.
    EXPECT_EQ(RunCommand(std::string(OFTEMPLATE_PATH) + " fb2porter.FB2File save " +
                             Quote(root / "x.fb2") + " " + Quote(package),
                         &out),
              0);
    EXPECT_FALSE(fs::exists(root / "x.fb2"));

    // Structure: every relationship target is in the package, every part has a content type.
    auto types = Load(package / "[Content_Types].xml");
    ASSERT_TRUE(types);
    // A part's type comes either from its extension or from its full name, hence two sets.
    // Extensions are lowered on both sides of the comparison, part names are compared with their
    // case kept.
    std::set<std::string> defaults, overrides;
    IXMLDOMNodeListPtr defaultList =
        types->selectNodes(std::string_view("//ct:Default/@Extension"));
    for (const IXMLDOMNodePtr& d : *defaultList)
        defaults.insert(text::AsciiLower(text::Utf16ToUtf8(d->text())));
    IXMLDOMNodeListPtr overrideList =
        types->selectNodes(std::string_view("//ct:Override/@PartName"));
    for (const IXMLDOMNodePtr& o : *overrideList)
        overrides.insert(PercentDecode(text::Utf16ToUtf8(o->text())));
    size_t relsChecked = 0;
    for (const auto& e : fs::recursive_directory_iterator(package)) {
        if (!e.is_regular_file())
            continue;
        // Part names in the content types start with a slash, so one is added to the relative
        // path.
        std::string part = "/" + fs::relative(e.path(), package).string();
        std::string name = e.path().filename().string();
        // A name without a dot, such as "img-noext", gets an empty extension and then normally
        // depends on an override by full name.
        std::string ext = name.find('.') == std::string::npos
                              ? ""
                              : text::AsciiLower(name.substr(name.rfind('.') + 1));
        if (part != "/[Content_Types].xml") {
            EXPECT_TRUE(defaults.count(ext) || overrides.count(part))
                << "no content type for " << part;
        }
        if (ext != "rels")
            continue;
        auto rels = Load(e.path());
        ASSERT_TRUE(rels) << part;
        // Targets are resolved against the folder above "_rels": for
        // "word/_rels/document.xml.rels" that is "word", and for "_rels/.rels" the package root.
        fs::path base = e.path().parent_path().parent_path();
        // External targets are left out because they point outside the package and have no file to
        // find.
        IXMLDOMNodeListPtr list =
            rels->selectNodes(std::string_view("//rel:Relationship[not(@TargetMode='External')]"));
        for (const IXMLDOMNodePtr& rel : *list) {
            IXMLDOMElementPtr el = rel;
            std::string target =
                PercentDecode(text::Utf16ToUtf8(*el->getAttribute(std::string_view("Target"))));
            EXPECT_TRUE(fs::is_regular_file(base / target)) << part << " -> " << target;
            ++relsChecked;
        }
    }
    // Guards against a loop that passes because it found nothing: at least 16 internal
    // relationships must have been followed.
    EXPECT_GE(relsChecked, 3u + 8u + 5u);

    fs::path docx = root / "book.docx";
    ZipFolder(package, docx);
    ASSERT_EQ(RunCommand("pandoc -f docx -t html " + Quote(docx), &out), 0) << out;
    // The fragments sample headings, inline styles, links, tables, pictures, notes and poems; each
    // is searched on its own, so their order in the output is not checked.
    for (const char* expected : {"<h1",
                                 "Chapter One",
                                 "The Book Title",
                                 "First paragraph with",
                                 "<em>emphasis and strong inside</em>",
                                 "href=\"http://example.org/site\"",
                                 "href=\"#ch1\"",
                                 "Roses are red,",
                                 "Head A",
                                 "bold cell",
                                 "src=\"media/cover.jpg\"",
                                 "src=\"media/pic.png\"",
                                 "src=\"media/pic.gif\"",
                                 "src=\"media/pic.bmp\"",
                                 "src=\"media/img-noext\"",
                                 "H<sub>2</sub>O",
                                 "The note text.",
                                 "A cited paragraph.",
                                 "code kept",
                                 "Poem title",
                                 "Poet"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected;
}

// A strict reader: the package must open in the word processor of LibreOffice, which is asked to
// save it as OpenDocument; the text, the links' targets and every picture must come through.
TEST_F(EndToEndTest, LibreOfficeOpensItWithTextAndPictures) {
    // Without the program the test is skipped, not failed, and this is asked before the costlier
    // conversion.
    if (RunCommand("command -v soffice") != 0)
        GTEST_SKIP() << "soffice is not installed";
    fs::path package = root / "package";
    // An ASSERT inside Convert returns only from Convert, so this wrapper is what stops the test
    // on failure. Passing false turns the generated contents off.
    ASSERT_NO_FATAL_FAILURE(Convert(package, false));
    fs::path docx = root / "book.docx";
    ZipFolder(package, docx);
    std::string out;
    // A profile folder of its own keeps the run apart from the user's settings and from an
    // instance already open; the time limit ends a hung conversion with a nonzero code.
    ASSERT_EQ(RunCommand("timeout 300 soffice -env:UserInstallation=file://" +
                             (root / "lo").string() + " --headless --convert-to odt --outdir " +
                             Quote(root) + " " + Quote(docx),
                         &out),
              0)
        << out;
    long pictures = 0;
    // An OpenDocument file is itself a zip archive, with the text in content.xml and the embedded
    // images under "Pictures/".
    std::string content = ReadEntry(root / "book.odt", "content.xml", &pictures);
    ASSERT_FALSE(content.empty()) << out;
    for (const char* expected :
         {"Chapter One", "Second title line", "The Book Title", "An epigraph line.", "Head A",
          "bold cell", "A cited paragraph.", "Poem title", "Roses are red,", "Poet", "code kept",
          "The note text.", "xlink:href=\"http://example.org/site\"",
          // Internal links and the bookmarks they name, without a table of contents too.
          "xlink:href=\"#n1\"", "text:name=\"n1\"", "xlink:href=\"#ch1\"", "text:name=\"ch1\""})
        EXPECT_NE(content.find(expected), std::string::npos) << expected;
    // cover.jpg, pic.png, pic.gif, pic.bmp and img-noext.
    EXPECT_EQ(Occurrences(content, "<draw:image "), 5);
    // The tags counted above show the pictures are placed in the text; this count shows their
    // files were stored as well.
    EXPECT_EQ(pictures, 5);
    // Links to an epigraph, a poem, a cite and a table land at their first paragraph, the
    // table's inside its first cell.
    for (const auto& [name, text] :
         std::vector<std::pair<std::string, std::string>>{{"motto", "An epigraph line."},
                                                          {"verse", "Poem title"},
                                                          {"quote", "A cited paragraph."},
                                                          {"grid", "Head A"}}) {
        // Both ends are checked: the link must still name its target, and the bookmark must open
        // the expected paragraph.
        EXPECT_NE(content.find("xlink:href=\"#" + name + "\""), std::string::npos) << name;
        EXPECT_TRUE(BookmarkOpens(content, name, text)) << name;
    }
    size_t grid = content.find("text:name=\"grid\"");
    // Searching backwards from the bookmark finds the nearest table start before it.
    size_t table = content.rfind("<table:table ", grid);
    ASSERT_NE(table, std::string::npos);
    size_t closed = content.rfind("</table:table>", grid);
    // If a table closes between that start and the bookmark, the bookmark lies outside; a last
    // closing tag that is absent or earlier than the start means the table is still open.
    EXPECT_TRUE(closed == std::string::npos || closed < table);
    // One cell start between the table's start and the bookmark puts it in the first cell; a
    // bookmark in the second cell would give 2.
    EXPECT_EQ(Occurrences(content.substr(table, grid - table), "<table:table-cell"), 1);
}
