// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed machine: its bodies and lamps, and coins moving through it in
// the physics world.
#include <cmath>
#include <set>
#include <string>

#include "cabinet/fixtures.h"
#include "cabinet/pusher.h"
#include "coins/launcher.h"
#include "core/random.h"
#include "physics/shapes.h"
#include "physics/world.h"
#include "tests/machine_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// Cabinet

using CabinetTest = MachineTest;

TEST_F(CabinetTest, TwentyThreeImmovableBodiesAreTheFirstInTheWorld) {
    start();
    struct Expected {
        int shape;
        btVector3 origin;
        float friction, restitution;
    };
    std::vector<Expected> expected = {
        {FieldBlock, {0, -10, 0}, 0.6f, 0.4f},      {SideWallBlock, {-11, 12, -10}, 0.0f, 1.0f},
        {SideWallBlock, {11, 12, -10}, 0.0f, 1.0f}, {BackWallBlock, {0, 14, -12}, 0.0f, 1.0f},
        {StartBoard, {0, 16, -7}, 0.0f, 1.0f},
    };
    for (const NailPosition& nail : NAIL_POSITIONS) expected.push_back({NailPin, {nail.x, nail.y, -9}, 0.0f, 0.8f});
    ASSERT_EQ(expected.size(), 23u);
    ASSERT_GE(world_objects().size(), 24);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const btRigidBody* body = btRigidBody::upcast(world_objects()[static_cast<int>(i)]);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->getCollisionShape(), catalogue_shape(expected[i].shape));
        EXPECT_EQ(body_pose(body).getOrigin(), expected[i].origin);
        EXPECT_FLOAT_EQ(body->getFriction(), expected[i].friction);
        EXPECT_FLOAT_EQ(body->getRestitution(), expected[i].restitution);
        EXPECT_EQ(body->getInvMass(), 0.0f);
        EXPECT_TRUE(body->isStaticObject());
    }
    // Right after the cabinet comes the pusher, the only kinematic one so far.
    EXPECT_EQ(world_objects()[23], game.bodies.pusher_body);
    EXPECT_TRUE(game.bodies.pusher_body->isKinematicObject());
}

TEST_F(CabinetTest, LampsLightOnlyWhileTheSlotShowsAWin) {
    start();
    const CabinetModels& models = game.assets.cabinet_models;
    for (int state : {Idle, Spinning, Won}) {
        SCOPED_TRACE(state);
        game.saved.slot_state = state;
        std::vector<KitDrawItem> drawn = models_of(frame_of(draw_cabinet));
        ASSERT_EQ(drawn.size(), 27u);  // floor, 2 walls, back wall, 18 nails, board, 4 lamps
        EXPECT_EQ(drawn[0].handle, models.floor);
        EXPECT_EQ(drawn[21].handle, models.nails[17]);
        EXPECT_EQ(drawn[22].handle, models.start_board);
        KitVector board = translation_of(drawn[22]);
        EXPECT_EQ(board.y, 8.0f);
        EXPECT_EQ(board.z, -7.5f);
        const int* lit = state == Won ? models.lamps_on : models.lamps_off;
        for (int i = 0; i < LAMP_COUNT; ++i) {
            EXPECT_EQ(drawn[23 + i].handle, lit[i]);
            KitVector at = translation_of(drawn[23 + i]);
            EXPECT_EQ(at.x, LAMP_POSITIONS[i].x);
            EXPECT_EQ(at.y, LAMP_POSITIONS[i].y);
            EXPECT_EQ(at.z, LAMP_POSITIONS[i].z);
        }
    }
}

// ---------------------------------------------------------------------------
// Coins in the real cabinet

using CabinetPhysicsTest = MachineTest;

// The first body a coin touches, from the contact manifolds of each step.
const btCollisionObject* first_contact(const btRigidBody* coin, int max_steps) {
    btDispatcher* dispatcher = game.physics.dynamics_world->getDispatcher();
    for (int step = 0; step < max_steps; ++step) {
        step_physics(game.physics, HighSpec);
        for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
            btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
            if (manifold->getNumContacts() == 0) continue;
            if (manifold->getBody0() == coin) return manifold->getBody1();
            if (manifold->getBody1() == coin) return manifold->getBody0();
        }
    }
    return nullptr;
}

TEST_F(CabinetPhysicsTest, ACoinDroppedInTheMiddleMeetsTheTopMiddleNailFirst) {
    start();
    Coin* coin = place_coin(silver_normal, 0, 22, -9);
    const btCollisionObject* nail = body_at(0, 20, -9);
    ASSERT_NE(nail, nullptr);
    EXPECT_EQ(first_contact(coin->body, 120), nail);
}

