// SPDX-License-Identifier: GPL-3.0-or-later
#include "coins/layout.h"

#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <LinearMath/btQuaternion.h>

#include <vector>

#include "core/game_state.h"
#include "physics/shapes.h"

namespace {
constexpr CoinVector AT_REST = {0.0f, 0.0f, 0.0f};

// A quarter turn about X: the coin's axis points down and it lies flat.
CoinRotation flat_rotation() {
    btQuaternion q(0.0f, static_cast<float>(SIMD_HALF_PI), 0.0f);
    return {q.x(), q.y(), q.z(), q.w()};
}

void lay_coin(int kind, float x, float y, float z) { add_coin(kind, {x, y, z}, flat_rotation(), AT_REST, AT_REST); }

// The layers of a pyramid touch because they are spaced by the coins'
// thickness, so every height below is computed in single precision as the
// bodies will hold it.
void lay_starting_field() {
    for (int n = 0; n < 3; ++n) {
        float y = 1.6f + 3.2f * static_cast<float>(n);
        for (int a = 0; a <= 2 - n; ++a)
            for (int e = 0; e <= 2 - n; ++e)
                lay_coin(gold_long, static_cast<float>(2 * a + n - 2), y, static_cast<float>(2 * e + n + 1));
    }
    lay_coin(gold_long, -7.0f, 1.6f, 4.0f);
    lay_coin(gold_long, -5.0f, 1.6f, 4.0f);
    lay_coin(gold_long, -6.0f, 4.8f, 4.0f);
    lay_coin(gold_long, 5.0f, 1.6f, 4.0f);
    lay_coin(gold_long, 7.0f, 1.6f, 4.0f);
    lay_coin(gold_long, 6.0f, 4.8f, 4.0f);
    lay_coin(green, 8.0f, 0.4f, 8.0f);
    lay_coin(green, 8.0f, 2.0f, 8.0f);
    lay_coin(green, -8.0f, 0.4f, 8.0f);
    lay_coin(green, -8.0f, 2.0f, 8.0f);
    for (int m = 0; m < 3; ++m) {
        float y = 0.4f + 0.8f * static_cast<float>(m);
        for (int u = 0; u <= 2 - m; ++u) lay_coin(bronze, static_cast<float>(4 * u + 2 * m - 4), y, 9.0f);
    }
}
}  // namespace

void lay_new_field() {
    // A load that met a missing file may already have restored coins.
    remove_all_coins();
    lay_starting_field();
}

Coin* restore_coin(int kind, CoinVector position, CoinRotation orientation, CoinVector linear_velocity,
                   CoinVector angular_velocity) {
    Coin* coin = add_coin(kind, position, orientation, linear_velocity, angular_velocity);
    // A coin already lying on the field or the pusher has passed the spin
    // gate's height; only a coin still in the nail board may earn a spin.
    if (position.y < 8.0f) coin->spin_check_pending = false;
    return coin;
}

void lay_stacked_field(int count) {
    static const int KINDS[] = {silver_normal, gold_normal,   silver_atsu, silver_normal, gold_atsu,
                                silver_naga,   silver_normal, gold_naga,   silver_long,   gold_long};
    struct Stack {
        float x, z, top, ceiling;
    };
    std::vector<Stack> stacks;
    const float pitch = 2.02f;
    for (int i = 0; i < 11; ++i) {
        float x = -10.1f + pitch * static_cast<float>(i);
        for (int j = 0; j < 5; ++j) stacks.push_back({x, 1.1f + pitch * static_cast<float>(j), 0.0f, 1e9f});
        if (i < 10)
            for (int j = 0; j < 3; ++j)
                stacks.push_back({x + 1.01f, -8.95f + pitch * static_cast<float>(j), 4.0f, 7.8f});
    }
    const CoinRotation lying = flat_rotation();
    int laid = 0;
    for (size_t cell = 0; laid < count; cell = (cell + 1) % stacks.size()) {
        int kind = KINDS[laid % (sizeof KINDS / sizeof KINDS[0])];
        const btCylinderShapeZ* shape = static_cast<const btCylinderShapeZ*>(catalogue_shape(coin_shape_slot(kind)));
        float half = shape->getHalfExtentsWithMargin().z();
        Stack& stack = stacks[cell];
        if (stack.top + 2.0f * half > stack.ceiling) {
            // Full: once every stack on the pusher is, the field takes the rest.
            bool room = false;
            for (const Stack& other : stacks) room = room || other.top + 2.0f * half <= other.ceiling;
            if (!room) break;
            continue;
        }
        restore_coin(kind, {stack.x, stack.top + half, stack.z}, lying, {0, 0, 0}, {0, 0, 0});
        stack.top += 2.0f * half + 0.01f;
        ++laid;
    }
}
