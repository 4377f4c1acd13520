/*
 * Provides the everyday helpers for converting numbers, handling text, taking file paths apart,
 * searching folders and working with dates. The Try forms do the parsing and report failure by
 * their result; the other forms wrap them and either throw or use a default. Path functions first
 * convert their argument to a POSIX path, so the code after that looks only for forward slashes. A
 * folder search takes its list of names at the start and hands them out from the search record.
 * Dates are doubles whose whole part counts days and whose fraction is the time of day.
 */
#include "platform/vcl/SysUtils.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>

#include <QString>

#include "platform/text/Text.h"

// Gives the bare class name for a type name from typeid. If demangling fails, the mangled text is
// used instead. The smart pointer releases the buffer with free, because __cxa_demangle allocates
// it with malloc.
std::string vclDemangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && d ? d.get() : mangled;
    auto lt = name.find('<');
    // The search for the last qualifier stops at the first angle bracket, so qualifiers inside
    // template arguments are not taken for the cut: ns::Foo<std::string> becomes Foo<std::string>.
    auto cut = name.rfind("::", lt == std::string::npos ? std::string::npos : lt);
    return cut == std::string::npos ? name : name.substr(cut + 2);
}

std::string Exception::ClassName() const {
    return vclDemangle(typeid(*this).name());
}

void Abort() {
    throw EAbort("Operation aborted");
}

std::string IntToStr(int64_t v) {
    return std::to_string(v);
}
std::string UIntToStr(uint64_t v) {
    return std::to_string(v);
}

// The digit count is a minimum width, so 255 with 4 digits gives 00FF. A negative value prints as
// its 64-bit pattern, making -1 sixteen F digits whatever the width.
std::string IntToHex(int64_t v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", std::clamp(digits, 0, 16),
                  static_cast<unsigned long long>(v));
    return buf;
}

// Accepts an optional sign, then decimal digits or hex digits after $ or 0x. Blanks are not
// skipped, and out is left untouched on failure.
bool TryStrToInt64(const std::string& s, int64_t& out) {
    if (s.empty())
        return false;
    size_t i = 0;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-')
        neg = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Rejects a lone sign or a prefix with no digits after it.
    if (i >= s.size())
        return false;
    unsigned long long acc = 0;
    // The decimal limit is one above INT64_MAX, so that the magnitude of INT64_MIN can be
    // collected before the sign is applied.
    const unsigned long long limit =
        base == 16 ? ULLONG_MAX : static_cast<unsigned long long>(INT64_MAX) + 1;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // Tests before multiplying, since the unsigned product would wrap unnoticed. With
        // 922337203685477580 collected in decimal, a next digit of 8 just fits and a 9 is refused.
        if (acc > (limit - d) / base)
            return false;
        acc = acc * base + d;
    }
    if (base == 10) {
        // The extra value admitted by the limit is valid only with a minus sign.
        if (!neg && acc > static_cast<unsigned long long>(INT64_MAX))
            return false;
        // Negating while still unsigned avoids signed overflow for INT64_MIN.
        out = neg ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
    } else {
        // Hex spells the bit pattern: $FFFFFFFF is -1 as a 32-bit value by the callers' cast.
        out = static_cast<int64_t>(acc);
        if (neg)
            out = -out;
    }
    return true;
}

