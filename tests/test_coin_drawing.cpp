// SPDX-License-Identifier: GPL-3.0-or-later
// Coins drawn at their bodies' poses.
#include <cmath>

#include "coins/drawing.h"
#include "core/random.h"
#include "tests/machine_fixture.h"

namespace {

// Checks the matrices coins are drawn with, first by giving coin_world_matrix a pose directly,
// then through draw_coins in a started machine with real bodies. Both paths end in expect_rows,
// which compares all sixteen entries. The layout expected is that of row vectors: rows 0 to 2 say
// where the coin's own axes point in the world, and row 3 holds its position.
void expect_rows(const KitMatrix& m, const float (&rows)[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], rows[r][c], 1e-6) << "row " << r << " column " << c;
}

TEST(CoinDrawingTest, WorldMatrixOfAPose) {
    btTransform identity(btQuaternion(0, 0, 0, 1), btVector3(1, 2, 3));
    expect_rows(coin_world_matrix(identity), {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}});

    // The expected rows are a quarter turn about x: the coin's y axis points along world z, its z
    // axis along world -y.
    btTransform flat(btQuaternion(FLAT.x, FLAT.y, FLAT.z, FLAT.w), btVector3(1, 2, 3));
    expect_rows(coin_world_matrix(flat), {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {1, 2, 3, 1}});

    // Trace -1: the branch that starts from the largest diagonal entry.
    btTransform half_turn_y(btMatrix3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1), btVector3(-4, 5, 6));
    expect_rows(coin_world_matrix(half_turn_y), {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {-4, 5, 6, 1}});
}

TEST(CoinDrawingTest, EveryBranchReproducesTheBasis) {
    // Each largest diagonal entry of the second branch, and an arbitrary turn.
    const btQuaternion turns[] = {
        btQuaternion(btVector3(1, 0, 0), 3.0f),
        btQuaternion(btVector3(0, 1, 0), 3.0f),
        btQuaternion(btVector3(0, 0, 1), 3.0f),
        btQuaternion(btVector3(1, 2, -3).normalized(), 2.5f),
        btQuaternion(btVector3(-2, 1, 1).normalized(), 0.4f),
    };
    // A turn by angle a has trace 1 + 2 cos a: about -0.98 for 3.0, -0.60 for 2.5 and 2.84 for
    // 0.4, so both signs are covered.
    for (const btQuaternion& turn : turns) {
        btTransform pose(turn, btVector3(0, 0, 0));
        KitMatrix m = coin_world_matrix(pose);
        const btMatrix3x3& basis = pose.getBasis();
        // The indices are swapped because Bullet keeps the turned axes in the basis's columns, the
        // drawing matrix in its rows.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], basis[c][r], 2e-6);
    }
}

using CoinDrawTest = MachineTest;

TEST_F(CoinDrawTest, EachCoinIsDrawnAtItsOwnPose) {
    start();
    EXPECT_TRUE(frame_of(draw_coins).items.empty());
    Coin* first = place_coin(gold_long, 1, 2, 3, FLAT);
    Coin* second = place_coin(gold_long, -5, 1, 4);
    std::vector<KitDrawItem> drawn = models_of(frame_of(draw_coins));
    ASSERT_EQ(drawn.size(), 2u);
    // Items come in the order the coins were placed, and each carries its own coin's model handle.
    EXPECT_EQ(drawn[0].handle, first->model);
    EXPECT_EQ(drawn[1].handle, second->model);
    expect_rows(drawn[0].matrix, {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {1, 2, 3, 1}});
    expect_rows(drawn[1].matrix, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-5, 1, 4, 1}});
}

}  // namespace
