// Not built yet: filled in by its own change.
#include "coins/layout.h"

void start_new_game() {}
Coin* restore_coin(int, CoinVector, CoinRotation, CoinVector, CoinVector) { return nullptr; }
