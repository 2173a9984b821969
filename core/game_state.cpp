// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/game_state.h"

// Defines the game record, whose constructor gives the handle arrays the -1 that their
// declarations leave out.
GameState game;

static void invalidate(int* handles, int count) {
    for (int i = 0; i < count; ++i) handles[i] = -1;
}

GameState::GameState() {
    invalidate(assets.cabinet_models.nails, NAIL_COUNT);
    invalidate(assets.cabinet_models.lamps_on, LAMP_COUNT);
    invalidate(assets.cabinet_models.lamps_off, LAMP_COUNT);
    invalidate(assets.coin_models, KIND_COUNT);
    invalidate(assets.insert_sounds, 7);
    invalidate(assets.hit_sounds, 4);
}

// Only overwrites the Bullet pointers with null; nothing they point to is deleted.
void reset_game_state() { game = GameState(); }
