/*
 * Reads and writes the registry through one root, one open key and that key's path, which change
 * together. Key names are turned into full paths by Resolve and opened from the root, not from the
 * open key's handle. Value calls instead go to the open key, or to the root when none is open.
 * Typed reads fetch type and bytes through Query and check both before converting; typed writes
 * end in Write, which throws on failure.
 */
#include "platform/vcl/Registry.h"

#include <cstring>

TRegistry::TRegistry(REGSAM access) : access_(access) {}
TRegistry::~TRegistry() {
    CloseKey();
}

void TRegistry::SetRootKey(HKEY key) {
    if (key == root_)
        return;
    // The open key and its path belong to the old root, so both go before the switch. Setting the
    // same root again keeps the key open.
    CloseKey();
    root_ = key;
}

// A leading slash of either kind means "from the root"; other names are relative to the open key.
// With path_ at "Software\App", "View/Main" gives "Software\App\View\Main", "/View" gives "View"
// and an empty name gives path_ itself.
std::string TRegistry::Resolve(const std::string& key) const {
    std::string k = key;
    for (char& c : k)
        if (c == '/')
            c = '\\';
    if (!k.empty() && k[0] == '\\')
        return k.substr(1);
    if (path_.empty())
        return k;
    if (k.empty())
        return path_;
    return path_ + "\\" + k;
}

// The caller owns the returned handle and must close it or store it in current_. On failure ok is
// false and the result is null.
HKEY TRegistry::OpenFor(const std::string& key, bool create, REGSAM access, bool& ok) {
    HKEY h = nullptr;
    std::string full = Resolve(key);
    LONG r = create ? RegCreateKeyEx(root_, full.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     access, nullptr, &h, nullptr)
                    : RegOpenKeyEx(root_, full.c_str(), 0, access, &h);
    ok = r == ERROR_SUCCESS;
    return ok ? h : nullptr;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    bool ok;
    HKEY h = OpenFor(key, canCreate, access_, ok);
    if (!ok)
        return false;
    // Resolve needs the old path_, which CloseKey clears, so it runs first. Opening before closing
    // means a failed call leaves the previous key open.
    std::string full = Resolve(key);
    CloseKey();
    current_ = h;
    path_ = full;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    bool ok;
    HKEY h = OpenFor(key, false, KEY_READ, ok);
    if (!ok)
        return false;
    std::string full = Resolve(key);
    CloseKey();
    current_ = h;
    path_ = full;
    // The read-only access stays with the object: later OpenKey and CreateKey calls ask for it
    // too.
    access_ = KEY_READ;
    return true;
}

void TRegistry::CloseKey() {
    if (current_)
        RegCloseKey(current_);
    current_ = nullptr;
    path_.clear();
}

// Leaves the open key and path as they were. Failure throws, so a return is always true.
bool TRegistry::CreateKey(const std::string& key) {
    bool ok;
    HKEY h = OpenFor(key, true, access_, ok);
    if (ok)
        RegCloseKey(h);
    else
        throw ERegistryException("Failed to create key " + key);
    return ok;
}