bool TryStrToInt(const std::string& s, int& out) {
    int64_t v;
    if (!TryStrToInt64(s, v))
        return false;
    // The text has already parsed, so one of these characters can only be part of a hex prefix.
    bool hex = s.find_first_of("$xX") != std::string::npos;
    if (hex) {
        // Hex may use all 32 bits: $FFFFFFFF arrives as 4294967295 and becomes -1, while the same
        // number in decimal is refused below.
        if (v > static_cast<int64_t>(UINT32_MAX) || v < INT32_MIN)
            return false;
        out = static_cast<int>(static_cast<uint32_t>(v));
        return true;
    }
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

int StrToInt(const std::string& s) {
    int v;
    if (!TryStrToInt(s, v))
        throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}
int64_t StrToInt64(const std::string& s) {
    int64_t v;
    if (!TryStrToInt64(s, v))
        throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}
int StrToIntDef(const std::string& s, int def) {
    int v;
    return TryStrToInt(s, v) ? v : def;
}
int64_t StrToInt64Def(const std::string& s, int64_t def) {
    int64_t v;
    return TryStrToInt64(s, v) ? v : def;
}

std::string FloatToStr(double v) {
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v > 0 ? "INF" : "-INF";
    char buf[64];
    // Fifteen significant digits hide binary rounding noise, so the sum of 0.1 and 0.2 prints as
    // 0.3.
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string s = buf;
    // Exponent form as the class library writes it: 1E20, 1.5E-7.
    auto e = s.find('E');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        // printf pads the exponent to at least two digits; going through an integer drops the
        // padding. 1.5E-07 becomes 1.5E-7, and 1E+20 keeps its plus sign.
        int exp = std::atoi(s.c_str() + e + 1);
        return mant + "E" + (exp < 0 ? "-" : "+") + std::to_string(std::abs(exp));
    }
    return s;
}

// Writes fixed notation with the given number of decimals, held to 0 through 18; the precision has
// no effect on the result.
std::string FloatToStrF(double v, int precision, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(digits, 0, 18), v);
    (void)precision;
    return buf;
}

bool TryStrToFloat(const std::string& s, double& out) {
    // strtod would skip leading blanks, so they are refused here.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])))
        return false;
    std::string t = s;
    // Either a comma or a point can mark the decimals. Grouped digits still fail: 1,234.5 turns
    // into 1.234.5, and strtod stops at the second point.
    std::replace(t.begin(), t.end(), ',', '.');
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    double v = std::strtod(t.c_str(), &end);
    // The whole text must be used up, which also refuses trailing blanks and units.
    if (end != t.c_str() + t.size() || errno == ERANGE)
        return false;
    out = v;
    return true;
}
double StrToFloat(const std::string& s) {
    double v;
    if (!TryStrToFloat(s, v))
        throw EConvertError("'" + s + "' is not a valid floating point value");
    return v;
}
double StrToFloatDef(const std::string& s, double def) {
    double v;
    return TryStrToFloat(s, v) ? v : def;
}

// Both spellings read back through StrToBool, which takes any nonzero number as true.
std::string BoolToStr(bool v, bool useBoolStrs) {
    if (useBoolStrs)
        return v ? "True" : "False";
    return v ? "-1" : "0";
}
// Words are tried first, then numbers; text that is neither gives the default, where StrToBool
// throws.
bool StrToBoolDef(const std::string& s, bool def) {
    if (SameText(s, "true") || SameText(s, "yes"))
        return true;
    if (SameText(s, "false") || SameText(s, "no"))
        return false;
    double d;
    if (TryStrToFloat(s, d))
        return d != 0;
    return def;
}
bool StrToBool(const std::string& s) {
    if (SameText(s, "true") || SameText(s, "yes"))
        return true;
    if (SameText(s, "false") || SameText(s, "no"))
        return false;
    double d;
    if (TryStrToFloat(s, d))
        return d != 0;
    throw EConvertError("'" + s + "' is not a valid boolean value");
}

static bool IsBlank(char c) {
    // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 letters, would
    // be negative and count as blank. Control characters do count as blank.
    return static_cast<unsigned char>(c) <= ' ';
}
std::string Trim(const std::string& s) {
    return TrimLeft(TrimRight(s));
}
std::string TrimLeft(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return s.substr(i);
}
std::string TrimRight(const std::string& s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    return s.substr(0, n);
}
// Changes only a to z, so the bytes of multibyte UTF-8 characters pass through unharmed.
std::string UpperCase(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return r;
}
std::string LowerCase(const std::string& s) {
    return text::AsciiLower(s);
}
// Goes through QString for Unicode case rules, so the byte length of the result can differ from
// the input.
std::string AnsiUpperCase(const std::string& s) {
    return QString::fromStdString(s).toUpper().toStdString();
}
std::string AnsiLowerCase(const std::string& s) {
    return QString::fromStdString(s).toLower().toStdString();
}
int CompareStr(const std::string& a, const std::string& b) {
    return a.compare(b);
}
int CompareText(const std::string& a, const std::string& b) {
    return LowerCase(a).compare(LowerCase(b));
}
bool SameText(const std::string& a, const std::string& b) {
    return text::EqualsNoCase(a, b);
}
int AnsiCompareText(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
}
bool AnsiSameText(const std::string& a, const std::string& b) {
    return AnsiCompareText(a, b) == 0;
}
// Positions are 1-based byte offsets, leaving 0 for not found: b in abc gives 2. An empty search
// text also gives 0.
int Pos(const std::string& sub, const std::string& s) {
    if (sub.empty())
        return 0;
    auto p = s.find(sub);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}
