// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry, start-up and shutdown of the game.
#pragma once

#include <cstdint>

// Reads the options into the game record: -smallwindow, -lite, -highspec,
// and -lang en|ja; without them, the settings' small_window, frame_mode
// and language.
void read_options(int argc, const char* const* argv);
// Everything after the options: the lock on the save folder, the display,
// the view, the frame loop. 0 after a normal end, -1 when another game
// runs on the save folder or the kit cannot start.
int run_game();
// run_game's parts around the frame loop, for a host that owns the loop:
// start_game up to the view (0, or -1 as run_game), finish_game after it.
int start_game();
void finish_game();
// Builds everything the frames need, ends by greeting the player.
void initialise_game();
// Every subsystem back to a new game, in a fixed order (the slot's reels
// draw from the random source).
void start_new_game();
// Makes initialise_game seed the random source with this seed instead of
// the calendar clock, so runs with the same input repeat exactly.
void set_fixed_seed(uint32_t seed);
// Saves the game (after an autosave still being written) and takes the
// physics world apart.
void shutdown_game();
