// Not built yet: filled in by its own change.
#include "coins/registry.h"

const CoinKind COIN_KINDS[KIND_COUNT] = {};
int32_t coin_value(int) { return 1; }
void load_coin_assets() {}
btRigidBody* create_coin_body(int, CoinVector, CoinRotation, CoinVector, CoinVector) { return nullptr; }
Coin* append_coin(int, btRigidBody*, int) { return nullptr; }
Coin* add_coin(int, CoinVector, CoinRotation, CoinVector, CoinVector) { return nullptr; }
void remove_coin(Coin*) {}
void remove_all_coins() {}
void release_coin_records() {}
