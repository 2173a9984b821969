// SPDX-License-Identifier: GPL-3.0-or-later
// The game saved every autosave_seconds of play without holding up a frame:
// it is read between two frames on the game thread, and encoded, written
// and flushed on a thread of its own. Counted in game time, so a seeded
// run of the simulator saves at the same frames every time.
#pragma once

// Once a frame, after its updates.
void autosave_when_due();
// Waits for a save still being written and tells how it went: at exit,
// before the final save.
void finish_autosave();

// What autosaving has cost, for the simulator's figures; the game never
// reads it.
struct AutosaveCost {
    unsigned long long snapshots = 0;
    unsigned long long writes = 0;  // finished, written or not
    double snapshot_ms = 0.0;       // the last, on the game thread
    double write_ms = 0.0;          // the last finished, on its own thread
};
extern AutosaveCost last_autosave_cost;
