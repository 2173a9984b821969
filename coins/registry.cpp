// SPDX-License-Identifier: GPL-3.0-or-later
#include "coins/registry.h"

#include <btBulletDynamicsCommon.h>

#include "core/ledger.h"
#include "physics/bodies.h"
#include "physics/shapes.h"
#include "platform/kit.h"

// Keeps the table of coin kinds and the live coins, a doubly linked list whose ends are
// game.coins.coin_first and coin_last. load_coin_assets has to run before coins are added, since
// it empties the list and loads the template models that add_coin duplicates. A coin is built as
// body, then model, then record, and remove_coin gives back all three. Kind numbers index the
// table directly, so its rows must stay in the order of CoinKindIndex.
const CoinKind COIN_KINDS[KIND_COUNT] = {
    {"silver_normal", "model/coin/silver_normal.mqo", CoinNormal, 1.0f, 1, {}},
    {"silver_atsu", "model/coin/silver_atsu.mqo", CoinThick, 2.0f, 3, {}},
    {"silver_naga", "model/coin/silver_naga.mqo", CoinTall, 3.0f, 7, {}},
    {"silver_long", "model/coin/silver_long.mqo", CoinLong, 4.0f, 15, {}},
    {"gold_normal", "model/coin/gold_normal.mqo", CoinNormal, 1.0f, 5, {}},
    {"gold_atsu", "model/coin/gold_atsu.mqo", CoinThick, 2.0f, 15, {}},
    {"gold_naga", "model/coin/gold_naga.mqo", CoinTall, 3.0f, 35, {}},
    {"gold_long", "model/coin/gold_long.mqo", CoinLong, 4.0f, 75, {}},
    {"gold_verylong", "model/coin/gold_verylong.mqo", CoinVeryLong, 6.0f, 150, {}},
    {"gold_deka", "model/coin/gold_deka.mqo", CoinBig, 4.0f, 150, {}},
    {"gold_dodeka", "model/coin/gold_dodeka.mqo", CoinHuge, 8.0f, 600, {}},
    {"bronze", "model/coin/bronze.mqo", CoinBig, 4.0f, 100, {30, 0, 0, 2}},
    {"pink", "model/coin/pink.mqo", CoinBig, 4.0f, 100, {0, 10000, 0, 0}},
    {"green", "model/coin/green.mqo", CoinBig, 4.0f, 100, {0, 0, 3600, 0}},
};

namespace {
const char* const COIN_DROP_SOUND_FILES[3] = {"sound/se/coin/coin-drop-1.mp3", "sound/se/coin/coin-drop-2.mp3",
                                              "sound/se/coin/coin-drop-3.mp3"};
const char* const SPECIAL_COIN_SOUND_FILES[3] = {"sound/se/special_coin1.mp3", "sound/se/special_coin2.mp3",
                                                 "sound/se/special_coin3.mp3"};

// The one range check for kind numbers. Lookups by number go through it, so a bad number from a
// save gets a plain coin's figures (value 1, mass 1, shape CoinNormal) instead of a read past the
// table.
bool known_kind(int kind) { return kind >= 0 && kind < KIND_COUNT; }
}  // namespace

int32_t coin_value(int kind) { return known_kind(kind) ? COIN_KINDS[kind].value : 1; }

const CoinKind* coin_kind(int kind) { return known_kind(kind) ? &COIN_KINDS[kind] : nullptr; }

int coin_shape_slot(int kind) { return known_kind(kind) ? COIN_KINDS[kind].shape : CoinNormal; }

// special_sound is left out of the test because 0 is a real sound index: pink and green both have
// 0 there and are special through shower and wall_ticks. A new kind of reward needs its own term
// here.
bool is_special_kind(const CoinKind& kind) {
    return kind.reward.spins != 0 || kind.reward.shower != 0 || kind.reward.wall_ticks != 0;
}

int coin_count() {
    int count = 0;
    for (const Coin* coin = game.coins.coin_first; coin; coin = coin->next) ++count;
    return count;
}

