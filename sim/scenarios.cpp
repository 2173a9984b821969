// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/scenarios.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/startup.h"
#include "core/folders.h"
#include "bonus/awards.h"
#include "coins/layout.h"
#include "coins/registry.h"

namespace {

// A field stands for a second before it is timed; a shower runs until its
// count holds steady, or four minutes at the most.
constexpr int SETTLE_SECONDS = 1;
constexpr int STEADY_SECONDS = 10;
constexpr int SHOWER_LONGEST_SECONDS = 240;

// Steady once the count has stayed within a tenth of itself for the window.
bool count_steady(SteadyWatch& watch, int coins, int window) {
    // Each call adds one count, so the window is measured in calls, and nothing is steady before
    // it has filled once.
    std::vector<int>& counts = watch.counts;
    counts.push_back(coins);
    if (static_cast<int>(counts.size()) < window) return false;
    auto begin = counts.end() - window;
    int low = *std::min_element(begin, counts.end());
    int high = *std::max_element(begin, counts.end());
    // The spread is held against a tenth of the midpoint: 192 to 208 spreads 16 where 20 is
    // allowed, so it is steady; 180 to 210 spreads 30 where 19.5 is allowed, so it is not.
    return high - low <= 0.1 * 0.5 * (low + high);
}

}  // namespace

std::string scratch_folder(const std::string& assets) {
    std::string pattern = make_scratch_folder("brasshold-sim");
    if (pattern.empty()) return "";
    std::error_code error;
    // Made absolute because a relative link target would be resolved from the scratch folder, not
    // from the current directory.
    std::filesystem::path source = std::filesystem::absolute(assets, error);
    for (const char* folder : {"model", "sound", "font", "image"})
        std::filesystem::create_directory_symlink(source / folder, std::filesystem::path(pattern) / folder, error);
    return pattern;
}

void prepare_scenario(const Options& options) {
    if (options.scenario == Scenario::None) return;
    start_new_game();
    if (options.scenario == Scenario::Field) {
        // Clears the new game's own coins, so that the field starts from the coins laid next.
        remove_all_coins();
        lay_stacked_field(options.field_coins);
    } else {
        award_won_coin(pink);
    }
}

bool scenario_settled(const Options& options, SteadyWatch& watch, uint64_t presented, int coins) {
    const int per_second = frames_per_second(options.mode);
    // A settle count of zero or more overrides the scenario's own rule.
    if (options.settle >= 0) return presented >= static_cast<uint64_t>(options.settle);
    if (options.scenario == Scenario::Field) return presented >= static_cast<uint64_t>(SETTLE_SECONDS) * per_second;
    // count_steady comes first so that it records this frame's count before the time limit is
    // looked at.
    return count_steady(watch, coins, STEADY_SECONDS * per_second) ||
           presented >= static_cast<uint64_t>(SHOWER_LONGEST_SECONDS) * per_second;
}

std::string scenario_name(const Options& options) {
    switch (options.scenario) {
    case Scenario::Field: return "field:" + std::to_string(options.field_coins);
    case Scenario::Shower: return "shower";
    default: return "none";
    }
}
