// SPDX-License-Identifier: GPL-3.0-or-later
// Coin kinds and the registry of live coins.
#include <set>

#include "physics/shapes.h"
#include "tests/machine_fixture.h"

namespace {

using RegistryTest = MachineTest;

TEST_F(RegistryTest, EveryKindMakesItsOwnBodyAndModel) {
    start();
    struct Expected {
        const char* name;
        int32_t value;
        int shape;
        float mass;
    };
    // Rows stand in the order of the kind numbers, since the loop uses the same index for this
    // table and for COIN_KINDS. A new kind needs its row at the matching place.
    const Expected kinds[KIND_COUNT] = {
        {"silver_normal", 1, CoinNormal, 1}, {"silver_atsu", 3, CoinThick, 2},  {"silver_naga", 7, CoinTall, 3},
        {"silver_long", 15, CoinLong, 4},    {"gold_normal", 5, CoinNormal, 1}, {"gold_atsu", 15, CoinThick, 2},
        {"gold_naga", 35, CoinTall, 3},      {"gold_long", 75, CoinLong, 4},    {"gold_verylong", 150, CoinVeryLong, 6},
        {"gold_deka", 150, CoinBig, 4},      {"gold_dodeka", 600, CoinHuge, 8}, {"bronze", 100, CoinBig, 4},
        {"pink", 100, CoinBig, 4},           {"green", 100, CoinBig, 4},
    };
    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        SCOPED_TRACE(kinds[kind].name);
        EXPECT_STREQ(COIN_KINDS[kind].name, kinds[kind].name);
        EXPECT_EQ(std::string(COIN_KINDS[kind].model_path), std::string("model/coin/") + kinds[kind].name + ".mqo");
        EXPECT_EQ(coin_value(kind), kinds[kind].value);
        Coin* coin = place_coin(kind, 0, 30, 0);
        EXPECT_EQ(coin->kind, kind);
        EXPECT_TRUE(coin->spin_check_pending);
        EXPECT_EQ(coin->body->getCollisionShape(), catalogue_shape(kinds[kind].shape));
        EXPECT_FLOAT_EQ(coin->body->getInvMass(), 1.0f / kinds[kind].mass);
        EXPECT_FLOAT_EQ(coin->body->getFriction(), 0.6f);
        EXPECT_FLOAT_EQ(coin->body->getRestitution(), 0.4f);
        EXPECT_NE(coin->model, KIT_INVALID);
        // Each coin has a model handle of its own, apart from the shared one of its kind, so
        // removing a coin can delete its model without harming the others.
        EXPECT_NE(coin->model, game.assets.coin_models[kind]);
        // New coins join at the end of the list, which keeps the registry in order of age.
        EXPECT_EQ(game.coins.coin_last, coin);
    }
    // A kind just outside the table on either side counts as worth 1 and must not read past the
    // array.
    EXPECT_EQ(coin_value(-1), 1);
    EXPECT_EQ(coin_value(KIND_COUNT), 1);

    // The six coin sounds come first, quietened to 63.
    const std::vector<std::string>& loaded = headless().sound_paths;
    // This stops the test if fewer sounds were loaded, before the lines below index into the list.
    ASSERT_GE(loaded.size(), 6u);
    EXPECT_EQ(loaded[0], "sound/se/coin/coin-drop-1.mp3");
    EXPECT_EQ(loaded[5], "sound/se/special_coin3.mp3");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(headless().sound_volumes[i], 63);
}

TEST_F(RegistryTest, StartVelocityAndPoseReachTheBody) {
    start();
    // The arguments are kind, position, rotation, velocity and spin.
    Coin* coin = add_coin(gold_deka, {1, 2, 3}, FLAT, {4, 5, 6}, {0.5f, 0, 0});
    EXPECT_EQ(coin->body->getLinearVelocity(), btVector3(4, 5, 6));
    EXPECT_EQ(coin->body->getAngularVelocity(), btVector3(0.5f, 0, 0));
    btTransform pose = body_pose(coin->body);
    EXPECT_EQ(pose.getOrigin(), btVector3(1, 2, 3));
    EXPECT_NEAR(pose.getRotation().x(), FLAT.x, 1e-6);
    EXPECT_NEAR(pose.getRotation().w(), FLAT.w, 1e-6);
}

TEST_F(RegistryTest, RemovalUnlinksFromAnyPlace) {
    start();
    // The objects that belong to the machine itself; what is counted beyond them are coins.
    const int fixtures = world_objects().size();
    struct Case {
        const char* name;
        int coins;
        int removed;
    };
    // The four places where unlinking differs: no neighbours, only a newer one, both, and only an
    // older one.
    const Case cases[] = {{"only", 1, 0}, {"oldest", 3, 0}, {"middle", 3, 1}, {"newest", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Coin*> coins;
        for (int i = 0; i < c.coins; ++i) coins.push_back(place_coin(silver_normal, 3.0f * i, 30, 0));
        // The handle is kept from before the removal, as the coin's record must not be read
        // afterwards.
        int gone_model = coins[c.removed]->model;
        remove_coin(coins[c.removed]);
        coins.erase(coins.begin() + c.removed);

        std::vector<const Coin*> forward = registry_walk();
        ASSERT_EQ(forward, std::vector<const Coin*>(coins.begin(), coins.end()));
        std::vector<const Coin*> backward;
        // Walks the prev links from the newest coin and inserts at the front, so the result has
        // the same order as the forward walk. A link mended in one direction only shows up as a
        // difference.
        for (const Coin* coin = game.coins.coin_last; coin; coin = coin->prev) backward.insert(backward.begin(), coin);
        EXPECT_EQ(backward, forward);
        // Either both ends are null or neither is; a list with just one end set would be broken.
        EXPECT_EQ(game.coins.coin_first == nullptr, game.coins.coin_last == nullptr);
        if (game.coins.coin_first) {
            EXPECT_EQ(game.coins.coin_first->prev, nullptr);
            EXPECT_EQ(game.coins.coin_last->next, nullptr);
        }
        EXPECT_EQ(world_objects().size(), fixtures + c.coins - 1);
        // The removed coin's model is gone: drawing it draws nothing.
        EXPECT_TRUE(frame_of([&] { kit_draw_model(gone_model); }).items.empty());

        // start() is called only once, before the loop, so the field has to be emptied here for
        // the next case's counts to hold.
        remove_all_coins();
        EXPECT_EQ(game.coins.coin_first, nullptr);
        EXPECT_EQ(game.coins.coin_last, nullptr);
        EXPECT_EQ(world_objects().size(), fixtures);
    }
    remove_all_coins();  // on an empty field: nothing happens
    EXPECT_EQ(world_objects().size(), fixtures);
}

// Releasing the records is not the same as removing the coins: the list becomes empty, but the two
// bodies stay in the physics world, which still has to dispose of them. During play
// remove_all_coins is the call that takes out both.
TEST_F(RegistryTest, ShutdownFreesRecordsButLeavesBodiesToTheWorld) {
    start();
    const int fixtures = world_objects().size();
    place_coin(silver_normal, 0, 30, 0);
    place_coin(green, 3, 30, 0);
    release_coin_records();
    EXPECT_EQ(game.coins.coin_first, nullptr);
    EXPECT_EQ(game.coins.coin_last, nullptr);
    EXPECT_EQ(world_objects().size(), fixtures + 2);
}

}  // namespace
