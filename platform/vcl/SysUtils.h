// Exceptions, string and number conversions, file-name and file-system helpers, dates.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/vcl/Types.h"

class Exception : public std::exception {
public:
    explicit Exception(std::string message = {}) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    virtual std::string ClassName() const;
    std::string Message;
    int HelpContext = 0;
};

#define FOLIOPORT_EXCEPTION(Name, Base)                                                            \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
    };
FOLIOPORT_EXCEPTION(EAbort, Exception)
FOLIOPORT_EXCEPTION(EConvertError, Exception)
FOLIOPORT_EXCEPTION(EOutOfMemory, Exception)
FOLIOPORT_EXCEPTION(EAccessViolation, Exception)
FOLIOPORT_EXCEPTION(EInvalidPointer, Exception)
FOLIOPORT_EXCEPTION(EInvalidCast, Exception)
FOLIOPORT_EXCEPTION(EInvalidOperation, Exception)
FOLIOPORT_EXCEPTION(EInvalidArgument, Exception)
FOLIOPORT_EXCEPTION(EIntError, Exception)
FOLIOPORT_EXCEPTION(EDivByZero, EIntError)
FOLIOPORT_EXCEPTION(ERangeError, EIntError)
FOLIOPORT_EXCEPTION(EMathError, Exception)
FOLIOPORT_EXCEPTION(EInOutError, Exception)
FOLIOPORT_EXCEPTION(EOSError, Exception)
FOLIOPORT_EXCEPTION(EListError, Exception)
FOLIOPORT_EXCEPTION(EStringListError, Exception)
FOLIOPORT_EXCEPTION(EComponentError, Exception)
FOLIOPORT_EXCEPTION(EStreamError, Exception)
FOLIOPORT_EXCEPTION(EFileStreamError, EStreamError)
FOLIOPORT_EXCEPTION(EFOpenError, EFileStreamError)
FOLIOPORT_EXCEPTION(EFCreateError, EFileStreamError)
FOLIOPORT_EXCEPTION(EReadError, EStreamError)
FOLIOPORT_EXCEPTION(EWriteError, EStreamError)
FOLIOPORT_EXCEPTION(ERegistryException, Exception)
FOLIOPORT_EXCEPTION(EIniFileException, Exception)
FOLIOPORT_EXCEPTION(EThread, Exception)
FOLIOPORT_EXCEPTION(EPrinter, Exception)
FOLIOPORT_EXCEPTION(EMenuError, Exception)
FOLIOPORT_EXCEPTION(EOutOfResources, Exception)
FOLIOPORT_EXCEPTION(EExternalException, Exception)
FOLIOPORT_EXCEPTION(ENotImplemented, Exception)
#undef FOLIOPORT_EXCEPTION

// Raises the silent exception that unwinds without a report.
[[noreturn]] void Abort();

// Numbers.
std::string IntToStr(int64_t v);
std::string IntToHex(int64_t v, int digits);
std::string UIntToStr(uint64_t v);
// Decimal, or hexadecimal after "$", "0x" or "0X"; surrounding blanks are refused.
int StrToInt(const std::string& s);
int64_t StrToInt64(const std::string& s);
int StrToIntDef(const std::string& s, int def);
int64_t StrToInt64Def(const std::string& s, int64_t def);
bool TryStrToInt(const std::string& s, int& out);
bool TryStrToInt64(const std::string& s, int64_t& out);
// Shortest form that reads back to the same value (at most 15 significant digits).
std::string FloatToStr(double v);
std::string FloatToStrF(double v, int precision, int digits);
double StrToFloat(const std::string& s);
double StrToFloatDef(const std::string& s, double def);
bool TryStrToFloat(const std::string& s, double& out);
std::string BoolToStr(bool v, bool useBoolStrs = false);
bool StrToBool(const std::string& s);
bool StrToBoolDef(const std::string& s, bool def);

