// A new game's field, and coins restored from a save.
#pragma once

#include <cstdint>

#include "coins/registry.h"

// The player's stock at the start of a new game.
constexpr int32_t STARTING_STOCK = 10000;

void start_new_game();
Coin* restore_coin(int kind, CoinVector position, CoinRotation orientation,
                   CoinVector linear_velocity, CoinVector angular_velocity);
