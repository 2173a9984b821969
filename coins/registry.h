// The fourteen coin kinds and the registry of live coins.
#pragma once

#include <cstdint>

#include "app/game_state.h"

class btRigidBody;

struct CoinKind {
    const char* name;
    const char* model_path;
    int slot;
    float mass;
    int32_t value;
};

extern const CoinKind COIN_KINDS[KIND_COUNT];

enum CoinKindIndex {
    silver_normal, silver_atsu, silver_naga, silver_long,
    gold_normal, gold_atsu, gold_naga, gold_long, gold_verylong, gold_deka, gold_dodeka,
    bronze, pink, green
};

struct CoinVector {
    float x, y, z;
};
struct CoinRotation {
    float x, y, z, w;
};

int32_t coin_value(int kind);
void load_coin_assets();
btRigidBody* create_coin_body(int kind, CoinVector position, CoinRotation orientation,
                              CoinVector linear_velocity, CoinVector angular_velocity);
Coin* append_coin(int kind, btRigidBody* body, int model);
Coin* add_coin(int kind, CoinVector position, CoinRotation orientation,
               CoinVector linear_velocity, CoinVector angular_velocity);
void remove_coin(Coin* coin);
void remove_all_coins();
// Frees the records without touching bodies or models (shutdown).
void release_coin_records();
