#include "core/input.h"

#include "core/game_state.h"

ButtonState key_state(int scan_code) {
    return static_cast<ButtonState>((game.keys_now[scan_code] ? 1 : 0) + 2 * (game.keys_prev[scan_code] ? 1 : 0));
}

ButtonState mouse_button_state(int mask) {
    bool now = (game.mouse_buttons & mask) != 0;
    bool before = (game.mouse_buttons_prev & mask) != 0;
    if (now && before) return Held;
    if (before) return Released;
    if (now) return Pressed;
    return Up;
}
