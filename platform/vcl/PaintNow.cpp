#include "platform/vcl/PaintNow.h"

#include <set>

namespace vcl {
namespace {
// UI-thread only, like painting itself; an entry lives only while its paint runs.
std::set<const TControl*>& Requested() {
    static auto* requested = new std::set<const TControl*>;
    return *requested;
}
} // namespace

bool PaintNow(TControl* control) {
    if (!control || !control->Visible())
        return false;
    const bool outer = Requested().insert(control).second;
    control->Repaint();
    if (outer)
        Requested().erase(control);
    return true;
}

bool PaintNowRequested(const TControl* control) {
    return Requested().count(control) != 0;
}

} // namespace vcl
