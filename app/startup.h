// SPDX-License-Identifier: GPL-3.0-or-later
// The game's life: the options, start-up and shutdown, and the one
// sequence around the frames that every host runs.
#pragma once

#include <cstdint>

// Reads the options into the game record: -smallwindow, -lite, -highspec,
// and -lang en|ja; without them, the settings' small_window, frame_mode
// and language.
void read_options(int argc, const char* const* argv);
// The game's life, the same on every host: begin_game, then play_frame
// (app/frame_loop.h) until it returns false, then end_game.
//   begin_game: open_game (the lock on the save folder, the window and the
//     view), then initialise_game. False, with nothing left open, when
//     another game runs on the save folder or the kit cannot start.
//   end_game: shutdown_game (the game saved), then close_game (the window
//     closed, the lock let go).
bool begin_game();
void end_game();
// The whole life for a host whose loop may block (the desktop, the replay
// viewer, the simulator), the frames paced: 0 after a normal end, -1 when
// the game could not begin. The browser owns its loop and calls the steps
// itself.
int run_frame_loop();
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
