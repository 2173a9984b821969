// SPDX-License-Identifier: GPL-3.0-or-later
// What the game counts: one call per event, at the place it happens, and
// every view of it follows: the HUD's counters (saved with the game), the
// coins' books and this session's statistics. The HUD, the statistics
// screen, stats.dat and the simulator's report read what these write.
#pragma once

#include <cstdint>

// A coin the launcher dropped.
void record_inserted_count();
// A coin over the front edge, as the awards credit it, worth value.
void record_won(int32_t value);
// A coin lost off a side, worth value.
void record_side_total(int32_t value);
// A coin the shower poured.
void record_poured();
// A spin of the slot machine started.
void record_spin();
// Three of symbol on the reels.
void count_hit(int symbol);
// A bonus paid out through the coin shower, worth value.
void record_shower(int64_t value);
// A coin taken away with the whole field (key D, a new game).
void record_cleared();
// Once a tick, after the update: the time played, and own_coin as each
// minute of it begins.
void record_play_time();

// Counters restored from a save file may hold anything; they wrap as the
// 32-bit counters they are instead of overflowing.
int32_t wrapping_add(int32_t value, int32_t amount);
