// A thread-safe list of tasks; the list holds one reference to each task it contains.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "itemview/UcpTask.h"

class UcpTaskList {
public:
    // Called after each Add, inside the list's lock.
    using AddCallback = std::function<void(UcpTaskList* list, void* data)>;

    UcpTaskList() = default;
    UcpTaskList(const UcpTaskList&) = delete;
    UcpTaskList& operator=(const UcpTaskList&) = delete;

    virtual int GetCount();
    virtual ~UcpTaskList();
    // -1 for null; otherwise the new index.
    virtual int Add(UcpTask* task);
    // The former index, -1 when absent; 0 for null.
    virtual int Remove(UcpTask* task);
    virtual void Move(int current, int newIndex);
    virtual void Clear();

    // No reference is added; null out of range.
    UcpTask* GetTask(int index);
    void Lock() { m_.lock(); }
    void Unlock() { m_.unlock(); }

    void SetAddCallback(AddCallback cb, void* data);

private:
    std::recursive_mutex m_;
    std::vector<UcpTask*> items_;
    AddCallback onAdd_;
    void* onAddData_ = nullptr;
};
