// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "core/maths.h"
#include "tools/maths_sweep.h"

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float QNAN = std::numeric_limits<float>::quiet_NaN();
constexpr float HALF_PI = 0x1.921fb6p+0f;  // pi/2, pi and the rest rounded to float
constexpr float PI_F = 0x1.921fb6p+1f;
constexpr float QUARTER_PI = 0x1.921fb6p-1f;
constexpr float THREE_QUARTERS_PI = 0x1.2d97c8p+1f;

struct SpecialCase {
    const char* call;
    std::function<float()> got;
    float want;  // bit for bit; any NaN for a NaN
};

}  // namespace

TEST(GameMaths, SpecialValuesAreCs) {
    const SpecialCase cases[] = {
        {"sin(+0)", [] { return game_sin(0.0f); }, 0.0f},
        {"sin(-0)", [] { return game_sin(-0.0f); }, -0.0f},
        {"sin(inf)", [] { return game_sin(INF); }, QNAN},
        {"sin(-inf)", [] { return game_sin(-INF); }, QNAN},
        {"sin(nan)", [] { return game_sin(QNAN); }, QNAN},
        {"sin(tiny)", [] { return game_sin(0x1p-149f); }, 0x1p-149f},
        {"cos(-0)", [] { return game_cos(-0.0f); }, 1.0f},
        {"cos(inf)", [] { return game_cos(INF); }, QNAN},
        {"cos(largest)", [] { return game_cos(0x1.fffffep127f); }, static_cast<float>(std::cos(0x1.fffffep127))},
        {"tan(-0)", [] { return game_tan(-0.0f); }, -0.0f},
        {"tan(-inf)", [] { return game_tan(-INF); }, QNAN},
        {"asin(-0)", [] { return game_asin(-0.0f); }, -0.0f},
        {"asin(1)", [] { return game_asin(1.0f); }, HALF_PI},
        {"asin(-1)", [] { return game_asin(-1.0f); }, -HALF_PI},
        {"asin(just over 1)", [] { return game_asin(0x1.000002p0f); }, QNAN},
        {"asin(-inf)", [] { return game_asin(-INF); }, QNAN},
        {"acos(1)", [] { return game_acos(1.0f); }, 0.0f},
        {"acos(-1)", [] { return game_acos(-1.0f); }, PI_F},
        {"acos(-0)", [] { return game_acos(-0.0f); }, HALF_PI},
        {"acos(2)", [] { return game_acos(2.0f); }, QNAN},
        {"acos(nan)", [] { return game_acos(QNAN); }, QNAN},
        {"atan2(+0, +0)", [] { return game_atan2(0.0f, 0.0f); }, 0.0f},
        {"atan2(-0, +0)", [] { return game_atan2(-0.0f, 0.0f); }, -0.0f},
        {"atan2(+0, -0)", [] { return game_atan2(0.0f, -0.0f); }, PI_F},
        {"atan2(-0, -0)", [] { return game_atan2(-0.0f, -0.0f); }, -PI_F},
        {"atan2(+0, -1)", [] { return game_atan2(0.0f, -1.0f); }, PI_F},
        {"atan2(-0, -1)", [] { return game_atan2(-0.0f, -1.0f); }, -PI_F},
        {"atan2(-0, 1)", [] { return game_atan2(-0.0f, 1.0f); }, -0.0f},
        {"atan2(1, -0)", [] { return game_atan2(1.0f, -0.0f); }, HALF_PI},
        {"atan2(-1, +0)", [] { return game_atan2(-1.0f, 0.0f); }, -HALF_PI},
        {"atan2(1, -inf)", [] { return game_atan2(1.0f, -INF); }, PI_F},
        {"atan2(-1, -inf)", [] { return game_atan2(-1.0f, -INF); }, -PI_F},
        {"atan2(-1, inf)", [] { return game_atan2(-1.0f, INF); }, -0.0f},
        {"atan2(-inf, 5)", [] { return game_atan2(-INF, 5.0f); }, -HALF_PI},
        {"atan2(inf, -inf)", [] { return game_atan2(INF, -INF); }, THREE_QUARTERS_PI},
        {"atan2(-inf, -inf)", [] { return game_atan2(-INF, -INF); }, -THREE_QUARTERS_PI},
        {"atan2(-inf, inf)", [] { return game_atan2(-INF, INF); }, -QUARTER_PI},
        {"atan2(nan, 1)", [] { return game_atan2(QNAN, 1.0f); }, QNAN},
        {"atan2(1, nan)", [] { return game_atan2(1.0f, QNAN); }, QNAN},
        {"atan2(largest, least)", [] { return game_atan2(0x1.fffffep127f, 0x1p-149f); }, HALF_PI},
        {"atan2(least, largest)", [] { return game_atan2(0x1p-149f, 0x1.fffffep127f); }, 0.0f},
        {"pow(-0, -3)", [] { return game_pow(-0.0f, -3.0f); }, -INF},
        {"pow(+0, -3)", [] { return game_pow(0.0f, -3.0f); }, INF},
        {"pow(-0, -inf)", [] { return game_pow(-0.0f, -INF); }, INF},
        {"pow(-0, -2)", [] { return game_pow(-0.0f, -2.0f); }, INF},
        {"pow(-0, -0.5)", [] { return game_pow(-0.0f, -0.5f); }, INF},
        {"pow(-0, 3)", [] { return game_pow(-0.0f, 3.0f); }, -0.0f},
        {"pow(-0, 2)", [] { return game_pow(-0.0f, 2.0f); }, 0.0f},
        {"pow(-0, 0.5)", [] { return game_pow(-0.0f, 0.5f); }, 0.0f},
        {"pow(-1, inf)", [] { return game_pow(-1.0f, INF); }, 1.0f},
        {"pow(-1, -inf)", [] { return game_pow(-1.0f, -INF); }, 1.0f},
        {"pow(1, nan)", [] { return game_pow(1.0f, QNAN); }, 1.0f},
        {"pow(nan, -0)", [] { return game_pow(QNAN, -0.0f); }, 1.0f},
        {"pow(-2, 0.5)", [] { return game_pow(-2.0f, 0.5f); }, QNAN},
        {"pow(0.5, -inf)", [] { return game_pow(0.5f, -INF); }, INF},
        {"pow(-2, -inf)", [] { return game_pow(-2.0f, -INF); }, 0.0f},
        {"pow(-0.5, inf)", [] { return game_pow(-0.5f, INF); }, 0.0f},
        {"pow(2, inf)", [] { return game_pow(2.0f, INF); }, INF},
        {"pow(-inf, -3)", [] { return game_pow(-INF, -3.0f); }, -0.0f},
        {"pow(-inf, -2)", [] { return game_pow(-INF, -2.0f); }, 0.0f},
        {"pow(-inf, 3)", [] { return game_pow(-INF, 3.0f); }, -INF},
        {"pow(-inf, 0.5)", [] { return game_pow(-INF, 0.5f); }, INF},
        {"pow(inf, -1)", [] { return game_pow(INF, -1.0f); }, 0.0f},
        {"pow(signalling nan, 0)", [] { return game_pow(std::numeric_limits<float>::signaling_NaN(), 0.0f); }, QNAN},
        {"pow(1, signalling nan)", [] { return game_pow(1.0f, std::numeric_limits<float>::signaling_NaN()); }, QNAN},
        {"pow(nan, 1)", [] { return game_pow(QNAN, 1.0f); }, QNAN},
        {"pow(2, nan)", [] { return game_pow(2.0f, QNAN); }, QNAN},
        {"pow(-2, 3)", [] { return game_pow(-2.0f, 3.0f); }, -8.0f},
        {"pow(-2, 2^24 + 2)", [] { return game_pow(-2.0f, 0x1.000002p24f); }, INF},
        {"pow(-0.5, 2^24 + 2)", [] { return game_pow(-0.5f, 0x1.000002p24f); }, 0.0f},
        {"pow(4, 0.5)", [] { return game_pow(4.0f, 0.5f); }, 2.0f},
        {"pow(10, -1)", [] { return game_pow(10.0f, -1.0f); }, 0.1f},
        {"pow(2, 127)", [] { return game_pow(2.0f, 127.0f); }, 0x1p127f},
        {"pow(2, 128)", [] { return game_pow(2.0f, 128.0f); }, INF},
        {"pow(largest, 1)", [] { return game_pow(0x1.fffffep127f, 1.0f); }, 0x1.fffffep127f},
        {"pow(2, -149)", [] { return game_pow(2.0f, -149.0f); }, 0x1p-149f},
        {"pow(2, -150)", [] { return game_pow(2.0f, -150.0f); }, 0.0f},  // halfway to the least: even
        {"pow(least, 0.5)", [] { return game_pow(0x1p-149f, 0.5f); }, static_cast<float>(std::sqrt(0x1p-149))},
    };
    for (const SpecialCase& c : cases) {
        const float got = c.got();
        if (std::isnan(c.want)) EXPECT_TRUE(std::isnan(got)) << c.call << " gave " << got;
        else
            EXPECT_EQ(std::memcmp(&got, &c.want, sizeof got), 0) << c.call << " gave " << got << ", not " << c.want;
    }
}

// Every function within one unit in the last place of glibc's, over inputs
// spread across all floats (tools/maths_sweep.cpp says which).
TEST(GameMaths, WithinOneUlpOfTheCLibrary) {
    for (const SweepFigures& f : sweep_maths(1021)) {
        EXPECT_GT(f.count, 2000000u) << f.name;
        EXPECT_LE(f.most_ulps, 1u) << f.name << " at " << f.worst_x << ", " << f.worst_y;
    }
}
