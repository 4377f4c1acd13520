/*
 * Opens or creates a lock file and tries for an exclusive flock without waiting, then keeps the
 * descriptor until destruction. The constructor reports no failure itself: a caller reads from the
 * object whether the lock is held here, held elsewhere or could not be made.
 */
#include "app/main/ApplicationMutex.h"

#include "platform/registry/Registry.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

std::string TApplicationMutex::LockPath(const std::string& name) {
    return (std::filesystem::path(registry::StoreFolder()) / (name + ".lock")).string();
}

TApplicationMutex::TApplicationMutex(const std::string& name) : path_(LockPath(name)) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    // LOCK_NB makes a taken lock return at once with EWOULDBLOCK, and errno is read before close,
    // which may change it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            heldElsewhere_ = true;
        else
            error_ = errno;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

TApplicationMutex::~TApplicationMutex() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}
