/*
 * Turns command-line arguments and XML list files into an IntakeResult: files to open, a start
 * format, errors and names skipped for their type. ParseCommandLine walks the arguments and passes
 * list files to LoadFileList, which checks and reads the file before ParseListFileText parses it.
 * Results are added to the caller's IntakeResult, so several sources can fill the same one. The
 * other functions classify and resolve paths, shorten file lists and map format codes to action
 * names. No state is kept between calls.
 */
#include "app/shell/FileIntake.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>

#include "components/KivShell.h"
#include "platform/text/Text.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"
#include "platform/xml/XmlDom.h"

namespace appshell {

namespace {

// Read-only, archive or normal: the attributes a queued path must have one of.
constexpr uint32_t kAttrReadOnly = 0x01, kAttrSystem = 0x04, kAttrDirectory = 0x10,
                   kAttrArchive = 0x20, kQueueMask = 0xA1, kInvalidAttributes = 0xFFFFFFFFu;

// Accepts an optional sign followed by digits only, so blanks, a lone sign and trailing text fail.
// A number too large for long fails as well. On failure value is left untouched.
bool ParseDecimal(std::string_view s, long& value) {
    if (s.empty())
        return false;
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (i == s.size())
        return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9')
            return false;
    long v = 0;
    // from_chars takes a leading minus but not a plus, so the plus is stepped over.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        return false;
    value = v;
    return true;
}

} // namespace

// Builds attribute bits from stat, which follows symbolic links, so a link is judged by its
// target. An empty path or a failed stat gives kInvalidAttributes.
uint32_t PathAttributes(const std::string& path) {
    if (path.empty())
        return kInvalidAttributes;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return kInvalidAttributes;
    uint32_t attr = 0;
    if (S_ISDIR(st.st_mode))
        attr = kAttrDirectory;
    else if (S_ISREG(st.st_mode))
        attr = kAttrArchive;
    else
        return kAttrSystem; // pipes and devices would block or never end when read
    // Read-only means that this process may not write to the path; it is added to the directory or
    // archive bit.
    if (::access(path.c_str(), W_OK) != 0)
        attr |= kAttrReadOnly;
    return attr;
}

bool HasQueueableAttributes(uint32_t attributes) {
    // The invalid value has all bits set and would pass the mask, so it is ruled out first.
    return attributes != kInvalidAttributes && (attributes & kQueueMask) != 0;
}

bool IsQueueablePath(const std::string& path) {
    return HasQueueableAttributes(PathAttributes(path));
}

bool IsQueueableDrop(const std::string& path) {
    const uint32_t attr = PathAttributes(path);
    // Directories need their own test: an unwritable one has 0x10 | 0x01 = 0x11, and 0x11 & 0xA1
    // is 0x01, which passes the mask.
    return attr != kInvalidAttributes && (attr & kAttrDirectory) == 0 &&
           HasQueueableAttributes(attr);
}

// Gives an absolute path that no longer depends on the current directory. An empty path stays
// empty, and if nothing can be resolved the path comes back as given.
std::string ResolvedPath(const std::string& path) {
    if (path.empty())
        return path;
    std::error_code ec;
    // canonical resolves links but fails when the path does not exist. The fallback below only
    // tidies the text: docs/../a.txt in /home becomes /home/a.txt.
    const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    if (!ec)
        return resolved.string();
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

bool HasSupportedExtension(const std::string& path) {
    const std::string ext = text::AsciiLower(ExtractFileExt(path));
    return !ext.empty() && kSupportedExtensions.find(ext) != std::string_view::npos;
}

// Removes files that do not exist or have an unsupported extension. Only the latter are reported
// in skipped, which may be null. The result is true in every case, also for a null list.
bool FilterSupportedFiles(TStrings* files, std::vector<std::string>* skipped) {
    if (!files)
        return true;
    std::vector<std::string> left;
    // Going backwards keeps the indexes still to be visited valid after a Delete.
    for (int i = files->Count() - 1; i >= 0; --i) {
        const std::string& path = files->Strings(i);
        if (KIVUTILS::FileExists(path) == 0) {
            files->Delete(i);
        } else if (!HasSupportedExtension(path)) {
            left.push_back(path);
            files->Delete(i);
        }
    }
    if (skipped)
        skipped->insert(skipped->end(), left.rbegin(), left.rend());
    return true;
}

// Cuts files from the end until the rest fits: with two free slots and five files, the first two
// stay. Returns true when it cut, and also whenever no slot is free, even if the list was already
// empty.
bool TrimToFreeSlots(TStrings* files, int openTabs) {
    if (!files)
        return false;
    const int free = openTabs >= kMaxOpenDocuments ? 0 : kMaxOpenDocuments - openTabs;
    if (free == 0) {
        files->Clear();
        return true;
    }
    if (files->Count() <= free)
        return false;
    while (files->Count() > free)
        files->Delete(files->Count() - 1);
    return true;
}

// Returns 0 for anything that is not a decimal from 0 to 65535: "513" gives 513, while "70000",
// "-1" and "abc" give 0.
uint16_t ParseFormatCodeValue(std::string_view value) {
    long v = 0;
    if (!ParseDecimal(value, v) || v < 0 || v > 0xFFFF)
        return 0;
    return static_cast<uint16_t>(v);
}

uint16_t ParseStartFormatCode(std::string_view argument) {
    constexpr std::string_view kSwitch = "-cfmt:";
    if (argument.substr(0, kSwitch.size()) != kSwitch)
        return 0;
    // Five characters are enough for the largest code, 65535.
    return ParseFormatCodeValue(argument.substr(kSwitch.size(), 5));
}

namespace {

// Reads the file elements directly under the root. It may fail after changing nothing but error,
// or throw, so ParseListFileText calls it on a copy. A document without file entries succeeds and
// leaves out as it was, even if the root has a GUID.
bool ParseListFileXml(std::string_view xmlText, IntakeResult& out, std::string& error) {
    if (xmlText.size() > kMaxListFileBytes) {
        error = "the list file is larger than " + std::to_string(kMaxListFileBytes) + " bytes";
        return false;
    }
    MSXML2::IXMLDOMDocumentPtr doc = MSXML2::CreateDOMDocument();
    if (!doc->loadXML(xmlText)) {
        const auto pe = doc->parseError();
        error = "the list file is not well-formed XML (line " + std::to_string(pe->line()) +
                "): " + text::Utf16ToUtf8(pe->reason());
        return false;
    }
    MSXML2::IXMLDOMElementPtr root = doc->documentElement();
    if (!root)
        return true;
    std::vector<MSXML2::IXMLDOMElementPtr> entries;
    for (auto& node : root->childNodes()) {
        if (node->nodeType() != MSXML2::NODE_ELEMENT || node->nodeName() != u"file")
            continue;
        // Tested before adding, so a list of exactly kMaxListFileEntries files is still accepted.
        if (static_cast<int>(entries.size()) == kMaxListFileEntries) {
            error =
                "the list file names more than " + std::to_string(kMaxListFileEntries) + " files";
            return false;
        }
        entries.push_back(MSXML2::IXMLDOMElementPtr(node));
    }
    if (entries.empty())
        return true;
    // Such a list is taken for nothing; the user is told why rather than left guessing.
    if (root->attributes()->length() == 0) {
        error = "the list names files but its root element has no GUID attribute";
        return false;
    }
    if (const auto guid = root->getAttribute("GUID")) {
        // The GUID attribute holds the decimal format code. A value that cannot be parsed sets the
        // format to 0, which replaces one found earlier; a missing GUID leaves the earlier one in
        // place.
        out.startFormat = ParseFormatCodeValue(text::Utf16ToUtf8(*guid));
        out.startFormatSet = true;
    }
    for (const auto& entry : entries) {
        const auto name = entry->getAttribute("name");
        if (!name)
            continue;
        const std::string path = text::Utf16ToUtf8(*name);
        // Entries whose path cannot be queued are left out without an error.
        if (IsQueueablePath(path))
            out.files.push_back(ResolvedPath(path));
    }
    return true;
}

} // namespace

bool ParseListFileText(std::string_view xmlText, IntakeResult& out, std::string& error) {
    error.clear();
    // Whatever the file holds is taken only as a whole.
    IntakeResult read = out;
    try {
        if (!ParseListFileXml(xmlText, read, error))
            return false;
    } catch (const std::exception& e) {
        error = std::string("the list file cannot be read: ") + e.what();
        return false;
    }
    out = std::move(read);
    return true;
}

bool LoadFileList(const std::string& path, IntakeResult& out, std::string& error) {
    error.clear();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = "the list file " + path + " cannot be found";
        return false;
    }
    // Checked before opening, because opening a pipe could block.
    if (!S_ISREG(st.st_mode)) {
        error = "the list file " + path + " is not a regular file";
        return false;
    }
    // Checked before the buffer is allocated. ParseListFileXml tests the size again on the bytes
    // actually read, as the file may have grown since.
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxListFileBytes) {
        error = "the list file " + path + " is larger than " + std::to_string(kMaxListFileBytes) +
                " bytes";
        return false;
    }
    std::string content;
    try {
        TFileStream stream(path, fmOpenRead);
        content.resize(static_cast<size_t>(stream.Size()));
        if (!content.empty())
            stream.ReadBuffer(content.data(), static_cast<int64_t>(content.size()));
    } catch (const Exception& e) {
        error = "the list file " + path + " cannot be read: " + e.Message;
        return false;
    }
    if (!ParseListFileText(content, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Handles arguments from left to right, so of several formats the last wins. For example,
// -cfmt:513 a.pdf sets the format to 513 and considers a.pdf as a file to open.
void ParseCommandLine(const std::vector<std::string>& arguments, IntakeResult& out) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg.rfind("-cfmt:", 0) == 0) {
            out.startFormat = ParseStartFormatCode(arg);
            out.startFormatSet = true;
        } else if (arg.rfind("-f", 0) == 0) {
            if (i + 1 >= arguments.size())
                break;
            const std::string& list = arguments[++i];
            // A list that does not exist is passed over without an error; one that exists but
            // fails to load adds its reason.
            if (KIVUTILS::FileExists(list) == 1) {
                std::string error;
                if (!LoadFileList(list, out, error))
                    out.errors.push_back(error);
            }
        } else if (IsQueueablePath(arg)) {
            out.files.push_back(ResolvedPath(arg));
        }
    }
    if (out.files.empty())
        return;
    TStringList list;
    for (const auto& f : out.files)
        list.Add(f);
    // Filtering at the end treats files from lists and from plain arguments alike, including those
    // already in out.
    FilterSupportedFiles(&list, &out.skipped);
    out.files.clear();
    for (int i = 0; i < list.Count(); ++i)
        out.files.push_back(list.Strings(i));
}

