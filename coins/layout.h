// A new game's field, and coins restored from a save.
#pragma once

#include "coins/registry.h"

void start_new_game();
Coin* restore_coin(int kind, CoinVector position, CoinRotation orientation,
                   CoinVector linear_velocity, CoinVector angular_velocity);
