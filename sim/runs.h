// SPDX-License-Identifier: GPL-3.0-or-later
// --runs N: N seeded runs, each the simulator again in a process and a
// scratch folder of its own, as many at a time as the machine has cores;
// then one line of JSON with each run's figures and the pooled ones.
#pragma once

#include <string>

#include "sim/options.h"

// Each run's scratch folder links the game's data from assets. The exit
// status: 0, 1 when a run failed (its errors are then shown), 2 when assets
// does not hold the data.
int play_runs(const Options& options, const std::string& assets, const char* argv0);
