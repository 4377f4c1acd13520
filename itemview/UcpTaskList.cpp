/*
 * Keeps tasks in order under a recursive lock, taking a reference on entry and giving it back on
 * removal or clearing. The recursion lets the add callback, or a caller between Lock and Unlock,
 * use the list again on the same thread.
 */
#include "itemview/UcpTaskList.h"

#include <algorithm>

int UcpTaskList::GetCount() {
    std::lock_guard lock(m_);
    return static_cast<int>(items_.size());
}

UcpTaskList::~UcpTaskList() {
    Clear();
}

int UcpTaskList::Add(UcpTask* task) {
    if (!task)
        return -1;
    std::lock_guard lock(m_);
    task->AddRef();
    items_.push_back(task);
    // Taken before the callback runs, since the callback may change the list.
    const int index = static_cast<int>(items_.size()) - 1;
    if (onAdd_)
        onAdd_(this, onAddData_);
    return index;
}

int UcpTaskList::Remove(UcpTask* task) {
    if (!task)
        return 0;
    std::lock_guard lock(m_);
    auto it = std::find(items_.begin(), items_.end(), task);
    if (it == items_.end())
        return -1;
    const int index = static_cast<int>(it - items_.begin());
    items_.erase(it);
    // This may free the task, so a caller that still needs it must hold its own reference.
    task->Release();
    return index;
}

void UcpTaskList::Move(int current, int newIndex) {
    std::lock_guard lock(m_);
    const int n = static_cast<int>(items_.size());
    if (current < 0 || current >= n || newIndex < 0 || newIndex >= n || current == newIndex)
        return;
    UcpTask* t = items_[current];
    // newIndex counts after the removal: moving 0 to 2 in A B C gives B C A.
    items_.erase(items_.begin() + current);
    items_.insert(items_.begin() + newIndex, t);
}

void UcpTaskList::Clear() {
    std::lock_guard lock(m_);
    // Releasing may run a task's destructor; take the tasks out first.
    std::vector<UcpTask*> old;
    old.swap(items_);
    for (UcpTask* t : old)
        t->Release();
}

UcpTask* UcpTaskList::GetTask(int index) {
    std::lock_guard lock(m_);
    if (index < 0 || index >= static_cast<int>(items_.size()))
        return nullptr;
    return items_[index];
}

void UcpTaskList::SetAddCallback(AddCallback cb, void* data) {
    std::lock_guard lock(m_);
    onAdd_ = std::move(cb);
    onAddData_ = data;
}
