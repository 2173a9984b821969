// SPDX-License-Identifier: GPL-3.0-or-later
// Running the game on the headless backend inside a test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/game_state.h"
#include "platform/headless.h"

// A fresh folder for the game to run in, with the staged assets linked in
// (model/, sound/, font/, image/), made the current directory while it
// lives. savedata/ is created in it only by the game itself. In memory
// (/dev/shm, where there is one) for a test that saves hundreds of times:
// there a flush costs nothing, and what a killed process leaves is the same.
class GameFolder {
  public:
    explicit GameFolder(bool with_assets = true, bool in_memory = false);
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string previous_;
};

// The record as at program load, the headless backend, the options, the
// kit started with the game's display settings; the random source will be
// seeded with `seed` by initialise_game. Nothing of the game exists yet.
void boot_headless(int frame_mode = Normal, int small_window = 0, uint32_t seed = 1);

// boot_headless, then initialise_game: the game ready for its first frame.
void start_headless_game(int frame_mode = Normal, int small_window = 0, uint32_t seed = 1);

// shutdown_game and the kit's shutdown.
void stop_headless_game();

// The whole program on the headless backend: options, display, frame loop
// with initialise_game and shutdown_game. before_frame(n) runs before the
// game processes messages with n frames presented so far; it may set input
// in headless(); the window closes after `frames` frames. A backend other
// than the headless one must be a table built on it (some entries swapped).
int run_headless(uint64_t frames, const std::function<void(uint64_t)>& before_frame = {}, int frame_mode = Normal,
                 int small_window = 0, uint32_t seed = 1, const KitBackend* backend = nullptr);

// The whole file as it is on disk, empty when there is none.
std::string read_text(const std::string& path);

// Whether the last frame the game presented draws this text.
bool frame_shows(const std::string& text);