struct Box {
    btVector3 min, max;
    bool holds(const btVector3& p, float inset) const {
        return p.x() > min.x() + inset && p.x() < max.x() - inset && p.y() > min.y() + inset &&
               p.y() < max.y() - inset && p.z() > min.z() + inset && p.z() < max.z() - inset;
    }
};

// Where a coin's centre can never be unless it went through a fixture.
std::string inside_a_fixture(const btVector3& p) {
    const Box boxes[] = {
        {{-12, -20, -12}, {12, 0, 12}},                                      // floor
        {{-12, 0, -20}, {-10, 24, 0}},                                       // side walls
        {{10, 0, -20}, {12, 24, 0}},        {{-10, 4, -14}, {10, 24, -10}},  // back wall
        {{-10, 8, -7.5f}, {10, 24, -6.5f}},                                  // start board
    };
    const char* names[] = {"floor", "side wall", "side wall", "back wall", "start board"};
    for (int i = 0; i < 5; ++i)
        if (boxes[i].holds(p, 0.1f)) return names[i];
    float z = pusher_z(game.saved.pusher_phase);
    if (Box{{-10, 0, z - 10}, {10, 4, z + 10}}.holds(p, 0.1f)) return "pusher";
    for (const NailPosition& nail : NAIL_POSITIONS)
        if (p.z() > -10.5f && p.z() < -7.5f && std::hypot(p.x() - nail.x, p.y() - nail.y) < 0.3f) return "nail";
    return "";
}

TEST_F(CabinetPhysicsTest, DroppedCoinsComeToRestOnThePusherOrTheField) {
    start();
    game.play.auto_drop = 1;
    game.input.mouse_y = 300;
    std::set<const Coin*> left_the_field;
    for (int frame = 0; frame < 450; ++frame) {
        game.input.mouse_x = 297 + (frame * 47) % 431;
        update_pusher();
        step_physics(game.physics, Normal);
        if (frame < 60) update_launcher();
        for (const Coin* coin : registry_walk()) {
            btVector3 at = coin_origin(coin);
            std::string fixture = inside_a_fixture(at);
            ASSERT_EQ(fixture, "") << "frame " << frame << ": coin at " << at.x() << ", " << at.y() << ", " << at.z();
            // A coin rolling on its rim may leave the field, but only where
            // no wall guards it: over the front half's open sides or the front.
            if (at.y() < 0.0f && left_the_field.insert(coin).second) {
                EXPECT_GT(at.z(), 0.0f) << "frame " << frame << ": coin left at " << at.x();
            }
        }
    }
    std::vector<const Coin*> coins = registry_walk();
    ASSERT_EQ(coins.size(), 15u);
    EXPECT_LT(left_the_field.size(), coins.size());
    for (const Coin* coin : coins) {
        if (left_the_field.count(coin)) continue;
        btVector3 at = coin_origin(coin);
        SCOPED_TRACE(testing::Message() << "coin at " << at.x() << ", " << at.y() << ", " << at.z());
        EXPECT_LT(at.y(), 8.0f);  // out of the nail board
        EXPECT_GT(at.y(), 0.0f);  // on the pusher, the field or other coins
        EXPECT_LT(std::fabs(coin->body->getLinearVelocity().y()), 1.0f);
    }
}

// The pusher at its rearmost position, without the jump from where it was made.
void pusher_to_rearmost() {
    game.saved.pusher_phase = 360.0f - 3.0f;
    update_pusher();
    step_physics(game.physics, Normal);
    ASSERT_EQ(game.saved.pusher_phase, 0.0f);
}

void run_machine(int frames) {
    for (int i = 0; i < frames; ++i) {
        update_pusher();
        step_physics(game.physics, Normal);
    }
}

TEST_F(CabinetPhysicsTest, ACoinOnThePusherIsCarriedForward) {
    start();
    pusher_to_rearmost();
    Coin* coin = place_coin(silver_normal, 0, 4.2f, -7, FLAT);
    run_machine(60);  // half a stroke: rearmost to foremost
    btVector3 at = coin_origin(coin);
    EXPECT_GT(at.z(), -7.0f + 3.0f);
    EXPECT_GT(at.y(), 4.0f);
    EXPECT_NEAR(at.x(), 0.0f, 0.1f);
}

TEST_F(CabinetPhysicsTest, ACoinInFrontOfThePusherIsPushedTowardsTheFrontEdge) {
    start();
    pusher_to_rearmost();
    Coin* coin = place_coin(silver_normal, 0, 0.2f, -2.5f, FLAT);
    run_machine(60);
    btVector3 at = coin_origin(coin);
    // The pusher's front face ends at z = 0; the coin's rim is at least there.
    EXPECT_GE(at.z(), 0.95f);
    EXPECT_LT(at.y(), 0.5f);
    EXPECT_NEAR(at.x(), 0.0f, 0.1f);
}

}  // namespace
