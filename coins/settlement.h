// SPDX-License-Identifier: GPL-3.0-or-later
// The referee: spin gate, and coins that left the field.
#pragma once

// Below this a coin has left the field, over the front edge or a side.
constexpr float SETTLE_HEIGHT = -5.0f;

// Counts the spins earned at the gate, removes the coins that left the
// field, records the coins lost at the sides and leaves the kinds
// of those won over the front in game.play.won_kinds for the awards.
void settle_coins();
