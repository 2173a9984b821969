// SPDX-License-Identifier: GPL-3.0-or-later
// The player's statistics: counted as the game plays, and the sums and
// ratios the statistics screen and the simulator show of them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/game_state.h"

constexpr uint64_t TICKS_PER_MINUTE = 60 * static_cast<uint64_t>(TICKS_PER_SECOND);
constexpr uint64_t TICKS_PER_HOUR = 60 * TICKS_PER_MINUTE;

// Two stretches of play as one. A sum past 2^64 stays at the top rather
// than wrap round to a small number.
PlayStats add_stats(const PlayStats& first, const PlayStats& second);
// The figures up to this session and this session's, as one.
PlayStats all_time_stats();

// The value won for each coin dropped, in percent; NaN with none dropped.
double payback_percent(const PlayStats& stats);
// The value won less the coins dropped, held within 64 signed bits.
int64_t net_coins(const PlayStats& stats);
// So many in so many ticks, as a rate per hour; 0 with no time.
double per_hour(uint64_t count, uint64_t ticks);

// The paybacks of several runs as one figure: their mean, and the half
// width of its 95% confidence interval by Student's t (NaN with fewer than
// two runs). Runs without a payback (none dropped) are left out.
struct PooledPayback {
    int runs = 0;
    double mean = 0.0;
    double half_width = 0.0;
};
PooledPayback pool_paybacks(const std::vector<double>& paybacks);
// The 97.5% point of Student's t with so many degrees of freedom.
double student_t_975(int degrees_of_freedom);
