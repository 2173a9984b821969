// SPDX-License-Identifier: GPL-3.0-or-later
// A new game's field, and coins restored from a save.
#pragma once

#include "coins/registry.h"

// A new game's field: whatever coins lie there are cleared.
void lay_new_field();
Coin* restore_coin(int kind, CoinVector position, CoinRotation orientation, CoinVector linear_velocity,
                   CoinVector angular_velocity);
