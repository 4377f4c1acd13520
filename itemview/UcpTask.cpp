/*
 * Frees a task with its last reference and lets Run repeat Process until it answers true.
 */
#include "itemview/UcpTask.h"

int UcpTask::AddRef() {
    return ++refCount_;
}

int UcpTask::Release() {
    const int n = --refCount_;
    if (n == 0)
        delete this;
    return n;
}

bool UcpTask::Run() {
    if (Processed)
        return true;
    const bool done = Process();
    Processed = done;
    return done;
}
