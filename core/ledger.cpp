// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ledger.h"

#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/play_stats.h"

namespace {
// Only amounts a bonus or a coin can really be worth; a stray negative
// from a damaged save counts as nothing.
uint64_t worth(int64_t value) { return value > 0 ? static_cast<uint64_t>(value) : 0; }

// Raises the session's record only when it is beaten; a negative value becomes 0 in worth, which
// can never exceed it.
void keep_biggest_award(int64_t value) {
    PlayStats& stats = game.session.stats;
    if (worth(value) > stats.biggest_award) stats.biggest_award = worth(value);
}
}  // namespace

// Unsigned sums wrap where signed overflow would be undefined: 2147483647 plus 1 comes out as
// -2147483648.
int32_t wrapping_add(int32_t value, int32_t amount) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(amount));
}

void record_inserted_count() {
    CountBlock& counts = game.saved.counts;
    counts.inserted_count = wrapping_add(counts.inserted_count, 1);
    ++game.session.tally.inserted_count;
    ++game.session.stats.inserted_count;
}

void record_won(int32_t value) {
    CountBlock& counts = game.saved.counts;
    counts.won_total = wrapping_add(counts.won_total, value);
    ++game.session.tally.won;
    ++game.session.stats.won_coins;
    // A negative value still subtracts here, because the sum is taken modulo 2^64: 10 plus -3
    // gives 7.
    game.session.stats.won_value += static_cast<uint64_t>(value);
    keep_biggest_award(value);
}

void record_side_total(int32_t value) {
    game.saved.counts.side_total = wrapping_add(game.saved.counts.side_total, value);
    ++game.session.tally.lost;
    PlayStats& stats = game.session.stats;
    ++stats.lost_coins;
    stats.side_total += static_cast<uint64_t>(value);
}

void record_poured() {
    ++game.session.tally.poured;
    ++game.session.stats.shower_coins;
}

void record_spin() {
    CountBlock& counts = game.saved.counts;
    counts.spin_count = wrapping_add(counts.spin_count, 1);
    ++game.session.stats.spins;
}

void count_hit(int symbol) {
    // Keeps a symbol outside 0 to 7 from indexing past either array of hits.
    if (symbol < 0 || symbol >= SYMBOL_COUNT) return;
    CountBlock& counts = game.saved.counts;
    counts.symbol_hits[symbol] = wrapping_add(counts.symbol_hits[symbol], 1);
    ++game.session.stats.hits[symbol];
}

// The value feeds only the biggest award; the coins themselves are counted one by one in
// record_poured.
void record_shower(int64_t value) {
    ++game.session.stats.showers;
    keep_biggest_award(value);
}

void record_cleared() { ++game.session.tally.cleared; }

void record_play_time() {
    PlayStats& stats = game.session.stats;
    // The list's size is the next minute due: at tick 0 it is empty, so minute 0 gets its entry,
    // and the next waits until ticks reach one full minute.
    if (game.session.own_coin_by_minute.size() <= stats.ticks / TICKS_PER_MINUTE)
        game.session.own_coin_by_minute.push_back(game.saved.own_coin);
    // Added after the check, so an entry holds own_coin from the minute's start.
    stats.ticks += static_cast<uint64_t>(frame_timing(game.session.frame_mode).ticks_per_frame);
}
