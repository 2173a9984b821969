// SPDX-License-Identifier: GPL-3.0-or-later
// The game's own trigonometry and powers. C libraries round these
// differently from one another (glibc, the WebAssembly build's, another
// version of either), and a coin pusher's physics carries a difference of
// one bit into a different field within seconds. These are worked out in
// double precision from + - * / and sqrt alone, whose results IEEE fixes to
// the bit, so every platform gets the same floats: correctly rounded, or
// one unit in the last place off when the true value lies within about
// 2^-28 of an ulp of a halfway point. Special values (zeros, infinities,
// NaN) are those C gives. core/maths_symbols.cpp hands them to Bullet.
#pragma once

float game_sin(float x);
float game_cos(float x);
// The sine and the cosine of one angle, reduced once.
void game_sincos(float x, float* sine, float* cosine);
float game_tan(float x);
float game_asin(float x);
float game_acos(float x);
float game_atan2(float y, float x);
float game_pow(float x, float y);
