// SPDX-License-Identifier: GPL-3.0-or-later
// The referee: spin gate, and coins that left the field.
#pragma once

// Below this a coin has left the field, over the front edge or a side.
constexpr float SETTLE_HEIGHT = -5.0f;

// Counts the spins earned at the gate, removes the coins that left the
// field, adds a lost coin's value to the side total and leaves the kinds
// of those won over the front in game.play.won_kinds for the awards.
void settle_coins();
