// SPDX-License-Identifier: GPL-3.0-or-later
// A new game's field, and coins restored from a save.
#pragma once

#include "coins/registry.h"

// A new game's field: whatever coins lie there are cleared.
void lay_new_field();
// A field of count coins to measure the game on: flat coins in layers over
// the field and the top of the pusher, the kinds taken in turn, mostly the
// thin ones a field is made of; each stack as high as its coins are thick. Stacks on the pusher stay below the start
// board; the field's stand clear of the pusher at the back of its stroke.
void lay_stacked_field(int count);
Coin* restore_coin(int kind, CoinVector position, CoinRotation orientation, CoinVector linear_velocity,
                   CoinVector angular_velocity);
