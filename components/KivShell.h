// File, folder, drive, version-record and item-id list helpers. Paths are POSIX paths
// (UTF-8); drive letters have no meaning here, so "drive" means the mount a path lies on.
// Nothing here throws to the caller: failures answer false, 0, an empty text or the
// documented default.
#pragma once

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

// Shell item-id lists: a run of items, each starting with its 16-bit byte count (which
// includes the count itself), ended by a 16-bit zero. Items are at any byte offset.
#pragma pack(push, 1)
struct SHITEMID {
    USHORT cb;
    BYTE abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
#pragma pack(pop)
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

// Drive kinds as the system names them.
inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
inline constexpr UINT DRIVE_CDROM = 5;
inline constexpr UINT DRIVE_RAMDISK = 6;

enum KivSelDirParam {
    sdpNoRemovable = 0,
    sdpNoCDROM = 1,
    sdpNoRAMDisk = 2,
    sdpNoRemote = 3,
    sdpNoDriveRoot = 4,
    sdpNoLink = 5,
    sdpNoReadOnly = 6,
};

// A set of KivSelDirParam values, bit n = value n.
struct KivSelDirSet {
    unsigned bits = 0;
    KivSelDirSet() = default;
    KivSelDirSet(std::initializer_list<KivSelDirParam> values) {
        for (auto v : values)
            bits |= 1u << v;
    }
    bool Contains(KivSelDirParam v) const { return (bits >> v) & 1u; }
    KivSelDirSet& operator<<(KivSelDirParam v) {
        bits |= 1u << v;
        return *this;
    }
};

namespace KIVUTILS {

// Copy progress callback: total size, bytes transferred, stream size, stream bytes,
// stream number, callback reason, source and target handles, caller data.
using ProgressRoutine = DWORD (*)(LONGLONG totalSize, LONGLONG transferred, LONGLONG streamSize,
                                  LONGLONG streamTransferred, DWORD streamNumber, DWORD reason,
                                  HANDLE source, HANDLE target, LPVOID data);
inline constexpr DWORD PROGRESS_CONTINUE = 0;
inline constexpr DWORD PROGRESS_CANCEL = 1;
inline constexpr DWORD PROGRESS_STOP = 2;
inline constexpr DWORD PROGRESS_QUIET = 3;
inline constexpr DWORD CALLBACK_CHUNK_FINISHED = 0;
inline constexpr DWORD CALLBACK_STREAM_SWITCH = 1;
inline constexpr unsigned long COPY_FILE_FAIL_IF_EXISTS = 1;

// Files and folders.
int FileExists(const std::string& path); // 0 nothing, 1 file, 2 folder
bool DirectoryExists(const std::string& path);
int64_t FileSize(const std::string& path);
int64_t DirectorySize(std::string path);
bool IsDirectoryEmpty(std::string path);
long FileCount(std::string path, bool recursive);
int64_t DiskFree(std::string path);
bool GetDiskFreeSpaceA(const std::string& path, int64_t& freeToCaller);
bool CopyFileA(const std::string& from, std::string to, ProgressRoutine progress, int* cancel,
               unsigned long flags);
bool CopyDirectory(std::string from, std::string to, ProgressRoutine progress, int* cancel,
                   unsigned long flags, long level);
bool DeleteDirectory(std::string path, bool contentsOnly);
bool GetTempPathA(std::string& path);
bool GetTempFileNameA(std::string& path);

// Names and drives.
bool CheckFileName(const std::string& name);
std::string GenerateFileName(const std::string& folder, const std::string& base,
                             const std::string& ext);
std::string MinimizeFileSize(int64_t size);
bool ValidFileTime(FILETIME t);
char FirstDriveFromMask(unsigned long mask);
std::string ExtractDrive(std::string path);
std::string ExcludeDrive(std::string path);
// Mount point of the mount the path lies on; empty when there is none.
std::string MountPointOf(const std::string& path);
// Drive kind of the path's mount; DRIVE_NO_ROOT_DIR when the path does not exist.
UINT DriveType(const std::string& path);
// Drive kind of a mount by its file-system type and the device's removable flag.
UINT DriveTypeOfMount(const std::string& fsType, bool removableDevice);

// Version records embedded at build time (see VersionInfo.cmake).
std::string GetVersionInfo(const std::string& file, const std::string& key);
std::string FileVersion(const std::string& file);
std::string FileVersion(const std::string& file, long parts);
// Language name of a translation id, as the system would give it (untruncated).
std::string LanguageName(WORD language);

// Folder dialog and its refusal rules.
struct FolderFacts {
    bool hasPath = false;
    UINT driveType = DRIVE_UNKNOWN;
    bool driveRoot = false;
    bool link = false;
    bool readOnly = false;
};
FolderFacts ProbeFolder(const std::string& path);
bool FolderAllowed(const FolderFacts& facts, KivSelDirSet options);
// Shows the folder dialog; replaceable so that tests answer it. Answers true and the chosen
// folder on a confirmed choice. `owner` is the window handle (HWND) the dialog belongs to, or
// null.
using FolderDialog = std::function<bool(const std::string& caption, std::string& path,
                                        KivSelDirSet options, void* owner)>;
void SetFolderDialog(FolderDialog dialog); // null restores the real dialog
bool SelectDirectory(std::string caption, std::string* path, KivSelDirSet options, void* owner);

// Machine shutdown: the system call is replaceable so that tests never shut anything down.
inline constexpr unsigned EWX_LOGOFF = 0;
inline constexpr unsigned EWX_REBOOT = 2;
inline constexpr unsigned EWX_FORCE = 4;
inline constexpr unsigned EWX_POWEROFF = 8;
using ShutdownCall = std::function<bool(unsigned flags)>;
void SetShutdownCall(ShutdownCall call); // null restores the real one
bool ShutdownWindows(bool reboot, bool force);

// Item-id lists. Lists are allocated with the shell allocator; free them with DisposePIDL.
ITEMIDLIST* CreatePIDL(int size);
void DisposePIDL(ITEMIDLIST* pidl);
ITEMIDLIST* NextPIDL(ITEMIDLIST* pidl);
UINT PIDLSize(const ITEMIDLIST* pidl);
ITEMIDLIST* CopyPIDL(const ITEMIDLIST* pidl);
ITEMIDLIST* StripLastID(ITEMIDLIST* pidl);
ITEMIDLIST* ConcatPIDLs(const ITEMIDLIST* first, const ITEMIDLIST* second);
// A new one-item list holding the item and a terminator, from the shell allocator.
ITEMIDLIST* CopyITEMID(const ITEMIDLIST* item);
// Absolute lists name POSIX paths under the root "/", one item per path component.
ITEMIDLIST* PathToPIDL(const std::string& path);
std::string PIDLToPath(const ITEMIDLIST* pidl);
// Name held by one item (its first item).
std::string ItemName(const ITEMIDLIST* item);
// The shell allocator's pair.
void* ShellAlloc(size_t size);
void ShellFree(void* p);

} // namespace KIVUTILS
