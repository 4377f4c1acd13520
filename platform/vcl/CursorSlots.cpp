/*
 * One mutex guards both the slot set and the load count, so when two threads register the same
 * slot, the second waits and skips its loader if the first succeeded.
 */
#include "platform/vcl/CursorSlots.h"

#include <mutex>
#include <set>

#include "platform/vcl/Forms.h"

namespace vcl {
namespace {
std::mutex g_slotMutex;
std::set<int>& SlotSet() {
    static auto* ids = new std::set<int>; // never destroyed: the cursors outlive every control
    return *ids;
}
int g_loads = 0;
} // namespace

bool RegisterCursorSlot(int id, const std::function<HCURSOR()>& loader) {
    std::lock_guard lock(g_slotMutex);
    if (SlotSet().count(id))
        return true;
    if (!loader || !Screen)
        return false;
    // The lock is held while the loader runs, so a loader must not call back into this registry:
    // std::mutex is not recursive.
    HCURSOR cursor = loader();
    ++g_loads;
    if (!cursor)
        return false;
    Screen->SetCursors(id, cursor);
    SlotSet().insert(id);
    return true;
}

bool CursorSlotRegistered(int id) {
    std::lock_guard lock(g_slotMutex);
    return SlotSet().count(id) != 0;
}

int CursorSlotLoads() {
    std::lock_guard lock(g_slotMutex);
    return g_loads;
}

} // namespace vcl
