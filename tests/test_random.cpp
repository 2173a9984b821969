// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "core/game_state.h"
#include "core/random.h"

namespace {

// Inverse of the tempering, so a test can make the generator hand out a
// chosen output next.
uint32_t untemper(uint32_t y) {
    // A shift of 18 is more than half the word, so applying the step twice undoes it. The masked
    // shift by 15 undoes itself too.
    y ^= y >> 18;
    y ^= (y << 15) & 0xEFC60000u;
    uint32_t x = y;
    // Each round settles 7 more bits from the low end, so five rounds cover all 32. The loop below
    // does the same from the top, 11 bits at a time.
    for (int i = 0; i < 5; ++i) x = y ^ ((x << 7) & 0x9D2C5680u);
    y = x;
    x = y;
    for (int i = 0; i < 3; ++i) x = y ^ (x >> 11);
    return x;
}

void make_next_output(uint32_t output) {
    // Seeding comes first, because an unseeded generator would seed itself on the next draw and
    // overwrite the planted word.
    seed_random(1);
    game.session.mt_index = 0;
    game.session.mt_state[0] = untemper(output);
}

}  // namespace

TEST(RandomSource, ReferenceOutputsFromUnseededAndDefaultSeed) {
    reset_game_state();
    EXPECT_EQ(random_u32(), 3499211612u);  // never seeded: seeds with 5489 first
    EXPECT_EQ(random_u32(), 581869302u);
    EXPECT_EQ(random_u32(), 3890346734u);
    seed_random(5489);
    EXPECT_EQ(random_u32(), 3499211612u);
}

TEST(RandomSource, AgreesWithStandardMersenneTwisterOverLongRuns) {
    for (uint32_t seed : {0u, 1u, 5489u, 1765432109u, 0xFFFFFFFFu}) {
        reset_game_state();
        seed_random(seed);
        std::mt19937 reference(seed);
        // 5000 draws run through the 624-word state eight times over.
        for (int i = 0; i < 5000; ++i) ASSERT_EQ(random_u32(), reference()) << "seed " << seed << " draw " << i;
    }
}

TEST(RandomSource, RealAndBetweenReachBothEnds) {
    reset_game_state();
    make_next_output(0);
    EXPECT_EQ(random_real(), 0.0);
    make_next_output(0xFFFFFFFFu);
    EXPECT_EQ(random_real(), 1.0);
    make_next_output(0);
    EXPECT_EQ(random_between(-2, 2), -2.0f);
    make_next_output(0xFFFFFFFFu);
    EXPECT_EQ(random_between(-2, 2), 2.0f);
    make_next_output(0x80000000u);
    // The factor is 1 / (2^32 - 1), not 1 / 2^32, which is why the largest output gives exactly
    // 1.0.
    EXPECT_EQ(random_real(), 2147483648.0 * 2.3283064370807974e-10);
    make_next_output(123456789u);
    EXPECT_EQ(random_between(26, 28), static_cast<float>(26.0 + 123456789.0 / 4294967295.0 * 2.0));
}
