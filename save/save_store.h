// Whole files in and out of the save folder. Writing goes through flushed
// temporaries and renames, so that a crash or a power cut at any moment
// leaves each file either as it was or as it was meant to be, never torn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FileImage {
    std::string path;
    std::vector<uint8_t> bytes;
};

enum class FileRead { Read, Missing, Unreadable };

// Reads the whole file into bytes. Unreadable (with the reason in error)
// when something is at the path but cannot be read as a file.
FileRead read_whole_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Creates the folder (and makes its name durable) when it does not exist.
bool make_folder(const std::string& folder, std::string& error);

// Writes every file to a temporary beside it and flushes them all before
// the first is renamed over its file; then flushes the folder. When any
// temporary cannot be written, nothing is renamed and the temporaries are
// removed. The files must all lie in folder.
bool replace_files(const std::string& folder, const std::vector<FileImage>& files, std::string& error);

// Creates a folder that did not exist, named prefix or prefix-2, -3, ...,
// and writes the files (given by name only) into it, flushed. created is
// the folder's path.
bool write_new_folder(const std::string& prefix, const std::vector<FileImage>& files, std::string& created,
                      std::string& error);
