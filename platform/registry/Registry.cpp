/*
 * Implements Win32-style registry calls by turning a handle into a hive file, a key path and an
 * access mask, then working on that hive through ReadHive or WriteHive. Handles hold no pointer
 * into a hive, so the path is walked again on each data call and a key deleted meanwhile is
 * noticed. Reads use a shared snapshot; changes run in a callback that looks the key up again in
 * the copy being edited, since an earlier read may be out of date by then. The process-wide handle
 * set is the shared state here, and its mutex is not held during file work. registry::Key wraps
 * these calls with ownership and C++ value types.
 */
#include "platform/registry/Registry.h"

#include "platform/registry/HiveStore.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <unordered_set>

// An open key: which hive file, and the path of the key below the hive's root.
struct HKEY__ {
    // Fixed when the handle is made, so a later change of the store folder affects predefined keys
    // but not handles already open.
    registry::HiveFile file;
    // Empty for the hive's root. Kept in the stored spelling once a key has been opened or
    // created.
    std::vector<std::string> path;
    // Checked by ResolveFor against the right an operation needs; nothing is looked up in the hive
    // for it.
    REGSAM access = 0;
    // The root a predefined key names exists even before anything is stored in it.
    bool implicit = false;
};

using registry::HiveKey;

namespace {

// Guards g_handles and the lifetime of the objects in it: a handle is copied or removed from the
// set only under this lock.
std::mutex g_handlesMutex;
// The open handles made by NewHandle. Membership is tested before a handle is dereferenced, so an
// unknown or closed one is rejected by its pointer value alone.
std::unordered_set<HKEY> g_handles;

// Builds a temporary description for a predefined key, which has no object behind it.
// HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE share one file and differ only in the starting path, so
// a write through one is visible through the other.
HKEY__ Predefined(HKEY key, std::string folder, bool& ok) {
    ok = true;
    HKEY__ k;
    k.access = KEY_ALL_ACCESS;
    k.implicit = true;
    if (key == HKEY_CLASSES_ROOT || key == HKEY_LOCAL_MACHINE) {
        k.file = {folder + "/HKLM.reg", "HKEY_LOCAL_MACHINE"};
        if (key == HKEY_CLASSES_ROOT)
            k.path = {"Software", "Classes"};
    } else if (key == HKEY_CURRENT_USER) {
        k.file = {folder + "/HKCU.reg", "HKEY_CURRENT_USER"};
    } else if (key == HKEY_USERS) {
        k.file = {folder + "/HKU.reg", "HKEY_USERS"};
    } else {
        ok = false;
    }
    return k;
}

// The predefined handles are small numbers cast to pointers, not real objects, so this range test
// must come before any dereference or delete.
bool IsPredefined(HKEY key) {
    const auto v = reinterpret_cast<uintptr_t>(key);
    return v >= 0x80000000u && v <= 0x80000003u;
}

// A copy of what the handle names, or ERROR_INVALID_HANDLE.
LONG Resolve(HKEY key, HKEY__& out) {
    if (IsPredefined(key)) {
        // The folder is worked out afresh here, so predefined keys follow the environment at the
        // time of the call.
        bool ok;
        out = Predefined(key, registry::StoreFolder(), ok);
        return ok ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    }
    std::lock_guard lock(g_handlesMutex);
    // The set lookup comes before the copy below, because dereferencing a closed handle would read
    // freed memory.
    if (!key || !g_handles.count(key))
        return ERROR_INVALID_HANDLE;
    // Copying under the lock lets the caller go on after another thread closes the handle.
    out = *key;
    return ERROR_SUCCESS;
}

// The new object belongs to the handle set until RegCloseKey removes and deletes it. Callers
// create it last, after every step that can fail, so an error leaves no handle behind.
HKEY NewHandle(HKEY__ k) {
    HKEY h = new HKEY__(std::move(k));
    std::lock_guard lock(g_handlesMutex);
    g_handles.insert(h);
    return h;
}

// A line break inside a name would split an entry of the line-based hive text.
bool ValidName(std::string_view name) {
    return name.find_first_of("\r\n") == std::string::npos;
}

// Splits a subkey path; null and "" give no pieces.
LONG SplitPath(const char* subKey, std::vector<std::string>& pieces) {
    if (!subKey)
        return ERROR_SUCCESS;
    std::string_view s(subKey);
    // Only one trailing separator is dropped: "a\b\" gives {"a", "b"}, and "\" alone gives no
    // pieces, like an empty path.
    if (!s.empty() && s.back() == '\\')
        s.remove_suffix(1);
    if (s.empty())
        return ERROR_SUCCESS;
    size_t start = 0;
    for (;;) {
        const size_t sep = s.find('\\', start);
        // With no separator left, npos as the count takes the rest of the string. For "a\b" the
        // first pass takes "a" and moves start to 2, the second takes "b" and returns.
        const std::string_view piece =
            s.substr(start, sep == std::string_view::npos ? sep : sep - start);
        if (piece.empty())
            return ERROR_BAD_PATHNAME;
        if (!ValidName(piece))
            return ERROR_INVALID_PARAMETER;
        // On a later error the pieces found so far remain in the vector, so callers must use it
        // only after ERROR_SUCCESS.
        pieces.emplace_back(piece);
        if (sep == std::string_view::npos)
            return ERROR_SUCCESS;
        start = sep + 1;
    }
}

// The key the first `count` pieces of `path` name below `root`, or null.
template <typename K> K* Find(K& root, const std::vector<std::string>& path, size_t count) {
    // A count of 0 gives the root itself, and a missing piece ends the walk with null. The
    // template serves both const snapshots and editable copies; DeleteKey passes one less than the
    // path length to reach the parent.
    K* key = &root;
    for (size_t i = 0; key && i < count; ++i)
        key = key->Child(path[i]);
    return key;
}

// A copy of what the handle names, provided it was opened with the `need` right.
LONG ResolveFor(HKEY key, REGSAM need, HKEY__& k) {
    if (const LONG r = Resolve(key, k); r != ERROR_SUCCESS)
        return r;
    // Any shared bit passes, so `need` should be a single right; a combined mask would be accepted
    // when just one of its rights is present.
    return (k.access & need) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The key a handle names, for reading. `empty` stands in for an implicit root not yet
// stored. Answers ERROR_KEY_DELETED when the key is gone.
LONG KeyForRead(const HKEY__& k, std::shared_ptr<const HiveKey>& hive, const HiveKey*& key) {
    // The key returned points into this snapshot, so the caller must keep `hive` alive as long as
    // it uses the key.
    if (const LONG r = registry::ReadHive(k.file, hive); r != ERROR_SUCCESS)
        return r;
    key = Find(*hive, k.path, k.path.size());
    if (!key) {
        if (!k.implicit)
            return ERROR_KEY_DELETED;
        // Static because the caller keeps a pointer to it after this function returns; const, so
        // sharing it between threads changes nothing.
        static const HiveKey empty;
        key = &empty;
    }
    return ERROR_SUCCESS;
}

// The key a handle opened with the `need` right names, for reading.
LONG ReadKey(HKEY key, REGSAM need, HKEY__& k, std::shared_ptr<const HiveKey>& hive,
             const HiveKey*& node) {
    if (const LONG r = ResolveFor(key, need, k); r != ERROR_SUCCESS)
        return r;
    return KeyForRead(k, hive, node);
}

// The key a handle names inside a hive being changed; implicit roots are created.
LONG KeyForWrite(const HKEY__& k, HiveKey& root, HiveKey*& key, bool& changed) {
    key = Find(root, k.path, k.path.size());
    if (key)
        return ERROR_SUCCESS;
    if (!k.implicit)
        return ERROR_KEY_DELETED;
    // Reached for HKEY_CLASSES_ROOT before anything is stored there. AddChild reports whether it
    // made the key, so in an empty hive both "Software" and "Classes" are created and set
    // `changed`; if "Software" exists, only "Classes" is new.
    key = &root;
    for (const auto& piece : k.path) {
        bool created = false;
        key = key->AddChild(piece, &created);
        changed = changed || created;
    }
    return ERROR_SUCCESS;
}

// Constructing a string from null is undefined, so null is mapped here to the empty name of the
// default value.
std::string ValueName(const char* name) {
    return name ? std::string(name) : std::string();
}

// The bytes a query returns for a stored value.
std::string_view ValueBytes(const registry::HiveValue& v, std::string& scratch) {
    // Strings are stored without their terminator, so it is added here: "abc" is returned as 4
    // bytes and an empty string as 1. The view may point into `scratch`, which must outlive it and
    // stay unchanged while it is in use.
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        scratch.assign(v.data);
        scratch += '\0';
        return scratch;
    }
    return v.data;
}

// Shared by query and enumeration, so both report sizes and short buffers alike.
LONG CopyData(const registry::HiveValue& v, DWORD* type, BYTE* data, DWORD* cbData) {
    std::string scratch;
    const std::string_view bytes = ValueBytes(v, scratch);
    // Written before the size checks, so the caller learns the type even when the answer is
    // ERROR_MORE_DATA.
    if (type)
        *type = v.type;
    if (data && !cbData)
        return ERROR_INVALID_PARAMETER;
    if (!cbData)
        return ERROR_SUCCESS;
    const DWORD needed = static_cast<DWORD>(bytes.size());
    // Nothing is copied on a short buffer. For the stored text "abc" and *cbData of 3, the caller
    // gets ERROR_MORE_DATA and 4.
    if (data && *cbData < needed) {
        *cbData = needed;
        return ERROR_MORE_DATA;
    }
    if (data && needed)
        std::memcpy(data, bytes.data(), needed);
    *cbData = needed;
    return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer of *cch bytes (NUL included).
LONG CopyName(const std::string& name, char* buffer, DWORD* cch) {
    if (!buffer || !cch)
        return ERROR_INVALID_PARAMETER;
    // On ERROR_MORE_DATA *cch receives the length without the NUL, so the buffer for a retry needs
    // one byte more than that.
    if (name.size() + 1 > *cch) {
        *cch = static_cast<DWORD>(name.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Stored keys have no class and no write time: both answer empty.
void NoClassNorTime(char* cls, DWORD* cchClass, FILETIME* lastWriteTime) {
    // The buffer is touched only when its stated size leaves room for the NUL.
    if (cls && cchClass && *cchClass)
        cls[0] = '\0';
    if (cchClass)
        *cchClass = 0;
    if (lastWriteTime)
        *lastWriteTime = FILETIME{0, 0};
}

// Opens or creates in two stages: first a lookup in a snapshot, which is enough when the key
// exists, then a locked write only for a missing key. This keeps plain opens from rewriting the
// hive.
LONG OpenOrCreate(HKEY key, const char* subKey, REGSAM sam, HKEY* result, DWORD* disposition,
                  bool create) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    HKEY__ parent;
    if (const LONG r = Resolve(key, parent); r != ERROR_SUCCESS)
        return r;
    std::vector<std::string> rel;
    if (const LONG r = SplitPath(subKey, rel); r != ERROR_SUCCESS)
        return r;
    // An empty path only reopens the key itself, so it needs no right to create subkeys.
    if (create && subKey && *subKey && !(parent.access & KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;

    HKEY__ child = parent;
    child.access = sam;
    // Only another handle to the predefined root itself stays implicit; a real subkey must exist
    // in the hive to be used.
    child.implicit = parent.implicit && rel.empty();
    child.path.insert(child.path.end(), rel.begin(), rel.end());

    std::shared_ptr<const HiveKey> hive;
    const HiveKey* parentKey;
    if (const LONG r = KeyForRead(parent, hive, parentKey); r != ERROR_SUCCESS)
        return r;
    // An empty `rel` finds the parent itself, so the creating stage below always has at least one
    // piece to add.
    const HiveKey* existing = Find(*parentKey, rel, rel.size());
    if (existing) {
        // Take the stored spelling.
        const HiveKey* k = parentKey;
        for (size_t i = 0; i < rel.size(); ++i) {
            k = k->Child(rel[i]);
            // The parent's pieces are skipped by the offset: with parent path {"Software"} and two
            // pieces in `rel`, positions 1 and 2 are rewritten.
            child.path[parent.path.size() + i] = k->Name();
        }
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        *result = NewHandle(std::move(child));
        return ERROR_SUCCESS;
    }
    if (!create)
        return ERROR_FILE_NOT_FOUND;

    // Tracks keys made for `rel` only, apart from those KeyForWrite adds for an implicit root,
    // because it decides the disposition.
    bool createdAny = false;
    const LONG r = registry::WriteHive(parent.file, [&](HiveKey& root, bool& changed) -> LONG {
        HiveKey* k;
        if (const LONG e = KeyForWrite(parent, root, k, changed); e != ERROR_SUCCESS)
            return e;
        for (size_t i = 0; i < rel.size(); ++i) {
            bool created = false;
            // Another process may have created the key since the snapshot was read. AddChild then
            // returns the existing one, and the caller is told REG_OPENED_EXISTING_KEY.
            k = k->AddChild(rel[i], &created);
            createdAny = createdAny || created;
            child.path[parent.path.size() + i] = k->Name();
        }
        changed = changed || createdAny;
        return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS)
        return r;
    if (disposition)
        *disposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(std::move(child));
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM samDesired, HKEY* result) {
    return OpenOrCreate(key, subKey, samDesired, result, nullptr, false);
}

LONG RegOpenKey(HKEY key, const char* subKey, HKEY* result) {
    return OpenOrCreate(key, subKey, KEY_ALL_ACCESS, result, nullptr, false);
}

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM samDesired, void*,
                    HKEY* result, DWORD* disposition) {
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    return OpenOrCreate(key, subKey, samDesired, result, disposition, true);
}

LONG RegCreateKey(HKEY key, const char* subKey, HKEY* result) {
    // A null path is passed on as an empty one, so it reopens `key`, whereas RegCreateKeyEx
    // rejects null.
    return OpenOrCreate(key, subKey ? subKey : "", KEY_ALL_ACCESS, result, nullptr, true);
}

LONG RegCloseKey(HKEY key) {
    if (IsPredefined(key))
        return ERROR_SUCCESS;
    {
        std::lock_guard lock(g_handlesMutex);
        // Erasing under the lock lets just one of several closing threads go on to the delete; the
        // others get ERROR_INVALID_HANDLE.
        if (!key || !g_handles.erase(key))
            return ERROR_INVALID_HANDLE;
    }
    // Outside the lock, as no other thread can reach the object through the set any more.
    delete key;
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
    HKEY__ k;
    // Only the handle is validated; whether its key still exists is not looked up.
    return Resolve(key, k);
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data,
                     DWORD* cbData) {
    HKEY__ k;
    std::shared_ptr<const HiveKey> hive;
    const HiveKey* node;
    if (const LONG r = ReadKey(key, KEY_QUERY_VALUE, k, hive, node); r != ERROR_SUCCESS)
        return r;
    const registry::HiveValue* v = node->FindValue(ValueName(valueName));
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    return CopyData(*v, type, data, cbData);
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data,
                   DWORD cbData) {
    HKEY__ k;
    if (const LONG r = ResolveFor(key, KEY_SET_VALUE, k); r != ERROR_SUCCESS)
        return r;
    const std::string name = ValueName(valueName);
    // Checked before the write, so a bad name or a null pointer with a non-zero size never takes
    // the hive's file lock.
    if (!ValidName(name) || (!data && cbData))
        return ERROR_INVALID_PARAMETER;
    std::string bytes(reinterpret_cast<const char*>(data), data ? cbData : 0);
    // Text ends at the first NUL: the five bytes "ab", NUL, "cd" are stored as "ab". Without a
    // NUL, find returns the end and the text stays whole. Other types skip this and keep embedded
    // zeros.
    if (type == REG_SZ || type == REG_EXPAND_SZ)
        bytes.resize(std::find(bytes.begin(), bytes.end(), '\0') - bytes.begin());
    return registry::WriteHive(k.file, [&](HiveKey& root, bool& changed) -> LONG {
        HiveKey* node;
        if (const LONG r = KeyForWrite(k, root, node, changed); r != ERROR_SUCCESS)
            return r;
        // SetValue must stand on the left: with `changed` already true from creating an implicit
        // root, the other order would skip the call and lose the value.
        changed = node->SetValue(name, type, bytes) || changed;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
    HKEY__ k;
    std::shared_ptr<const HiveKey> hive;
    const HiveKey* node;
    if (const LONG r = ReadKey(key, KEY_SET_VALUE, k, hive, node); r != ERROR_SUCCESS)
        return r;
    const std::string name = ValueName(valueName);
    // A missing value is answered from the snapshot, without taking the file lock.
    if (!node->FindValue(name))
        return ERROR_FILE_NOT_FOUND;
    return registry::WriteHive(k.file, [&](HiveKey& root, bool& changed) -> LONG {
        // Looked up again because the key or value may have gone since the snapshot; the pointer
        // from the read belongs to that snapshot, not to this copy.
        HiveKey* n = Find(root, k.path, k.path.size());
        if (!n)
            return k.implicit ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        changed = n->RemoveValue(name);
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

namespace {

// Covers both delete calls. `tree` allows a target with subkeys, and with no subkey given it
// empties the key instead of removing it.
LONG DeleteKey(HKEY key, const char* subKey, bool tree) {
    HKEY__ k;
    if (const LONG r = Resolve(key, k); r != ERROR_SUCCESS)
        return r;
    std::vector<std::string> rel;
    if (const LONG r = SplitPath(subKey, rel); r != ERROR_SUCCESS)
        return r;
    if (tree && rel.empty()) {
        // Empty the key itself.
        return registry::WriteHive(k.file, [&](HiveKey& root, bool& changed) -> LONG {
            HiveKey* n = Find(root, k.path, k.path.size());
            // An implicit root that was never stored is already empty, so this succeeds without a
            // write.
            if (!n)
                return k.implicit ? ERROR_SUCCESS : ERROR_KEY_DELETED;
            // Worked out before Clear, which would make both lists empty; a key with nothing in it
            // causes no rewrite.
            changed = !n->Values().empty() || !n->Children().empty();
            n->Clear();
            return ERROR_SUCCESS;
        });
    }
    std::vector<std::string> path = k.path;
    path.insert(path.end(), rel.begin(), rel.end());
    // A hive's root has no parent to be removed from. The second test is needed for
    // HKEY_CLASSES_ROOT, whose path is not empty although it is predefined. Past this point
    // path.size() - 1 cannot wrap.
    if (path.empty() || (rel.empty() && IsPredefined(key)))
        return ERROR_ACCESS_DENIED;
    return registry::WriteHive(k.file, [&](HiveKey& root, bool& changed) -> LONG {
        // Removal goes through the parent, so the walk stops one piece short: for {"a", "b", "c"}
        // it finds "b" and then removes its child "c".
        HiveKey* parent = Find(root, path, path.size() - 1);
        const HiveKey* target = parent ? parent->Child(path.back()) : nullptr;
        // With no subkey given, the missing key is the handle's own, hence the different answer.
        if (!target)
            return rel.empty() ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
        if (!tree && !target->Children().empty())
            return ERROR_ACCESS_DENIED;
        changed = parent->RemoveChild(path.back());
        return ERROR_SUCCESS;
    });
}

} // namespace

LONG RegDeleteKey(HKEY key, const char* subKey) {
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    return DeleteKey(key, subKey, false);
}

LONG RegDeleteTree(HKEY key, const char* subKey) {
    return DeleteKey(key, subKey, true);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD*, char* cls,
                  DWORD* cchClass, FILETIME* lastWriteTime) {
    HKEY__ k;
    std::shared_ptr<const HiveKey> hive;
    const HiveKey* node;
    if (const LONG r = ReadKey(key, KEY_ENUMERATE_SUB_KEYS, k, hive, node); r != ERROR_SUCCESS)
        return r;
    // Tested before std::next, which must not move past the end. Each call takes the hive's
    // current content, so keys added or removed between calls can shift the indexes.
    if (index >= node->Children().size())
        return ERROR_NO_MORE_ITEMS;
    const auto it = std::next(node->Children().begin(), index);
    if (const LONG r = CopyName(it->second->Name(), name, cchName); r != ERROR_SUCCESS)
        return r;
    NoClassNorTime(cls, cchClass, lastWriteTime);
    return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* cchValueName, DWORD*, DWORD* type,
                  BYTE* data, DWORD* cbData) {
    HKEY__ k;
    std::shared_ptr<const HiveKey> hive;
    const HiveKey* node;
    if (const LONG r = ReadKey(key, KEY_QUERY_VALUE, k, hive, node); r != ERROR_SUCCESS)
        return r;
    if (index >= node->Values().size())
        return ERROR_NO_MORE_ITEMS;
    // A reference into the snapshot, valid while `hive` is held.
    const registry::HiveValue& v = node->Values()[index];
    // The name and its length are written before the data is checked. If the data buffer is then
    // too small, *cchValueName already holds the name's length and must be set to the buffer size
    // again before a retry.
    if (const LONG r = CopyName(v.name, valueName, cchValueName); r != ERROR_SUCCESS)
        return r;
    return CopyData(v, type, data, cbData);
}

LONG RegQueryInfoKey(HKEY key, char* cls, DWORD* cchClass, DWORD*, DWORD* subKeys,
                     DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                     DWORD* maxValueLen, DWORD* securityDescriptor, FILETIME* lastWriteTime) {
    HKEY__ k;
    std::shared_ptr<const HiveKey> hive;
    const HiveKey* node;
    if (const LONG r = ReadKey(key, KEY_QUERY_VALUE, k, hive, node); r != ERROR_SUCCESS)
        return r;
    DWORD maxKey = 0, maxName = 0, maxData = 0;
    for (const auto& [folded, child] : node->Children())
        maxKey = std::max(maxKey, static_cast<DWORD>(child->Name().size()));
    std::string scratch;
    for (const auto& v : node->Values()) {
        maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
        // Goes through ValueBytes so that the NUL of a string counts, as in RegQueryValueEx: the
        // value "abc" gives 4, while a name "abc" gives 3 above.
        maxData = std::max(maxData, static_cast<DWORD>(ValueBytes(v, scratch).size()));
    }
    NoClassNorTime(cls, cchClass, lastWriteTime);
    if (subKeys)
        *subKeys = static_cast<DWORD>(node->Children().size());
    if (maxSubKeyLen)
        *maxSubKeyLen = maxKey;
    if (maxClassLen)
        *maxClassLen = 0;
    if (values)
        *values = static_cast<DWORD>(node->Values().size());
    if (maxValueNameLen)
        *maxValueNameLen = maxName;
    if (maxValueLen)
        *maxValueLen = maxData;
    if (securityDescriptor)
        *securityDescriptor = 0;
    return ERROR_SUCCESS;
}

namespace registry {

// Tries the store's own variable first, taken as it stands, then the XDG folder, then the home
// folder.
std::string StoreFolder() {
    if (const char* env = std::getenv("FOLIOPORT_REGISTRY"); env && *env)
        return env;
    std::string config;
    // A relative path is ignored, as it would make the store depend on the working directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            // Without HOME, the user database supplies the home folder, and /tmp is the last
            // resort.
            const passwd* pw = getpwuid(getuid());
            home = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
        }
        config = text::PathJoin(home, ".config");
    }
    return text::PathJoin(config, "folioport/registry");
}

// --- Key ------------------------------------------------------------------------------

Key& Key::operator=(Key&& other) noexcept {
    // On self-move, Close would shut the very key that is about to be taken over.
    if (this != &other) {
        Close();
        key_ = other.Release();
    }
    return *this;
}

// The handle is opened into a local first, so a failure leaves the current key open. Closing only
// afterwards also allows `parent` to be this object's own key.
LONG Key::Open(HKEY parent, std::string_view subKey, REGSAM access) {
    HKEY k = nullptr;
    // A string_view need not end in NUL, hence the temporary string, which lives until the call
    // returns.
    const LONG r = RegOpenKeyEx(parent, std::string(subKey).c_str(), 0, access, &k);
    if (r == ERROR_SUCCESS) {
        Close();
        key_ = k;
    }
    return r;
}

LONG Key::Create(HKEY parent, std::string_view subKey, REGSAM access) {
    HKEY k = nullptr;
    const LONG r = RegCreateKeyEx(parent, std::string(subKey).c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, access, nullptr, &k, nullptr);
    if (r == ERROR_SUCCESS) {
        Close();
        key_ = k;
    }
    return r;
}

void Key::Close() {
    if (key_)
        RegCloseKey(key_);
    // Cleared so that a second Close, or the destructor after it, does nothing.
    key_ = nullptr;
}

// Hands the handle over without closing it; the caller must close it or give it to another Key.
HKEY Key::Release() {
    HKEY k = key_;
    key_ = nullptr;
    return k;
}

LONG Key::SetString(std::string_view name, std::string_view value, DWORD type) {
    const std::string data(value);
    return RegSetValueEx(key_, std::string(name).c_str(), 0, type,
                         reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>(data.size() + 1));
}

LONG Key::SetDword(std::string_view name, DWORD value) {
    return RegSetValueEx(key_, std::string(name).c_str(), 0, REG_DWORD,
                         reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG Key::SetBinary(std::string_view name, const void* data, size_t size) {
    return RegSetValueEx(key_, std::string(name).c_str(), 0, REG_BINARY,
                         static_cast<const BYTE*>(data), static_cast<DWORD>(size));
}

// Packs the list as each string with its NUL, then one more NUL: {"a", "bc"} becomes 6 bytes, and
// an empty list a single NUL.
LONG Key::SetMultiString(std::string_view name, const std::vector<std::string>& values) {
    std::string data;
    for (const auto& v : values) {
        data += v;
        data += '\0';
    }
    data += '\0';
    return RegSetValueEx(key_, std::string(name).c_str(), 0, REG_MULTI_SZ,
                         reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size()));
}

// Asks for the size, then for the data. The value can grow between the two calls, so
// ERROR_MORE_DATA starts again with a fresh size.
LONG Key::GetBinary(std::string_view name, std::vector<BYTE>& out, DWORD* type) const {
    const std::string n(name);
    for (;;) {
        DWORD size = 0;
        DWORD t = 0;
        if (const LONG r = RegQueryValueEx(key_, n.c_str(), nullptr, &t, nullptr, &size);
            r != ERROR_SUCCESS)
            return r;
        std::vector<BYTE> buf(size);
        const LONG r = RegQueryValueEx(key_, n.c_str(), nullptr, &t, buf.data(), &size);
        if (r == ERROR_MORE_DATA)
            continue; // changed in between
        if (r != ERROR_SUCCESS)
            return r;
        // The value may instead have shrunk; the second call's size is the true one.
        buf.resize(size);
        // `out` and `type` are set only here, so a failure leaves the caller's variables alone.
        out = std::move(buf);
        if (type)
            *type = t;
        return ERROR_SUCCESS;
    }
}

LONG Key::GetString(std::string_view name, std::string& out) const {
    std::vector<BYTE> buf;
    DWORD type = 0;
    if (const LONG r = GetBinary(name, buf, &type); r != ERROR_SUCCESS)
        return r;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    // Drops the NUL that the query added: 4 bytes for "abc" give back 3 characters.
    out.assign(reinterpret_cast<const char*>(buf.data()),
               std::find(buf.begin(), buf.end(), BYTE(0)) - buf.begin());
    return ERROR_SUCCESS;
}

LONG Key::GetDword(std::string_view name, DWORD& out) const {
    std::vector<BYTE> buf;
    DWORD type = 0;
    if (const LONG r = GetBinary(name, buf, &type); r != ERROR_SUCCESS)
        return r;
    // The size is tested as well because RegSetValueEx accepts REG_DWORD with any length, and the
    // copy below reads exactly 4 bytes.
    if (type != REG_DWORD || buf.size() != sizeof(DWORD))
        return ERROR_INVALID_DATA;
    std::memcpy(&out, buf.data(), sizeof out);
    return ERROR_SUCCESS;
}

// Splits at each NUL and stops at the first empty string, so {"a", "", "b"} written by
// SetMultiString reads back as {"a"}.
LONG Key::GetMultiString(std::string_view name, std::vector<std::string>& out) const {
    std::vector<BYTE> buf;
    DWORD type = 0;
    if (const LONG r = GetBinary(name, buf, &type); r != ERROR_SUCCESS)
        return r;
    if (type != REG_MULTI_SZ)
        return ERROR_INVALID_DATA;
    out.clear();
    std::string current;
    for (BYTE b : buf) {
        if (b) {
            current += static_cast<char>(b);
        } else if (current.empty()) {
            break; // the closing empty string
        } else {
            out.push_back(std::move(current));
            // A moved-from string has unspecified content, so it is cleared before the next
            // characters are added.
            current.clear();
        }
    }
    // Keeps a last string that was stored without its NUL.
    if (!current.empty())
        out.push_back(std::move(current));
    return ERROR_SUCCESS;
}

LONG Key::DeleteValue(std::string_view name) {
    return RegDeleteValue(key_, std::string(name).c_str());
}

// Any answer but success ends the list, so a handle without KEY_ENUMERATE_SUB_KEYS gives an empty
// one.
std::vector<std::string> Key::SubKeyNames() const {
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char buf[REG_MAX_KEY_NAME * 4 + 1];
        // Reset on each pass, because the call replaces the buffer size with the length of the
        // name.
        DWORD cch = sizeof buf;
        if (RegEnumKeyEx(key_, i, buf, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(buf, cch);
    }
    return names;
}

std::vector<std::string> Key::ValueNames() const {
    std::vector<std::string> names;
    // 16383 * 4 + 1 is 65533 bytes, so this buffer is on the heap and reused for every name.
    std::vector<char> buf(REG_MAX_VALUE_NAME * 4 + 1);
    for (DWORD i = 0;; ++i) {
        DWORD cch = static_cast<DWORD>(buf.size());
        if (RegEnumValue(key_, i, buf.data(), &cch, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        // The default value appears as an empty string.
        names.emplace_back(buf.data(), cch);
    }
    return names;
}

} // namespace registry
