/*
 * Presents the POSIX file tree as a shell namespace whose folders, item-id lists and attributes
 * come from live file system calls. A folder object holds one absolute path; its methods check an
 * incoming list, turn it into a relative path, join the two and query the result. Binding to a
 * subfolder makes another such object, and enumeration hands out one-item lists relative to the
 * folder. Lists and returned names come from the shell allocator, so the receiver must free them.
 * The free functions at the end work through these interfaces, and icon numbers refer to one
 * mutex-guarded table shared by the process.
 */
#include "components/KivShellFolder.h"

#include "platform/com/Object.h"
#include "platform/text/Text.h"

#include <QMimeDatabase>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace KIVUTILS;

namespace {

// Expects rel to begin with '/' unless it is empty. The two root cases avoid a doubled slash: "/"
// with "/usr" gives "/usr", and "/usr" with "/lib" gives "/usr/lib". An empty list or a bare "/"
// therefore means the folder itself.
std::string Join(const std::string& folder, const std::string& rel) {
    if (rel.empty() || rel == "/")
        return folder;
    if (folder == "/")
        return rel;
    return folder + rel;
}

USHORT ItemSize(const ITEMIDLIST* p) {
    USHORT cb;
    // Items can start at odd addresses, so the count is copied out bytewise; reading it through a
    // USHORT pointer would be an unaligned access.
    std::memcpy(&cb, p, sizeof cb);
    return cb;
}

// The relative path an item-id list names ("" for an empty list).
std::string RelPath(const ITEMIDLIST* pidl) {
    if (!pidl || ItemSize(pidl) == 0)
        return std::string();
    return PIDLToPath(pidl);
}

// Items are one path component each: never "", ".", ".." or holding a '/'.
bool ValidList(const ITEMIDLIST* pidl) {
    // Null is refused, but a list holding just the terminator passes and stands for the folder it
    // is relative to. The walk has no buffer length to check against, so the caller must supply a
    // properly terminated list.
    if (!pidl)
        return false;
    for (const BYTE* p = reinterpret_cast<const BYTE*>(pidl);;) {
        const USHORT cb = ItemSize(reinterpret_cast<const ITEMIDLIST*>(p));
        if (cb == 0)
            return true;
        // A count of 1 or 2 leaves no room for a name. Refusing it also keeps the subtraction
        // below from wrapping around: the three-byte name "usr" has a count of 5, and 5 - 2 gives
        // its length.
        if (cb <= sizeof(USHORT))
            return false;
        const std::string name(reinterpret_cast<const char*>(p) + 2, cb - 2);
        if (name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\0') != std::string::npos)
            return false;
        p += cb;
    }
}

// Gathers the SFGAO bits of a path. Zero means the path does not exist, which callers can rely on
// because an existing entry gets at least SFGAO_FILESYSTEM.
ULONG AttributesOf(const std::string& path) {
    struct stat lst, st;
    if (lstat(path.c_str(), &lst) != 0)
        return 0;
    ULONG a = SFGAO_FILESYSTEM;
    if (S_ISLNK(lst.st_mode))
        a |= SFGAO_LINK;
    // lstat described the entry itself, while stat follows links. A link to a folder thus carries
    // both the link and the folder bit, and a dangling link keeps just the link bit of the two.
    const bool folder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (folder) {
        a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
        if (DIR* d = opendir(path.c_str())) {
            const std::string base = path == "/" ? "/" : path + "/";
            // Stops at the first subfolder found. A folder without one costs a stat for each of
            // its entries, which can be slow in large folders.
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                struct stat sub;
                if (n != "." && n != ".." && stat((base + n).c_str(), &sub) == 0 &&
                    S_ISDIR(sub.st_mode)) {
                    a |= SFGAO_HASSUBFOLDER;
                    break;
                }
            }
            closedir(d);
        }
    }
    if (access(path.c_str(), W_OK) != 0)
        a |= SFGAO_READONLY;
    const size_t slash = path.rfind('/');
    // A leading dot in the last component marks a hidden entry. For "/" nothing follows the slash,
    // so the root is not hidden.
    if (slash != std::string::npos && slash + 1 < path.size() && path[slash + 1] == '.')
        a |= SFGAO_HIDDEN;
    return a;
}

class CShellMalloc : public com::ObjectRoot, public IMalloc {
public:
    BEGIN_COM_MAP(CShellMalloc)
    COM_INTERFACE_ENTRY(IMalloc)
    END_COM_MAP()
    void* STDMETHODCALLTYPE Alloc(SIZE_T size) override { return ShellAlloc(size); }
    void* STDMETHODCALLTYPE Realloc(void* p, SIZE_T size) override {
        // Relies on ShellAlloc memory being from the malloc family. Size 0 is raised to 1 because
        // realloc with 0 may free the block and return null, which would look like a failure.
        return std::realloc(p, size ? size : 1);
    }
    void STDMETHODCALLTYPE Free(void* p) override { ShellFree(p); }
    // Block sizes are not tracked; -1 here, and in DidAlloc, tells the caller that the answer is
    // unknown.
    SIZE_T STDMETHODCALLTYPE GetSize(void*) override { return static_cast<SIZE_T>(-1); }
    int STDMETHODCALLTYPE DidAlloc(void*) override { return -1; }
    void STDMETHODCALLTYPE HeapMinimize() override {}
};

// Walks a snapshot of names taken when the enumerator was filled, so later changes in the folder
// do not show up. Names are turned into item-id lists when they are fetched.
class CEnumIDList : public com::ObjectRoot, public IEnumIDList {
public:
    BEGIN_COM_MAP(CEnumIDList)
    COM_INTERFACE_ENTRY(IEnumIDList)
    END_COM_MAP()

