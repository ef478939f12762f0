// One running copy of a program per user: an exclusive advisory lock
// (flock) on a file in the user's runtime folder, in place of a named event.
// Taking it is one atomic step, so of two copies started together exactly
// one holds it; it goes with the process, also when the process dies.
#pragma once

#include <string>

namespace platform::files {

// The user's runtime folder: XDG_RUNTIME_DIR when it is set and is a folder,
// else fallback_runtime_folder(), made with mode 0700. A fallback folder
// that is not a real folder of this user's own (a link, or owned by someone
// else, who could create or hold the lock in it) is refused: "" then. One
// of the user's own that others may enter is closed to them first.
std::string user_runtime_folder();
// retail-<uid> in the temporary folder (TMPDIR, else /tmp).
std::string fallback_runtime_folder();

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock on user_runtime_folder() + "/" + name + ".lock" without
    // waiting; false when another holder has it (or the file cannot be made,
    // or the runtime folder was refused: folder_refused()).
    bool try_acquire(const std::string& name);
    bool folder_refused() const { return folder_refused_; }
    bool held() const { return fd_ >= 0; }
    // Lets the lock go (a program that starts its successor does this first).
    void release();

private:
    int fd_ = -1;
    bool folder_refused_ = false;
};

} // namespace platform::files
