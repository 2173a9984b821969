// SPDX-License-Identifier: GPL-3.0-or-later
// The C library's names for the maths Bullet calls, answered by the game's
// own (core/maths.h), so that the physics rounds alike on every platform.
// This file is linked into each program as an object, never from an
// archive: a shared library's call (Debian's Bullet) does not pull an
// archive member in, but the dynamic linker does bind it to a definition in
// the program, ahead of libm's. Nothing here may include <math.h>, whose
// declarations of these names differ between C libraries.
#include "core/maths.h"

extern "C" {
float sinf(float x) { return game_sin(x); }
float cosf(float x) { return game_cos(x); }
void sincosf(float x, float* sine, float* cosine) { game_sincos(x, sine, cosine); }
float asinf(float x) { return game_asin(x); }
float acosf(float x) { return game_acos(x); }
float atan2f(float y, float x) { return game_atan2(y, x); }
float powf(float x, float y) { return game_pow(x, y); }
}
