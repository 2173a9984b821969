// SPDX-License-Identifier: GPL-3.0-or-later
// A new game's field, and coins restored from a save.
#pragma once

#include <cstdint>

#include "coins/registry.h"

// The player's stock at the start of a new game.
constexpr int32_t STARTING_STOCK = 10000;

// A new game's stock and field: whatever coins lie there are cleared.
void lay_new_field();
Coin* restore_coin(int kind, CoinVector position, CoinRotation orientation,
                   CoinVector linear_velocity, CoinVector angular_velocity);
