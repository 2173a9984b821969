// SPDX-License-Identifier: GPL-3.0-or-later
// Settlement: the spin gate, and coins that left the field.
#include "bonus/awards.h"
#include "coins/settlement.h"
#include "tests/machine_fixture.h"

namespace {

using SettlementTest = MachineTest;

// What a frame does after the physics step: settle, then credit the wins.
void settle_and_credit() {
    // Settling only lists the wins in won_kinds; award_won_coins then pays from that list and
    // empties it, so the other order would leave this frame's wins unpaid.
    settle_coins();
    award_won_coins();
}

// Each row puts one coin on or just past a limit and runs a single frame's settlement. The gate
// counts x from -1.3 to 1.3 with y below 8 and z at most -7. A coin leaves the field below y -5,
// won if x is within 12 either way and lost beyond that.
TEST_F(SettlementTest, SpinGateAndFallBoundaries) {
    struct Case {
        const char* name;
        int kind;
        float x, y, z;
        // Both totals go by coin value, not by number of coins: one gold_dodeka over the side
        // makes side_total 600.
        int32_t spins, own_coin, side_total;
        bool removed;
    };
    const Case cases[] = {
        {"gate edge", silver_normal, 1.3f, 7.99f, -7.0f, 1, 0, 0, false},
        {"gate other edge", silver_normal, -1.3f, 7.0f, -9.0f, 1, 0, 0, false},
        {"beside the gate", silver_normal, 1.31f, 7.0f, -9.0f, 0, 0, 0, false},
        {"in front of the board", silver_normal, 0.5f, 7.0f, -6.99f, 0, 0, 0, false},
        {"at gate height", silver_normal, 0.0f, 8.0f, -9.0f, 0, 0, 0, false},
        {"settle height", silver_normal, 0.0f, -5.0f, 0.0f, 0, 0, 0, false},
        {"below settle height, gate tested first", silver_normal, 0.0f, -5.01f, -9.0f, 1, 1, 0, true},
        {"front edge", gold_long, 12.0f, -6.0f, 5.0f, 0, 75, 0, true},
        {"other front edge", gold_long, -12.0f, -6.0f, 5.0f, 0, 75, 0, true},
        {"over the side", silver_normal, 12.01f, -6.0f, 0.0f, 0, 0, 1, true},
        {"over the other side", gold_dodeka, -12.01f, -6.0f, 0.0f, 0, 0, 600, true},
        {"pink over the side", pink, 20.0f, -30.0f, 0.0f, 0, 0, 100, true},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.saved.spin_left = 0;
        game.saved.own_coin = 0;
        game.saved.counts.side_total = 0;
        // A known text on screen lets the check below tell that a lost coin posted nothing over
        // it.
        post_announcement(0, 0, "before");
        headless().sounds_played.clear();
        place_coin(c.kind, c.x, c.y, c.z);
        settle_and_credit();
        EXPECT_EQ(game.saved.spin_left, c.spins);
        EXPECT_EQ(game.saved.own_coin, c.own_coin);
        EXPECT_EQ(game.saved.counts.side_total, c.side_total);
        EXPECT_EQ(game.coins.coin_first == nullptr, c.removed);
        if (game.coins.coin_first) {
            // The first settlement that finds the coin below height 8 uses up its check, hit or
            // miss: 7.99 clears the flag, 8.0 leaves it set.
            EXPECT_EQ(game.coins.coin_first->spin_check_pending, c.y >= 8.0f);
            // The next row reads coin_first as its own coin, so none may stay behind.
            remove_coin(game.coins.coin_first);
        }
        if (c.side_total) {  // a lost coin: no bonus, no word, no sound
            EXPECT_EQ(game.saved.shower_pool, 0);
            EXPECT_STREQ(game.play.announce_text, "before");
            EXPECT_TRUE(headless().sounds_played.empty());
        }
    }
}

TEST_F(SettlementTest, TheGateIsTestedOnceInACoinsLife) {
    start();
    // Just beside the gate and already below 8, so this coin spends its one check on a miss.
    Coin* missed = place_coin(silver_normal, 1.31f, 7.9f, -9.0f);
    Coin* high = place_coin(silver_normal, 0.0f, 9.0f, -9.0f);
    settle_coins();
    EXPECT_EQ(game.saved.spin_left, 0);
    // Going back above 8 does not set the check again, so the one spin counted below comes from
    // the other coin.
    move_coin(missed, 0.0f, 9.0f, -9.0f);  // bounced back up...
    settle_coins();
    move_coin(missed, 0.0f, 7.0f, -9.0f);  // ...and down through the gap
    move_coin(high, 0.5f, 7.0f, -9.0f);
    settle_coins();
    EXPECT_EQ(game.saved.spin_left, 1);
    move_coin(high, 0.5f, 6.0f, -9.0f);
    settle_coins();
    EXPECT_EQ(game.saved.spin_left, 1);
}

TEST_F(SettlementTest, CoinsAreSettledOldestFirstAndTheRestKeepTheirOrder) {
    start();
    Coin* stays_1 = place_coin(gold_normal, -5, 1, 0);
    // The falling coins stand between ones that stay, so removal has to relink the list in the
    // middle of the walk.
    place_coin(bronze, 0, -6, 4);
    Coin* stays_2 = place_coin(gold_normal, 5, 1, 0);
    place_coin(pink, 2, -6, 4);
    Coin* stays_3 = place_coin(gold_normal, 5, 3, 0);
    settle_coins();
    EXPECT_EQ(registry_walk(), std::vector<const Coin*>({stays_1, stays_2, stays_3}));
    // Settlement only reports the wins, in the order the coins fell.
    EXPECT_EQ(game.play.won_kinds, std::vector<int32_t>({bronze, pink}));
    EXPECT_EQ(game.saved.spin_left, 0);
    award_won_coins();
    EXPECT_TRUE(game.play.won_kinds.empty());
    // The bronze coin brings the 30 spins and the pink one the 10000 for the shower; each also
    // adds its value of 100 to won_total.
    EXPECT_EQ(game.saved.spin_left, 30);
    EXPECT_EQ(game.saved.shower_pool, 10000);
    EXPECT_EQ(game.saved.counts.won_total, 200);
    // Both were paid; only the later one's announcement is left on screen.
    EXPECT_STREQ(game.play.announce_text, "シャワー10000!");
    EXPECT_EQ(game.play.announce_style, Rainbow);
}

}  // namespace
