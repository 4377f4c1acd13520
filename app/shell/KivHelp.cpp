/*
 * Keeps one help path and type for the whole program and opens that help through the appshell
 * functions, choosing the topic by type.
 */
#include "app/shell/KivHelp.h"

#include "app/shell/AppKeys.h"
#include "app/shell/HelpViewer.h"
#include "components/KivShell.h"

namespace KivHelp {

namespace {
std::string g_path;
int g_type = khtFile;
} // namespace

void Initialize(const std::string& path, int helpType) {
    g_path = path;
    g_type = helpType;
}

void Deinitialize() {}

bool Show(const std::string& topic) {
    Deinitialize();
    const std::string help = appshell::AvailableHelp(g_path);
    if (help.empty())
        return false;
    std::string ref;
    // Tested before the topic is looked at, so without a connection the notice page replaces any
    // topic asked for.
    if (g_type == khtOnline && !appshell::TestConnection(appshell::kOnlineHelpAddress))
        ref = "::/NoConnection.htm";
    else if (!topic.empty() && g_type != khtFile)
        ref = "::" + topic;
    return appshell::OpenWithDesktop(appshell::HelpTargetUrl(help, ref));
}

std::string GetPath() {
    return g_path;
}

} // namespace KivHelp
