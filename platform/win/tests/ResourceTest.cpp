/*
 * Checks resource lookup through the Win32-style calls: FindResource gives a handle,
 * SizeofResource and LockResource turn it into bytes, and those bytes are compared with data files
 * on disk. Two modules with tables of their own take part, the test program and a library loaded
 * at run time, so a lookup that strayed into the wrong table would show. Failing lookups are
 * judged by the code GetLastError holds right after the call. The last test turns to module
 * handles and paths.
 */
#include "platform/win/Resource.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as an empty string; no error is reported here.
std::string DataFile(const std::string& name) {
    std::ifstream in(std::string(RESOURCE_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Folds both outcomes into one string, so a single comparison covers them: the resource's bytes,
// or "<missing N>" with N the error code.
std::string Found(HMODULE module, LPCSTR name, LPCSTR type) {
    HRSRC r = FindResource(module, name, type);
    if (!r)
        return "<missing " + std::to_string(GetLastError()) + ">";
    const DWORD size = SizeofResource(module, r);
    const void* data = LockResource(LoadResource(module, r));
    EXPECT_NE(data, nullptr);
    // The length comes from the resource size and not from a terminator, so zero bytes inside
    // binary resources are kept.
    return std::string(static_cast<const char*>(data), size);
}

} // namespace

TEST(Resource, ProgramFindsItsResourcesByNameAndNumber) {
    const HMODULE self = ThisModule();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(GetModuleHandle(nullptr), self);

    // The rows vary the spelling of one identity: letter case is ignored, and a number may be
    // given as an integer or as text after "#", for types as well as names.
    struct Case {
        LPCSTR name;
        LPCSTR type;
        const char* file;
    } cases[] = {
        {"Shared", "Document", "program.txt"},
        {"SHARED", "document", "program.txt"},
        {MAKEINTRESOURCE(201), "Document", "program.txt"},
        {"#201", "Document", "program.txt"},
        {"key", "CRPT", "key.bin"},
        {MAKEINTRESOURCE(208), RT_RCDATA, "blob.bin"},
        {"#208", "#10", "blob.bin"},
        {"Empty", "Document", "empty.txt"},
        {MAKEINTRESOURCE(7), MAKEINTRESOURCE(300), "key.bin"},
    };
    for (const auto& c : cases) {
        const std::string expected = DataFile(c.file);
        EXPECT_EQ(Found(self, c.name, c.type), expected) << c.file;
        // A null module stands for the program, so it must answer as the explicit handle does.
        EXPECT_EQ(Found(nullptr, c.name, c.type), expected) << c.file;
    }
    // Each resource is followed by a NUL its size leaves out.
    const std::string_view text = win::ResourceBytes(nullptr, "Shared", "Document");
    // Must hold before the next check, which reads one byte past the end of the view.
    ASSERT_NE(text.data(), nullptr);
    EXPECT_EQ(text.data()[text.size()], '\0');
}

TEST(Resource, MissingResourcesAnswerNullWithTheReason) {
    // The type is judged before the name: "Shared" exists, but under "Picture" the type is what is
    // missing. Likewise the text "RCDATA" is a type name and does not match the numeric RT_RCDATA.
    struct Case {
        HMODULE module;
        LPCSTR name;
        LPCSTR type;
        DWORD error;
    } cases[] = {
        {nullptr, "Shared", "Picture", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {nullptr, "Other", "Document", ERROR_RESOURCE_NAME_NOT_FOUND},
        {nullptr, MAKEINTRESOURCE(202), "Document", ERROR_RESOURCE_NAME_NOT_FOUND},
        {nullptr, "201", "Document", ERROR_RESOURCE_NAME_NOT_FOUND}, // a name, not a number
        {nullptr, MAKEINTRESOURCE(208), "RCDATA", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {nullptr, "Shared", nullptr, ERROR_INVALID_PARAMETER},
        {GetModuleHandle("libfolioport_win.so"), "Shared", "Document",
         ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so a code left by the previous row cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(FindResource(c.module, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Null data marks a missing resource; an empty one still has a non-null pointer, as Found
    // expects for "Empty".
    EXPECT_EQ(win::ResourceBytes(nullptr, "Other", "Document").data(), nullptr);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST(Resource, LoadedModuleFindsOwnResourcesNotTheProgramsOnes) {
    void* lib = dlopen(RESOURCE_TEST_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto handleOf = reinterpret_cast<HMODULE (*)()>(dlsym(lib, "ResourceTestModuleHandle"));
    auto find = reinterpret_cast<const void* (*)(LPCSTR, LPCSTR, DWORD*, DWORD*)>(
        dlsym(lib, "ResourceTestModuleFind"));
    ASSERT_TRUE(handleOf && find);
    const HMODULE module = handleOf();
    ASSERT_NE(module, nullptr);
    EXPECT_NE(module, GetModuleHandle(nullptr));
    EXPECT_EQ(GetModuleHandle("win_resource_test_module.so"), module);

    DWORD size = 0, error = 0;
    const void* data = find("Shared", "Document", &size, &error);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), DataFile("module.txt"));
    // The program has number 201 but this module does not. Its table does have the type
    // "Document", hence the name error and not the type error.
    EXPECT_EQ(find(MAKEINTRESOURCE(201), "Document", &size, &error), nullptr);
    EXPECT_EQ(error, DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    ASSERT_NE(find("#208", "crpt", &size, &error), nullptr);

    // From the program: each module answers with its own table.
    EXPECT_EQ(Found(module, "Shared", "Document"), DataFile("module.txt"));
    EXPECT_EQ(Found(nullptr, "Shared", "Document"), DataFile("program.txt"));
    EXPECT_EQ(Found(nullptr, MAKEINTRESOURCE(208), "CRPT"),
              "<missing " + std::to_string(ERROR_RESOURCE_NAME_NOT_FOUND) + ">");

    char path[PATH_MAX];
    ASSERT_NE(realpath(RESOURCE_TEST_MODULE, path), nullptr);
    EXPECT_EQ(win::ModuleFileName(module), path);

    ASSERT_EQ(dlclose(lib), 0);
    // RTLD_NOLOAD answers a handle only while the library is still in memory. dlclose may leave it
    // loaded, so the lookup through the old handle is checked only once it is really gone.
    if (!dlopen(RESOURCE_TEST_MODULE, RTLD_NOW | RTLD_NOLOAD)) {
        // Unloaded: its table went with it.
        EXPECT_EQ(FindResource(module, "Shared", "Document"), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
    }
}

TEST(Resource, ModuleFileNameFollowsTheWin32Protocol) {
    char exe[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    char buf[PATH_MAX];
    EXPECT_EQ(GetModuleFileName(nullptr, buf, sizeof buf), DWORD(n));
    EXPECT_STREQ(buf, exe);
    EXPECT_EQ(win::ModuleFileName(ThisModule()), exe);

    char small[5];
    SetLastError(0);
    // Truncation answers the whole buffer size, 5, and leaves four characters and a NUL:
    // "/usr/bin/x" would give "/usr".
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), DWORD(sizeof small));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), std::string(exe, 4));

    // This variable shares its name with the namespace, yet win::ModuleFromAddress still resolves,
    // because a name before :: is looked up only among namespaces and types.
    const HMODULE win = GetModuleHandle("libfolioport_win.so");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win, win::ModuleFromAddress(reinterpret_cast<const void*>(&SetLastError)));
    const std::string winPath = win::ModuleFileName(win);
    EXPECT_EQ(winPath.substr(winPath.rfind('/') + 1), "libfolioport_win.so");

    int local = 0;
    EXPECT_EQ(win::ModuleFromAddress(&local), nullptr); // the stack is no module
    EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(uintptr_t{16}), buf, sizeof buf), 0u);
    EXPECT_EQ(GetModuleHandle("no-such-module.so"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}
