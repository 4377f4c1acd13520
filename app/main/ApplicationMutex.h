// The application mutex "DRAVEMONT": one running program per registry store. It is a lock
// file in the store's folder, held with flock for the life of the object, so a crashed
// program never leaves it taken.
#pragma once

#include <string>

class TApplicationMutex {
public:
    explicit TApplicationMutex(const std::string& name = "DRAVEMONT");
    ~TApplicationMutex();
    TApplicationMutex(const TApplicationMutex&) = delete;
    TApplicationMutex& operator=(const TApplicationMutex&) = delete;

    // True when this object holds the lock (no other program of the same store runs).
    bool Acquired() const { return fd_ >= 0; }
    // True when another program holds the lock; false when it is ours or could not be made.
    bool HeldElsewhere() const { return heldElsewhere_; }
    // Why the lock file could not be made or locked (an errno value), 0 when it could.
    int Error() const { return error_; }
    const std::string& Path() const { return path_; }
    // The lock file of a name in the current registry store's folder.
    static std::string LockPath(const std::string& name);

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    bool heldElsewhere_ = false;
};
