// --runs N: N seeded runs, each the simulator again in a process and a
// scratch folder of its own, as many at a time as the machine has cores;
// then one line of JSON with each run's figures and the pooled ones.
#pragma once

#include "sim/options.h"

// The exit status: 0, or 1 when a run failed (its errors are then shown).
int play_runs(const Options& options, const char* argv0);
