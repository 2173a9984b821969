#include "save/save_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
const char* const TEMPORARY_SUFFIX = ".tmp";

std::string reason(const std::string& path) { return path + ": " + std::strerror(errno); }

std::string parent_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A rename or a new name is only on disk once its folder is flushed too.
bool sync_folder(const std::string& folder, std::string& error) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = reason(folder);
        return false;
    }
    bool synced = fsync(fd) == 0;
    if (!synced) error = reason(folder);
    close(fd);
    return synced;
}

// Writes and flushes one file; on failure removes what it created.
bool write_synced_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = reason(path);
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else ok = false;
    }
    if (ok) {
        int synced;
        do synced = fsync(fd);
        while (synced != 0 && errno == EINTR);
        ok = synced == 0;
    }
    if (!ok) error = reason(path);
    if (close(fd) != 0 && ok) {
        ok = false;
        error = reason(path);
    }
    if (!ok) unlink(path.c_str());
    return ok;
}

void remove_files(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) unlink(path.c_str());
}
}  // namespace

FileRead read_whole_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileRead::Missing;
        error = std::strerror(errno);
        return FileRead::Unreadable;
    }
    uint8_t block[4096];
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n > 0) {
            bytes.insert(bytes.end(), block, block + n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = std::strerror(errno);
            close(fd);
            bytes.clear();
            return FileRead::Unreadable;
        }
    }
    close(fd);
    return FileRead::Read;
}

bool make_folder(const std::string& folder, std::string& error) {
    if (mkdir(folder.c_str(), 0777) == 0) return sync_folder(parent_of(folder), error);
    if (errno == EEXIST) return true;  // a file in its place shows up when the first file is written
    error = reason(folder);
    return false;
}

bool replace_files(const std::string& folder, const std::vector<FileImage>& files, std::string& error) {
    std::vector<std::string> temporaries;
    for (const FileImage& file : files) {
        std::string temporary = file.path + TEMPORARY_SUFFIX;
        if (!write_synced_file(temporary, file.bytes, error)) {
            remove_files(temporaries);
            return false;
        }
        temporaries.push_back(temporary);
    }
    // A folder standing where a file should go would stop the renames half
    // way, leaving a set of old and new files; it is found before any rename.
    for (const FileImage& file : files) {
        struct stat status;
        if (lstat(file.path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            error = file.path + ": " + std::strerror(EISDIR);
            remove_files(temporaries);
            return false;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
            error = reason(files[i].path);
            remove_files(std::vector<std::string>(temporaries.begin() + static_cast<long>(i), temporaries.end()));
            return false;
        }
    }
    return sync_folder(folder, error);
}

bool write_new_folder(const std::string& prefix, const std::vector<FileImage>& files, std::string& created,
                      std::string& error) {
    created = prefix;
    for (int attempt = 2; mkdir(created.c_str(), 0777) != 0; ++attempt) {
        if (errno != EEXIST || attempt > 1000) {
            error = reason(created);
            return false;
        }
        created = prefix + "-" + std::to_string(attempt);
    }
    for (const FileImage& file : files)
        if (!write_synced_file(created + "/" + file.path, file.bytes, error)) return false;
    return sync_folder(created, error) && sync_folder(parent_of(created), error);
}
