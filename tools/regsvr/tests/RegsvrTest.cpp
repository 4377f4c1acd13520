/*
 * Starts the regsvr program as a child process and checks its exit code, its printed text and the
 * class key left in the registry store. Each test makes a TempStore before its first run; the
 * child gets this process's environment, so it follows FOLIOPORT_REGISTRY as the test has set it
 * at that moment. Registered() then looks for the key from the test process itself.
 */
#include "platform/com/Guid.h"
#include "platform/com/tests/TempStore.h"
#include "platform/com/tests/TestServer.h"
#include "platform/registry/Registry.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Runs regsvr with `args` (stderr and stdout go to a file); answers its exit code.
int Regsvr(const std::vector<std::string>& args, std::string* output = nullptr) {
    std::string log = (std::filesystem::temp_directory_path() /
                       ("regsvr-test-" + std::to_string(::getpid()) + ".log"))
                          .string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Actions run in the order added: descriptor 1 must already be the log when 2 becomes its
    // copy, or errors would go to the test's own output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> all{REGSVR_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `all`, which must not change until the spawn is
    // done.
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, REGSVR_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (output) {
        std::ifstream in(log);
        output->assign(std::istreambuf_iterator<char>(in), {});
    }
    std::remove(log.c_str());
    // A child ended by a signal gives -1, which matches no expected code, so a crash cannot pass
    // for a failure case.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Registered() {
    registry::Key key;
    return key.Open(HKEY_CLASSES_ROOT, "CLSID\\" + com::GuidToString(CLSID_TestObject) +
                                           "\\InprocServer32") == ERROR_SUCCESS;
}

TEST(Regsvr, RegistersAndUnregisters) {
    TempStore store;
    std::string out;
    EXPECT_EQ(Regsvr({TEST_SERVER_PATH}, &out), 0) << out;
    EXPECT_TRUE(Registered());
    EXPECT_EQ(Regsvr({"-u", TEST_SERVER_PATH}, &out), 0) << out;
    EXPECT_FALSE(Registered());
}

TEST(Regsvr, FailuresExitNonZeroWithAMessage) {
    TempStore store;
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {{}, 2, "usage"},
        {{"-x", TEST_SERVER_PATH}, 2, "unknown option"},
        {{store.Path() + "/missing.so"}, 3, "not found"},
        {{store.Path()}, 3, "not found"},
        {{NO_ENTRY_PATH}, 4, "no DllRegisterServer"},
        {{"-u", NO_ENTRY_PATH}, 4, "no DllUnregisterServer"},
        {{BAD_SERVER_PATH}, 1, "0x80070005"},
        // The first failure decides, the other modules are still done.
        {{BAD_SERVER_PATH, TEST_SERVER_PATH}, 1, "DllRegisterServer succeeded"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Regsvr(c.args, &out), c.code) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    // The -x case stops at its option, so only the last case registers the test server, after a
    // module that failed.
    EXPECT_TRUE(Registered());

    // The temporary stream closes at the end of this statement. A regular file passes the path
    // check and fails in dlopen: code 3 again, with another message.
    std::ofstream(store.Path() + "/garbage.so") << "not a module";
    std::string out;
    EXPECT_EQ(Regsvr({store.Path() + "/garbage.so"}, &out), 3);
    EXPECT_NE(out.find("cannot load"), std::string::npos) << out;
}

TEST(Regsvr, StoreThatCannotBeWrittenFailsTheCall) {
    TempStore store;
    std::string file = store.Path() + "/not-a-folder";
    // A regular file stands where the store's folder would be, so the module loads but its
    // registration call fails.
    std::ofstream(file) << "x";
    ::setenv("FOLIOPORT_REGISTRY", file.c_str(), 1);
    std::string out;
    EXPECT_EQ(Regsvr({TEST_SERVER_PATH}, &out), 1) << out;
    ::setenv("FOLIOPORT_REGISTRY", store.Path().c_str(), 1);
}

} // namespace
