// SPDX-License-Identifier: GPL-3.0-or-later
// Index:
//   [SECTION] Steps a test can stop the process at
//   [SECTION] Files
//   [SECTION] The journal
//   [SECTION] Putting a committed set in place
//   [SECTION] Recovery at start
//   [SECTION] Committing
//   [SECTION] Copies aside
//
// A commit, and why the next start sees one whole set whatever moment it
// stops at:
//   1. Every new file is written to NAME.tmp and flushed, then the folder is
//      flushed so their names are on disk too. Dying here leaves the old
//      set untouched; the start after removes the temporaries.
//   2. The journal (the names, sizes and digests of the new files, and
//      whether to keep the old set as the backup) is written to
//      journal.tmp, flushed and renamed to journal, and the folder flushed.
//      That rename is the commit: a journal on disk means every temporary
//      it names is whole on disk, so the set can always be put in place.
//   3. With the journal there: the old set is linked (or copied) into
//      backup/, file by file, each through a temporary and a rename, and
//      backup/ flushed; then each NAME.tmp is renamed over NAME and the
//      folder flushed; then the journal is removed and the folder flushed.
//      Dying anywhere in 3 leaves a journal, and the next start (or the
//      next commit) does 3 again from where it can: while every temporary
//      is still there no file of the old set has been replaced, so the
//      backup is made again from it; once one temporary is gone the backup
//      was whole before it went, and only the renames are left to do.
//   Before 3 is taken up again, every file the journal names (as its
//   temporary, or already renamed) is checked against its size and digest;
//   a journal that does not match the disk cannot come from this sequence
//   (the disk lost data it said was flushed, or a hand changed the folder),
//   so it is dropped and the set is read as possibly mixed.
#include "save/save_store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "save/bytes.h"

const char* const BACKUP_FOLDER = "backup";

namespace {
const char* const TEMPORARY_SUFFIX = ".tmp";
const char* const JOURNAL_NAME = "journal";

// ---------------------------------------------------------------------------
// [SECTION] Steps a test can stop the process at

// Every change a commit or a recovery makes on disk is one step, counted
// from 1. BRASSHOLD_SAVE_KILL_STEP=N kills the process (SIGKILL, nothing
// cleaned up, as a crash or a power cut would leave it) just before the
// Nth step of whichever commit or recovery reaches it first. Only the
// developer's build has the hook (BRASSHOLD_TEST_HOOKS): an installed game
// must not die on a stray variable.
struct Steps {
    int taken = 0;
};

#ifdef BRASSHOLD_TEST_HOOKS
void step(Steps& steps, const char* what, const std::string& path) {
    ++steps.taken;
    const char* kill_at = std::getenv("BRASSHOLD_SAVE_KILL_STEP");
    if (!kill_at || std::atoi(kill_at) != steps.taken) return;
    std::fprintf(stderr, "brasshold: killed before save step %d: %s %s\n", steps.taken, what, path.c_str());
    raise(SIGKILL);
}
#else
void step(Steps&, const char*, const std::string&) {}
#endif

// ---------------------------------------------------------------------------
// [SECTION] Files

std::string reason(const std::string& path) { return path + ": " + std::strerror(errno); }

std::string in(const std::string& folder, const std::string& name) { return folder + "/" + name; }

std::string parent_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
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

// Writes and flushes one new file; on failure removes what it created.
bool write_synced_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error,
                       Steps* steps = nullptr) {
    if (steps) step(*steps, "write", path);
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
        if (steps) step(*steps, "flush", path);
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

std::string temporary_of(const std::string& path) { return path + TEMPORARY_SUFFIX; }

void remove_files(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) unlink(path.c_str());
}
}  // namespace

FileRead read_whole_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, size_t most) {
    bytes.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileRead::Missing;
        error = std::strerror(errno);
        return FileRead::Unreadable;
    }
    uint8_t block[4096];
    while (bytes.size() < most) {
        ssize_t n = read(fd, block, std::min(sizeof block, most - bytes.size()));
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

bool replace_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    const std::string temporary = temporary_of(path);
    if (!write_synced_file(temporary, bytes, error)) return false;
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = reason(path);
        unlink(temporary.c_str());
        return false;
    }
    return sync_folder(parent_of(path), error);
}

