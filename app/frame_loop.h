// The paced frame loop and one frame of updates and draws.
#pragma once

#include "app/game_state.h"

// Calls initialise_game, runs frames until the window closes or Escape is
// down, then calls shutdown_game. Returns 0.
int run_frame_loop();
void run_frame();

// What the last frame cost in real time: its updates, and its drawing with
// the present. For the simulator's figures; the game never reads it.
struct FrameCost {
    double update_ms = 0.0;
    double draw_ms = 0.0;
};
extern FrameCost last_frame_cost;
// The frame period of a frame mode in milliseconds: 33, 67 or 17.
int frame_period_ms(int frame_mode);
// now + 2 * before for one key of the snapshots.
ButtonState key_state(int scan_code);
