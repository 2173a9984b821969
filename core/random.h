// SPDX-License-Identifier: GPL-3.0-or-later
// The game's one random source: MT19937 as in its 2002 reference version.
#pragma once

#include <cstdint>

void seed_random(uint32_t seed);
uint32_t random_u32();
// random_u32 / (2^32 - 1): 0 and 1 are both possible.
double random_real();
// lo + random_real() * (hi - lo) in double, rounded to float.
float random_between(double lo, double hi);
