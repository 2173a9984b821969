// SPDX-License-Identifier: GPL-3.0-or-later
#include "bonus/shower.h"

#include <cstdint>

#include <LinearMath/btQuaternion.h>

#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/ledger.h"
#include "core/random.h"
#include "coins/registry.h"
#include "platform/kit.h"

namespace {
// 2 pi as a float, widened back: the angles never pass a full turn.
constexpr double FULL_TURN = 6.2831854820251465;

// The smallest coins for what is left, so that no pour takes a pool below zero.
int small_coin_kind(int32_t pool) {
    uint32_t top_kind;
    if (pool >= 15) top_kind = 3;
    else if (pool >= 7) top_kind = 2;
    else if (pool >= 3) top_kind = 1;
    else return silver_normal;
    return static_cast<int>(random_u32() % (top_kind + 1));
}

// Drops one coin at rest, turned at random, somewhere in the box above the field.
void pour_coin(int kind) {
    float roll = random_between(0.0, FULL_TURN);
    float pitch = random_between(0.0, FULL_TURN);
    float yaw = random_between(0.0, FULL_TURN);
    float z = random_between(-4.0, 4.0);
    float y = random_between(26.0, 28.0);
    btQuaternion turn(yaw, pitch, roll);
    float x = random_between(-10.0, 10.0);
    add_coin(kind, {x, y, z}, {turn.x(), turn.y(), turn.z(), turn.w()}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    record_poured();
    kit_play_sound(game.assets.shower_sound);
}
}  // namespace

// Mostly plain coins, bigger the more is owed, with a rare special coin.
int choose_main_kind() {
    int32_t pool = game.saved.shower_pool;
    if (pool >= 100) {
        if (random_u32() % 1000u == 0) return pink;
        if (random_u32() % 1000u == 0) return green;
        if (random_u32() % 100u == 0) return bronze;
    }
    uint32_t top_kind;
    if (pool > 10000) top_kind = gold_deka;
    else if (pool > 100) top_kind = gold_long;
    else return small_coin_kind(pool);
    return static_cast<int>(random_u32() % (top_kind + 1));
}

// Special coins only, while the pool can pay for one.
int choose_special_kind() {
    int32_t pool = game.saved.shower_special_pool;
    if (pool < 100) return small_coin_kind(pool);
    if (random_u32() % 100u == 0) return pink;
    if (random_u32() % 100u == 0) return green;
    return bronze;
}

void update_shower() {
    if (game.saved.shower_cooldown > 0) --game.saved.shower_cooldown;
    if (game.saved.shower_cooldown > 0) return;
    // The main pool empties before the special pool pours.
    if (game.saved.shower_pool > 0) {
        int kind = choose_main_kind();
        pour_coin(kind);
        game.saved.shower_pool -= coin_value(kind);
    } else if (game.saved.shower_special_pool > 0) {
        int kind = choose_special_kind();
        pour_coin(kind);
        game.saved.shower_special_pool -= coin_value(kind);
    } else {
        return;
    }
    // 7.5 coins a second in every frame mode.
    game.saved.shower_cooldown = frame_timing(game.session.frame_mode).pour_period;
}
