// SPDX-License-Identifier: GPL-3.0-or-later
// What the game makes for a while and removes itself, and what a process
// killed meanwhile leaves behind: a scratch folder (a replay watched in the
// window, a run of brasshold-sim) in the temporary folder, and a clip's
// source and half-made file (.DATE-TIME.mp4.source, .DATE-TIME.mp4.part)
// in clips/.
//
// Each is held with flock from the moment it is named until it is removed
// or renamed, by the process using it: a scratch folder through the file
// SCRATCH_LOCK_FILE in it, a clip's files themselves (the source by the game
// and then by the maker, which inherits the hold). The kernel lets go when
// the process ends, however it ends. So one of this user's, named as the
// game names them, that no process holds is left over and removed at the
// next start; one still in use (a replay still watched, a clip still being
// made after its game ended) is left alone, and so is everything else.
#pragma once

#include <sys/types.h>

#include <string>

// Held by the process that made the scratch folder holding it.
constexpr const char* SCRATCH_LOCK_FILE = "scratch.lock";

// Creates path exclusively with mode (less the umask) and holds an
// exclusive flock on it: the descriptor (close-on-exec; closing it lets go),
// or -1 with errno set. Where the file system has no locks the file is
// made all the same, unheld, and is never taken for a leftover.
int create_held_file(const std::string& path, mode_t mode);

// Removes what no process holds: folders in temp_folder named
// brasshold-WORD-XXXXXX, real folders of this user's holding
// SCRATCH_LOCK_FILE, with all they hold; files in clip_folder named
// .DATE-TIME.mp4.part or .DATE-TIME.mp4.source, this user's own. "" skips a
// folder. What cannot be removed waits for a later start.
void remove_leftovers_in(const std::string& temp_folder, const std::string& clip_folder);

// The same in this process's temporary folder ($TMPDIR, else /tmp) and the
// player's clips/ as choose_folders finds it; no folder is made.
void remove_leftovers();
