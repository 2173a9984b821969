// SPDX-License-Identifier: GPL-3.0-or-later
// This frame's keys, mouse and game-controller buttons against the last
// frame's, as the frame loop read them into the game record.
#pragma once

#include <cstdint>

// down now + 2 * down before.
enum ButtonState : int32_t { Up = 0, Pressed = 1, Released = 2, Held = 3 };

ButtonState key_state(int scan_code);
// mask: 1 left, 2 right, 4 middle.
ButtonState mouse_button_state(int mask);
// mask: PAD_ bits of platform/kit.h, any of them.
ButtonState pad_button_state(uint32_t mask);

// Back held this long (ticks of 1/60 s) clears the field; let go sooner it
// shows the controls.
constexpr int32_t BACK_HOLD_TICKS = 60;
// The stick's travel either side of the middle that moves nothing: a stick
// at rest seldom reads exactly 0.
constexpr int32_t STICK_DEAD_ZONE = 8000;
