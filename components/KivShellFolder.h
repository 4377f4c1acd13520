// The shell namespace over POSIX paths: shell folders, item enumeration, the shell
// allocator, special folders and the system icon list. Item-id lists name paths under the
// root "/" (the desktop), one item per path component (see KivShell.h). Special folders map
// to the user's standard (XDG) folders where one exists.
#pragma once

#include "components/KivShell.h"
#include "platform/com/Interfaces.h"

#include <string>

// ---- shell types -----------------------------------------------------------------------------

inline constexpr IID IID_IMalloc = com::MakeGuid("{00000002-0000-0000-C000-000000000046}");
inline constexpr IID IID_IShellFolder = com::MakeGuid("{000214E6-0000-0000-C000-000000000046}");
inline constexpr IID IID_IEnumIDList = com::MakeGuid("{000214F2-0000-0000-C000-000000000046}");

struct IMalloc : IUnknown {
    static constexpr IID Iid = IID_IMalloc;
    virtual void* STDMETHODCALLTYPE Alloc(SIZE_T size) = 0;
    virtual void* STDMETHODCALLTYPE Realloc(void* p, SIZE_T size) = 0;
    virtual void STDMETHODCALLTYPE Free(void* p) = 0;
    virtual SIZE_T STDMETHODCALLTYPE GetSize(void* p) = 0;
    virtual int STDMETHODCALLTYPE DidAlloc(void* p) = 0;
    virtual void STDMETHODCALLTYPE HeapMinimize() = 0;
};

inline constexpr UINT STRRET_WSTR = 0;
inline constexpr UINT STRRET_OFFSET = 1;
inline constexpr UINT STRRET_CSTR = 2;
struct STRRET {
    UINT uType;
    union {
        LPWSTR pOleStr; // from the shell allocator
        UINT uOffset;   // of narrow text inside the item id
        char cStr[260];
    };
};

inline constexpr ULONG SFGAO_LINK = 0x00010000;
inline constexpr ULONG SFGAO_READONLY = 0x00040000;
inline constexpr ULONG SFGAO_HIDDEN = 0x00080000;
inline constexpr ULONG SFGAO_FILESYSANCESTOR = 0x10000000;
inline constexpr ULONG SFGAO_FOLDER = 0x20000000;
inline constexpr ULONG SFGAO_FILESYSTEM = 0x40000000;
inline constexpr ULONG SFGAO_HASSUBFOLDER = 0x80000000;

inline constexpr DWORD SHGDN_NORMAL = 0x0;
inline constexpr DWORD SHGDN_INFOLDER = 0x1;
inline constexpr DWORD SHGDN_FORPARSING = 0x8000;

inline constexpr DWORD SHCONTF_FOLDERS = 0x20;
inline constexpr DWORD SHCONTF_NONFOLDERS = 0x40;
inline constexpr DWORD SHCONTF_INCLUDEHIDDEN = 0x80;

struct IEnumIDList : IUnknown {
    static constexpr IID Iid = IID_IEnumIDList;
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, ITEMIDLIST** items, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumIDList** copy) = 0;
};

struct IShellFolder : IUnknown {
    static constexpr IID Iid = IID_IShellFolder;
    // `name` is a path, absolute or relative to the folder.
    virtual HRESULT STDMETHODCALLTYPE ParseDisplayName(void* owner, void* bindContext,
                                                       LPCOLESTR name, ULONG* eaten,
                                                       ITEMIDLIST** pidl, ULONG* attributes) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumObjects(void* owner, DWORD flags,
                                                  IEnumIDList** items) = 0;
    virtual HRESULT STDMETHODCALLTYPE BindToObject(const ITEMIDLIST* pidl, void* bindContext,
                                                   REFIID iid, void** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE BindToStorage(const ITEMIDLIST* pidl, void* bindContext,
                                                    REFIID iid, void** out) = 0;
    // Negative, zero or positive in the low 16 bits of the answer.
    virtual HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM column, const ITEMIDLIST* a,
                                                 const ITEMIDLIST* b) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateViewObject(void* owner, REFIID iid, void** out) = 0;
    // *inOut: the attributes asked for on entry, those the items all have on return.
    virtual HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT count, const ITEMIDLIST** items,
                                                      ULONG* inOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUIObjectOf(void* owner, UINT count,
                                                    const ITEMIDLIST** items, REFIID iid,
                                                    UINT* reserved, void** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDisplayNameOf(const ITEMIDLIST* pidl, DWORD flags,
                                                       STRRET* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNameOf(void* owner, const ITEMIDLIST* pidl, LPCOLESTR name,
                                                DWORD flags, ITEMIDLIST** newPidl) = 0;
};

// Special folder ids.
inline constexpr int CSIDL_DESKTOP = 0x00;
inline constexpr int CSIDL_PERSONAL = 0x05;
inline constexpr int CSIDL_MYMUSIC = 0x0d;
inline constexpr int CSIDL_MYVIDEO = 0x0e;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x10;
inline constexpr int CSIDL_DRIVES = 0x11;
inline constexpr int CSIDL_TEMPLATES = 0x15;
inline constexpr int CSIDL_APPDATA = 0x1a;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x1c;
inline constexpr int CSIDL_PROGRAM_FILES = 0x26;
inline constexpr int CSIDL_MYPICTURES = 0x27;
inline constexpr int CSIDL_PROFILE = 0x28;

HRESULT SHGetMalloc(IMalloc** allocator);
// The desktop folder: the root "/".
HRESULT SHGetDesktopFolder(IShellFolder** folder);
// A shell folder at an absolute path.
HRESULT SHGetFolderAt(const std::string& path, IShellFolder** folder);
HRESULT SHGetSpecialFolderLocation(void* owner, int csidl, ITEMIDLIST** pidl);
// Empty when the system has no such folder here.
std::string SpecialFolderPath(int csidl);
bool SHGetPathFromIDList(const ITEMIDLIST* pidl, std::string& path);

namespace KIVUTILS {

// The system icon list: the index of the item's icon (open folders have their own), -1 when
// the item cannot be read. SystemIconName gives the icon theme's name at an index.
int ImageIndex(const ITEMIDLIST* pidl, bool large, bool open);
std::string SystemIconName(int index);
bool IsFolder(IShellFolder* folder, const ITEMIDLIST* item);
bool HasChildrenFolders(IShellFolder* folder, const ITEMIDLIST* item);
// "0" when the folder cannot name the item.
std::string DisplayName(IShellFolder* folder, const ITEMIDLIST* item, bool forParsing);
std::string DisplayNameABS(IShellFolder* folder, ITEMIDLIST* pidl, bool forParsing);
ITEMIDLIST* CopyITEMID(IMalloc* allocator, const ITEMIDLIST* item);

} // namespace KIVUTILS
