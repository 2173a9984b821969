// SPDX-License-Identifier: GPL-3.0-or-later
// The seven save files: what they hold, and the game loaded from them and
// saved to them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coins/registry.h"
#include "core/game_state.h"
#include "save/save_store.h"

constexpr int SAVE_FILE_COUNT = 7;
constexpr uint32_t COIN_RECORD_SIZE = 56;
// The most coins a saved field may hold: about four times the fullest field
// measured (516 coins, the help wall up through 20 minutes of a shower of a
// million and automatic dropping; BENCHMARKS.md). A
// saved count beyond it is no field the game played: the set is damaged,
// and restoring it would make the physics world grow without bound.
constexpr int32_t SAVED_COINS_MAX = 2000;
// The largest file of a save set: the coin file of the fullest field.
constexpr uint32_t SAVE_FILE_BYTES_MAX = 4 + COIN_RECORD_SIZE * SAVED_COINS_MAX;
// How much of a file of the set (the statistics' too) is ever read: one
// byte past the largest tells a file too long, and a huge or endless one
// costs no more.
constexpr uint32_t SAVE_FILE_READ_MAX = SAVE_FILE_BYTES_MAX + 1;
// In the order they are read and written.
extern const char* const SAVE_FILE_NAMES[SAVE_FILE_COUNT];

// What the seven files hold: a copy of the record's saved state and every
// coin's kind, pose and motion, apart from the record and the physics world,
// for the thread that writes them.
struct SavedCoin {
    int32_t kind = 0;
    CoinVector position = {0, 0, 0};
    CoinRotation rotation = {0, 0, 0, 1};
    CoinVector linear = {0, 0, 0};
    CoinVector angular = {0, 0, 0};
};
struct SavedGame {
    SavedState state;
    std::vector<SavedCoin> coins;  // registry order, oldest first
    // Not in the seven files: all time's statistics, stats.dat, committed
    // with them so that the figures always match the game saved.
    PlayStats all_time = {};
};

// The game as it stands, read on the game thread between two frames.
SavedGame snapshot_game();
std::vector<FileImage> encode_save_set(const SavedGame& saved);
// One file's bytes decoded over saved: the values the file can be trusted
// for replace saved's, the others stay; each fault found is added to
// faults as one sentence for the player's report.
void decode_save_file(int file, const std::vector<uint8_t>& bytes, SavedGame& saved, std::vector<std::string>& faults);

// The seven files and the statistics, as a save writes them.
std::vector<FileImage> save_set_files(const SavedGame& saved);
// Encodes the set and the statistics and commits them together to the
// folder, which is made when missing. keep_backup: the set now there is
// whole and becomes the backup.
bool write_save_set(const SavedGame& saved, const std::string& folder, bool keep_backup, std::string& error);

enum class SaveLoaded {
    NewGame,  // no set, or none that could be used: the caller starts a new game
    Saved,    // the set, or what of a damaged one could be repaired
    Backup,   // the set was damaged and the one it replaced was loaded instead
};
// Reads the set into the game record, after finishing a save the last run
// died in. A damaged set is copied aside first and reported on stderr.
SaveLoaded load_game();
// The save at exit. False with the reason (also said on stderr) when the
// set could not be written: the folder then holds what it held.
bool save_game(std::string& error);
