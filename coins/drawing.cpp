// SPDX-License-Identifier: GPL-3.0-or-later
#include "coins/drawing.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "core/game_state.h"
#include "physics/bodies.h"

namespace {
struct Orientation {
    float x, y, z, w;
};

// The quaternion of a rotation basis, the way the physics library derives
// it, so a coin is drawn exactly as the world turned it. m[a][b] is row a,
// column b of the basis.
Orientation basis_orientation(const btMatrix3x3& basis) {
    float m[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) m[row][column] = basis[row][column];
    float q[4];  // x, y, z, w
    float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) {
        float s = static_cast<float>(std::sqrt(static_cast<double>(trace + 1.0f)));
        q[3] = s * 0.5f;
        s = 0.5f / s;
        q[0] = (m[2][1] - m[1][2]) * s;
        q[1] = (m[0][2] - m[2][0]) * s;
        q[2] = (m[1][0] - m[0][1]) * s;
    } else {
        int i = m[0][0] < m[1][1] ? (m[1][1] < m[2][2] ? 2 : 1) : (m[0][0] < m[2][2] ? 2 : 0);
        int j = (i + 1) % 3;
        int k = (i + 2) % 3;
        float s = static_cast<float>(std::sqrt(static_cast<double>(m[i][i] - m[j][j] - m[k][k] + 1.0f)));
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q[3] = (m[k][j] - m[j][k]) * s;
        q[j] = (m[j][i] + m[i][j]) * s;
        q[k] = (m[k][i] + m[i][k]) * s;
    }
    return {q[0], q[1], q[2], q[3]};
}
}  // namespace

KitMatrix coin_world_matrix(const btTransform& pose) {
    KitMatrix scale = kit_scale_matrix({1.0f, 1.0f, 1.0f});
    KitMatrix rotation = kit_identity_matrix();
    const btVector3& origin = pose.getOrigin();
    KitMatrix translation = kit_translation_matrix({origin.x(), origin.y(), origin.z()});

    // Written for row vectors: the transpose of the basis the world keeps.
    Orientation q = basis_orientation(pose.getBasis());
    float x = q.x, y = q.y, z = q.z, w = q.w;
    rotation.m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    rotation.m[0][1] = 2.0f * x * y + 2.0f * z * w;
    rotation.m[0][2] = 2.0f * x * z - 2.0f * y * w;
    rotation.m[1][0] = 2.0f * x * y - 2.0f * z * w;
    rotation.m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    rotation.m[1][2] = 2.0f * y * z + 2.0f * x * w;
    rotation.m[2][0] = 2.0f * x * z + 2.0f * y * w;
    rotation.m[2][1] = 2.0f * y * z - 2.0f * x * w;
    rotation.m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;

    return kit_multiply_matrix(kit_multiply_matrix(scale, rotation), translation);
}

void draw_coins() {
    for (Coin* coin = game.coins.coin_first; coin; coin = coin->next) {
        kit_set_model_matrix(coin->model, coin_world_matrix(body_pose(coin->body)));
        kit_draw_model(coin->model);
    }
}
