/*
 * Gives the tests a world of their own: a global environment makes a temporary home with its user
 * folders and loads the language file into one shared dispatcher before the first test runs.
 * ScratchTest then adds a fresh folder and registry store per test and puts the language back to
 * 1. The dispatcher and home are file-level variables, so the accessors are of use only between
 * the environment's SetUp and TearDown.
 */
#include "app/extraction/tests/ExtractTestEnv.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/lang/SiLang.h"
#include "platform/vcl/Forms.h"

namespace extest {
namespace {

namespace fs = std::filesystem;

TsiLangDispatcher* g_dispatcher = nullptr;
fs::path g_home;

// A file that can't be opened gives an empty string, not an error.
std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char dir[] = "/tmp/appextXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        g_home = dir;
        fs::create_directories(g_home / ".config");
        fs::create_directories(g_home / "Documents");
        fs::create_directories(g_home / "Pictures");
        std::ofstream(g_home / ".config" / "user-dirs.dirs")
            << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n";
        setenv("HOME", g_home.c_str(), 1);
        // With this variable set, the user folder lookup would go there instead of to the .config
        // folder made above.
        unsetenv("XDG_CONFIG_HOME");

        Application->Initialize();
        g_dispatcher = new TsiLangDispatcher(nullptr);
        g_dispatcher->LoadAllFromText(ReadAll(FOLIOPORT_LANG_FILE));
        TsiLangDispatcher::SetGlobal(g_dispatcher);
    }
    void TearDown() override {
        // Cleared before the delete so that nothing can reach a dead dispatcher through the
        // global.
        TsiLangDispatcher::SetGlobal(nullptr);
        delete g_dispatcher;
        g_dispatcher = nullptr;
        std::error_code ec;
        fs::remove_all(g_home, ec);
    }
};

::testing::Environment* const kEnv = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

TsiLangDispatcher* Dispatcher() {
    return g_dispatcher;
}
const fs::path& Home() {
    return g_home;
}
fs::path DocumentsFolder() {
    return g_home / "Documents";
}
fs::path PicturesFolder() {
    return g_home / "Pictures";
}

void ScratchTest::SetUp() {
    char dir[] = "/tmp/appextcaseXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    fs::create_directory(dir_ / "registry");
    setenv("FOLIOPORT_REGISTRY", (dir_ / "registry").c_str(), 1);
    // The dispatcher outlives the test, so a language chosen by one test would otherwise carry
    // over.
    g_dispatcher->SetActiveLanguage(1);
}

void ScratchTest::TearDown() {
    g_dispatcher->SetActiveLanguage(1);
    unsetenv("FOLIOPORT_REGISTRY");
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::string ScratchTest::MakeDir(const std::string& name) {
    const fs::path p = dir_ / name;
    fs::create_directories(p);
    return p.string();
}

std::string ScratchTest::MakeFile(const std::string& name, const std::string& content) {
    const fs::path p = dir_ / name;
    // Lets a name such as "in/scan.pdf" be used without a MakeDir first.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
}

} // namespace extest
