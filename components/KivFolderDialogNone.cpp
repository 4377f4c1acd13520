// Built without a widget toolkit: there is no dialog to show.
#include "components/KivShell.h"

namespace KIVUTILS {
bool RealFolderDialog(const std::string&, std::string&, KivSelDirSet, void*) {
    return false;
}
} // namespace KIVUTILS
