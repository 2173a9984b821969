// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/scenarios.h"

#include <btBulletDynamicsCommon.h>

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
#include "physics/shapes.h"

namespace {

// A field stands for a second before it is timed; a shower runs until its
// count holds steady, or four minutes at the most.
constexpr int SETTLE_SECONDS = 1;
constexpr int STEADY_SECONDS = 10;
constexpr int SHOWER_LONGEST_SECONDS = 240;

// Flat coins in layers over the field and the top of the pusher, the kinds
// taken in turn, mostly the thin ones a field is made of; each stack as
// high as its coins are thick. Stacks on the pusher stay below the start
// board; the field's stand clear of the pusher at the back of its stroke.
void lay_field(int count) {
    static const int KINDS[] = {silver_normal, gold_normal,   silver_atsu, silver_normal, gold_atsu,
                                silver_naga,   silver_normal, gold_naga,   silver_long,   gold_long};
    struct Stack {
        float x, z, top, ceiling;
    };
    std::vector<Stack> stacks;
    const float pitch = 2.02f;
    for (int i = 0; i < 11; ++i) {
        float x = -10.1f + pitch * static_cast<float>(i);
        for (int j = 0; j < 5; ++j) stacks.push_back({x, 1.1f + pitch * static_cast<float>(j), 0.0f, 1e9f});
        if (i < 10)
            for (int j = 0; j < 3; ++j)
                stacks.push_back({x + 1.01f, -8.95f + pitch * static_cast<float>(j), 4.0f, 7.8f});
    }
    btQuaternion flat(0.0f, static_cast<float>(SIMD_HALF_PI), 0.0f);
    const CoinRotation lying = {flat.x(), flat.y(), flat.z(), flat.w()};
    int laid = 0;
    for (size_t cell = 0; laid < count; cell = (cell + 1) % stacks.size()) {
        int kind = KINDS[laid % (sizeof KINDS / sizeof KINDS[0])];
        const btCylinderShapeZ* shape = static_cast<const btCylinderShapeZ*>(catalogue_shape(coin_shape(kind)));
        float half = shape->getHalfExtentsWithMargin().z();
        Stack& stack = stacks[cell];
        if (stack.top + 2.0f * half > stack.ceiling) {
            // Full: once every stack on the pusher is, the field takes the rest.
            bool room = false;
            for (const Stack& other : stacks) room = room || other.top + 2.0f * half <= other.ceiling;
            if (!room) break;
            continue;
        }
        restore_coin(kind, {stack.x, stack.top + half, stack.z}, lying, {0, 0, 0}, {0, 0, 0});
        stack.top += 2.0f * half + 0.01f;
        ++laid;
    }
}

// Steady once the count has stayed within a tenth of itself for the window.
bool count_steady(SteadyWatch& watch, int coins, int window) {
    std::vector<int>& counts = watch.counts;
    counts.push_back(coins);
    if (static_cast<int>(counts.size()) < window) return false;
    auto begin = counts.end() - window;
    int low = *std::min_element(begin, counts.end());
    int high = *std::max_element(begin, counts.end());
    return high - low <= 0.1 * 0.5 * (low + high);
}

}  // namespace

std::string scratch_folder(const std::string& assets) {
    std::string pattern = (std::filesystem::temp_directory_path() / "brasshold-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "brasshold-sim: cannot make a folder for the scenario: %s\n", std::strerror(errno));
        return "";
    }
    std::error_code error;
    std::filesystem::path source = std::filesystem::absolute(assets, error);
    for (const char* folder : {"model", "sound", "font", "image"})
        std::filesystem::create_directory_symlink(source / folder, std::filesystem::path(pattern) / folder, error);
    return pattern;
}

void prepare_scenario(const Options& options) {
    if (options.scenario == Scenario::None) return;
    start_new_game();
    if (options.scenario == Scenario::Field) {
        remove_all_coins();
        lay_field(options.field_coins);
    } else {
        award_won_coin(pink);
    }
}

bool scenario_settled(const Options& options, SteadyWatch& watch, uint64_t presented, int coins) {
    const int per_second = frames_per_second(options.mode);
    if (options.settle >= 0) return presented >= static_cast<uint64_t>(options.settle);
    if (options.scenario == Scenario::Field) return presented >= static_cast<uint64_t>(SETTLE_SECONDS) * per_second;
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
