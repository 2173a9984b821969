// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/random.h"

#include "core/game_state.h"

namespace {
// Draws from a Mersenne Twister whose words and position live in game.session, so restoring the
// session resumes the same sequence. random_u32 hands out one scrambled word a call and has
// regenerate renew all 624 when they are used up; the real-valued draws each consume exactly one
// such word.
constexpr int STATE_SIZE = 624;
constexpr int SHIFT = 397;
constexpr uint32_t TWIST = 0x9908B0DFu;
constexpr uint32_t UPPER_MASK = 0x80000000u;
constexpr uint32_t LOWER_MASK = 0x7FFFFFFFu;
// One past STATE_SIZE: it passes the same "used up" test, yet differs from the 624 that seeding
// leaves.
constexpr int32_t NEVER_SEEDED = 625;

void regenerate() {
    uint32_t* mt = game.session.mt_state;
    for (int k = 0; k < STATE_SIZE; ++k) {
        uint32_t y = (mt[k] & UPPER_MASK) | (mt[(k + 1) % STATE_SIZE] & LOWER_MASK);
        // The update is in place and its order matters: from k = 227 on, k + SHIFT wraps to words
        // already renewed in this pass.
        mt[k] = mt[(k + SHIFT) % STATE_SIZE] ^ (y >> 1) ^ ((y & 1u) ? TWIST : 0u);
    }
    game.session.mt_index = 0;
}
}  // namespace

void seed_random(uint32_t seed) {
    game.session.mt_state[0] = seed;
    for (uint32_t i = 1; i < STATE_SIZE; ++i) {
        uint32_t previous = game.session.mt_state[i - 1];
        game.session.mt_state[i] = 1812433253u * (previous ^ (previous >> 30)) + i;
    }
    game.session.mt_index = STATE_SIZE;
}

uint32_t random_u32() {
    if (game.session.mt_index >= STATE_SIZE) {
        if (game.session.mt_index == NEVER_SEEDED) seed_random(5489u);
        regenerate();
    }
    uint32_t y = game.session.mt_state[game.session.mt_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

double random_real() { return static_cast<double>(random_u32()) * (1.0 / 4294967295.0); }

float random_between(double lo, double hi) { return static_cast<float>(lo + random_real() * (hi - lo)); }
