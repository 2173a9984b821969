// SPDX-License-Identifier: GPL-3.0-or-later
// Whole files in and out of the save folder, and a set of them committed
// whole: after a commit, whatever moment the process died or the machine
// lost power, the next start finds either the whole set the folder held
// before or the whole new one, never a mix; the set a commit replaced is
// kept in the backup folder inside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FileImage {
    std::string name;  // within its folder
    std::vector<uint8_t> bytes;
};

enum class FileRead { Read, Missing, Unreadable };

// Reads the whole file into bytes, or its first most bytes: a file from
// outside may be endless (/dev/zero) or huge, and a caller that knows how
// large a good one can be reads one byte past that to tell. Unreadable
// (with the reason in error) when something is at the path but cannot be
// read as a file.
FileRead read_whole_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                         size_t most = SIZE_MAX);

// Creates the folder (and makes its name durable) when it does not exist;
// false when something else stands in its place.
bool make_folder(const std::string& folder, std::string& error);

// Writes one file whole or not at all: a flushed temporary beside it,
// renamed over it, the folder flushed. For a file outside the save set
// (the settings); on failure the file is as it was.
bool replace_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// Inside the save folder: the set the last commit replaced.
extern const char* const BACKUP_FOLDER;

// Writes files as the folder's set. keep_backup: the set now in the folder
// is whole and becomes the backup. False with the reason when the new set
// was not committed (the folder then holds what it held) or was committed
// but not yet put in place (the next commit or start does that).
bool commit_files(const std::string& folder, const std::vector<FileImage>& files, bool keep_backup, std::string& error);

enum class Recovery {
    Clean,      // no commit was under way
    Finished,   // a commit the process died in is now in place
    Abandoned,  // its journal does not match the disk and was dropped: the set may be a mix
    Stuck,      // it could not be finished; its journal stays for the next try: the set may be a mix
};
// At start, before the set named names is read: finishes a commit that was
// interrupted, and removes the temporaries of one that never committed.
// reason says why it was Abandoned or Stuck.
Recovery finish_interrupted_commit(const std::string& folder, const std::vector<std::string>& names,
                                   std::string& reason);

// The journal of a commit: the new set, file by file, and whether the set
// it replaces is to be kept as the backup.
struct JournalEntry {
    std::string name;
    uint64_t size = 0;
    uint64_t digest = 0;
};
struct Journal {
    bool keep_backup = false;
    std::vector<JournalEntry> entries;
};
std::vector<uint8_t> encode_journal(const Journal& journal);
// False for anything encode_journal would not have written.
bool decode_journal(const std::vector<uint8_t>& bytes, Journal& journal);
uint64_t file_digest(const std::vector<uint8_t>& bytes);

// The moment as a name's part, sorting as time goes: 20261218T073519Z.
std::string utc_stamp(int64_t seconds);

// Creates a folder that did not exist, named prefix or prefix-2, -3, ...,
// and writes the files into it, flushed. created is the folder's path.
bool write_new_folder(const std::string& prefix, const std::vector<FileImage>& files, std::string& created,
                      std::string& error);
