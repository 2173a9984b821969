// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/game_state.h"
#include "save/save_store.h"

namespace {
const char* const LOCK_FILE = "lock";
const char* const PROBE_FILE = "probe";
}  // namespace

// flock, not fcntl locks: those are the process's, so a second hold taken
// by the same process (a test) would succeed and closing any descriptor of
// the file would drop them.
FolderLock lock_save_folder() {
    std::string folder = game.session.save_folder;
    std::string error;
    if (!make_folder(folder, error)) return FolderLock::Unlocked;
    std::string path = folder + "/" + LOCK_FILE;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A folder the player may read but not write: the lock file may still be there to hold.
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FolderLock::Unlocked;
    int locked;
    do locked = flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        bool taken = errno == EWOULDBLOCK;
        close(fd);
        return taken ? FolderLock::Taken : FolderLock::Unlocked;
    }
    game.session.save_lock = fd;
    return FolderLock::Held;
}

void unlock_save_folder() {
    if (game.session.save_lock < 0) return;
    close(game.session.save_lock);
    game.session.save_lock = -1;
}

bool save_folder_writable(std::string* error) {
    if (!make_folder(game.session.save_folder, *error)) return false;
    const std::string path = game.session.save_folder + "/" + PROBE_FILE;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool written = fd >= 0 && write(fd, "", 1) == 1;
    if (!written) *error = path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    unlink(path.c_str());
    return written;
}
