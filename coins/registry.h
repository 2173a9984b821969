// SPDX-License-Identifier: GPL-3.0-or-later
// The fourteen coin kinds and the registry of live coins.
#pragma once

#include <cstdint>

#include "core/game_state.h"

class btRigidBody;

// A won coin pays its value into own_coin, unless it is a special coin:
// then it grants its reward instead (value still counts in the won total).
struct CoinReward {
    int32_t spins;       // slot spins
    int32_t shower;      // coins into the shower's main pool
    int32_t wall_ticks;  // help-wall time, 60 ticks a second
    int special_sound;   // which of the special-coin sounds it plays
};

// The sizes in the kind names are Japanese: atsu thick, naga tall, deka
// big, dodeka huge (the shapes' names say the same in English).
struct CoinKind {
    const char* name;
    const char* model_path;
    int shape;  // in the shape catalogue
    float mass;
    int32_t value;
    CoinReward reward;  // all zero for a coin that pays into own_coin
};

extern const CoinKind COIN_KINDS[KIND_COUNT];

enum CoinKindIndex {
    silver_normal,
    silver_atsu,
    silver_naga,
    silver_long,
    gold_normal,
    gold_atsu,
    gold_naga,
    gold_long,
    gold_verylong,
    gold_deka,
    gold_dodeka,
    bronze,
    pink,
    green
};

struct CoinVector {
    float x, y, z;
};
struct CoinRotation {
    float x, y, z, w;
};

int32_t coin_value(int kind);
// The kind's row, or nullptr for a number that is no kind (a damaged save).
const CoinKind* coin_kind(int kind);
// Its slot in the shape catalogue; a number that is no kind takes CoinNormal.
int coin_shape_slot(int kind);
bool is_special_kind(const CoinKind& kind);
int coin_count();
void load_coin_assets();
btRigidBody* create_coin_body(int kind, CoinVector position, CoinRotation orientation, CoinVector linear_velocity,
                              CoinVector angular_velocity);
Coin* append_coin(int kind, btRigidBody* body, int model);
Coin* add_coin(int kind, CoinVector position, CoinRotation orientation, CoinVector linear_velocity,
               CoinVector angular_velocity);
void remove_coin(Coin* coin);
void remove_all_coins();
// Frees the records without touching bodies or models (shutdown).
void release_coin_records();
