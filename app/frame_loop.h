// SPDX-License-Identifier: GPL-3.0-or-later
// The paced frame loop and one frame of updates and draws.
#pragma once

// Calls initialise_game, runs frames until the window closes or Escape is
// down, then calls shutdown_game. Returns 0.
int run_frame_loop();
// The same loop in parts, for a host that owns the loop (the browser) and
// calls in for one frame at a time. start_frame_loop initialises the game:
// false when the window closed meanwhile. Each frame begins once its
// period is over with start_next_frame (false: the window closed), then
// run_one_frame plays it (false: Escape is down, nothing was played).
// end_frame_loop shuts the game down.
bool start_frame_loop();
bool frame_period_over();
bool start_next_frame();
bool run_one_frame();
void end_frame_loop();
// One frame: the updates unless paused, the drawing unless the window is
// out of sight.
void run_frame();

// What the last frame cost in real time: its updates, and its drawing with
// the present. For the simulator's figures; the game never reads it.
struct FrameCost {
    double update_ms = 0.0;
    double draw_ms = 0.0;
};
extern FrameCost last_frame_cost;
