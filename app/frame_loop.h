// SPDX-License-Identifier: GPL-3.0-or-later
// The frames: one played at a time, and the pace between them. The game
// around them begins and ends in app/startup.h.
#pragma once

// One frame from its start: the window's messages, the input, the updates
// and the drawing. False when the game is to end: the window closed or
// Escape is down (nothing was played then), or a replay that stops at its
// end has played its last frame.
bool play_frame();
// Whether this frame's period is over, so that the next may start: for a
// host that cannot block (the browser), which asks on each of its calls.
bool frame_period_over();
// Blocks until this frame's period is over, for a host whose loop may
// block (the desktop, the simulator).
void wait_for_frame_period();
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
