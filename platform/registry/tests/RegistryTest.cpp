/*
 * Runs the Win32-style registry calls and the Key wrapper against a store folder made fresh for
 * each test. The fixture points FOLIOPORT_REGISTRY at that folder and collects store reports, so a
 * test can compare what the calls answer, what the .reg files hold and what was reported. HKCU and
 * HKLM each have their own text file. ForgetCachedHives is called where an answer has to come from
 * disk and not from memory. Later tests put several threads and then several processes on one
 * hive, and the last checks how the folder is chosen.
 */
#include "platform/registry/Registry.h"

#include "platform/registry/HiveStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using registry::Key;

namespace {

// Gives each test its own folder and report list. The folder has to exist and the variable has to
// be set before the first registry call, or the test would work on another store.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/folioport-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("FOLIOPORT_REGISTRY", dir_.c_str(), 1);
        // The handler captures this, so it must not outlive the fixture; the one it replaces is
        // kept for TearDown to put back.
        previous_ = registry::SetReportHandler(
            [this](const std::string& message) { reports_.push_back(message); });
    }
    void TearDown() override {
        registry::SetReportHandler(previous_);
        unsetenv("FOLIOPORT_REGISTRY");
        fs::remove_all(dir_);
    }

    std::string ReadFile(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WriteFile(const std::string& name, const std::string& content) const {
        std::ofstream(dir_ / name, std::ios::binary) << content;
    }
    // Lists the names that begin with, say, HKCU.reg.damaged-. The order is whatever the directory
    // gives, so rely on the count, or on the name when there is just one.
    std::vector<std::string> Damaged(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind(prefix + ".damaged-", 0) == 0)
                out.push_back(e.path().filename().string());
        return out;
    }

    fs::path dir_;
    std::vector<std::string> reports_;
    registry::ReportHandler previous_;
};

// One value with the bytes passed in and the bytes expected back. The two differ for text stored
// without its NUL: abc goes in as 3 bytes and comes back as 4, and empty text comes back as a
// single NUL. Binary data gets nothing added.
struct Sample {
    const char* name;
    DWORD type;
    std::string stored;   // what RegSetValueEx receives
    std::string returned; // what RegQueryValueEx gives back
};

std::vector<Sample> Samples() {
    const DWORD d = 0xCAFEF00D;
    const std::string dword(reinterpret_cast<const char*>(&d), 4);
    std::string binary;
    // 7 and 256 share no factor, so the first 256 steps give every byte value once; i = 37 gives
    // 259, which is stored as 3.
    for (int i = 0; i < 300; ++i)
        binary += static_cast<char>(i * 7);
    // Explicit lengths keep embedded and closing NULs that a plain literal would lose: Hello with
    // 6 is five letters and its NUL, and the Cyrillic word is 10 UTF-8 bytes plus one.
    return {
        {"Text", REG_SZ, std::string("Hello", 6), std::string("Hello", 6)},
        {"Unterminated", REG_SZ, "abc", std::string("abc", 4)},
        {"Cyrillic", REG_SZ, "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0",
         std::string("\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0", 11)},
        {"Lines", REG_SZ, std::string("a\r\nb\t\"c\"\\", 10), std::string("a\r\nb\t\"c\"\\", 10)},
        {"EmptyText", REG_SZ, "", std::string(1, '\0')},
        {"", REG_SZ, std::string("the default", 12), std::string("the default", 12)},
        {"Expand", REG_EXPAND_SZ, std::string("%HOME%/x", 9), std::string("%HOME%/x", 9)},
        {"Binary", REG_BINARY, binary, binary},
        {"EmptyBinary", REG_BINARY, "", ""},
        {"Number", REG_DWORD, dword, dword},
        {"Multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9), std::string("one\0two\0\0", 9)},
        {"None", REG_NONE, std::string("\x01\x00", 2), std::string("\x01\x00", 2)},
        {"Quad", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8),
         std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"Name \"with\" \\ quotes = [x]", REG_SZ, "v", std::string("v", 2)},
    };
}

