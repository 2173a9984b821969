// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/series.h"

#include <algorithm>
#include <cmath>

namespace {

// Sorts samples into buckets whose bounds grow by a constant factor, and finds percentiles by
// walking the bucket counts.
constexpr double SMALLEST = 1e-3;
constexpr double STEP = 1.01;

}  // namespace

void add_sample(Series& series, double value) {
    ++series.count;
    series.sum += value;
    series.least = std::min(series.least, value);
    series.most = std::max(series.most, value);
    // Zero and negative values have no usable logarithm, so they are only counted as below.
    if (value < SMALLEST) {
        ++series.below;
        return;
    }
    // Bucket n begins at 0.001 * 1.01^n: a value of 1 gives ln 1000 / ln 1.01, about 694.2, so
    // bucket 694.
    size_t bucket = static_cast<size_t>(std::log(value / SMALLEST) / std::log(STEP));
    ++series.buckets[std::min(bucket, SERIES_BUCKETS - 1)];
}

double series_mean(const Series& series) { return series.count ? series.sum / static_cast<double>(series.count) : 0.0; }

double series_least(const Series& series) { return series.count ? series.least : 0.0; }

double series_most(const Series& series) { return series.count ? series.most : 0.0; }

double series_percentile(const Series& series, double fraction) {
    if (!series.count) return 0.0;
    // Ranks start at 0: fraction 0.5 of 101 samples is rank 50.
    uint64_t rank = std::llround(fraction * static_cast<double>(series.count - 1));
    if (rank < series.below) return series.least;
    uint64_t seen = series.below;
    for (size_t bucket = 0; bucket < SERIES_BUCKETS; ++bucket) {
        seen += series.buckets[bucket];
        if (rank < seen)
            return std::clamp(SMALLEST * std::pow(STEP, static_cast<double>(bucket) + 0.5), series.least, series.most);
    }
    return series.most;
}
