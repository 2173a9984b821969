// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/frame_modes.h"

namespace {
// Keeps one row of timings for each frame mode, at the index equal to the mode's enum value, and
// hands rows out by reference, checking the mode first so that a stray number never indexes past
// the table.
const FrameTiming FRAME_TIMINGS[3] = {
    // Normal: 30 frames a second
    {33,
     1.0f / 30,
     2,
     1.0f / 60,
     2,
     3.0f,
     1.0f / 6,
     4,
     4,
     {0, 0, 1, 2, 3, 5, 10},
     {300, 210, 150, 90, 60, 60, 30, 30},
     25,
     15},
    // Lite: 15 frames a second, for slow machines
    {67,
     1.0f / 15,
     2,
     1.0f / 30,
     4,
     6.0f,
     1.0f / 3,
     2,
     2,
     {0, 0, 0, 1, 2, 3, 5},
     {150, 105, 75, 45, 30, 30, 15, 15},
     10,
     5},
    // HighSpec: 60 frames a second
    {17,
     1.0f / 60,
     1,
     1.0f / 60,
     1,
     1.5f,
     1.0f / 12,
     8,
     8,
     {0, 1, 2, 4, 6, 10, 20},
     {600, 420, 300, 180, 120, 120, 60, 60},
     50,
     30},
};
}  // namespace

bool is_frame_mode(int value) { return value == Normal || value == Lite || value == HighSpec; }

const FrameTiming& frame_timing(int frame_mode) {
    return FRAME_TIMINGS[is_frame_mode(frame_mode) ? frame_mode : Normal];
}

// Whole division: 60 / 2 gives 30 for Normal, 60 / 4 gives 15 for Lite.
int frames_per_second(int frame_mode) { return TICKS_PER_SECOND / frame_timing(frame_mode).ticks_per_frame; }