// Reads every sample in two steps, size first and then data. A failed ASSERT leaves just this
// helper and the calling test goes on, so the trace names the stage and the value.
void ExpectSamples(HKEY key, const char* when) {
    for (const auto& s : Samples()) {
        SCOPED_TRACE(std::string(when) + ": value '" + s.name + "'");
        DWORD type = 0xFFFF;
        DWORD size = 0;
        ASSERT_EQ(RegQueryValueEx(key, s.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, s.type);
        ASSERT_EQ(size, s.returned.size());
        std::string buf(size + 8, '\x77');
        DWORD cb = static_cast<DWORD>(buf.size());
        ASSERT_EQ(RegQueryValueEx(key, s.name, nullptr, nullptr,
                                  reinterpret_cast<BYTE*>(buf.data()), &cb),
                  ERROR_SUCCESS);
        EXPECT_EQ(cb, size);
        EXPECT_EQ(buf.substr(0, cb), s.returned);
    }
}

} // namespace

TEST_F(RegistryTest, EveryValueTypeRoundTripsThroughTheFile) {
    Key key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Dravemont\\Paperwick"), ERROR_SUCCESS);
    for (const auto& s : Samples())
        ASSERT_EQ(RegSetValueEx(key.Get(), s.name, 0, s.type,
                                reinterpret_cast<const BYTE*>(s.stored.data()),
                                static_cast<DWORD>(s.stored.size())),
                  ERROR_SUCCESS)
            << s.name;
    // Checks right after writing, then the same open handle once the cached hives are dropped,
    // then a handle opened anew. A handle therefore has to stay usable when the hive behind it is
    // read again.
    ExpectSamples(key.Get(), "cached");

    const std::string file = ReadFile("HKCU.reg");
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Dravemont\\Paperwick]\n"), std::string::npos)
        << file;
    EXPECT_NE(file.find("\"Number\"=dword:cafef00d\n"), std::string::npos) << file;
    EXPECT_NE(file.find("@=\"the default\"\n"), std::string::npos) << file;

    registry::ForgetCachedHives();
    ExpectSamples(key.Get(), "from disk");
    Key again;
    ASSERT_EQ(again.Open(HKEY_CURRENT_USER, "Software\\Dravemont\\Paperwick"), ERROR_SUCCESS);
    ExpectSamples(again.Get(), "reopened");
    EXPECT_TRUE(reports_.empty());
}

TEST_F(RegistryTest, QuerySizesFollowTheWin32Protocol) {
    Key key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "S"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("Name", "12345"), ERROR_SUCCESS);
    char buf[16] = {};
    // 12345 needs 6 bytes with its NUL. With room for 3 the call fails but still reports 6 in cb,
    // and the next call passes exactly that.
    DWORD cb = 3;
    EXPECT_EQ(
        RegQueryValueEx(key.Get(), "name", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb),
        ERROR_MORE_DATA);
    EXPECT_EQ(cb, 6u);
    cb = 6;
    EXPECT_EQ(
        RegQueryValueEx(key.Get(), "NAME", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb),
        ERROR_SUCCESS);
    EXPECT_STREQ(buf, "12345");
    // A buffer without a size is refused, since the call couldn't know how much room there is.
    // With both null it is a plain test that the value exists.
    EXPECT_EQ(
        RegQueryValueEx(key.Get(), "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), nullptr),
        ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueEx(key.Get(), "Name", nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(key.Get(), "Missing", nullptr, nullptr, nullptr, &cb),
              ERROR_FILE_NOT_FOUND);

    DWORD n = 0;
    ASSERT_EQ(key.SetDword("N", 7), ERROR_SUCCESS);
    EXPECT_EQ(key.GetDword("n", n), ERROR_SUCCESS);
    EXPECT_EQ(n, 7u);
    std::string s;
    EXPECT_EQ(key.GetString("N", s), ERROR_INVALID_DATA);
    std::vector<std::string> list;
    ASSERT_EQ(key.SetMultiString("L", {"a", "bc"}), ERROR_SUCCESS);
    EXPECT_EQ(key.GetMultiString("l", list), ERROR_SUCCESS);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "bc"}));
}

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirSpelling) {
    DWORD disposition = 0;
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Dravemont\\Paperwick", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &k, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(k);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\dravemont\\PAPERWICK\\Sub", 0, nullptr,
                             0, KEY_ALL_ACCESS, nullptr, &k, &disposition),
              ERROR_SUCCESS);
    // Just the last key of the path counts here: its three parents exist and are found under other
    // case, but Sub is new.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    Key sub(k);
    ASSERT_EQ(sub.SetString("FontName", "DejaVu Sans"), ERROR_SUCCESS);
    // Replaces the data and keeps the name as first written, so there is one value called FontName
    // and it holds DejaVu Serif.
    ASSERT_EQ(sub.SetString("FONTNAME", "DejaVu Serif"), ERROR_SUCCESS);
    EXPECT_EQ(sub.ValueNames(), std::vector<std::string>{"FontName"});
    std::string value;
    EXPECT_EQ(sub.GetString("fontname", value), ERROR_SUCCESS);
    EXPECT_EQ(value, "DejaVu Serif");

    Key software;
    ASSERT_EQ(software.Open(HKEY_CURRENT_USER, "software", KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(software.SubKeyNames(), std::vector<std::string>{"Dravemont"});
    Key deep;
    // The path is resolved from the open key, not from the root.
    ASSERT_EQ(deep.Open(software.Get(), "DRAVEMONT\\paperwick"), ERROR_SUCCESS);
    EXPECT_EQ(deep.SubKeyNames(), std::vector<std::string>{"Sub"});

    registry::ForgetCachedHives();
    const std::string file = ReadFile("HKCU.reg");
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Dravemont\\Paperwick\\Sub]\n"
                        "\"FontName\"=\"DejaVu Serif\"\n"),
              std::string::npos)
        << file;
}

