// SPDX-License-Identifier: GPL-3.0-or-later
// stats.dat: the player's all-time statistics, in the save folder
// (game.session.save_folder, savedata/) beside the seven files. Committed with them
// (save/save_files.cpp: write_save_set), but read apart from them, so that
// a damaged one costs the figures only and a new game keeps them.
//
// Layout, little-endian, 156 bytes:
//   offset   0  4 bytes   "BHST"
//   offset   4  uint32    version, 1
//   offset   8  18 uint64 the figures in PlayStats order (core/game_state.h):
//                         inserted_count, won_coins, won_value, lost_coins,
//                         side_total, spins, hits[0..7], showers,
//                         shower_coins, biggest_award, ticks
//   offset 152  uint32    FNV-1a (32-bit) of bytes 0..151
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/game_state.h"

constexpr uint32_t STATS_FILE_VERSION = 1;
extern const char* const STATS_FILE_NAME;

std::vector<uint8_t> stats_file_bytes(const PlayStats& stats);
// The figures in a file's bytes. False, with the reason in error and the
// figures untouched, for bytes that are no stats file of this version.
bool read_stats_bytes(const std::vector<uint8_t>& bytes, PlayStats& stats, std::string& error);

// Into game.session.earlier_stats. A missing or damaged file leaves them at zero
// and says so in one line on stderr, but for the first run, when there is
// no save folder yet.
void load_stats();
