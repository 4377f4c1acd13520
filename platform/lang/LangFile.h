// The language file: every translated text of every form, in every language.
//
// UTF-8 text, INI-like, read line by line:
//
//   ; a comment (also "#"), blank lines are ignored
//   [Languages]              the language table, in order: 1=English, 2=Russian, ...
//   1=English
//   2=Russian
//   Default=1                the language that fills texts the current one lacks
//
//   [FormMain]               one section per form or frame: its texts in the first language
//   warnFilesLimit=Too many files.\nOnly the first %d are opened.
//   btnConvert.Caption=Convert Now!
//
//   [FormMain:Russian]       the same form in another language of the table
//   warnFilesLimit=...
//
// Keys and section names compare exactly; the first occurrence of a key wins. Values are
// taken from after the first "=" to the end of the line, with "\n", "\t" and "\\" unescaped.
// A leading UTF-8 byte-order mark is skipped.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/SysUtils.h"

// A language file that cannot be read; the message names the file, the line and the fault.
class ELangFileError : public Exception {
public:
    using Exception::Exception;
};

namespace lang {

using KeyTexts = std::map<std::string, std::string>;

struct LangFileData {
    // Language names, index 0 is language 1.
    std::vector<std::string> Languages;
    // 1-based; 1 when the file does not say.
    int DefaultLanguage = 1;
    // Section -> 1-based language -> key -> text.
    std::map<std::string, std::map<int, KeyTexts>> Sections;
};

// Raises ELangFileError for damaged text (bad UTF-8, a line that is neither a section, a
// comment nor key=value, a key outside a section, an unknown language, a bad language table).
LangFileData ParseLangFile(std::string_view text, const std::string& sourceName = "language file");
// Raises ELangFileError also when the file cannot be read.
LangFileData LoadLangFile(const std::string& path);
// The text form of the data (what ParseLangFile reads back to the same data).
std::string FormatLangFile(const LangFileData& data);

std::string EscapeLangValue(std::string_view value);
std::string UnescapeLangValue(std::string_view value);

// The language file beside a program: its path with the extension replaced by ".sil", else
// by ".lczd"; empty when neither exists.
std::string FindLanguageFile(const std::string& programPath);

} // namespace lang
