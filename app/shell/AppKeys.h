// Registry keys and values of the program's shell (its own copy of the shared constants).
#pragma once

namespace appshell {

// Under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
inline constexpr const char* kAppKey = "Software\\Dravemont\\Paperwick\\";
// Read for "HelpPath" and "HelpType" when the application key lacks them.
inline constexpr const char* kBrandKey = "Software\\Dravemont\\";
// The components' key, where a skin change also writes "CurSkin".
inline constexpr const char* kComponentsKey = "Software\\Dravemont\\DovOvodizodir\\";

inline constexpr const char* kValueCurLang = "CurLang";
inline constexpr const char* kValueCurSkin = "CurSkin";
inline constexpr const char* kValueHelpPath = "HelpPath";
inline constexpr const char* kValueHelpType = "HelpType";

inline constexpr const char* kHelpFileName = "Paperwick.chm";
// The HTML user guide installed beside the help file; shown when the compiled help is absent
// (Linux desktops rarely open compiled help, every one opens a web page).
inline constexpr const char* kHelpGuideFolder = "PaperwickHelp";
inline constexpr const char* kHelpGuideStart = "index.htm";

} // namespace appshell

namespace appshell {
// Tested for a connection before the help shows an online topic.
inline constexpr const char* kOnlineHelpAddress = "https://help.dravemont.example/paperwick/";
} // namespace appshell
