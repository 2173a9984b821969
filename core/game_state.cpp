// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/game_state.h"

GameState game;

static void invalidate(int* handles, int count) {
    for (int i = 0; i < count; ++i) handles[i] = -1;
}

GameState::GameState() {
    invalidate(cabinet_models.nails, NAIL_COUNT);
    invalidate(cabinet_models.lamps_on, LAMP_COUNT);
    invalidate(cabinet_models.lamps_off, LAMP_COUNT);
    invalidate(coin_models, KIND_COUNT);
    invalidate(insert_sounds, 7);
    invalidate(hit_sounds, 4);
}

void reset_game_state() { game = GameState(); }
