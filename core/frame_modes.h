// SPDX-License-Identifier: GPL-3.0-or-later
// Everything that depends on the frame mode, in one table. Each frame mode
// keeps the game's pace in seconds: a frame that lasts twice as long moves
// everything twice as far, except the slot, whose timings were tuned by
// hand for each mode.
#pragma once

#include <cstdint>

enum FrameMode : int32_t { Normal = 0, Lite = 1, HighSpec = 2 };

// The game's clock: its times are counted in ticks of 1/60 s, which a
// frame uses up two (Normal), four (Lite) or one (HighSpec) at a time.
constexpr int32_t TICKS_PER_SECOND = 60;

// Rows of reel_steps: the fewest spins owed for each speed of the reels.
constexpr int REEL_SPEED_ROWS = 7;

struct FrameTiming {
    int period_ms;                    // frame length the loop paces to
    float physics_step;               // seconds the world advances each frame,
    int physics_max_sub_steps;        // in at most this many sub-steps
    float physics_sub_step;           // of this length
    int32_t ticks_per_frame;          // 1/60 s ticks one frame uses up (help wall, announcements)
    float pusher_degrees;             // of the pusher's cycle per frame
    float wall_step;                  // height the help wall moves per frame
    int drop_interval;                // frames between two launched coins
    int pour_period;                  // frames between two coins of the shower
    int reel_steps[REEL_SPEED_ROWS];  // frames a reel turns before it stops, most spins owed first
    int payout_delays[8];             // frames from a hit to its payout, by symbol
    double fps_cyan_from;             // the frame-rate figure is cyan from here,
    double fps_yellow_from;           // yellow from here, red below
};

bool is_frame_mode(int value);
// The row of a frame mode; any other value reads as Normal.
const FrameTiming& frame_timing(int frame_mode);
// The frames a mode's second of game time takes.
int frames_per_second(int frame_mode);