bool make_folder(const std::string& folder, std::string& error) {
    if (mkdir(folder.c_str(), 0777) == 0) return sync_folder(parent_of(folder), error);
    struct stat status;
    if (errno == EEXIST && stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return true;
    if (errno == EEXIST) errno = ENOTDIR;
    error = reason(folder);
    return false;
}

namespace {
// ---------------------------------------------------------------------------
// [SECTION] The journal
//
//   brasshold save journal 1
//   backup yes|no
//   NAME SIZE DIGEST        one line a file, DIGEST 16 lowercase hex digits

const char* const JOURNAL_HEADER = "brasshold save journal 1";
constexpr size_t LONGEST_NAME = 64;
constexpr size_t MOST_ENTRIES = 64;

bool plain_name(const std::string& name) {
    if (name.empty() || name.size() > LONGEST_NAME || name[0] == '.') return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

// Decimal without a sign or a leading zero, below 10^19 so it fits.
bool parse_size(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 19 || (text[0] == '0' && text.size() > 1)) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

bool parse_digest(const std::string& text, uint64_t& value) {
    if (text.size() != 16) return false;
    value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return true;
}

// A journal may name fewer files than the set has now: a commit left
// unfinished by a build whose set was smaller is still finished. It never
// names a file outside the set, nor one twice.
bool names_within(const Journal& journal, const std::vector<std::string>& names) {
    std::vector<std::string> seen;
    for (const JournalEntry& entry : journal.entries) {
        if (std::find(names.begin(), names.end(), entry.name) == names.end()) return false;
        if (std::find(seen.begin(), seen.end(), entry.name) != seen.end()) return false;
        seen.push_back(entry.name);
    }
    return true;
}

}  // namespace

std::vector<uint8_t> encode_journal(const Journal& journal) {
    std::string text = std::string(JOURNAL_HEADER) + "\nbackup " + (journal.keep_backup ? "yes" : "no") + "\n";
    for (const JournalEntry& entry : journal.entries) {
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, " %" PRIu64 " %016" PRIx64 "\n", entry.size, entry.digest);
        text += entry.name + numbers;
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool decode_journal(const std::vector<uint8_t>& bytes, Journal& journal) {
    journal = Journal{};
    std::vector<std::string> lines(1);
    for (uint8_t byte : bytes) {
        if (byte == '\n') lines.emplace_back();
        else lines.back() += static_cast<char>(byte);
    }
    // Every line ends with a newline: the last piece is empty.
    if (!lines.back().empty() || lines.size() < 4 || lines.size() - 3 > MOST_ENTRIES) return false;
    lines.pop_back();
    if (lines[0] != JOURNAL_HEADER) return false;
    if (lines[1] == "backup yes") journal.keep_backup = true;
    else if (lines[1] != "backup no") return false;
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::string::size_type first = line.find(' ');
        std::string::size_type second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos) return false;
        JournalEntry entry;
        entry.name = line.substr(0, first);
        if (!plain_name(entry.name) || !parse_size(line.substr(first + 1, second - first - 1), entry.size) ||
            !parse_digest(line.substr(second + 1), entry.digest))
            return false;
        journal.entries.push_back(entry);
    }
    return true;
}

// 64-bit FNV-1a: not against a hand that means harm, against a file that is
// not the one the journal was written for.
uint64_t file_digest(const std::vector<uint8_t>& bytes) { return fnv1a_64(bytes.data(), bytes.size()); }

namespace {
// ---------------------------------------------------------------------------
// [SECTION] Putting a committed set in place

// The set in the folder into backup/, file by file: a hard link where the
// file system has them (nothing copied, nothing to flush but the folder),
// a flushed copy where it does not.
bool back_up(Steps& steps, const std::string& folder, const Journal& journal, std::string& error) {
    std::string backup = in(folder, BACKUP_FOLDER);
    for (const JournalEntry& entry : journal.entries) {
        std::string current = in(folder, entry.name);
        std::string kept = in(backup, entry.name);
        std::string temporary = temporary_of(kept);
        if (!exists(current)) {
            // Taken away from under the game: the backup goes without it
            // rather than keep that file of an older set beside this one's.
            step(steps, "remove", kept);
            if (unlink(kept.c_str()) != 0 && errno != ENOENT) {
                error = reason(kept);
                return false;
            }
            continue;
        }
        // Kept already, by a try that got this far: renaming a second link
        // over the first would do nothing and leave the temporary behind.
        if (same_file(current, kept)) continue;
        step(steps, "link", temporary);
        unlink(temporary.c_str());
        if (link(current.c_str(), temporary.c_str()) != 0) {
            std::vector<uint8_t> bytes;
            std::string why;
            if (read_whole_file(current, bytes, why) != FileRead::Read) {
                error = current + ": " + why;
                return false;
            }
            if (!write_synced_file(temporary, bytes, error, &steps)) return false;
        }
        step(steps, "rename", kept);
        if (rename(temporary.c_str(), kept.c_str()) != 0) {
            error = reason(kept);
            return false;
        }
    }
    step(steps, "flush", backup);
    return sync_folder(backup, error);
}

bool put_in_place(Steps& steps, const std::string& folder, const Journal& journal, std::string& error) {
    bool renaming_begun = false;
    for (const JournalEntry& entry : journal.entries)
        renaming_begun = renaming_begun || !exists(temporary_of(in(folder, entry.name)));
    if (journal.keep_backup && !renaming_begun && !back_up(steps, folder, journal, error)) return false;
    for (const JournalEntry& entry : journal.entries) {
        std::string path = in(folder, entry.name);
        if (!exists(temporary_of(path))) continue;
        step(steps, "rename", path);
        if (rename(temporary_of(path).c_str(), path.c_str()) != 0) {
            error = reason(path);
            return false;
        }
    }
    step(steps, "flush", folder);
    if (!sync_folder(folder, error)) return false;
    std::string journal_path = in(folder, JOURNAL_NAME);
    step(steps, "remove", journal_path);
    if (unlink(journal_path.c_str()) != 0) {
        error = reason(journal_path);
        return false;
    }
    // The next commit writes temporaries of the same names: this journal
    // must be gone for good first, or a power cut could pair it with them.
    step(steps, "flush", folder);
    return sync_folder(folder, error);
}

// ---------------------------------------------------------------------------
// [SECTION] Recovery at start

void remove_if_there(Steps& steps, const std::string& path) {
    if (!exists(path)) return;
    step(steps, "remove", path);
    unlink(path.c_str());
}

// Temporaries no journal names: a commit that never happened.
void remove_leftovers(Steps& steps, const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        remove_if_there(steps, temporary_of(in(folder, name)));
        remove_if_there(steps, temporary_of(in(in(folder, BACKUP_FOLDER), name)));
    }
    remove_if_there(steps, temporary_of(in(folder, JOURNAL_NAME)));
}

// Why the journal cannot be carried out, or "" when it can.
std::string journal_mismatch(const std::string& folder, const Journal& journal) {
    for (const JournalEntry& entry : journal.entries) {
        std::string path = in(folder, entry.name);
        if (exists(temporary_of(path))) path = temporary_of(path);
        std::vector<uint8_t> bytes;
        std::string why;
        if (read_whole_file(path, bytes, why) != FileRead::Read) return path + " named by the journal cannot be read";
        if (bytes.size() != entry.size || !checksum_matches(entry.digest, file_digest(bytes)))
            return path + " is not the file the journal names";
    }
    return "";
}

Recovery recover(Steps& steps, const std::string& folder, const std::vector<std::string>& names, std::string& why) {
    std::string journal_path = in(folder, JOURNAL_NAME);
    std::vector<uint8_t> bytes;
    std::string error;
    FileRead read = read_whole_file(journal_path, bytes, error);
    if (read == FileRead::Missing) {
        remove_leftovers(steps, folder, names);
        return Recovery::Clean;
    }
    if (read == FileRead::Unreadable) {
        why = "the journal of the last save cannot be read: " + error;
        return Recovery::Stuck;
    }
    Journal journal;
    if (!decode_journal(bytes, journal)) why = "the journal of the last save is damaged";
    else if (!names_within(journal, names)) why = "the journal of the last save names other files";
    else why = journal_mismatch(folder, journal);
    if (!why.empty()) {
        remove_leftovers(steps, folder, names);
        step(steps, "remove", journal_path);
        unlink(journal_path.c_str());
        sync_folder(folder, error);
        return Recovery::Abandoned;
    }
    if (!put_in_place(steps, folder, journal, error)) {
        why = "the last save could not be put in place: " + error;
        return Recovery::Stuck;
    }
    return Recovery::Finished;
}

}  // namespace

