// SPDX-License-Identifier: GPL-3.0-or-later
// What a run gathers frame by frame, and the one line of JSON it ends
// with. The benchmarks and the end-to-end checks read that line by its
// keys, so they stay as they are; figures of the machine's speed sit beside
// the game's counts, which a seeded run repeats exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "core/game_state.h"
#include "sim/options.h"
#include "sim/series.h"

struct Figures {
    uint64_t frames = 0;
    int coins = 0;
    Series update_ms, draw_ms, frame_ms, baseline_ms, bare_draw_ms, present_cpu_ms, period_ms;
    Series coins_timed, baseline_coins;
    Series snapshot_ms, autosave_write_ms;
    Series record_ms;  // --record: each frame's recording
    unsigned long long snapshots = 0, autosave_writes = 0;
    int64_t settle_frames = 0;
    double startup_ms = -1.0;
    std::vector<double> rss_mb_by_minute;
    std::vector<double> heap_mb_by_minute;
    uint64_t nonfinite_poses = 0;
    int coins_at_start = 0;
    CoinTally tally_at_start = {};
};

// The autosaves finished since the last call, into the figures.
void note_autosave(Figures& figures);
// To standard output, with the game's counts read from the game record.
void print_report(const Options& options, const Figures& figures);
