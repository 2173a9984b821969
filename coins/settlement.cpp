// SPDX-License-Identifier: GPL-3.0-or-later
#include "coins/settlement.h"

#include <btBulletDynamicsCommon.h>

#include "core/game_state.h"
#include "core/ledger.h"
#include "coins/registry.h"
#include "physics/bodies.h"

namespace {
constexpr float GATE_HEIGHT = 8.0f;
constexpr float GATE_HALF_WIDTH = 1.3f;
constexpr float GATE_DEPTH_LIMIT = -7.0f;
constexpr float FIELD_HALF_WIDTH = 12.0f;
}  // namespace

void settle_coins() {
    Coin* coin = game.coins.coin_first;
    while (coin) {
        Coin* next = coin->next;
        const btVector3 origin = body_pose(coin->body).getOrigin();
        float x = origin.x(), y = origin.y(), z = origin.z();

        // Only the first frame below the gate counts: a coin that missed the
        // gap cannot bounce back up and earn the spin later.
        if (coin->spin_check_pending && y < GATE_HEIGHT) {
            coin->spin_check_pending = false;
            if (x >= -GATE_HALF_WIDTH && x <= GATE_HALF_WIDTH && z <= GATE_DEPTH_LIMIT) ++game.saved.spin_left;
        }

        if (y < SETTLE_HEIGHT) {
            if (x >= -FIELD_HALF_WIDTH && x <= FIELD_HALF_WIDTH) {
                game.play.won_kinds.push_back(coin->kind);
            } else {
                record_side_total(coin_value(coin->kind));
            }
            remove_coin(coin);
        }
        coin = next;
    }
}
