// The help launcher of the help action: opens the help file (or help address) with the
// desktop's handler. There is no compiled-help viewer to embed here and no help program to
// start, so nothing is ever run through a shell.
#pragma once

#include <functional>
#include <string>

namespace appshell {

// Opens a URL ("file:///...", "https://...") with the desktop's handler; answers whether the
// handler took it. Replaceable so that tests never open anything.
using DesktopOpener = std::function<bool(const std::string& url)>;
// Null restores the real opener; answers the one it replaces.
DesktopOpener SetDesktopOpener(DesktopOpener opener);
bool OpenWithDesktop(const std::string& url);

// Whether the path is a web address (http or https) rather than a file.
bool IsWebAddress(const std::string& path);
// The URL that shows `topic` of the help at `path`, empty when there is nothing to open (an
// empty path, or a file or folder that does not exist). The topic is an in-file reference:
// "::/page.htm" opens that page of a help folder or address, "#anchor" an anchor; a help
// file that is not a folder opens as a whole, and a folder without the page opens at its
// start page when it has one.
std::string HelpTargetUrl(const std::string& path, const std::string& topic);

// The help to open for the configured `path`: the path itself when it is a web address or
// exists, else the HTML guide folder beside it when that holds its start page, else empty.
std::string AvailableHelp(const std::string& path);

// Tests whether the address answers (a forced connection test); replaceable for tests.
using ConnectionTest = std::function<bool(const std::string& address)>;
ConnectionTest SetConnectionTest(ConnectionTest test);
bool TestConnection(const std::string& address);

// "HelpPath": from HKEY_LOCAL_MACHINE under the application key when it holds the value,
// else under the brand key; the default in both cases is the program's folder followed by
// "Paperwick.chm".
std::string ReadHelpPath(const std::string& programFolder);
// "HelpType": the same two keys, default 0.
int ReadHelpType();

} // namespace appshell

class CHelpViewer {
public:
    CHelpViewer() = default;
    CHelpViewer(const CHelpViewer&) = delete;
    CHelpViewer& operator=(const CHelpViewer&) = delete;

    const std::string& HelpFile() const { return helpFile_; }
    void SetHelpFile(const std::string& path) { helpFile_ = path; }

    // Opens the help at the topic (empty: the help's start). Nothing happens for an empty path
    // or a help file that does not exist and has no guide beside it; answers whether the
    // desktop took it.
    bool Show(const std::string& topic);

private:
    std::string helpFile_;
};

namespace appshell {
// The help action's request: nothing when the viewer's file is empty or missing; the topic
// is dropped when "HelpType" is 0, and when it is 2 and the online help cannot be reached.
bool ShowHelp(CHelpViewer& viewer, const std::string& topic);
} // namespace appshell
