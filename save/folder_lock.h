// SPDX-License-Identifier: GPL-3.0-or-later
// One game per save folder: a lock on a file inside it, held while the game
// runs. The kernel lets go of it when the process ends, however it ends, so
// a game that died never keeps the next one out. And whether the folder
// takes a save at all, known at start rather than at the first autosave.
#pragma once

#include <string>

enum class FolderLock {
    Held,      // by this process, until unlock_save_folder
    Taken,     // by another process running on the folder
    Unlocked,  // no lock can be had here (no folder can be made, or the
               // file system has no locks): the game runs without one
};
FolderLock lock_save_folder();
void unlock_save_folder();

// Makes the save folder when missing and writes a probe file in it,
// removed again. False, with the reason in *error, when either fails (a
// file where the folder should be, no permission, a full disk).
bool save_folder_writable(std::string* error);
