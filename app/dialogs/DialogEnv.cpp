/*
 * Keeps the skin pointer and the replaceable opener for all dialogs. ShellOpen passes its target
 * to the function currently set, by default DesktopOpen, which sorts it into web address, existing
 * folder or refusal.
 */
#include "app/dialogs/DialogEnv.h"

#include <QDesktopServices>
#include <QUrl>

#include "components/KivShell.h"
#include "platform/text/Text.h"

namespace appdlg {
namespace {

TspSkinData* g_skin = nullptr;

bool DesktopOpen(const std::string& target) {
    if (IsWebAddress(target)) {
        std::string url = target;
        if (text::AsciiLower(url.substr(0, 4)) == "www.")
            url = "http://" + url;
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    }
    if (KIVUTILS::DirectoryExists(target))
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(target)));
    return false;
}

ShellOpenFunc& OpenFunc() {
    static ShellOpenFunc f = DesktopOpen;
    return f;
}

} // namespace

void SetSkinData(TspSkinData* skin) {
    g_skin = skin;
}

TspSkinData* SkinData() {
    return g_skin;
}

ShellOpenFunc SetShellOpen(ShellOpenFunc open) {
    ShellOpenFunc old = OpenFunc();
    OpenFunc() = open ? std::move(open) : ShellOpenFunc(DesktopOpen);
    return old;
}

bool ShellOpen(const std::string& target) {
    return OpenFunc()(target);
}

bool IsWebAddress(const std::string& target) {
    const std::string lower = text::AsciiLower(target);
    for (const char* prefix : {"http://", "https://", "www.", "mailto:"})
        if (lower.rfind(prefix, 0) == 0 && lower.size() > std::char_traits<char>::length(prefix))
            return true;
    return false;
}

} // namespace appdlg
