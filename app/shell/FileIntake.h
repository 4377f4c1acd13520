// The program's intake of files: the command line, the XML list file, the supported-file
// filter and the limit of open documents. Pure functions over paths and string lists, so the
// event timer (AppEvents.h) and the tests share them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TStrings;

namespace appshell {

// The filter's text. The test is a substring test on it (see FilterSupportedFiles).
inline constexpr std::string_view kSupportedExtensions =
    "(*.docx;*.doc;*.odt;*.odp;*.rtf;*.htm;*.html;*.mht;*.txt;*.ppt;*.pps;*.pptx;*.ppsx;*.pdf;"
    "*.tif;*.tiff)";

// Most documents open at once.
inline constexpr int kMaxOpenDocuments = 10;

// Bounds on a list file, which comes from outside.
inline constexpr std::uintmax_t kMaxListFileBytes = 4u << 20;
inline constexpr int kMaxListFileEntries = 4096;

// Attributes of a path as the system would give them: regular files carry archive (0x20),
// folders directory (0x10), either read-only (0x01) when not writable; other kinds (devices,
// pipes, sockets) carry system (0x04) only. 0xFFFFFFFF when the path cannot be read.
uint32_t PathAttributes(const std::string& path);
// The attribute test of queued paths: read-only, archive or normal (mask 0xA1).
bool HasQueueableAttributes(uint32_t attributes);
// A command-line or list-file path: its attributes can be read and pass the mask (folders
// that pass are queued too).
bool IsQueueablePath(const std::string& path);
// A dropped path: as above, but never a folder.
bool IsQueueableDrop(const std::string& path);

// The absolute form of a path with its links resolved, so one file is always named alike
// (a relative path means nothing to the services, which run elsewhere). A path that cannot
// be resolved is made absolute against the working folder.
std::string ResolvedPath(const std::string& path);

// Whether the lower-cased extension (from the last point on, point included) occurs anywhere
// in kSupportedExtensions. A path without a point has no extension and fails.
bool HasSupportedExtension(const std::string& path);
// Removes, from the last path to the first, every path that does not exist (as file or
// folder) or fails HasSupportedExtension. Answers true; a null list is left alone. Existing
// paths taken out for their extension are added to `skipped`, in their order, when given.
bool FilterSupportedFiles(TStrings* files, std::vector<std::string>* skipped = nullptr);

// Trims the list to the documents that may still open beside `openTabs` open ones. True when
// paths were removed or the list had to be emptied; false when nothing was removed or there is
// no list.
bool TrimToFreeSlots(TStrings* files, int openTabs);

// The decimal code of "-cfmt:": at most the five characters after the colon, 0 when they are
// not a decimal number or the number does not fit a 16-bit code.
uint16_t ParseStartFormatCode(std::string_view argument);
// The root's GUID value as a code: a decimal integer in 0..65535, else 0.
uint16_t ParseFormatCodeValue(std::string_view value);

// What a list file or a command line yields.
struct IntakeResult {
    std::vector<std::string> files; // queued paths, in order
    uint16_t startFormat = 0;
    bool startFormatSet = false;      // a "-cfmt:" switch or a root GUID was read
    std::vector<std::string> errors;  // list files that could not be read, and why
    std::vector<std::string> skipped; // existing files left out for their extension
};

// Reads a list file's XML text: root (any name) with GUID, child elements "file" with
// "name". Nothing is read unless the root has an attribute and at least one "file" child.
// Paths are queued, resolved (ResolvedPath), when IsQueueablePath. False with `error` when the text
// is refused (not XML, too large, too many entries); `out` then keeps what it held.
bool ParseListFileText(std::string_view xml, IntakeResult& out, std::string& error);
// The same from a file; a missing, unreadable or oversized file is refused with an error.
bool LoadFileList(const std::string& path, IntakeResult& out, std::string& error);

// Reads the program's arguments (without the program name) into `out`, then filters the
// queued paths (FilterSupportedFiles, the skipped ones into `out.skipped`). Paths are queued
// resolved (ResolvedPath).
void ParseCommandLine(const std::vector<std::string>& arguments, IntakeResult& out);

// The arguments as another process may read them: the paths of files and of list files
// resolved against this process's working folder, switches as they are.
std::vector<std::string> ArgumentsForHandOver(const std::vector<std::string>& arguments);

// The action that selects a start format code ("actToPDF" for 513), empty for any other
// code (0, 1024 and the readable-only codes included).
const char* StartFormatActionName(int code);

} // namespace appshell
