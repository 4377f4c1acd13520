// From a package folder to a PDF: foporter.so through its registration writes the
// enciphered FO and hands out the wrapped key; tools/fodecode opens it with the build's
// private key; the pictures named by fo:source are put where the FO refers to them, as the
// consumer does; Apache FOP renders the FO and pdftotext reads the words back.
#include "foporter/OfficeFOFile.h"
#include "foporter/tests/ComTestSupport.h"
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"
#include "services/mediacore/MediaCore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

using namespace foporter_test;

namespace {

// Runs a program without a shell; stdout goes to `output` when given. What the program
// writes to stderr is shown when it fails. Our own tools are leak-checked by their own
// tests; here the sanitizer's exit-time leak scan is left out of the child so that only
// the conversion decides the exit code.
int Run(std::vector<std::string> args, const fs::path& output = {}) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // The 13 characters are the name with its equals sign. The inherited entry is left out
        // because a changed one is added below, and two entries of one name would leave it open
        // which the child reads.
        if (std::string_view(*e).substr(0, 13) != "ASAN_OPTIONS=") {
            env.emplace_back(*e);
        }
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options already set are kept in front: abort_on_error=1 becomes
    // ASAN_OPTIONS=abort_on_error=1:detect_leaks=0. Coming last, the added option overrides an
    // earlier detect_leaks.
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan ? ":" : "") +
                  "detect_leaks=0");
    // The pointers are taken only once env is complete, since a growing vector moves its strings
    // and would leave them dangling.
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    // Process id and counter together keep the error files apart, both between calls and between
    // test processes running at once.
    static int calls = 0;
    const fs::path errors =
        fs::temp_directory_path() /
        ("foporter_e2e_" + std::to_string(::getpid()) + "_" + std::to_string(calls++) + ".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid;
    // A name without a slash, such as fop, is looked up in PATH. The call returns its error number
    // directly and does not set errno for it.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal is
    // reported as -1.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0) {
        std::cerr << args[0] << " exited with " << code << ":\n" << ReadFile(errors) << "\n";
    }
    fs::remove(errors);
    return code;
}