    std::vector<std::string> names;
    size_t pos = 0;

    HRESULT STDMETHODCALLTYPE Next(ULONG count, ITEMIDLIST** items, ULONG* fetched) override {
        if (!items)
            return E_POINTER;
        ULONG n = 0;
        // The position advances together with the output index. If an allocation fails, the loop
        // leaves before stepping, so that name is still next and the result is S_FALSE with the
        // lists made so far, which the caller owns.
        for (; n < count && pos < names.size(); ++n, ++pos) {
            items[n] = PathToPIDL(names[pos]);
            if (!items[n])
                break;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        pos = std::min(names.size(), pos + count);
        return pos < names.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        pos = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumIDList** copy) override {
        if (!copy)
            return E_POINTER;
        // The copy has its own names and cursor: it continues from the current position, and
        // moving one does not move the other.
        auto c = com::MakeObject<CEnumIDList>();
        c->names = names;
        c->pos = pos;
        *copy = c.Detach();
        return S_OK;
    }
};

// Folder object over one absolute path, stored without a trailing slash except for the root
// itself. The prefix test in ParseDisplayName and the joins depend on that form.
class CShellFolder : public com::ObjectRoot, public IShellFolder {
public:
    BEGIN_COM_MAP(CShellFolder)
    COM_INTERFACE_ENTRY(IShellFolder)
    END_COM_MAP()

    std::string path = "/";

