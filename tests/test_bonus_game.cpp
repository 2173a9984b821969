// The three bonuses set off by special coins won over the front edge, in the
// game's own frame order.
#include "app/frame_loop.h"
#include "tests/machine_fixture.h"

namespace {

using BonusGameTest = MachineTest;

// A special coin just past the front edge, low enough to be settled within a
// few frames; returns the frame in which it was won.
int win_coin(int kind) {
    const CoinRotation flat = {0.70710677f, 0.0f, 0.0f, 0.70710677f};
    add_coin(kind, {0.0f, -4.0f, 14.0f}, flat, {0, 0, 0}, {0, 0, 0});
    int32_t won_before = game.counts.won_total;
    for (int frame = 1; frame <= 30; ++frame) {
        run_frame();
        ++game.frame_count;
        if (game.counts.won_total != won_before) return frame;
    }
    return -1;
}

TEST_F(BonusGameTest, ABronzeCoinsSpinsStartInTheFrameItIsWon) {
    start();
    for (int frame = 0; frame < 20; ++frame) run_frame();
    ASSERT_EQ(game.slot_timer, 99);

    ASSERT_GT(win_coin(bronze), 0);
    EXPECT_EQ(game.slot_state, Spinning);
    EXPECT_EQ(game.slot_timer, 0);
    EXPECT_EQ(game.spin_left, 29);
    EXPECT_EQ(game.counts.spin_count, 1);
    EXPECT_STREQ(game.announce_text, "30スピン!");

    // With 29 owed the reels take 3 frames a stop: the spin ends 10 frames on.
    for (int frame = 0; frame < 9; ++frame) run_frame();
    EXPECT_EQ(game.slot_state, Spinning);
    run_frame();
    EXPECT_NE(game.slot_state, Spinning);
}

TEST_F(BonusGameTest, APinkCoinsShowerPoursItsFirstCoinInTheFrameItIsWon) {
    start();
    ASSERT_GT(win_coin(pink), 0);
    ASSERT_NE(game.coin_last, nullptr);
    Coin* poured = game.coin_last;
    EXPECT_EQ(game.shower_pool, 10000 - coin_value(poured->kind));
    btVector3 at = body_pose(poured->body).getOrigin();
    EXPECT_GE(at.y(), 26.0f);
    EXPECT_LE(at.y(), 28.0f);
    EXPECT_EQ(game.shower_cooldown, 4);
}

TEST_F(BonusGameTest, AGreenCoinsWallIsFullyUpTwoSecondsLater) {
    start();
    ASSERT_GT(win_coin(green), 0);
    EXPECT_EQ(game.wall_left, 3600);
    EXPECT_EQ(game.wall_height, -10.0);  // the wall moved before the coin settled
    for (int frame = 0; frame < 59; ++frame) run_frame();
    EXPECT_LT(game.wall_height, 0.0);
    run_frame();
    EXPECT_EQ(game.wall_height, 0.0);
    EXPECT_EQ(game.wall_left, 3600 - 60 * 2);
}

}  // namespace
