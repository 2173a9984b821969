// SPDX-License-Identifier: GPL-3.0-or-later
// The prepared fields a run can be timed on: a field laid with so many
// coins, or the shower a pink coin pours over a new game's field. Each
// starts from a new game in a scratch folder and is timed only once it has
// settled, so the figures are of a field in play, not of its making, and
// the same every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/options.h"

// The shower's coin count, frame by frame while it settles.
struct SteadyWatch {
    std::vector<int> counts;
};

// A scenario starts from a new game, whatever is saved where the assets
// are, and leaves that save alone: it runs in a folder of its own that
// links to the assets, removed at the end. "" when none can be made.
std::string scratch_folder(const std::string& assets);
// Called at the game's first frame, when it has loaded or made its game.
void prepare_scenario(const Options& options);
// Asked after each frame, with the coins on the field, until the field may
// be timed.
bool scenario_settled(const Options& options, SteadyWatch& watch, uint64_t presented, int coins);
// As it was asked for on the command line.
std::string scenario_name(const Options& options);
