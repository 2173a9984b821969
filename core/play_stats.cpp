// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/play_stats.h"

#include <cmath>
#include <limits>

namespace {
// Merges counters of play and turns them into ratios, rates and confidence intervals.
// all_time_stats alone reads the shared session; the other functions work on their arguments only,
// and none changes the game. payback_percent marks a run with nothing dropped by NaN,
// pool_paybacks passes over such runs, and student_t_975 gives it the factor for its half width. A
// NaN result means "no figure", so callers must test for it with isnan.
constexpr uint64_t TOP = std::numeric_limits<uint64_t>::max();

// The room left above b is compared before adding, since a + b would already have wrapped. With b
// = 5, a = TOP - 5 still gives exactly TOP, and a = TOP - 4 is held there.
uint64_t saturating_add(uint64_t a, uint64_t b) { return a > TOP - b ? TOP : a + b; }
}  // namespace

PlayStats add_stats(const PlayStats& first, const PlayStats& second) {
    PlayStats sum;
    sum.inserted_count = saturating_add(first.inserted_count, second.inserted_count);
    sum.won_coins = saturating_add(first.won_coins, second.won_coins);
    sum.won_value = saturating_add(first.won_value, second.won_value);
    sum.lost_coins = saturating_add(first.lost_coins, second.lost_coins);
    sum.side_total = saturating_add(first.side_total, second.side_total);
    sum.spins = saturating_add(first.spins, second.spins);
    for (int i = 0; i < SYMBOL_COUNT; ++i) sum.hits[i] = saturating_add(first.hits[i], second.hits[i]);
    sum.showers = saturating_add(first.showers, second.showers);
    sum.shower_coins = saturating_add(first.shower_coins, second.shower_coins);
    // A record, not a count: the larger of the two stands, where adding would invent an award
    // nobody won.
    sum.biggest_award = first.biggest_award > second.biggest_award ? first.biggest_award : second.biggest_award;
    sum.ticks = saturating_add(first.ticks, second.ticks);
    return sum;
}

PlayStats all_time_stats() { return add_stats(game.session.earlier_stats, game.session.stats); }

double payback_percent(const PlayStats& stats) {
    if (stats.inserted_count == 0) return std::nan("");
    return 100.0 * static_cast<double>(stats.won_value) / static_cast<double>(stats.inserted_count);
}

// The smaller is taken from the larger in unsigned arithmetic, so neither difference wraps, and
// the sign is put on last: 3 won for 10 dropped is a loss of 7, returned as -7.
int64_t net_coins(const PlayStats& stats) {
    constexpr uint64_t MOST = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (stats.won_value >= stats.inserted_count) {
        uint64_t gain = stats.won_value - stats.inserted_count;
        return gain > MOST ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(gain);
    }
    uint64_t loss = stats.inserted_count - stats.won_value;
    // A loss of exactly 2^63 also lands here, and the minimum is then its true value. Smaller ones
    // can be negated without overflow.
    return loss > MOST ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(loss);
}

double per_hour(uint64_t count, uint64_t ticks) {
    if (ticks == 0) return 0.0;
    // Both factors become double before the product, which in 64-bit integers could wrap for a
    // large count.
    return static_cast<double>(count) * static_cast<double>(TICKS_PER_HOUR) / static_cast<double>(ticks);
}

double student_t_975(int degrees_of_freedom) {
    // Row n - 1 holds n degrees of freedom: 1 gives 12.706, 30 gives 2.042.
    static const double TABLE[30] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
                                     2.201,  2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086,
                                     2.080,  2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
    if (degrees_of_freedom < 1) return std::nan("");
    if (degrees_of_freedom <= 30) return TABLE[degrees_of_freedom - 1];
    // Beyond the table the expansion about the normal point is good to
    // the third decimal.
    // Powers by multiplication: the same bits on every platform, as
    // core/maths is for the rest.
    const double z = 1.959964, n = degrees_of_freedom, z3 = z * z * z;
    // For n = 31 the terms are 1.9600 + 0.0765 + 0.0029 = 2.0394, which carries on smoothly from
    // the table's 2.042. n is a double, so the divisions keep their fractions.
    return z + (z3 + z) / (4 * n) + (5 * z3 * z * z + 16 * z3 + 3 * z) / (96 * n * n);
}

PooledPayback pool_paybacks(const std::vector<double>& paybacks) {
    PooledPayback pooled;
    double sum = 0.0;
    for (double payback : paybacks)
        if (!std::isnan(payback)) {
            // One NaN would turn the whole sum into NaN. runs counts just the values added, so it
            // is the right divisor below, not the vector's size.
            sum += payback;
            ++pooled.runs;
        }
    if (pooled.runs == 0) {
        pooled.mean = pooled.half_width = std::nan("");
        return pooled;
    }
    pooled.mean = sum / pooled.runs;
    if (pooled.runs < 2) {
        pooled.half_width = std::nan("");
        return pooled;
    }
    double squares = 0.0;
    for (double payback : paybacks)
        if (!std::isnan(payback)) squares += (payback - pooled.mean) * (payback - pooled.mean);
    double deviation = std::sqrt(squares / (pooled.runs - 1));
    // At least two runs are left here, so runs - 1 is not zero. Paybacks of 90 and 110 have mean
    // 100, squares 200 and deviation 14.14; with one degree of freedom the half width is 12.706 *
    // 14.14 / 1.414 = 127.06.
    pooled.half_width = student_t_975(pooled.runs - 1) * deviation / std::sqrt(static_cast<double>(pooled.runs));
    return pooled;
}
