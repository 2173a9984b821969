// SPDX-License-Identifier: GPL-3.0-or-later
// Game controllers as the kit reads them, for every backend that has any:
// how several controllers read as one, and the layout browsers call
// "standard" (the Gamepad API's), which names the buttons and the stick
// where SDL's game controllers have them, so that a controller plays the
// same in a page as on the desktop.
#pragma once

#include <cstdint>

#include "platform/kit.h"

// One more controller into what the kit reads: its buttons (PAD_ bits)
// down if down on any, its left stick taken where it is pushed further.
void pad_add_controller(KitPad* pad, uint32_t buttons, int32_t stick_x);

// The PAD_ bits held on a "standard" controller, given whether each of its
// buttons, in the layout's order, is pressed; buttons beyond count are up.
uint32_t standard_pad_buttons(const int pressed[], int count);

// A "standard" stick's axis, -1 (left) .. 1 (right), in the kit's range.
int32_t standard_pad_stick(double axis);