    HRESULT STDMETHODCALLTYPE ParseDisplayName(void*, void*, LPCOLESTR name, ULONG* eaten,
                                               ITEMIDLIST** pidl, ULONG* attributes) override {
        if (!pidl)
            return E_POINTER;
        *pidl = nullptr;
        if (!name)
            return E_INVALIDARG;
        const std::string text = text::Utf16ToUtf8(name);
        // Absolute text is taken as it stands, other text is placed below this folder, and empty
        // text names the folder itself.
        std::string full = text.empty() || text[0] != '/' ? Join(path, "/" + text) : text;
        std::string rel;
        // The list must be relative to this folder, so its path is cut off the front. The compared
        // prefix includes the slash: in "/usr/lib", "/usr/lib/x" becomes "/x", while "/usr/lib64"
        // is refused.
        if (path == "/")
            rel = full;
        else if (full == path)
            rel = "";
        else if (full.compare(0, path.size() + 1, path + "/") == 0)
            rel = full.substr(path.size());
        else
            return E_INVALIDARG;
        struct stat st;
        // lstat lets a dangling link be parsed, since the entry exists even though its target does
        // not.
        if (lstat(full.c_str(), &st) != 0)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        *pidl = PathToPIDL(rel);
        if (!*pidl)
            return E_OUTOFMEMORY;
        if (eaten)
            *eaten = static_cast<ULONG>(std::char_traits<char16_t>::length(name));
        // In and out parameter: the caller passes the bits it wants to know about, and those that
        // do not apply are cleared.
        if (attributes)
            *attributes &= AttributesOf(full);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE EnumObjects(void*, DWORD flags, IEnumIDList** items) override {
        if (!items)
            return E_POINTER;
        *items = nullptr;
        DIR* d = opendir(path.c_str());
        if (!d)
            return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        auto list = com::MakeObject<CEnumIDList>();
        const std::string base = path == "/" ? "/" : path + "/";
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n == "." || n == "..")
                continue;
            if (n[0] == '.' && !(flags & SHCONTF_INCLUDEHIDDEN))
                continue;
            struct stat st;
            // A link to a folder is listed with the folders. Where stat fails, as for a dangling
            // link, the entry counts as a non-folder.
            const bool folder = stat((base + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            if ((folder && (flags & SHCONTF_FOLDERS)) || (!folder && (flags & SHCONTF_NONFOLDERS)))
                list->names.push_back(n);
        }
        closedir(d);
        // readdir gives no defined order. Sorting by bytes makes the listing repeatable, with
        // capital ASCII letters before small ones.
        std::sort(list->names.begin(), list->names.end());
        *items = list.Detach();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE BindToObject(const ITEMIDLIST* pidl, void*, REFIID iid,
                                           void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!ValidList(pidl))
            return E_INVALIDARG;
        // The check above keeps ".." and embedded slashes out of the joined path. An empty list
        // yields this folder's own path, so binding to it gives a second object for the same
        // folder.
        const std::string target = Join(path, RelPath(pidl));
        struct stat st;
        if (stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        auto folder = com::MakeObject<CShellFolder>();
        folder->path = target;
        // QueryInterface decides whether the requested interface is supported and gives the caller
        // its own reference on success.
        return folder->QueryInterface(iid, out);
    }

    HRESULT STDMETHODCALLTYPE BindToStorage(const ITEMIDLIST*, void*, REFIID, void** out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM, const ITEMIDLIST* a,
                                         const ITEMIDLIST* b) override {
        if (!ValidList(a) || !ValidList(b))
            return E_INVALIDARG;
        const int c = RelPath(a).compare(RelPath(b));
        const SHORT r = c < 0 ? -1 : (c > 0 ? 1 : 0);
        // The order travels in the low 16 bits of a success code, to be read back as a signed
        // short. -1 becomes 0xFFFF, a positive HRESULT; without the USHORT step it would be
        // sign-extended and test as a failure.
        return static_cast<HRESULT>(static_cast<USHORT>(r));
    }

    HRESULT STDMETHODCALLTYPE CreateViewObject(void*, REFIID, void** out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT count, const ITEMIDLIST** items,
                                              ULONG* inOut) override {
        if (!inOut || (count && !items))
            return E_POINTER;
        // Starts with all bits set and is narrowed by each item, leaving the attributes the items
        // have in common. With no items, the folder describes itself. An error return leaves the
        // caller's mask untouched.
        ULONG all = ~ULONG{0};
        if (count == 0)
            all = AttributesOf(path);
        for (UINT i = 0; i < count; ++i) {
            if (!ValidList(items[i]))
                return E_INVALIDARG;
            const ULONG a = AttributesOf(Join(path, RelPath(items[i])));
            if (a == 0)
                return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
            all &= a;
        }
        *inOut &= all;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetUIObjectOf(void*, UINT, const ITEMIDLIST**, REFIID, UINT*,
                                            void** out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE GetDisplayNameOf(const ITEMIDLIST* pidl, DWORD flags,
                                               STRRET* name) override {
        if (!name)
            return E_POINTER;
        if (!ValidList(pidl))
            return E_INVALIDARG;
        const std::string full = Join(path, RelPath(pidl));
        struct stat st;
        if (lstat(full.c_str(), &st) != 0)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        std::string shown = full;
        if (!(flags & SHGDN_FORPARSING)) {
            const size_t slash = full.rfind('/');
            // The root needs its own case, as nothing follows its slash and the name would come
            // out empty.
            shown = full == "/" ? "/" : full.substr(slash + 1);
        }
        const std::u16string wide = text::Utf8ToUtf16(shown);
        // The text is handed over in shell allocator memory, terminator included, and the caller
        // must free it, as DisplayName does with ShellFree.
        auto* out = static_cast<char16_t*>(ShellAlloc((wide.size() + 1) * sizeof(char16_t)));
        if (!out)
            return E_OUTOFMEMORY;
        std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
        name->uType = STRRET_WSTR;
        name->pOleStr = out;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetNameOf(void*, const ITEMIDLIST*, LPCOLESTR, DWORD,
                                        ITEMIDLIST** newPidl) override {
        if (newPidl)
            *newPidl = nullptr;
        return E_NOTIMPL;
    }
};

// XDG user folder by its key ("DOCUMENTS"), from user-dirs.dirs; empty when unset.
std::string XdgUserDir(const std::string& key, const std::string& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string file =
        (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    const std::string prefix = "XDG_" + key + "_DIR=";
    while (std::getline(in, line)) {
        // The first line with the key decides. With home "/home/u", XDG_MUSIC_DIR="$HOME/Music/"
        // loses its quotes, has $HOME replaced, drops the final slash and gives "/home/u/Music".
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        // A folder set to the home folder itself means the user has none.
        if (value.empty() || value[0] != '/' || value == home)
            return std::string();
        return value;
    }
    return std::string();
}

// Guards g_icons. An icon's index is its position in the table, so entries must not be removed or
// reordered while callers hold indexes.
std::mutex g_iconMutex;
std::vector<std::string> g_icons;

// Finds the name or appends it, under one lock, so two threads asking for the same new name get
// the same index.
int IconIndex(const std::string& name) {
    std::lock_guard lock(g_iconMutex);
    auto it = std::find(g_icons.begin(), g_icons.end(), name);
    if (it != g_icons.end())
        return static_cast<int>(it - g_icons.begin());
    g_icons.push_back(name);
    return static_cast<int>(g_icons.size() - 1);
}

} // namespace

HRESULT SHGetMalloc(IMalloc** allocator) {
    if (!allocator)
        return E_POINTER;
    *allocator = com::MakeObject<CShellMalloc>().Detach();
    return *allocator ? S_OK : E_OUTOFMEMORY;
}

// Accepts just absolute paths of existing folders, following links. One trailing slash is dropped,
// so "/usr/" is stored as "/usr", while "/" stays whole.
HRESULT SHGetFolderAt(const std::string& path, IShellFolder** folder) {
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    struct stat st;
    if (path.empty() || path[0] != '/' || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    auto f = com::MakeObject<CShellFolder>();
    f->path = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    *folder = f.Detach();
    return S_OK;
}

HRESULT SHGetDesktopFolder(IShellFolder** folder) {
    return SHGetFolderAt("/", folder);
}

// Maps a CSIDL to a path without checking that the folder exists. An empty result means the id is
// not handled or the user folder is not configured; SHGetSpecialFolderLocation reports both as
// E_INVALIDARG.
std::string SpecialFolderPath(int csidl) {
    const char* h = std::getenv("HOME");
    const std::string home = h && *h ? h : "/";
    auto dataHome = [&] {
        const char* d = std::getenv("XDG_DATA_HOME");
        return d && *d ? std::string(d) : home + "/.local/share";
    };
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DRIVES:
        // Both ids name the root of the namespace, the same place SHGetDesktopFolder opens; the
        // user's own desktop folder is CSIDL_DESKTOPDIRECTORY.
        return "/";
    case CSIDL_PROFILE:
        return home;
    case CSIDL_PERSONAL:
        return XdgUserDir("DOCUMENTS", home);
    case CSIDL_MYMUSIC:
        return XdgUserDir("MUSIC", home);
    case CSIDL_MYVIDEO:
        return XdgUserDir("VIDEOS", home);
    case CSIDL_MYPICTURES:
        return XdgUserDir("PICTURES", home);
    case CSIDL_DESKTOPDIRECTORY:
        return XdgUserDir("DESKTOP", home);
    case CSIDL_TEMPLATES:
        return XdgUserDir("TEMPLATES", home);
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        return dataHome();
    default:
        return std::string();
    }
}

HRESULT SHGetSpecialFolderLocation(void*, int csidl, ITEMIDLIST** pidl) {
    if (!pidl)
        return E_POINTER;
    *pidl = nullptr;
    const std::string path = SpecialFolderPath(csidl);
    if (path.empty())
        return E_INVALIDARG;
    *pidl = PathToPIDL(path);
    return *pidl ? S_OK : E_OUTOFMEMORY;
}

// Reads the list as absolute, from the root. On failure the output text is left unchanged.
bool SHGetPathFromIDList(const ITEMIDLIST* pidl, std::string& path) {
    if (!ValidList(pidl))
        return false;
    path = PIDLToPath(pidl);
    return true;
}

namespace KIVUTILS {

// Expects an absolute list and answers -1 when it is invalid or its target is missing. The unnamed
// flag has no effect, and `open` matters just for folders. SystemIconName turns the index back
// into a theme icon name.
int ImageIndex(const ITEMIDLIST* pidl, bool, bool open) {
    std::string path;
    if (!SHGetPathFromIDList(pidl, path))
        return -1;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    if (S_ISDIR(st.st_mode))
        return IconIndex(open ? "folder-open" : "folder");
    // Kept between calls, so the database object is built on first use.
    static QMimeDatabase db;
    const QString icon = db.mimeTypeForFile(QString::fromStdString(path)).iconName();
    return IconIndex(icon.isEmpty() ? "text-x-generic" : icon.toStdString());
}

std::string SystemIconName(int index) {
    std::lock_guard lock(g_iconMutex);
    return index >= 0 && static_cast<size_t>(index) < g_icons.size() ? g_icons[index]
                                                                     : std::string();
}

bool IsFolder(IShellFolder* folder, const ITEMIDLIST* item) {
    if (!folder)
        return false;
    // The mask goes in as the question and comes back as the answer, so the bit has to be tested
    // as well as the result: a plain file succeeds with the bit cleared.
    ULONG attrs = SFGAO_FOLDER;
    return SUCCEEDED(folder->GetAttributesOf(1, &item, &attrs)) && (attrs & SFGAO_FOLDER);
}

bool HasChildrenFolders(IShellFolder* folder, const ITEMIDLIST* item) {
    if (!folder)
        return false;
    ULONG attrs = SFGAO_HASSUBFOLDER;
    return SUCCEEDED(folder->GetAttributesOf(1, &item, &attrs)) && (attrs & SFGAO_HASSUBFOLDER);
}

// Answers "0" when no name can be had. The folders here return STRRET_WSTR; the other forms serve
// other IShellFolder implementations.
std::string DisplayName(IShellFolder* folder, const ITEMIDLIST* item, bool forParsing) {
    if (!folder)
        return "0";
    STRRET name{};
    if (FAILED(folder->GetDisplayNameOf(item, forParsing ? SHGDN_FORPARSING : SHGDN_NORMAL, &name)))
        return "0";
    switch (name.uType) {
    case STRRET_WSTR: {
        const std::string out = name.pOleStr ? text::Utf16ToUtf8(name.pOleStr) : std::string();
        ShellFree(name.pOleStr);
        return out;
    }
    case STRRET_OFFSET: {
        // Narrow text inside the item id, bounded by the item's own size.
        if (!item || name.uOffset >= ItemSize(item))
            return "0";
        const char* p = reinterpret_cast<const char*>(item) + name.uOffset;
        return std::string(p, strnlen(p, ItemSize(item) - name.uOffset));
    }
    case STRRET_CSTR:
        // The fixed buffer may be filled to its end without a terminator, so the length is bounded
        // by its size.
        return std::string(name.cStr, strnlen(name.cStr, sizeof name.cStr));
    default:
        return "0";
    }
}

std::string DisplayNameABS(IShellFolder* folder, ITEMIDLIST* pidl, bool forParsing) {
    if (!folder)
        return "0";
    // With no item or a single one, the given folder is already the parent, so there is nothing to
    // bind to.
    if (!pidl || ItemSize(pidl) == 0 || ItemSize(NextPIDL(pidl)) == 0)
        return DisplayName(folder, pidl, forParsing);
    // The list is shortened in place: zeroing the last item's count ends it there, so for
    // "/usr/lib" BindToObject sees just "/usr". The list must be writable and not in use elsewhere
    // during the call.
    ITEMIDLIST* last = StripLastID(pidl);
    const USHORT saved = ItemSize(last);
    const USHORT zero = 0;
    std::memcpy(last, &zero, sizeof zero);
    IShellFolder* parent = nullptr;
    const HRESULT hr =
        folder->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&parent));
    // Must come before the result is tested: the fallback needs the whole list, and the normal
    // path reads the last item through its own count.
    std::memcpy(last, &saved, sizeof saved);
    if (FAILED(hr) || !parent)
        return DisplayName(folder, pidl, forParsing);
    const std::string name = DisplayName(parent, last, forParsing);
    parent->Release();
    return name;
}

// The copy must be freed through the same allocator. An item of 5 bytes takes 7 with its
// terminator, and a count of 0 gives a valid empty list.
ITEMIDLIST* CopyITEMID(IMalloc* allocator, const ITEMIDLIST* item) {
    if (!allocator || !item)
        return nullptr;
    const USHORT cb = ItemSize(item);
    auto* out = static_cast<BYTE*>(allocator->Alloc(cb + sizeof(USHORT)));
    if (!out)
        return nullptr;
    std::memcpy(out, item, cb);
    std::memset(out + cb, 0, sizeof(USHORT));
    return reinterpret_cast<ITEMIDLIST*>(out);
}

} // namespace KIVUTILS