Recovery finish_interrupted_commit(const std::string& folder, const std::vector<std::string>& names,
                                   std::string& reason) {
    Steps steps;
    return recover(steps, folder, names, reason);
}

// ---------------------------------------------------------------------------
// [SECTION] Committing

bool commit_files(const std::string& folder, const std::vector<FileImage>& files, bool keep_backup,
                  std::string& error) {
    Steps steps;
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const FileImage& file : files) names.push_back(file.name);
    // A commit the last one left unfinished goes first: its journal names
    // the temporaries this one is about to write over.
    if (exists(in(folder, JOURNAL_NAME))) {
        std::string why;
        Recovery last = recover(steps, folder, names, why);
        if (last == Recovery::Stuck) {
            error = why;
            return false;
        }
        // The set in the folder may be a mix: not one to keep.
        if (last == Recovery::Abandoned) keep_backup = false;
    }

    Journal journal;
    journal.keep_backup = keep_backup;
    std::vector<std::string> written;
    for (const FileImage& file : files) {
        std::string temporary = temporary_of(in(folder, file.name));
        if (!write_synced_file(temporary, file.bytes, error, &steps)) {
            remove_files(written);
            return false;
        }
        written.push_back(temporary);
        journal.entries.push_back({file.name, file.bytes.size(), file_digest(file.bytes)});
    }
    // A folder standing where a file should go would stop the renames half
    // way: it is found before anything is committed.
    for (const FileImage& file : files) {
        struct stat status;
        std::string path = in(folder, file.name);
        if (lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            error = path + ": " + std::strerror(EISDIR);
            remove_files(written);
            return false;
        }
    }
    if (keep_backup && !make_folder(in(folder, BACKUP_FOLDER), error)) {
        remove_files(written);
        return false;
    }
    step(steps, "flush", folder);
    if (!sync_folder(folder, error)) {
        remove_files(written);
        return false;
    }
    std::string journal_path = in(folder, JOURNAL_NAME);
    if (!write_synced_file(temporary_of(journal_path), encode_journal(journal), error, &steps)) {
        remove_files(written);
        return false;
    }
    step(steps, "rename", journal_path);
    if (rename(temporary_of(journal_path).c_str(), journal_path.c_str()) != 0) {
        error = reason(journal_path);
        written.push_back(temporary_of(journal_path));
        remove_files(written);
        return false;
    }
    step(steps, "flush", folder);
    // From here the set is committed: what fails now is finished later.
    return sync_folder(folder, error) && put_in_place(steps, folder, journal, error);
}

// ---------------------------------------------------------------------------
// [SECTION] Copies aside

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
        if (!write_synced_file(in(created, file.name), file.bytes, error)) return false;
    return sync_folder(created, error) && sync_folder(parent_of(created), error);
}

std::string utc_stamp(int64_t seconds) {
    const std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm utc;
    gmtime_r(&moment, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}
