// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/input.h"

#include "core/game_state.h"

namespace {
// Packs two frames' readings into one ButtonState: down now but not before gives 1, Pressed, and
// the reverse gives 2, Released.
ButtonState state_of(bool now, bool before) { return static_cast<ButtonState>((now ? 1 : 0) + 2 * (before ? 1 : 0)); }
}  // namespace

// Indexes 256-entry arrays unchecked, so scan_code must be 0 to 255.
ButtonState key_state(int scan_code) {
    return state_of(game.input.keys_now[scan_code] != 0, game.input.keys_prev[scan_code] != 0);
}

ButtonState mouse_button_state(int mask) {
    return state_of((game.input.mouse_buttons & mask) != 0, (game.input.mouse_buttons_prev & mask) != 0);
}

ButtonState pad_button_state(uint32_t mask) {
    return state_of((game.input.pad_buttons & mask) != 0, (game.input.pad_buttons_prev & mask) != 0);
}
