// The second help launcher, with a help type that can ask for the online help's connection.
#pragma once

#include <string>

namespace KivHelp {

// 0: the file alone; any other value: the file with the topic; 2 also tests the connection to
// the online help and shows the page "::/NoConnection.htm" when there is none.
enum KivHelpType : int { khtFile = 0, khtTopic = 1, khtOnline = 2 };

void Initialize(const std::string& path, int helpType);
// Forgets the help it opened before (the desktop's viewer is not ours to close).
void Deinitialize();
// Answers whether the desktop took the request.
bool Show(const std::string& topic);
std::string GetPath();

} // namespace KivHelp
