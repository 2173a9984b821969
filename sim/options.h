// SPDX-License-Identifier: GPL-3.0-or-later
// What a run is asked to do: the command line read into one record, and
// the input script played into the headless backend frame by frame. Both
// are read whole before the game starts, so a mistake in either ends the
// program with a usage message instead of half way through a long run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_modes.h"

struct InputEvent {
    uint64_t frame;
    enum { Move, Press, Release } action;
    int x, y;  // Move
    int key;   // Press/Release: scan code, or -1..-3 for mouse buttons 1, 2, 4
};

enum class Scenario { None, Field, Shower };
enum class Render { Headless, Offscreen, Window };

struct Options {
    std::string dir;
    uint64_t frames = 300;
    bool frames_given = false;
    int mode = Normal;
    bool seeded = false;
    uint32_t seed = 0;
    bool auto_drop = false;
    bool small_window = false;
    std::vector<InputEvent> events;  // in frame order
    Render render = Render::Headless;
    Scenario scenario = Scenario::None;
    int field_coins = 0;
    int64_t settle = -1;  // frames before timing; -1: the scenario's own choice
    bool baseline = false;
    bool baseline_draw = false;
    bool no_cache = false;   // the still models drawn every frame like the rest
    std::string screenshot;  // the last frame drawn, written here as a PNG
    // --runs: so many runs, seeds from seed (1 unless given) up, each run
    // the simulator again with the other arguments as given.
    uint64_t runs = 0;
    std::vector<std::string> run_arguments;
    int64_t autosave_seconds = -1;  // -1: the game's own
    std::string record;             // the run recorded as a replay here
    std::string replay;             // a replay played instead of any input
};

// Exits with status 2 and the usage on anything it cannot take.
Options read_command_line(int argc, char** argv);
// Into the headless backend's input, where the game reads it next frame.
void apply_event(const InputEvent& event);
