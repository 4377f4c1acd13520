// Working folders of killed runs are cleaned at start; those of running programs, links and
// other names are left alone.
#include "app/main/TempFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(TempFolders, OnlyAbandonedFoldersAreRemoved) {
    char tmpl[] = "/tmp/foliotempXXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path base = tmpl;

    // Ours, in use: made by this process.
    const std::string mine = apptemp::MakeTempFolder(base);
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(fs::path(mine).filename().string().rfind(apptemp::kPrefix, 0), 0u);
    // Another running program's: its lock is held through another open file.
    const std::string running = apptemp::MakeTempFolder(base);
    apptemp::ReleaseTempFolder(running);
    const int held = ::open((fs::path(running) / ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // A killed run's: its lock is free; it holds files and a folder.
    const std::string killed = apptemp::MakeTempFolder(base);
    apptemp::ReleaseTempFolder(killed);
    fs::create_directories(fs::path(killed) / "profile");
    std::ofstream(fs::path(killed) / "profile" / "part.pdf") << "x";
    // Without a lock file: a fresh one stays, a day-old one goes.
    fs::create_directory(base / "FolioportTemp-fresh");
    fs::create_directory(base / "FolioportTemp-stale");
    fs::last_write_time(base / "FolioportTemp-stale",
                        fs::file_time_type::clock::now() - std::chrono::hours(25));
    // Never followed or touched: a link with the prefix, and other names.
    fs::create_directory(base / "precious");
    std::ofstream(base / "precious" / "keep.txt") << "x";
    fs::create_directory_symlink(base / "precious", base / "FolioportTemp-link");
    fs::create_directory(base / "OtherTemp-1");

    EXPECT_EQ(apptemp::RemoveAbandonedTempFolders(base), 2);
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(base / "FolioportTemp-fresh"));
    EXPECT_FALSE(fs::exists(base / "FolioportTemp-stale"));
    EXPECT_TRUE(fs::exists(base / "precious" / "keep.txt"));
    EXPECT_TRUE(fs::is_symlink(base / "FolioportTemp-link"));
    EXPECT_TRUE(fs::exists(base / "OtherTemp-1"));

    ::close(held);
    apptemp::ReleaseTempFolder(mine);
    fs::remove_all(base);
}
