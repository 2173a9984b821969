// This frame's keys and mouse buttons against the last frame's, as the
// frame loop read them into the game record.
#pragma once

#include <cstdint>

// down now + 2 * down before.
enum ButtonState : int32_t { Up = 0, Pressed = 1, Released = 2, Held = 3 };

ButtonState key_state(int scan_code);
// mask: 1 left, 2 right, 4 middle.
ButtonState mouse_button_state(int mask);