// Strings (ASCII case mapping for the plain forms, Unicode for the Ansi forms).
std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);
std::string AnsiUpperCase(const std::string& s);
std::string AnsiLowerCase(const std::string& s);
int CompareStr(const std::string& a, const std::string& b);
int CompareText(const std::string& a, const std::string& b);
bool SameText(const std::string& a, const std::string& b);
int AnsiCompareText(const std::string& a, const std::string& b);
bool AnsiSameText(const std::string& a, const std::string& b);
// 1-based position of `sub` in `s`, 0 when absent.
int Pos(const std::string& sub, const std::string& s);
std::string QuotedStr(const std::string& s);
std::string AnsiDequotedStr(const std::string& s, char quote);
enum TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = Set<TReplaceFlag, 2>;
std::string StringReplace(const std::string& s, const std::string& from, const std::string& to,
                          TReplaceFlags flags);
std::string StringOfChar(char c, int count);

namespace vcl::detail {
inline const char* FormatArg(const std::string& s) {
    return s.c_str();
}
template <typename T> T FormatArg(T v) {
    static_assert(std::is_arithmetic_v<T> || std::is_pointer_v<T>, "unsupported Format argument");
    return v;
}
std::string FormatImpl(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
} // namespace vcl::detail

// printf-style formatting that also takes std::string for %s.
template <typename... Args> std::string Format(const char* fmt, const Args&... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    return vcl::detail::FormatImpl(fmt, vcl::detail::FormatArg(args)...);
#pragma GCC diagnostic pop
}

// File names (POSIX: '/' separates; a '\' written by callers is taken as '/').
inline constexpr char PathDelim = '/';
std::string ExtractFileName(const std::string& path);
std::string ExtractFilePath(const std::string& path);  // keeps the trailing '/'
std::string ExtractFileDir(const std::string& path);   // without it
std::string ExtractFileExt(const std::string& path);   // with the dot
std::string ExtractFileDrive(const std::string& path); // always empty here
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string IncludeTrailingBackslash(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
std::string ExpandFileName(const std::string& path);

// File system.
bool FileExists(const std::string& path); // regular files (and links to them) only
bool DirectoryExists(const std::string& path);
bool ForceDirectories(const std::string& path);
bool CreateDir(const std::string& path);
bool RemoveDir(const std::string& path);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& path);
int64_t FileSizeOf(const std::string& path); // -1 when missing

inline constexpr int faReadOnly = 0x01, faHidden = 0x02, faSysFile = 0x04, faVolumeID = 0x08,
                     faDirectory = 0x10, faArchive = 0x20, faSymLink = 0x40, faAnyFile = 0x3F;
struct TSearchRec {
    std::string Name; // file name only
    int64_t Size = 0;
    int Attr = 0;
    double Time = 0; // TDateTime of the last change
    // Private state of the search.
    std::vector<std::string> pending_;
    std::string folder_;
    int wanted_ = 0;
};
// Pattern with '*' and '?' in the last component; answers 0 when found, else an error code.
int FindFirst(const std::string& pattern, int attr, TSearchRec& rec);
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);

// Dates: days since 1899-12-30, the fraction is the time of day.
using TDateTime = double;
TDateTime Now();
TDateTime Date();
TDateTime Time();
TDateTime EncodeDate(WORD year, WORD month, WORD day); // EConvertError when invalid
TDateTime EncodeTime(WORD hour, WORD min, WORD sec, WORD msec);
bool TryEncodeDate(WORD year, WORD month, WORD day, TDateTime& out);
void DecodeDate(TDateTime dt, WORD& year, WORD& month, WORD& day);
void DecodeTime(TDateTime dt, WORD& hour, WORD& min, WORD& sec, WORD& msec);
int DayOfWeek(TDateTime dt); // 1 = Sunday
bool IsLeapYear(WORD year);
// Tokens: yyyy yy mm m dd d hh h nn n ss s zzz; quoted text is copied.
std::string FormatDateTime(const std::string& format, TDateTime dt);
std::string DateTimeToStr(TDateTime dt);
TDateTime UnixToDateTime(int64_t seconds);
int64_t DateTimeToUnix(TDateTime dt);
