// SPDX-License-Identifier: GPL-3.0-or-later
// A browser's "standard" controller read as the desktop reads SDL's game
// controller: the same buttons for the same places, the stick in the same
// range, several controllers as one.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>

#include "platform/pad_mapping.h"

namespace {

constexpr int STANDARD_BUTTONS = 17;

TEST(PadMapping, EachStandardButtonIsTheDesktopsButtonInTheSamePlace) {
    struct Case {
        const char* place;
        int index;
        uint32_t bit;  // 0: a button the game does not read
    };
    const Case cases[] = {
        {"bottom face button (SDL's A)", 0, PAD_SOUTH},
        {"right face button", 1, 0},
        {"left face button (SDL's X)", 2, PAD_WEST},
        {"top face button", 3, 0},
        {"left shoulder", 4, 0},
        {"right shoulder", 5, PAD_RIGHT_SHOULDER},
        {"left trigger", 6, 0},
        {"right trigger", 7, 0},
        {"back / select", 8, PAD_BACK},
        {"start", 9, PAD_START},
        {"left stick pressed", 10, 0},
        {"right stick pressed", 11, 0},
        {"d-pad up", 12, 0},
        {"d-pad down", 13, 0},
        {"d-pad left", 14, PAD_LEFT},
        {"d-pad right", 15, PAD_RIGHT},
        {"the maker's button (guide)", 16, PAD_GUIDE},
    };
    for (const Case& c : cases) {
        int pressed[STANDARD_BUTTONS] = {};
        pressed[c.index] = 1;
        EXPECT_EQ(standard_pad_buttons(pressed, STANDARD_BUTTONS), c.bit) << c.place;
    }
    int all[STANDARD_BUTTONS];
    std::fill(std::begin(all), std::end(all), 1);
    EXPECT_EQ(standard_pad_buttons(all, STANDARD_BUTTONS),
              PAD_SOUTH | PAD_WEST | PAD_BACK | PAD_GUIDE | PAD_START | PAD_LEFT | PAD_RIGHT | PAD_RIGHT_SHOULDER);
}

// Many controllers have no guide button in a browser: only the buttons the
// browser counts are read, whatever lies beyond them.
TEST(PadMapping, ButtonsBeyondTheControllersCountAreUp) {
    int pressed[STANDARD_BUTTONS] = {};
    pressed[16] = 1;
    pressed[9] = 1;
    EXPECT_EQ(standard_pad_buttons(pressed, 16), PAD_START);
    EXPECT_EQ(standard_pad_buttons(pressed, 0), 0u);
}

TEST(PadMapping, TheStickReachesTheDesktopsRangeBothWays) {
    struct Case {
        double axis;
        int32_t stick;
    };
    const Case cases[] = {
        {0.0, 0},       {1.0, 32767}, {-1.0, -32767}, {0.5, 16384},
        {-0.5, -16384}, {1.5, 32767}, {-7.0, -32767}, {std::numeric_limits<double>::quiet_NaN(), 0},
        {0.2441, 7998},  // inside the game's dead zone (8000), as on the desktop
    };
    for (const Case& c : cases) EXPECT_EQ(standard_pad_stick(c.axis), c.stick) << c.axis;
}

TEST(PadMapping, SeveralControllersReadAsOne) {
    struct Controller {
        uint32_t buttons;
        int32_t stick_x;
    };
    struct Case {
        const char* name;
        Controller first, second;
        KitPad read;
    };
    const Case cases[] = {
        {"a button on either", {PAD_SOUTH, 0}, {PAD_START, 0}, {0, PAD_SOUTH | PAD_START}},
        {"the stick pushed further wins", {0, 12000}, {0, -20000}, {-20000, 0}},
        {"a stick at rest leaves the other's", {0, -9000}, {0, 0}, {-9000, 0}},
        {"a tie keeps the first", {0, 10000}, {0, -10000}, {10000, 0}},
    };
    for (const Case& c : cases) {
        KitPad pad;
        pad_add_controller(&pad, c.first.buttons, c.first.stick_x);
        pad_add_controller(&pad, c.second.buttons, c.second.stick_x);
        EXPECT_EQ(pad.buttons, c.read.buttons) << c.name;
        EXPECT_EQ(pad.stick_x, c.read.stick_x) << c.name;
    }
}

}  // namespace
