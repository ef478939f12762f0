/*
 * Finds a per-user folder for lock files and holds one exclusive, non-blocking flock on a named
 * file in it. user_runtime_folder prefers XDG_RUNTIME_DIR and otherwise vets a folder under the
 * temporary directory before use. try_acquire builds the lock path from that folder and keeps the
 * open descriptor as the held lock until release or the destructor drops it; the lock file itself
 * stays in place.
 */
#include "platform/files/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform::files {

std::string fallback_runtime_folder() {
    const char* temporary = std::getenv("TMPDIR");
    const std::string base = temporary && *temporary ? temporary : "/tmp";
    return base + "/retail-" + std::to_string(::getuid());
}

std::string user_runtime_folder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat info{};
        if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) return runtime;
    }
    const std::string folder = fallback_runtime_folder();
    ::mkdir(folder.c_str(), 0700);
    // In a shared temporary folder anybody may have made it first.
    struct stat info{};
    // lstat rather than stat, so a link with the folder's name fails the folder test instead of
    // being followed; mkdir's result is ignored above because a folder that already exists is
    // judged here.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return {};
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return {};
    return folder;
}

InstanceLock::~InstanceLock() { release(); }

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool InstanceLock::try_acquire(const std::string& name) {
    // A second call while held returns true without opening another descriptor, and
    // folder_refused_ keeps the value from the attempt that took the lock.
    if (held()) return true;
    const std::string folder = user_runtime_folder();
    folder_refused_ = folder.empty();
    if (folder_refused_) return false;
    const std::string path = folder + "/" + name + ".lock";
    // Close-on-exec: a successor started by this process must not inherit it.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // With LOCK_NB a lock held elsewhere fails at once; closing the descriptor leaves nothing of
    // this attempt open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void InstanceLock::release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

} // namespace platform::files
