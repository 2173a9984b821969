// SPDX-License-Identifier: GPL-3.0-or-later
// The three-reel slot machine.
#pragma once

#include "core/reel_symbols.h"

void load_slot_sounds();
// The machine at rest with a new game's reels, drawn left to right; the
// spins owed stay.
void reset_slot();
// The symbol a reel stops on, from the random source.
int draw_symbol();
int reel_step(int frame_mode, int spin_left);
int payout_delay(int frame_mode, int symbol);
void update_slot();
void draw_slot();
