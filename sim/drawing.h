// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures drawn for real while the game takes its input from the
// headless backend: off screen on the virtual clock, so the game runs at
// full speed and every picture is drawn; or in a window on the real clock,
// paced as the player sees it. Beside the game's drawing, the same frame
// drawn the plainest way is the measure the game's drawing is held to.
// The backend's entry points are plain functions, so what they switch on
// lives in one record the run sets between frames.
#pragma once

#include <string>

#include "sim/options.h"

struct DrawingState {
    // While a field settles or fills nothing is measured: its pictures are
    // not drawn, which keeps a long settling short.
    bool drawing = true;
    bool real_time = false;        // a window's clock instead of the virtual one
    bool keep_bare_frame = false;  // each picture copied for draw_bare_frame, only while timed
    // Processor time of every thread of the process (the renderer's too):
    // on a machine shared with other work it tells the picture's cost
    // better than the clock on the wall.
    double last_present_cpu_ms = 0.0;
};
extern DrawingState drawing_state;

// The kit switched to the renderer with the headless input, keeping the
// still models' picture or not; nothing in a build without the window
// backend.
void use_drawing(Render render, bool keep_still_models);
// The last picture drawn, as a PNG at path; false when it cannot be.
bool save_last_picture(const std::string& path);
// The last picture drawn again the plain way; its cost in ms.
double draw_bare_frame();
