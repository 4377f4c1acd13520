/*
 * Turns a configured help path and a topic into one URL and hands it to the desktop's handler.
 * CHelpViewer::Show runs the path through AvailableHelp, which may swap a missing file for the
 * guide folder beside it, then HelpTargetUrl builds the address and OpenWithDesktop passes it on.
 * ShowHelp stands in front and drops the topic according to the stored help type and a connection
 * test. The opener and the test sit in replaceable function objects, and an empty one means the
 * real implementation.
 */
#include "app/shell/HelpViewer.h"

#include <QDesktopServices>
#include <QTcpSocket>
#include <QUrl>

#include <filesystem>

#include "app/shell/AppKeys.h"
#include "components/KivRegistry.h"
#include "components/KivShell.h"
#include "platform/text/Text.h"

namespace appshell {

namespace {

DesktopOpener& Opener() {
    static DesktopOpener opener;
    return opener;
}

ConnectionTest& Tester() {
    static ConnectionTest tester;
    return tester;
}

bool RealOpen(const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

bool RealConnectionTest(const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // A port written in the address wins; otherwise http gets 80 and everything else 443.
    const int port = url.port(url.scheme() == QLatin1String("http") ? 80 : 443);
    QTcpSocket socket;
    socket.connectToHost(url.host(), static_cast<quint16>(port));
    // Blocks the caller for up to three seconds. Only the TCP connection is tried; no request is
    // sent.
    const bool connected = socket.waitForConnected(3000);
    socket.abort();
    return connected;
}

// Makes the path absolute first, since a file URL has no working folder to start from; when that
// fails the path is used as given. Full encoding turns a space into %20.
std::string LocalUrl(const std::string& path, const std::string& fragment = {}) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(ec ? path : full.string()));
    if (!fragment.empty())
        url.setFragment(QString::fromStdString(fragment));
    return url.toString(QUrl::FullyEncoded).toStdString();
}

// Reads a value under the application key when it is there, else under the brand key.
template <typename Read> auto ReadAppOrBrand(const char* name, Read read) {
    KivRegistry app(HKEY_LOCAL_MACHINE, kAppKey);
    // Presence alone picks the key: when the application value exists but reading it throws, the
    // brand key is not tried and the callers fall back to their default.
    if (app.ValueExists(name))
        return read(app);
    KivRegistry brand(HKEY_LOCAL_MACHINE, kBrandKey);
    return read(brand);
}

} // namespace

DesktopOpener SetDesktopOpener(DesktopOpener opener) {
    // The old function is moved out before the new one is stored, so a test can put it back
    // afterwards.
    DesktopOpener old = std::move(Opener());
    Opener() = std::move(opener);
    return old;
}

bool OpenWithDesktop(const std::string& url) {
    if (url.empty())
        return false;
    return Opener() ? Opener()(url) : RealOpen(url);
}

ConnectionTest SetConnectionTest(ConnectionTest test) {
    ConnectionTest old = std::move(Tester());
    Tester() = std::move(test);
    return old;
}

bool TestConnection(const std::string& address) {
    return Tester() ? Tester()(address) : RealConnectionTest(address);
}

bool IsWebAddress(const std::string& path) {
    const std::string lower = text::AsciiLower(path.substr(0, 8));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

std::string HelpTargetUrl(const std::string& path, const std::string& topic) {
    if (path.empty())
        return {};
    // For example, "::/page.htm#top" becomes the page "page.htm" and the fragment "top".
    std::string ref = topic.rfind("::", 0) == 0 ? topic.substr(2) : topic;
    std::string fragment;
    if (const size_t hash = ref.find('#'); hash != std::string::npos) {
        fragment = ref.substr(hash + 1);
        ref.erase(hash);
    }
    // A leading slash would resolve from the root of the site, and two would name another host, so
    // all of them go before the page is resolved.
    while (!ref.empty() && ref.front() == '/')
        ref.erase(0, 1);

    if (IsWebAddress(path)) {
        QUrl base(QString::fromStdString(path), QUrl::StrictMode);
        if (!base.isValid())
            return {};
        if (!ref.empty()) {
            const QUrl page(QString::fromStdString(ref), QUrl::StrictMode);
            // Only a page below the help address, never another site.
            if (page.isValid() && page.isRelative())
                base = base.resolved(page);
        }
        if (!fragment.empty())
            base.setFragment(QString::fromStdString(fragment));
        return base.toString(QUrl::FullyEncoded).toStdString();
    }

    switch (KIVUTILS::FileExists(path)) {
    case 1:
        // A help file opens as a whole; only an anchor can be handed on.
        return LocalUrl(path, fragment);
    case 2: {
        const std::string page = text::PathJoin(path, ref);
        if (!ref.empty() && KIVUTILS::FileExists(page) == 1)
            return LocalUrl(page, fragment);
        // The page is missing or none was asked for. The start page opens without the fragment,
        // and the bare folder is the last resort.
        const std::string start = text::PathJoin(path, kHelpGuideStart);
        if (KIVUTILS::FileExists(start) == 1)
            return LocalUrl(start);
        return LocalUrl(path);
    }
    default:
        return {};
    }
}

std::string AvailableHelp(const std::string& path) {
    if (path.empty())
        return {};
    if (IsWebAddress(path) || KIVUTILS::FileExists(path) != 0)
        return path;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent folder, so the guide is looked for in the working folder.
    const std::string guide = text::PathJoin(folder.empty() ? "." : folder, kHelpGuideFolder);
    if (KIVUTILS::FileExists(text::PathJoin(guide, kHelpGuideStart)) == 1)
        return guide;
    return {};
}

std::string ReadHelpPath(const std::string& programFolder) {
    const std::string def = text::PathJoin(programFolder, kHelpFileName);
    try {
        return ReadAppOrBrand(kValueHelpPath,
                              [&](KivRegistry& r) { return r.ReadString(kValueHelpPath, def); });
    } catch (const std::exception&) {
        return def;
    }
}

int ReadHelpType() {
    try {
        return ReadAppOrBrand(kValueHelpType,
                              [](KivRegistry& r) { return r.ReadInteger(kValueHelpType, 0); });
    } catch (const std::exception&) {
        return 0;
    }
}

bool ShowHelp(CHelpViewer& viewer, const std::string& topic) {
    // Checked first so that missing help costs neither a registry read nor a connection test.
    if (AvailableHelp(viewer.HelpFile()).empty())
        return false;
    const int type = ReadHelpType();
    std::string shown = topic;
    // The connection is tested for type 2 alone; any other nonzero type keeps the topic without a
    // test.
    if (type == 0 || (type == 2 && !TestConnection(kOnlineHelpAddress)))
        shown.clear();
    return viewer.Show(shown);
}

} // namespace appshell

bool CHelpViewer::Show(const std::string& topic) {
    const std::string help = appshell::AvailableHelp(helpFile_);
    if (help.empty())
        return false;
    return appshell::OpenWithDesktop(appshell::HelpTargetUrl(help, topic));
}