std::string QuotedStr(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        r += c;
        // An inner quote is doubled, so it's becomes 'it''s', which AnsiDequotedStr can undo.
        if (c == '\'')
            r += '\'';
    }
    return r + "'";
}
// Decodes up to the first quote that is not doubled and ignores what follows, so 'a''b'c gives
// a'b. Text without an opening or a closing quote comes back unchanged.
std::string AnsiDequotedStr(const std::string& s, char q) {
    if (s.size() < 2 || s.front() != q)
        return s;
    std::string r;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] == q) {
            if (i + 1 < s.size() && s[i + 1] == q) {
                r += q;
                ++i;
                continue;
            }
            return r;
        }
        r += s[i];
    }
    return s;
}
std::string StringReplace(const std::string& s, const std::string& from, const std::string& to,
                          TReplaceFlags flags) {
    // An empty search text would match at the same place forever when replacing all.
    if (from.empty())
        return s;
    const bool all = flags.Contains(rfReplaceAll);
    // Matches are found in the lowered copy but the text is cut from the original, so this depends
    // on LowerCase keeping every byte offset the same.
    const std::string hay = flags.Contains(rfIgnoreCase) ? LowerCase(s) : s;
    const std::string needle = flags.Contains(rfIgnoreCase) ? LowerCase(from) : from;
    std::string r;
    size_t pos = 0;
    for (;;) {
        size_t f = hay.find(needle, pos);
        if (f == std::string::npos)
            break;
        r.append(s, pos, f - pos);
        r += to;
        // Continues after the match in the source, so inserted text is never searched again:
        // replacing a with aa in aba gives aabaa.
        pos = f + from.size();
        if (!all)
            break;
    }
    r.append(s, pos, std::string::npos);
    return r;
}
std::string StringOfChar(char c, int count) {
    return std::string(std::max(count, 0), c);
}

std::string vcl::detail::FormatImpl(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The measuring call uses up the first argument list, so the writing call needs its own copy.
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string r;
    if (n > 0) {
        // vsnprintf also writes a terminating zero, so one extra byte is reserved and then
        // trimmed. An empty result or a format error gives an empty string.
        r.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(r.data(), r.size(), fmt, ap2);
        r.resize(static_cast<size_t>(n));
    }
    va_end(ap2);
    return r;
}

