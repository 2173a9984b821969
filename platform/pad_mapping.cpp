// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pad_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The "standard" layout's numbers for the buttons the game reads: 0 the
// bottom face button, 2 the left one, 8 and 9 the two small middle ones
// (back, start), 14 and 15 the d-pad's left and right, 16 the maker's
// button in the middle (guide), 5 the right shoulder's.
struct StandardButton {
    int index;
    uint32_t bit;
};

constexpr StandardButton STANDARD_BUTTONS[] = {
    {0, PAD_SOUTH}, {2, PAD_WEST},  {8, PAD_BACK},   {16, PAD_GUIDE},
    {9, PAD_START}, {14, PAD_LEFT}, {15, PAD_RIGHT}, {5, PAD_RIGHT_SHOULDER},
};

}  // namespace

void pad_add_controller(KitPad* pad, uint32_t buttons, int32_t stick_x) {
    pad->buttons |= buttons;
    if (std::abs(stick_x) > std::abs(pad->stick_x)) pad->stick_x = stick_x;
}

uint32_t standard_pad_buttons(const int pressed[], int count) {
    uint32_t buttons = 0;
    for (const StandardButton& entry : STANDARD_BUTTONS)
        if (entry.index < count && pressed[entry.index]) buttons |= entry.bit;
    return buttons;
}

// SDL reads a stick as 16 signed bits; a browser's -1 .. 1 is scaled by
// 32767 so that both ends reach the game's full push (coins/launcher.cpp
// counts 32767 as all the way). A value beyond the ends reads as the end,
// and none at all (NaN) as the middle.
int32_t standard_pad_stick(double axis) {
    if (std::isnan(axis)) return 0;
    return static_cast<int32_t>(std::lround(std::clamp(axis, -1.0, 1.0) * 32767.0));
}