TEST_F(RegistryTest, EnumeratesKeysInNameOrderAndValuesInCreationOrder) {
    Key key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, "Software\\Enum"), ERROR_SUCCESS);
    for (const char* name : {"gamma", "Alpha", "beta"}) {
        Key child;
        ASSERT_EQ(child.Create(key.Get(), name), ERROR_SUCCESS);
    }
    for (const char* name : {"zeta", "Eta", "alpha"})
        ASSERT_EQ(key.SetString(name, name), ERROR_SUCCESS);
    EXPECT_EQ(key.SubKeyNames(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(key.ValueNames(), (std::vector<std::string>{"zeta", "Eta", "alpha"}));

    char name[8];
    DWORD cch = 5; // "gamma" needs 6 with its NUL
    EXPECT_EQ(RegEnumKeyEx(key.Get(), 2, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    // cch is room on the way in and length on the way out, so it has to be set again before each
    // call. The keys have indexes 0 to 2, and 3 is past the end.
    cch = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(key.Get(), 3, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    DWORD type = 0;
    BYTE data[8];
    DWORD cb = sizeof data;
    cch = sizeof name;
    // Index 1 is the second value written. The name length comes back without the NUL, 3 for Eta,
    // while the data size counts it and is 4.
    ASSERT_EQ(RegEnumValue(key.Get(), 1, name, &cch, nullptr, &type, data, &cb), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Eta");
    EXPECT_EQ(cch, 3u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(cb, 4u);
    cch = sizeof name;
    EXPECT_EQ(RegEnumValue(key.Get(), 3, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
    // The same split holds for the maxima: the longest names are 5 without a NUL, and the longest
    // data is alpha with its NUL, 6. A buffer for names needs one more than the reported length.
    ASSERT_EQ(RegQueryInfoKey(key.Get(), nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr,
                              &values, &maxName, &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSubKey, 5u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxName, 5u);
    EXPECT_EQ(maxData, 6u);
}

TEST_F(RegistryTest, DeletesFollowWin32Rules) {
    Key root;
    ASSERT_EQ(root.Create(HKEY_CURRENT_USER, "Software\\Del"), ERROR_SUCCESS);
    Key leaf;
    ASSERT_EQ(leaf.Create(root.Get(), "Parent\\Leaf"), ERROR_SUCCESS);
    ASSERT_EQ(leaf.SetDword("V", 1), ERROR_SUCCESS);

    // RegDeleteKey refuses a key that still has subkeys, here Leaf. Deleting Leaf by its path
    // afterwards leaves Parent in place.
    EXPECT_EQ(RegDeleteKey(root.Get(), "Parent"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(root.Get(), "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(root.Get(), "parent\\LEAF"), ERROR_SUCCESS);
    DWORD v;
    // The handle is still open but its key is gone, so reads and writes both answer with a code of
    // their own.
    EXPECT_EQ(leaf.GetDword("V", v), ERROR_KEY_DELETED);
    EXPECT_EQ(leaf.SetDword("V", 2), ERROR_KEY_DELETED);
    EXPECT_EQ(root.SubKeyNames(), std::vector<std::string>{"Parent"});

    ASSERT_EQ(leaf.Create(root.Get(), "Parent\\A\\B"), ERROR_SUCCESS);
    ASSERT_EQ(root.SetString("Keep", "x"), ERROR_SUCCESS);
    // With a name given, the named key goes along with everything below it; the values of the key
    // the path starts from stay.
    EXPECT_EQ(RegDeleteTree(root.Get(), "PARENT"), ERROR_SUCCESS);
    EXPECT_TRUE(root.SubKeyNames().empty());
    EXPECT_EQ(RegDeleteTree(root.Get(), "Parent"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(root.ValueNames(), std::vector<std::string>{"Keep"});

    EXPECT_EQ(root.DeleteValue("keep"), ERROR_SUCCESS);
    EXPECT_EQ(root.DeleteValue("keep"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(leaf.Create(root.Get(), "X"), ERROR_SUCCESS);
    ASSERT_EQ(root.SetString("Y", "y"), ERROR_SUCCESS);
    // With a null name the key loses its subkeys and values but stays itself, which is why the
    // delete through an empty name further down can succeed.
    EXPECT_EQ(RegDeleteTree(root.Get(), nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(root.SubKeyNames().empty());
    EXPECT_TRUE(root.ValueNames().empty());
    EXPECT_EQ(RegDeleteKey(root.Get(), ""), ERROR_SUCCESS);
    // The empty name meant the key behind the handle, so root is now deleted. A predefined root
    // can't be removed that way.
    EXPECT_EQ(root.SetString("Y", "y"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, BadCallsAnswerClearCodes) {
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Missing", 0, KEY_READ, &k),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(k, nullptr);
    // Empty path parts are refused, both in the middle of a path and before a leading backslash. A
    // line break in a name is a bad parameter instead of a bad path.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &k, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "\\a", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                             nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "line\nbreak", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &k, nullptr),
              ERROR_INVALID_PARAMETER);
    const HKEY bogus = reinterpret_cast<HKEY>(uintptr_t{0x1234});
    EXPECT_EQ(RegOpenKeyEx(bogus, "x", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueEx(nullptr, "x", 0, REG_SZ, nullptr, 0), ERROR_INVALID_HANDLE);

    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\T", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &k, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);

    Key readOnly;
    ASSERT_EQ(readOnly.Open(HKEY_CURRENT_USER, "Software\\T", KEY_READ), ERROR_SUCCESS);
    // The access passed to Open decides what the handle may do: KEY_READ blocks setting values and
    // creating subkeys, and KEY_WRITE below lets a value in but not out.
    EXPECT_EQ(readOnly.SetString("v", "x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(
        RegCreateKeyEx(readOnly.Get(), "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
        ERROR_ACCESS_DENIED);
    Key writeOnly;
    ASSERT_EQ(writeOnly.Open(HKEY_CURRENT_USER, "Software\\T", KEY_WRITE), ERROR_SUCCESS);
    EXPECT_EQ(writeOnly.SetString("v", "x"), ERROR_SUCCESS);
    std::string s;
    EXPECT_EQ(writeOnly.GetString("v", s), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetValueEx(writeOnly.Get(), "bad\nname", 0, REG_SZ, nullptr, 0),
              ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(RegistryTest, ClassesRootIsMachineSoftwareClasses) {
    Key classes;
    ASSERT_EQ(classes.Open(HKEY_CLASSES_ROOT, ""), ERROR_SUCCESS);
    EXPECT_TRUE(classes.SubKeyNames().empty()); // nothing stored yet, still no error

    Key server;
    const char* path = "CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}\\InprocServer32";
    ASSERT_EQ(server.Create(HKEY_CLASSES_ROOT, path), ERROR_SUCCESS);
    ASSERT_EQ(server.SetString("", "/opt/x/fb2porter.so"), ERROR_SUCCESS);
    ASSERT_EQ(server.SetString("ThreadingModel", "Both"), ERROR_SUCCESS);

    Key viaMachine;
    // The same key is reached through the machine root, with other case in the path, so both roots
    // have to lead to one store.
    ASSERT_EQ(viaMachine.Open(HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\classes\\") + path),
              ERROR_SUCCESS);
    std::string value;
    EXPECT_EQ(viaMachine.GetString("", value), ERROR_SUCCESS);
    EXPECT_EQ(value, "/opt/x/fb2porter.so");
    // classes was opened before CLSID existed, so the handle has to read the present state and not
    // a copy from opening time.
    EXPECT_EQ(classes.SubKeyNames(), std::vector<std::string>{"CLSID"});

    Key progId;
    ASSERT_EQ(progId.Create(HKEY_LOCAL_MACHINE, "Software\\Classes\\Paperwick.Fb2Porter\\CLSID"),
              ERROR_SUCCESS);
    EXPECT_EQ(classes.SubKeyNames(), (std::vector<std::string>{"CLSID", "Paperwick.Fb2Porter"}));

    EXPECT_FALSE(fs::exists(dir_ / "HKCU.reg"));
    const std::string file = ReadFile("HKLM.reg");
    EXPECT_NE(file.find(std::string("[HKEY_LOCAL_MACHINE\\Software\\Classes\\") + path + "]\n" +
                        "@=\"/opt/x/fb2porter.so\"\n"),
              std::string::npos)
        << file;
}

TEST_F(RegistryTest, DamagedHiveIsReportedAndKeptAside) {
    Key key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Good"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("v", "1"), ERROR_SUCCESS);

    // Damaged behind our back, after a good version was read and cached.
    const std::string damaged = "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_CURRENT_USER\\Software\\Good]\n\"v\"=\"1\"\n"
                                "\"w\"=dword:zz\n";
    WriteFile("HKCU.reg", damaged);
    std::string value;
    EXPECT_EQ(key.GetString("v", value), ERROR_BADDB);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("HKCU.reg"), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find("line 5"), std::string::npos) << reports_[0];
    const auto kept = Damaged("HKCU.reg");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(kept[0]), damaged);
    EXPECT_FALSE(fs::exists(dir_ / "HKCU.reg"));

    // The store goes on from an empty hive; the other hives are untouched.
    Key machine;
    ASSERT_EQ(machine.Create(HKEY_LOCAL_MACHINE, "Software\\M"), ERROR_SUCCESS);
    // The handle is older than the damage. The hive now reads as empty, so its key doesn't exist
    // and the answer changes from ERROR_BADDB to ERROR_KEY_DELETED until Create makes the key
    // again.
    EXPECT_EQ(key.GetString("v", value), ERROR_KEY_DELETED);
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Good"), ERROR_SUCCESS);
    EXPECT_EQ(key.SetString("v", "2"), ERROR_SUCCESS);

    // A second damage on a write is kept under another name, not over the first.
    WriteFile("HKCU.reg", "not a registry file");
    EXPECT_EQ(key.SetString("v", "3"), ERROR_BADDB);
    EXPECT_EQ(Damaged("HKCU.reg").size(), 2u);
    EXPECT_EQ(reports_.size(), 2u);
    EXPECT_EQ(Damaged("HKLM.reg").size(), 0u);
}

TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing) {
    constexpr int kThreads = 4, kEach = 60;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Each thread opens its own Key, and the names t0_0 to t3_59 never clash, so a lost
            // update shows as a missing name: 4 * 60 = 240 are expected.
            Key key;
            ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Threads"), ERROR_SUCCESS);
            for (int i = 0; i < kEach; ++i)
                ASSERT_EQ(key.SetDword("t" + std::to_string(t) + "_" + std::to_string(i), DWORD(i)),
                          ERROR_SUCCESS);
        });
    for (auto& t : threads)
        t.join();
    // Makes the count below come from the file, since a cached copy could be complete while the
    // file is not.
    registry::ForgetCachedHives();
    Key key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Threads"), ERROR_SUCCESS);
    EXPECT_EQ(key.ValueNames().size(), size_t(kThreads * kEach));
}

// Two processes write 500 values each into one hive at the same time while a third reads
// it all along; nothing may be lost and the reader must never see a partial file.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kEach = 500;
    // Serves as a start gate. Nothing is written to it; a read returns once the last write end is
    // closed.
    int startPipe[2];
    ASSERT_EQ(pipe(startPipe), 0);
    auto spawn = [&](auto body) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Without this the child would keep a write end open itself, and its read would never
            // see the end of the pipe.
            close(startPipe[1]);
            char c;
            (void)!read(startPipe[0], &c, 1); // wait for the start signal (EOF)
            // _exit ends the child here without unwinding, so it can't go on into TearDown and
            // delete the folder the others use.
            _exit(body());
        }
        return pid;
    };
    std::vector<pid_t> writers;
    for (int p = 0; p < 2; ++p)
        writers.push_back(spawn([p] {
            Key key;
            // The exit code tells the parent which step failed: 2 and 3 come from a writer, 4 to 6
            // from the reader, with 6 for running out of time.
            if (key.Create(HKEY_CURRENT_USER, "Software\\Stress") != ERROR_SUCCESS)
                return 2;
            for (int i = 0; i < kEach; ++i)
                if (key.SetDword("p" + std::to_string(p) + "_" + std::to_string(i),
                                 DWORD(p * 100000 + i)) != ERROR_SUCCESS)
                    return 3;
            return 0;
        }));
    const pid_t reader = spawn([] {
        // Reads until it has seen every value once, failing on any error.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            Key key;
            const LONG r = key.Open(HKEY_CURRENT_USER, "Software\\Stress");
            // Normal at the start, while neither writer has created the key yet.
            if (r == ERROR_FILE_NOT_FOUND)
                continue;
            if (r != ERROR_SUCCESS)
                return 4;
            DWORD values = 0;
            if (RegQueryInfoKey(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                &values, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                return 5;
            if (values == 2 * kEach)
                return 0;
        }
        return 6;
    });
    close(startPipe[0]);
    // Closes the last write end, which lets all three children go; it has to come before the
    // waits, or parent and children would block on each other.
    close(startPipe[1]);
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    registry::ForgetCachedHives();
    Key key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Stress"), ERROR_SUCCESS);
    ASSERT_EQ(key.ValueNames().size(), size_t(2 * kEach));
    // p1_499 has to hold 100499: the step of 100000 keeps the two writers' numbers apart, so data
    // under the wrong name is noticed. The capital P makes the lookup ignore case as well.
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kEach; ++i) {
            DWORD v = 0;
            ASSERT_EQ(key.GetDword("P" + std::to_string(p) + "_" + std::to_string(i), v),
                      ERROR_SUCCESS);
            EXPECT_EQ(v, DWORD(p * 100000 + i));
        }
    // No process may have taken a file in the middle of a write for a damaged one and moved it
    // aside.
    EXPECT_TRUE(Damaged("HKCU.reg").empty());
}

TEST_F(RegistryTest, StoreFolderFollowsTheEnvironment) {
    // Three sources are tried in order: FOLIOPORT_REGISTRY is used as it is, then XDG_CONFIG_HOME,
    // then .config under HOME, the last two with folioport/registry added.
    EXPECT_EQ(registry::StoreFolder(), dir_.string());
    unsetenv("FOLIOPORT_REGISTRY");
    const char* oldXdg = getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    EXPECT_EQ(registry::StoreFolder(), "/x/config/folioport/registry");
    unsetenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    if (home) {
        EXPECT_EQ(registry::StoreFolder(), std::string(home) + "/.config/folioport/registry");
    }
    if (oldXdg)
        setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    setenv("FOLIOPORT_REGISTRY", dir_.c_str(), 1);
}