// Makes paths absolute, because the process that receives the arguments may run in another
// directory. Format switches pass unchanged and empty arguments are dropped.
std::vector<std::string> ArgumentsForHandOver(const std::vector<std::string>& arguments) {
    std::vector<std::string> out;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg.rfind("-cfmt:", 0) == 0) {
            out.push_back(arg);
        } else if (arg.rfind("-f", 0) == 0) {
            out.push_back(arg);
            if (i + 1 < arguments.size())
                out.push_back(ResolvedPath(arguments[++i]));
        } else if (!arg.empty()) {
            out.push_back(ResolvedPath(arg));
        }
    }
    return out;
}

// Codes without a case, such as 0 or 1027, give an empty string and never null, so the result can
// go straight into a std::string; SelectStartFormat then runs nothing.
const char* StartFormatActionName(int code) {
    switch (code) {
    case 65:
        return "actToDOCX";
    case 66:
        return "actToDOC";
    case 67:
        return "actToODT";
    case 68:
        return "actToRTF";
    case 69:
        return "actToTXT";
    case 70:
        return "actToHTML";
    case 71:
        return "actToMHT";
    case 72:
        return "actToEPUB";
    case 73:
        return "actToFB2";
    case 74:
        return "actToMOBI";
    case 513:
        return "actToPDF";
    case 1025:
        return "actToJPEG";
    case 1026:
        return "actToTIFF";
    case 1028:
        return "actToGIF";
    case 1029:
        return "actToPNG";
    default:
        return "";
    }
}

} // namespace appshell