// Call it with no live coins: both ends of the list are reset without freeing any record.
void load_coin_assets() {
    game.coins.coin_first = nullptr;
    game.coins.coin_last = nullptr;
    for (int kind = 0; kind < KIND_COUNT; ++kind)
        game.assets.coin_models[kind] = kit_load_model(COIN_KINDS[kind].model_path);
    for (int i = 0; i < 3; ++i) game.assets.coin_drop_sounds[i] = kit_load_sound(COIN_DROP_SOUND_FILES[i], 3);
    for (int i = 0; i < 3; ++i) game.assets.special_coin_sounds[i] = kit_load_sound(SPECIAL_COIN_SOUND_FILES[i], 3);
    for (int sound : game.assets.coin_drop_sounds) kit_set_sound_volume(sound, 63);
    for (int sound : game.assets.special_coin_sounds) kit_set_sound_volume(sound, 63);
}

btRigidBody* create_coin_body(int kind, CoinVector position, CoinRotation orientation, CoinVector linear_velocity,
                              CoinVector angular_velocity) {
    BodySpec spec;
    spec.shape = coin_shape_slot(kind);
    spec.mass = known_kind(kind) ? COIN_KINDS[kind].mass : 1.0f;
    spec.rotation = btQuaternion(orientation.x, orientation.y, orientation.z, orientation.w);
    spec.origin = btVector3(position.x, position.y, position.z);
    spec.friction = 0.6f;
    spec.restitution = 0.4f;
    spec.linear_velocity = btVector3(linear_velocity.x, linear_velocity.y, linear_velocity.z);
    spec.angular_velocity = btVector3(angular_velocity.x, angular_velocity.y, angular_velocity.z);
    return create_body(spec);
}

// Takes over a body and model that already exist. The coin goes in at the tail, so walking from
// coin_first meets coins in the order they were added. Its spin check starts out pending;
// restore_coin clears that for coins below height 8.
Coin* append_coin(int kind, btRigidBody* body, int model) {
    Coin* coin = new Coin{kind, true, body, model, game.coins.coin_last, nullptr};
    if (game.coins.coin_last) game.coins.coin_last->next = coin;
    else game.coins.coin_first = coin;
    game.coins.coin_last = coin;
    return coin;
}

Coin* add_coin(int kind, CoinVector position, CoinRotation orientation, CoinVector linear_velocity,
               CoinVector angular_velocity) {
    btRigidBody* body = create_coin_body(kind, position, orientation, linear_velocity, angular_velocity);
    // The duplicate shares the template's mesh; every coin needs its own
    // placement, so no coin ever draws the template itself.
    int model = kit_duplicate_model(known_kind(kind) ? game.assets.coin_models[kind] : KIT_INVALID);
    return append_coin(kind, body, model);
}

// A coin without a neighbour on one side moves that end of the list instead, so removing the last
// coin leaves both ends null. The pointer is dead afterwards: a loop must read coin->next before
// calling this, as remove_all_coins and settle_coins do.
void remove_coin(Coin* coin) {
    kit_delete_model(coin->model);
    destroy_body(coin->body);
    if (coin->prev) coin->prev->next = coin->next;
    else game.coins.coin_first = coin->next;
    if (coin->next) coin->next->prev = coin->prev;
    else game.coins.coin_last = coin->prev;
    delete coin;
}

// Unlike release_coin_records, this gives back bodies and models too, and calls record_cleared
// once for each coin.
void remove_all_coins() {
    Coin* coin = game.coins.coin_first;
    while (coin) {
        Coin* next = coin->next;
        remove_coin(coin);
        record_cleared();
        coin = next;
    }
}

void release_coin_records() {
    Coin* coin = game.coins.coin_first;
    while (coin) {
        Coin* next = coin->next;
        delete coin;
        coin = next;
    }
    // With the records gone, null ends make the list read as empty, so coin_count gives 0.
    game.coins.coin_first = nullptr;
    game.coins.coin_last = nullptr;
}