// Looks in three fixed directories and not in PATH, so a program installed elsewhere counts as
// absent.
bool HaveProgram(const char* name) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        if (::access((std::string(dir) + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// What a consumer does with fo:source: copy each picture to where the FO refers to it and
// drop the element, which no FO processor knows.
void PlacePictures(const fs::path& foFile, const fs::path& outDir) {
    MSXML2::IXMLDOMDocumentPtr dom;
    ASSERT_EQ(MSXML2::CreateDOMDocument(std::string_view("Msxml2.DOMDocument.6.0"), dom), S_OK);
    // Has to be set before load, because the parser decides then whether to keep text made of
    // white space only. Spaces between inline elements would otherwise be missing from the PDF.
    dom->put_preserveWhiteSpace(true);
    ASSERT_TRUE(dom->load(foFile.string()));
    // XPath knows no prefixes of its own; without this binding the fo: in the query below cannot
    // be resolved.
    dom->setProperty("SelectionNamespaces", "xmlns:fo='http://www.w3.org/1999/XSL/Format'");
    MSXML2::IXMLDOMNodeListPtr sources = dom->selectNodes("//fo:source");
    for (const MSXML2::IXMLDOMNodePtr& node : *sources) {
        MSXML2::IXMLDOMElementPtr element(node);
        std::string dir = text::Utf16ToUtf8(element->getAttribute(u"dir").value_or(u""));
        std::string src = text::Utf16ToUtf8(element->getAttribute(u"src").value_or(u""));
        std::string href = text::Utf16ToUtf8(element->getAttribute(u"href").value_or(u""));
        // A relative href is resolved against the folder of the FO file, the same place from which
        // FOP resolves it.
        fs::path target = fs::path(href).is_absolute() ? fs::path(href) : outDir / href;
        fs::create_directories(target.parent_path());
        // Overwriting lets two fo:source elements name the same target; without it the second copy
        // would throw.
        fs::copy_file(fs::path(dir) / src, target, fs::copy_options::overwrite_existing);
        node->parentNode()->removeChild(node);
    }
    dom->save(foFile.string());
}

// Takes one package through conversion, deciphering, picture placement, FOP and pdftotext, and
// returns the words. Each step reads the file left by the one before, so their order is fixed.
// EXPECT is used because ASSERT cannot return from a function with a result; where going on would
// be pointless, an empty string is returned. pictures, when given, receives the number of
// fo:external-graphic tags.
std::string PdfText(const fs::path& pkg, const fs::path& work, int* pictures = nullptr) {
    com::ComPtr<IOfficeFOFile> file;
    EXPECT_EQ(com::CreateInstance(u"foporter.OfficeFOFile", file), S_OK);
    if (!file) {
        return {};
    }
    fs::path enciphered = work / "book.fo.enc";
    EXPECT_EQ(file->SaveToFile(com::Bstr(enciphered.string()), com::Bstr(pkg.string()), nullptr),
              S_OK);
    VARIANT password;
    VariantInit(&password);
    // Asked of the same object after SaveToFile, so that the key belongs to the file just written.
    EXPECT_EQ(file->GetAdditionalParam(com::Bstr(u"Password"), &password), S_OK);
    com::ComPtr<IKivMediaData> media;
    EXPECT_EQ(password.vt, VT_UNKNOWN);
    // The type is tested first because punkVal is a member of a union and means nothing for other
    // types.
    if (password.vt != VT_UNKNOWN || !password.punkVal ||
        FAILED(password.punkVal->QueryInterface(IID_IKivMediaData,
                                                reinterpret_cast<void**>(&media)))) {
        ADD_FAILURE() << "no password object";
        return {};
    }
    BYTE* buffer = nullptr;
    LONG size = 0;
    media->get_Buffer(&buffer);
    media->get_DataSize(&size);
    // The length is passed explicitly because the key is binary and may hold zero bytes. Writing
    // it out here also ends the need for the buffer before the objects are released.
    WriteFile(work / "password.bin", std::string(reinterpret_cast<char*>(buffer), size));
    VariantClear(&password);

    fs::path out = work / "out";
    fs::create_directories(out);
    fs::path fo = out / "book.fo";
    // fodecode prints the deciphered FO on stdout, which Run sends to the file fo.
    EXPECT_EQ(Run({FODECODE_PATH, FOPORTER_PRIVATE_KEY, (work / "password.bin").string(),
                   enciphered.string()},
                  fo),
              0);
    std::string foText = ReadFile(fo);
    EXPECT_NE(foText.find("<fo:root"), std::string::npos);
    if (pictures) {
        *pictures = 0;
        // Stepping on by one character after a match keeps find from returning the same place
        // again.
        for (size_t pos = 0; (pos = foText.find("<fo:external-graphic", pos)) != std::string::npos;
             ++pos) {
            ++*pictures;
        }
    }
    PlacePictures(fo, out);
    // The standard PDF fonts have no Cyrillic letters. Font detection lets FOP use installed
    // fonts, without which the Russian words expected below could not be read back.
    WriteFile(
        work / "fop.xconf",
        "<?xml version=\"1.0\"?><fop version=\"1.0\"><renderers><renderer "
        "mime=\"application/pdf\"><fonts><auto-detect/></fonts></renderer></renderers></fop>");
    fs::path pdf = out / "book.pdf";
    EXPECT_EQ(
        Run({"fop", "-c", (work / "fop.xconf").string(), "-fo", fo.string(), "-pdf", pdf.string()}),
        0);
    fs::path txt = work / "book.txt";
    EXPECT_EQ(Run({"pdftotext", "-enc", "UTF-8", pdf.string(), txt.string()}), 0);
    return ReadFile(txt);
}

class EndToEndTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The modules are registered before any test creates an object
    // by name, and CoInitialize is paired with CoUninitialize in the teardown.
    static void SetUpTestSuite() {
        RegisterModules();
        CoInitialize(nullptr);
    }
    static void TearDownTestSuite() { CoUninitialize(); }
    void SetUp() override {
        if (!HaveProgram("fop") || !HaveProgram("pdftotext")) {
            // A skip in SetUp also keeps the test body from running, so a machine without these
            // programs reports a skip, not a failure.
            GTEST_SKIP() << "Apache FOP or pdftotext is not installed";
        }
    }
};

TEST_F(EndToEndTest, PackageMadeByPandoc) {
    TempDir work;
    int pictures = 0;
    std::string text = PdfText(PANDOC_PACKAGE, work.path(), &pictures);
    for (const char* words :
         {"Paperwick Sample Document", "The quick brown fox jumps over the lazy dog",
          "marmalade umbrella", "Nested bullet alpha", "Sub letter b", "Banana", "Yellow",
          "Кириллица тоже работает", "zebra crossing", "Paperwick running header", "Page 1 of"}) {
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
    }
    EXPECT_EQ(pictures, 1);
    // The href in the FO is relative and starts with a folder named after the enciphered file, so
    // PlacePictures creates that folder under out.
    EXPECT_TRUE(fs::exists(work.path() / "out/book.fo.enc.files/rId23.png"));
}

// What a developer or a later service does from the command line: one oftemplate run
// converts and hands out the key of that very conversion, which fodecode then opens.
TEST_F(EndToEndTest, CommandLineToolsReadTheirOwnOutput) {
    TempDir work;
    const fs::path enciphered = work.path() / "doc.fo.enc";
    const fs::path key = work.path() / "key.bin";
    // The leading :: is needed: inside a TEST_F body a plain Run would find the member function of
    // testing::Test instead.
    ASSERT_EQ(::Run({OFTEMPLATE_PATH, "foporter.OfficeFOFile", "save", enciphered.string(),
                     PANDOC_PACKAGE, "--", "param", "Password", key.string()}),
              0);
    const fs::path fo = work.path() / "doc.fo";
    ASSERT_EQ(::Run({FODECODE_PATH, FOPORTER_PRIVATE_KEY, key.string(), enciphered.string()}, fo),
              0);
    const std::string foText = ReadFile(fo);
    EXPECT_NE(foText.find("<fo:root"), std::string::npos);
    EXPECT_NE(foText.find("marmalade umbrella"), std::string::npos);
}

#ifdef FB2PORTER_MODULE
TEST_F(EndToEndTest, PackageMadeByTheFictionBookConverter) {
    // The static initialiser registers both modules once per process and keeps the outcome. The
    // handles are not closed, since the registered classes need their code to stay loaded.
    static bool registered = [] {
        for (const char* module : {FB2PORTER_MODULE, ZIPEXTRACTOR_MODULE}) {
            // RTLD_LOCAL keeps the modules' symbols apart; both export DllRegisterServer, and
            // dlsym with the handle picks the right one.
            void* h = ::dlopen(module, RTLD_NOW | RTLD_LOCAL);
            if (!h) {
                return false;
            }
            auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(h, "DllRegisterServer"));
            if (!reg || reg() != S_OK) {
                return false;
            }
        }
        return true;
    }();
    ASSERT_TRUE(registered);
    TempDir work;
    com::ComPtr<IRuvOfficeFileTemplate> fb2;
    ASSERT_EQ(com::CreateInstance(u"fb2porter.FB2File", fb2), S_OK);
    fs::path pkg = work.path() / "package";
    ASSERT_EQ(fb2->LoadFromFile(com::Bstr(std::string(FB2_BOOK)), com::Bstr(pkg.string()),
                                com::Bstr(std::string("<Options/>"))),
              S_OK);
    // The folder written by the FictionBook converter is the input here, so the two converters are
    // tested against each other's idea of a package.
    std::string text = PdfText(pkg, work.path());
    for (const char* words : {"The Book Title", "Chapter One", "First paragraph with",
                              "Nested text.", "The note text."}) {
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
    }
}
#endif

} // namespace