// File names.
static std::string Posix(const std::string& p) {
    return text::ToPosixPath(p);
}
std::string ExtractFileName(const std::string& path) {
    std::string p = Posix(path);
    auto s = p.rfind('/');
    return s == std::string::npos ? p : p.substr(s + 1);
}
// Keeps the final slash, so this result followed by ExtractFileName gives the whole converted path
// again.
std::string ExtractFilePath(const std::string& path) {
    std::string p = Posix(path);
    auto s = p.rfind('/');
    return s == std::string::npos ? std::string() : p.substr(0, s + 1);
}
std::string ExtractFileDir(const std::string& path) {
    std::string p = ExtractFilePath(path);
    // The root keeps its slash: /a/b gives /a, but /a gives /.
    if (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}
// The result includes the dot. Searching only the file name keeps dots in folder names out, so
// /a.b/c has no extension, while a name such as .profile is all extension.
std::string ExtractFileExt(const std::string& path) {
    std::string n = ExtractFileName(path);
    auto d = n.rfind('.');
    return d == std::string::npos ? std::string() : n.substr(d);
}
std::string ExtractFileDrive(const std::string&) {
    return {};
}
std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    std::string p = Posix(path);
    auto s = p.rfind('/');
    auto d = p.rfind('.');
    // A dot before the last slash belongs to a folder, so the extension is appended: /a.b/c with
    // .txt becomes /a.b/c.txt. The caller supplies the dot in the new extension.
    if (d == std::string::npos || (s != std::string::npos && d < s))
        return p + ext;
    return p.substr(0, d) + ext;
}
std::string IncludeTrailingPathDelimiter(const std::string& path) {
    std::string p = Posix(path);
    if (p.empty() || p.back() != '/')
        p += '/';
    return p;
}
std::string IncludeTrailingBackslash(const std::string& path) {
    return IncludeTrailingPathDelimiter(path);
}
std::string ExcludeTrailingPathDelimiter(const std::string& path) {
    std::string p = Posix(path);
    // Stopping at one character preserves the root path.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}
// Makes a relative path absolute from the current directory. The folding is purely textual, so
// symbolic links are not resolved: /a/./b/../c gives /a/c.
std::string ExpandFileName(const std::string& path) {
    std::string p = Posix(path);
    if (p.empty() || p[0] != '/')
        p = IncludeTrailingPathDelimiter(GetCurrentDir()) + p;
    // Fold "." and ".." without touching the disk.
    std::vector<std::string> parts;
    size_t i = 0;
    // The start index may equal the length after a trailing slash; the empty segment found there
    // is dropped, and so the slash disappears.
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos)
            j = p.size();
        std::string seg = p.substr(i, j - i);
        if (seg == "..") {
            // Going above the root has no effect.
            if (!parts.empty())
                parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        i = j + 1;
    }
    std::string r;
    for (auto& s : parts)
        r += "/" + s;
    return r.empty() ? "/" : r;
}

