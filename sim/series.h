// SPDX-License-Identifier: GPL-3.0-or-later
// A run's figures frame by frame, kept as a histogram in steps of 1% from a
// thousandth up to ten million: its memory is the same for a minute's run
// as for an hour's, so the simulator's own bookkeeping never shows up as the
// game's memory growing. Percentiles are good to half a percent; the mean,
// the least and the most are exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

constexpr size_t SERIES_BUCKETS = 2400;  // 1.01^2400 > 1e10

struct Series {
    std::vector<uint64_t> buckets = std::vector<uint64_t>(SERIES_BUCKETS);
    uint64_t count = 0;
    uint64_t below = 0;  // under the first bucket
    double sum = 0.0;
    double least = std::numeric_limits<double>::infinity();
    double most = -std::numeric_limits<double>::infinity();
};

void add_sample(Series& series, double value);
// These are 0 for a series with nothing in it.
double series_mean(const Series& series);
double series_least(const Series& series);
double series_most(const Series& series);
// The value of the sample at that fraction of the sorted run, as the middle
// of its bucket (within the least and most seen).
double series_percentile(const Series& series, double fraction);
