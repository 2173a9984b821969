// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/layout.h"

#include "core/game_state.h"

namespace {
// Holds each picture's positions as a constant row, in the field order of Layout, and picks the
// row and the announcement font by the same session flag, so the two always match.
constexpr Layout LARGE_PICTURE = {
    1024,
    768,
    {512, 384},
    3,
    {215.0f, 297, 727, 50},
    {{830, 30}, {830, 230}, {830, 390}, {30, 690}, {30, 730}},
    {818, 664},
    {{14, 44, 818, 684}, 26, 480, 650, 808, 50, 74, 98, 22, {110, 548, 806, 650}},
};

// The launcher's track is the centre plus or minus its divisor: 400 - 168 = 232 and 400 + 168 =
// 568.
constexpr Layout SMALL_PICTURE = {
    800,
    600,
    {400, 300},
    2,
    {168.0f, 232, 568, 40},
    {{600, 30}, {30, 30}, {600, 210}, {30, 520}, {30, 560}},
    {588, 520},
    {{6, 30, 594, 594}, 14, 318, 458, 586, 40, 60, 80, 19, {70, 472, 584, 556}},
};
}  // namespace

const Layout& layout_of(bool small_window) { return small_window ? SMALL_PICTURE : LARGE_PICTURE; }

const Layout& current_layout() { return layout_of(game.session.small_window != 0); }

int announce_font() {
    return game.session.small_window ? game.assets.announce_font_small : game.assets.announce_font_large;
}