// Follows symbolic links and accepts regular files only, so folders and devices give false.
bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(Posix(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(Posix(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool CreateDir(const std::string& path) {
    return ::mkdir(Posix(path).c_str(), 0777) == 0;
}
// Creates missing parents first by calling itself on the parent folder. It ends at an existing
// folder, at an empty parent for a relative path, or at the root, which is its own parent.
bool ForceDirectories(const std::string& path) {
    std::string p = ExcludeTrailingPathDelimiter(path);
    if (p.empty())
        return false;
    if (DirectoryExists(p))
        return true;
    std::string parent = ExtractFileDir(p);
    if (!parent.empty() && parent != p && !ForceDirectories(parent))
        return false;
    // The second check accepts a folder that something else created after the first check.
    return CreateDir(p) || DirectoryExists(p);
}
bool RemoveDir(const std::string& path) {
    return ::rmdir(Posix(path).c_str()) == 0;
}
bool DeleteFile(const std::string& path) {
    return ::unlink(Posix(path).c_str()) == 0;
}
bool RenameFile(const std::string& from, const std::string& to) {
    // POSIX rename would replace an existing target file, so the target is checked first.
    if (FileExists(to) || DirectoryExists(to))
        return false; // never replaces silently
    return ::rename(Posix(from).c_str(), Posix(to).c_str()) == 0;
}
std::string GetCurrentDir() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}
bool SetCurrentDir(const std::string& path) {
    return ::chdir(Posix(path).c_str()) == 0;
}
// Failure gives -1, which keeps it apart from an empty file's 0.
int64_t FileSizeOf(const std::string& path) {
    struct stat st;
    return ::stat(Posix(path).c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Takes names off the pending list until one passes the attribute filter and fills the record from
// it. False means the list has run out.
static bool FillSearchRec(TSearchRec& rec) {
    while (!rec.pending_.empty()) {
        std::string name = rec.pending_.front();
        rec.pending_.erase(rec.pending_.begin());
        struct stat st;
        std::string full = rec.folder_ + name;
        // lstat sees a link itself rather than its target. A name that has vanished since the
        // folder was listed is skipped.
        if (::lstat(full.c_str(), &st) != 0)
            continue;
        bool link = S_ISLNK(st.st_mode);
        // For a link, the kind, size and time should come from its target.
        if (link)
            ::stat(full.c_str(), &st);
        int attr = 0;
        if (S_ISDIR(st.st_mode))
            attr |= faDirectory;
        else
            attr |= faArchive;
        if (!name.empty() && name[0] == '.')
            attr |= faHidden;
        if (::access(full.c_str(), W_OK) != 0)
            attr |= faReadOnly;
        if (link)
            attr |= faSymLink;
        // Plain files always match; others only when asked for.
        int special = attr & (faDirectory | faHidden | faSysFile | faSymLink);
        // Each special attribute an entry has must have been asked for, so a hidden folder needs
        // both faDirectory and faHidden. Being a link is left out of the test and never excludes
        // an entry.
        if ((special & ~rec.wanted_ & (faDirectory | faHidden | faSysFile)) != 0)
            continue;
        rec.Name = name;
        rec.Attr = attr;
        rec.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
        rec.Time = UnixToDateTime(st.st_mtime);
        return true;
    }
    return false;
}

// Reads the folder once and keeps the matching names, so later calls do not see new files. Returns
// 0 when an entry was found and an error code otherwise.
int FindFirst(const std::string& pattern, int attr, TSearchRec& rec) {
    rec = TSearchRec();
    std::string p = Posix(pattern);
    rec.folder_ = ExtractFilePath(p);
    std::string mask = ExtractFileName(p);
    // fnmatch would demand a real dot here, leaving out names without an extension.
    if (mask == "*.*")
        mask = "*";
    rec.wanted_ = attr;
    DIR* d = ::opendir(rec.folder_.empty() ? "." : rec.folder_.c_str());
    if (!d)
        return ERROR_PATH_NOT_FOUND;
    while (dirent* e = ::readdir(d)) {
        if (::fnmatch(mask.c_str(), e->d_name, FNM_CASEFOLD) == 0)
            rec.pending_.push_back(e->d_name);
    }
    ::closedir(d);
    // readdir promises no order; sorting makes the results repeatable, in byte order.
    std::sort(rec.pending_.begin(), rec.pending_.end());
    return FillSearchRec(rec) ? 0 : ERROR_FILE_NOT_FOUND;
}
int FindNext(TSearchRec& rec) {
    return FillSearchRec(rec) ? 0 : ERROR_NO_MORE_ITEMS;
}
void FindClose(TSearchRec& rec) {
    // The directory was closed in FindFirst, so there are only leftover names to drop.
    rec.pending_.clear();
}

// Dates.
static constexpr int64_t kUnixEpochDays = 25569; // 1970-01-01 as a TDateTime
// No time zone is applied, so the result is in UTC: 43200 seconds gives 25569.5, noon on
// 1970-01-01.
TDateTime UnixToDateTime(int64_t seconds) {
    return kUnixEpochDays + seconds / 86400.0;
}
int64_t DateTimeToUnix(TDateTime dt) {
    // Rounding absorbs the small error of the stored fraction, where truncation could lose a
    // second.
    return static_cast<int64_t>(std::llround((dt - kUnixEpochDays) * 86400.0));
}
// Gives local time, unlike UnixToDateTime, with milliseconds taken from the system clock.
TDateTime Now() {
    using namespace std::chrono;
    auto now = system_clock::now();
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    time_t secs = static_cast<time_t>(ms / 1000);
    struct tm lt;
    localtime_r(&secs, &lt);
    return EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) +
           EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec, ms % 1000);
}
TDateTime Date() {
    return std::floor(Now());
}
TDateTime Time() {
    TDateTime n = Now();
    return n - std::floor(n);
}
bool IsLeapYear(WORD y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
static int DaysInMonth(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table directly; TryEncodeDate checks that
    // before calling.
    return m == 2 && IsLeapYear(y) ? 29 : d[m - 1];
}
// Days from civil date (proleptic Gregorian), offset to the 1899-12-30 epoch.
static int64_t DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, which puts the leap day last, so the month formula below needs
    // no leap-year case.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Each era of 400 years has 146097 days. For 1970-01-01 the shifted year is 1969, era 4 with
    // 369 years and 306 days left over, so 584388 + 135080 - 719468 is 0 and the result is 25569.
    return era * 146097 + doe - 719468 + kUnixEpochDays;
}
// Leaves the output untouched when the date does not exist, such as 29 February 1900.
bool TryEncodeDate(WORD y, WORD m, WORD d, TDateTime& out) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
        return false;
    out = static_cast<double>(DaysFromCivil(y, m, d));
    return true;
}
TDateTime EncodeDate(WORD y, WORD m, WORD d) {
    TDateTime r;
    if (!TryEncodeDate(y, m, d, r))
        throw EConvertError("Invalid argument to date encode");
    return r;
}
TDateTime EncodeTime(WORD h, WORD mi, WORD s, WORD ms) {
    if (h > 23 || mi > 59 || s > 59 || ms > 999)
        throw EConvertError("Invalid argument to time encode");
    // Computed in milliseconds as a share of a day, so 6:00 gives 0.25.
    return (h * 3600000.0 + mi * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}
// Reverses DaysFromCivil. Day 25569 gives era 4 and day 135080 within it, then year 369 and day
// 306, which is month index 10 and so 1 January; the year goes from 1969 to 1970 because January
// and February close the March-based year.
void DecodeDate(TDateTime dt, WORD& year, WORD& month, WORD& day) {
    int64_t z = static_cast<int64_t>(std::floor(dt)) - kUnixEpochDays + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp + (mp < 10 ? 3 : -9);
    year = static_cast<WORD>(y + (m <= 2));
    month = static_cast<WORD>(m);
    day = static_cast<WORD>(d);
}
void DecodeTime(TDateTime dt, WORD& hour, WORD& min, WORD& sec, WORD& msec) {
    int64_t ms = std::llround((dt - std::floor(dt)) * 86400000.0);
    // A time within half a millisecond of midnight rounds up to a full day. It is held at
    // 23:59:59.999 because DecodeDate has already fixed the date by rounding down.
    if (ms >= 86400000)
        ms = 86399999;
    hour = static_cast<WORD>(ms / 3600000);
    min = static_cast<WORD>(ms / 60000 % 60);
    sec = static_cast<WORD>(ms / 1000 % 60);
    msec = static_cast<WORD>(ms % 1000);
}
int DayOfWeek(TDateTime dt) {
    int64_t days = static_cast<int64_t>(std::floor(dt));
    // 1899-12-30 was a Saturday (7).
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}
// Replaces the date and time letters in the pattern and copies other characters as they are. The
// longer year forms are tested first, or yyyy would be read as two yy.
std::string FormatDateTime(const std::string& f, TDateTime dt) {
    WORD y, mo, d, h, mi, s, ms;
    DecodeDate(dt, y, mo, d);
    DecodeTime(dt, h, mi, s, ms);
    std::string r;
    auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    for (size_t i = 0; i < f.size();) {
        auto starts = [&](const char* tok) { return f.compare(i, std::strlen(tok), tok) == 0; };
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
        // Quoted text is copied without its quotes; a missing closing quote makes the rest
        // literal.
        if (f[i] == '\'' || f[i] == '"') {
            char q = f[i++];
            while (i < f.size() && f[i] != q)
                r += f[i++];
            ++i;
        } else if (starts("yyyy") || starts("YYYY")) {
            r += std::to_string(y), i += 4;
        } else if (starts("yy") || starts("YY")) {
            r += two(y % 100), i += 2;
        } else if (starts("zzz") || starts("ZZZ")) {
            char b[8];
            std::snprintf(b, sizeof b, "%03d", ms);
            r += b, i += 3;
        } else if (c == 'm' || c == 'd' || c == 'h' || c == 'n' || c == 's') {
            // m is the month wherever it stands, and minutes are written with n. A doubled letter
            // pads to two digits, so day 5 is 5 for d and 05 for dd.
            int v = c == 'm' ? mo : c == 'd' ? d : c == 'h' ? h : c == 'n' ? mi : s;
            bool doubled =
                i + 1 < f.size() && std::tolower(static_cast<unsigned char>(f[i + 1])) == c;
            r += doubled ? two(v) : std::to_string(v);
            i += doubled ? 2 : 1;
        } else {
            r += f[i++];
        }
    }
    return r;
}
std::string DateTimeToStr(TDateTime dt) {
    // Day 25569.5 comes out as 01.01.1970 12:00:00.
    return FormatDateTime("dd.mm.yyyy hh:nn:ss", dt);
}
