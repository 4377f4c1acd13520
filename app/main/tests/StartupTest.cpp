// The single-instance lock, the action module's state bits and the start-up failure mail.
#include "app/main/Startup.h"
#include "app/main/AppDataModule.h"
#include "app/main/ApplicationMutex.h"
#include "app/main/Splash.h"
#include "platform/skin/SkinControls.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
    // Exit disables itself: a second Exit does nothing.
    module.actAppClose->Execute();
    EXPECT_FALSE(module.actAppClose->Enabled());
    EXPECT_FALSE(module.actAppClose->Execute() && module.actAppClose->Enabled());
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
