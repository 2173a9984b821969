// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <vector>

#include "core/folders.h"

namespace {

// make_scratch_folder's names, and the clip's two files beside it.
const std::regex SCRATCH_NAME("brasshold-[a-z]+-[A-Za-z0-9]{6}");
const std::regex CLIP_FILE_NAME("\\.[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.mp4\\.(part|source)");

// Whether name in folder is still the file open as fd: the one who made it
// removes it while holding it, so a hold taken on a file removed meanwhile
// proves nothing.
bool still_named(int fd, int folder, const char* name) {
    struct stat open_file, named;
    return fstat(fd, &open_file) == 0 && fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// The file name in folder held here, when it is a regular file of this
// user's that no process holds: the descriptor, else -1.
int hold_unheld(int folder, const char* name) {
    const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && still_named(fd, folder, name))
        return fd;
    close(fd);
    return -1;
}

std::vector<std::string> names_in(DIR* folder, const std::regex& pattern) {
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder))
        if (std::regex_match(entry->d_name, pattern)) names.push_back(entry->d_name);
    return names;
}

void remove_unheld_scratch_folders(const std::string& temp_folder) {
    DIR* temp = opendir(temp_folder.c_str());
    if (!temp) return;
    for (const std::string& name : names_in(temp, SCRATCH_NAME)) {
        // Not through a symbolic link, nor into another's folder.
        const int folder = openat(dirfd(temp), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) continue;
        struct stat info;
        const int hold =
            fstat(folder, &info) == 0 && info.st_uid == geteuid() ? hold_unheld(folder, SCRATCH_LOCK_FILE) : -1;
        if (hold >= 0) {
            std::error_code error;
            std::filesystem::remove_all(std::filesystem::path(temp_folder) / name, error);
            close(hold);
        }
        close(folder);
    }
    closedir(temp);
}

void remove_unheld_clip_files(const std::string& clip_folder) {
    DIR* clips = opendir(clip_folder.c_str());
    if (!clips) return;
    for (const std::string& name : names_in(clips, CLIP_FILE_NAME)) {
        const int hold = hold_unheld(dirfd(clips), name.c_str());
        if (hold < 0) continue;
        unlinkat(dirfd(clips), name.c_str(), 0);
        close(hold);
    }
    closedir(clips);
}

}  // namespace

int create_held_file(const std::string& path, mode_t mode) {
    // A start's clean-up may take the file for a leftover in the instant
    // between its making and its hold: then it is made again.
    for (int tries = 0; tries < 3; ++tries) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) return -1;
        int locked;
        do locked = flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0 || still_named(fd, AT_FDCWD, path.c_str())) return fd;
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

void remove_leftovers_in(const std::string& temp_folder, const std::string& clip_folder) {
    if (!temp_folder.empty()) remove_unheld_scratch_folders(temp_folder);
    if (!clip_folder.empty()) remove_unheld_clip_files(clip_folder);
}

void remove_leftovers() {
    std::error_code error;
    const std::string temp_folder = std::filesystem::temp_directory_path(error).string();
    const GameFolders folders = choose_folders(facts_of_this_process());
    remove_leftovers_in(error ? "" : temp_folder, folders.data.empty() ? "" : folders.clips);
}
