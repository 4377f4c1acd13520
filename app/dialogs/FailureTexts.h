// Why something failed, in the language file's words: the texts of the shared
// [TLanguageData] section that more than one window shows.
#pragma once

#include <string>

namespace appdlg {

// The shared text for `key` in the active language; the English text when the language file
// lacks it.
std::string CommonText(const std::string& key);
// The reason a document was not converted, from the code the conversion service reported.
std::string ConversionFailureReason(long code);

} // namespace appdlg