// Removes the key with its whole subtree. An empty name while a key is open resolves to that open
// key.
bool TRegistry::DeleteKey(const std::string& key) {
    std::string full = Resolve(key);
    if (full.empty())
        return false; // never the whole root
    return RegDeleteTree(root_, full.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::KeyExists(const std::string& key) {
    bool ok;
    // Asks for KEY_READ whatever access_ holds; a key that exists but refuses reading also answers
    // false.
    HKEY h = OpenFor(key, false, KEY_READ, ok);
    if (ok)
        RegCloseKey(h);
    return ok;
}

static HKEY Target(HKEY current, HKEY root) {
    return current ? current : root;
}

bool TRegistry::ValueExists(const std::string& name) {
    // A value with no data has size 0 and still counts as existing; -1 means the query failed.
    return GetDataSize(name) >= 0;
}

bool TRegistry::DeleteValue(const std::string& name) {
    return RegDeleteValue(Target(current_, root_), name.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& info) {
    DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    LONG r = RegQueryInfoKey(Target(current_, root_), nullptr, nullptr, nullptr, &subKeys, &maxSub,
                             nullptr, &values, &maxName, &maxData, nullptr, nullptr);
    // info is overwritten even when the query fails, so callers must check the result first.
    info =
        TRegKeyInfo{static_cast<int>(subKeys), static_cast<int>(maxSub), static_cast<int>(values),
                    static_cast<int>(maxName), static_cast<int>(maxData)};
    return r == ERROR_SUCCESS;
}

bool TRegistry::HasSubKeys() {
    TRegKeyInfo i;
    return GetKeyInfo(i) && i.NumSubKeys > 0;
}

void TRegistry::GetKeyNames(TStrings* list) {
    list->Clear();
    for (DWORD i = 0;; ++i) {
        char name[REG_MAX_KEY_NAME + 1];
        // n carries the buffer size in and the name's length out, so it is set afresh for each
        // key. An error of any kind ends the list, just as running out of keys does.
        DWORD n = sizeof name;
        if (RegEnumKeyEx(Target(current_, root_), i, name, &n, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS)
            break;
        list->Add(std::string(name, n));
    }
}

void TRegistry::GetValueNames(TStrings* list) {
    list->Clear();
    std::vector<char> name(REG_MAX_VALUE_NAME + 1);
    for (DWORD i = 0;; ++i) {
        DWORD n = static_cast<DWORD>(name.size());
        if (RegEnumValue(Target(current_, root_), i, name.data(), &n, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS)
            break;
        list->Add(std::string(name.data(), n));
    }
}

// For strings the size includes the stored terminator: "abc" written by WriteString gives 4.
int TRegistry::GetDataSize(const std::string& name) {
    DWORD size = 0;
    if (RegQueryValueEx(Target(current_, root_), name.c_str(), nullptr, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return -1;
    return static_cast<int>(size);
}

TRegDataType TRegistry::GetDataType(const std::string& name) {
    DWORD type = REG_NONE;
    if (RegQueryValueEx(Target(current_, root_), name.c_str(), nullptr, &type, nullptr, nullptr) !=
        ERROR_SUCCESS)
        return rdUnknown;
    switch (type) {
    case REG_SZ:
        return rdString;
    case REG_EXPAND_SZ:
        return rdExpandString;
    case REG_DWORD:
        return rdInteger;
    case REG_BINARY:
        return rdBinary;
    default:
        return rdUnknown;
    }
}

// Asks for the size first, then the data. An empty value skips the second call and is found with
// no bytes. If the value grows between the calls, the second one fails and found turns false, so
// callers test found before using the data.
static std::vector<BYTE> Query(HKEY key, const std::string& name, DWORD& type, bool& found) {
    DWORD size = 0;
    found = RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    std::vector<BYTE> data(size);
    if (found && size)
        found =
            RegQueryValueEx(key, name.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
    data.resize(size);
    return data;
}

std::string TRegistry::ReadString(const std::string& name) {
    DWORD type = REG_NONE;
    bool found;
    auto data = Query(Target(current_, root_), name, type, found);
    // A missing value reads as an empty string here, whereas the numeric and binary readers throw.
    if (!found)
        return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException("Invalid data type for '" + name + "'");
    std::string s(data.begin(), data.end());
    // Drops the terminator that WriteString stores, however many there are; data stored without
    // one also works.
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

void TRegistry::Write(const std::string& name, DWORD type, const void* data, DWORD size) {
    if (RegSetValueEx(Target(current_, root_), name.c_str(), 0, type,
                      static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
        throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    Write(name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}
void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
    Write(name, REG_EXPAND_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

int TRegistry::ReadInteger(const std::string& name) {
    DWORD type = REG_NONE;
    bool found;
    auto data = Query(Target(current_, root_), name, type, found);
    if (!found)
        throw ERegistryException("Failed to get data for '" + name + "'");
    if (type != REG_DWORD || data.size() != 4)
        throw ERegistryException("Invalid data type for '" + name + "'");
    // The bytes are copied as a signed number, matching WriteInteger: -1 is stored as 0xFFFFFFFF
    // and comes back as -1.
    int32_t v;
    std::memcpy(&v, data.data(), 4);
    return v;
}
void TRegistry::WriteInteger(const std::string& name, int value) {
    int32_t v = value;
    Write(name, REG_DWORD, &v, 4);
}
double TRegistry::ReadFloat(const std::string& name) {
    DWORD type = REG_NONE;
    bool found;
    auto data = Query(Target(current_, root_), name, type, found);
    if (!found)
        throw ERegistryException("Failed to get data for '" + name + "'");
    // WriteFloat stores the raw bytes of the double as binary, so type and length are the only
    // checks possible.
    if (type != REG_BINARY || data.size() != sizeof(double))
        throw ERegistryException("Invalid data type for '" + name + "'");
    double d;
    std::memcpy(&d, data.data(), sizeof d);
    return d;
}
void TRegistry::WriteFloat(const std::string& name, double value) {
    Write(name, REG_BINARY, &value, sizeof value);
}
int TRegistry::ReadBinaryData(const std::string& name, void* buffer, int size) {
    DWORD type = REG_NONE;
    bool found;
    auto data = Query(Target(current_, root_), name, type, found);
    if (!found)
        throw ERegistryException("Failed to get data for '" + name + "'");
    if (type != REG_BINARY)
        throw ERegistryException("Invalid data type for '" + name + "'");
    // Nothing is copied in part: a 12-byte value throws for a size of 8, while a size of 16 gets
    // 12 bytes and the answer 12.
    if (static_cast<int>(data.size()) > size)
        throw ERegistryException("Failed to get data for '" + name + "'");
    std::memcpy(buffer, data.data(), data.size());
    return static_cast<int>(data.size());
}
void TRegistry::WriteBinaryData(const std::string& name, const void* buffer, int size) {
    // A negative size writes an empty value; cast directly, -1 would become 4294967295.
    Write(name, REG_BINARY, buffer, static_cast<DWORD>(std::max(size, 0)));
}
