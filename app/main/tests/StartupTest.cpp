// The single-instance lock, the action module's state bits and the start-up failure mail.
#include "app/main/Startup.h"
#include "app/main/AppDataModule.h"
#include "app/main/ApplicationMutex.h"
#include "app/main/InstanceChannel.h"
#include "app/main/Splash.h"
#include "platform/skin/SkinControls.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class StoreFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "appmain-lock-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        ::setenv("FOLIOPORT_REGISTRY", (root / "a").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

// Answers whether another process could take the lock of the current store.
bool OtherProcessAcquires() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        TApplicationMutex m("DRAVEMONT");
        ::_exit(m.Acquired() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST_F(StoreFolder, OneProgramHoldsTheApplicationMutexOfAStore) {
    {
        TApplicationMutex first("DRAVEMONT");
        ASSERT_TRUE(first.Acquired());
        EXPECT_EQ(fs::path(first.Path()), root / "a" / "DRAVEMONT.lock");
        TApplicationMutex second("DRAVEMONT");
        EXPECT_FALSE(second.Acquired());
        EXPECT_FALSE(OtherProcessAcquires());
        // Another store is another program.
        ::setenv("FOLIOPORT_REGISTRY", (root / "b").c_str(), 1);
        EXPECT_TRUE(OtherProcessAcquires());
        ::setenv("FOLIOPORT_REGISTRY", (root / "a").c_str(), 1);
    }
    // Released with its holder, also when the holder died without unlocking.
    EXPECT_TRUE(OtherProcessAcquires());
    const pid_t pid = ::fork();
    if (pid == 0) {
        static TApplicationMutex held("DRAVEMONT");
        ::_exit(held.Acquired() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(TApplicationMutex("DRAVEMONT").Acquired());
}

TEST_F(StoreFolder, ALockFileThatIsASymlinkIsNotFollowed) {
    fs::create_directories(root / "a");
    const fs::path target = root / "elsewhere";
    fs::create_symlink(target, root / "a" / "DRAVEMONT.lock");
    TApplicationMutex m("DRAVEMONT");
    EXPECT_FALSE(m.Acquired());
    EXPECT_FALSE(fs::exists(target));
    // Said as what it is: no other program holds it.
    EXPECT_FALSE(m.HeldElsewhere());
    EXPECT_NE(m.Error(), 0);
}

TEST_F(StoreFolder, ALockFileThatCannotBeMadeEndsTheStartWithAnError) {
    std::ofstream(root / "not-a-folder") << "x";
    ::setenv("FOLIOPORT_REGISTRY", (root / "not-a-folder").c_str(), 1);
    char name[] = "Folioport";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(WinMain(1, argv), 1);
}

// Runs `child` in a forked process while this one serves its events; answers its exit code.
int RunBesideTheLoop(const std::function<int()>& child) {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(child());
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        Application->ProcessMessages();
        ::usleep(2000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(StoreFolder, ASecondStartHandsItsArgumentsToTheRunningProgram) {
    Application->Initialize();
    TApplicationMutex running("DRAVEMONT");
    ASSERT_TRUE(running.Acquired());
    instance::TInstanceServer server;
    ASSERT_TRUE(server.Listen(instance::SocketPath())) << server.ErrorString();
    const std::string doc = (root / "report.pdf").string();
    std::ofstream(doc) << "x";

    // A second program of the store: it hands over its arguments (the path made absolute
    // against its own folder) and ends with 0.
    const int code = RunBesideTheLoop([&] {
        fs::current_path(root);
        char name[] = "Folioport", file[] = "./report.pdf", format[] = "-cfmt:69";
        char* argv[] = {name, file, format, nullptr};
        return WinMain(3, argv);
    });
    EXPECT_EQ(code, 0);
    // What came before the program could take it waits for its handler.
    std::vector<std::vector<std::string>> got;
    server.SetHandler([&](const std::vector<std::string>& a) { got.push_back(a); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::vector<std::string>{fs::canonical(doc).string(), "-cfmt:69"}));

    // Later ones go straight to it.
    EXPECT_EQ(RunBesideTheLoop([] {
                  return instance::HandOverArguments(instance::SocketPath(), {"a", "", "b"}, 5000)
                             ? 0
                             : 1;
              }),
              0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], (std::vector<std::string>{"a", "b"}));
    // Nobody listening: no hand-over, and no long wait.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(instance::HandOverArguments((root / "none.socket").string(), {"a"}, 300));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
}

TEST(ModulesMissing, TheMailNamesTheVersionWithBlanksEscaped) {
    const std::string mail = ModulesMissingMailAddress("1.2.3.4");
    EXPECT_EQ(mail.rfind("mailto:Dravemont%20Support<", 0), 0u) << mail;
    EXPECT_NE(mail.find("?Subject=Dravemont%20Paperwick%20(1.2.3.4)%20run%20error%20&body="),
              std::string::npos)
        << mail;
    EXPECT_EQ(mail.find(' '), std::string::npos);
}

TEST(AppState, BitsZeroToSevenOnly) {
    Application->Initialize();
    TAppDataModule module(Application);
    for (int bit : {2, 3, 4, 5, 6}) {
        EXPECT_FALSE(module.HasAppState(bit));
        module.SetAppState(bit);
        EXPECT_TRUE(module.HasAppState(bit));
    }
    module.ClearAppState(4);
    EXPECT_FALSE(module.HasAppState(4));
    EXPECT_TRUE(module.HasAppState(5));
    module.SetAppState(8);
    module.SetAppState(-1);
    EXPECT_FALSE(module.HasAppState(8));
    EXPECT_FALSE(module.HasAppState(-1));
    // Exit closes the main form and disables itself: a second Exit does nothing, even with
    // the form shown again.
    auto* mainForm = new TForm(Application);
    TForm* before = Application->MainForm();
    Application->SetMainForm(mainForm);
    int closes = 0;
    mainForm->OnClose = [&closes](TObject*, TCloseAction&) { ++closes; };
    mainForm->Show();
    module.actAppClose->Execute();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(module.actAppClose->Enabled());
    mainForm->Show();
    module.actAppClose->Execute();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(mainForm->Visible());
    Application->SetMainForm(before);
    delete mainForm;
    Application->ResetTerminated();
    module.Events->EventTimer->SetEnabled(false);
}

TEST(Splash, TheGaugeNeverMovesBackAndAddsWhenAsked) {
    Application->Initialize();
    SetSplashProgress(50, false); // no splash: nothing
    ShowSplash();
    TSplashForm* splash = CurrentSplash();
    ASSERT_NE(splash, nullptr);
    ShowSplash(); // one at a time
    EXPECT_EQ(CurrentSplash(), splash);
    EXPECT_EQ(splash->ClientWidth(), 500);
    EXPECT_EQ(splash->ClientHeight(), 240);
    EXPECT_FALSE(splash->lblSite->Visible());
    SetSplashProgress(20, false);
    SetSplashProgress(10, false);
    EXPECT_EQ(splash->ProgressBar->Value(), 20);
    SetSplashProgress(10, true);
    EXPECT_EQ(splash->ProgressBar->Value(), 30);
    CloseSplash();
    EXPECT_EQ(CurrentSplash(), nullptr);
    CloseSplash(); // nothing to close
}
