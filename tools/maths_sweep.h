// SPDX-License-Identifier: GPL-3.0-or-later
// The game's maths (core/maths.h) set beside the C library's over many
// inputs: tests/test_maths.cpp asserts on the figures, tools/maths_check
// prints them for BENCHMARKS.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SweepFigures {
    std::string name;
    uint64_t count = 0;
    // Against the C library's float function.
    uint64_t differing = 0;
    uint64_t most_ulps = 0;
    // Against its double function rounded to float, nearly always the
    // correctly rounded float.
    uint64_t differing_from_double = 0;
    uint64_t most_ulps_from_double = 0;
    float worst_x = 0.0f, worst_y = 0.0f;  // the first input furthest from the C library
};

// The C library's own function of that name (sinf, powf, ...): a program
// that links the game defines those names itself, so a plain call reaches
// the game's.
void* libm_function(const char* name);

// Units in the last place between two floats; 0 for two NaNs, a huge count
// for a NaN and a number or for zeros of opposite signs.
uint64_t ulps_between(float a, float b);

// Every function of core/maths.h over inputs spread across all floats:
// one input in SPREAD of all 2^32 for those of one argument (and every
// float near the first multiples of pi/2 for the trigonometry), and about
// (2^32 / SPREAD)^(1/2) values per argument for atan2 and pow, with the
// ranges the physics uses (pow's damping factors) sampled densely.
std::vector<SweepFigures> sweep_maths(uint32_t spread);
