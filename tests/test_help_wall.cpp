// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "core/game_state.h"
#include "cabinet/help_wall.h"
#include "physics/bodies.h"
#include "physics/shapes.h"
#include "physics/world.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "platform/kit_backend.h"
#include "tests/bonus_fixtures.h"
#include "tests/harness.h"

namespace {
// One table serves both the bodies and the drawn models, which must stand at the same two sides.
constexpr float WALL_X[2] = {-13.0f, 13.0f};

// Each test gets a fresh physics world that holds only the two wall bodies, with the wall fully
// sunk and no time left. Whatever else a test needs, such as a floor, it creates itself.
class HelpWallTest : public ::testing::Test {
  protected:
    GameFolder folder{false};

    void SetUp() override {
        // The model file has to exist before it is loaded below. The second wall is a duplicate
        // with a handle of its own, so the two can be placed apart.
        write_asset("model/helpwall.mqo");
        boot_headless(Normal);
        create_physics_world(game.physics);
        game.assets.wall_models[0] = kit_load_model("model/helpwall.mqo");
        game.assets.wall_models[1] = kit_duplicate_model(game.assets.wall_models[0]);
        create_help_wall_bodies();
        game.saved.wall_height = -10.0;
        game.saved.wall_left = 0;
    }
    void TearDown() override {
        // Bodies go first, as they are registered in the world and point at the shapes. The shapes
        // can be released only when no body uses them, and the world goes last.
        remove_all_bodies(game.physics);
        release_shapes(game.physics);
        destroy_physics_world(game.physics);
        kit_shutdown();
    }

    // One frame of the wall with the physics step after it, as the frame loop runs them.
    static void frame() {
        // The height is updated before the step so that the step carries the bodies to this
        // frame's height. The other way round they would trail the drawn models by a frame.
        update_help_wall();
        step_physics(game.physics, game.session.frame_mode);
        kit_clear_screen();
        draw_help_wall();
        kit_flip();
    }
};

TEST_F(HelpWallTest, BodiesAreFrictionlessBouncyKinematicBoxesBelowTheSides) {
    ASSERT_EQ(game.physics.dynamics_world->getNumCollisionObjects(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const btRigidBody* body = game.bodies.wall_bodies[i];
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->getCollisionShape(), catalogue_shape(WallBlock));
        // Zero inverse mass means that no coin can push the wall, and the kinematic flag lets the
        // game move it. Deactivation is off because Bullet would otherwise let a resting body fall
        // asleep and stop following its movement.
        EXPECT_EQ(body->getInvMass(), 0.0f);
        EXPECT_TRUE(body->isKinematicObject());
        EXPECT_EQ(body->getActivationState(), DISABLE_DEACTIVATION);
        // Bullet by default multiplies the values of the two bodies in contact, so zero here
        // removes all friction against a coin, and a restitution of one leaves the coin's own
        // bounce as it is.
        EXPECT_EQ(body->getFriction(), 0.0f);
        EXPECT_EQ(body->getRestitution(), 1.0f);
        btTransform pose = body_pose(body);
        EXPECT_EQ(pose.getOrigin(), btVector3(WALL_X[i], -10, 0));
        EXPECT_EQ(pose.getRotation(), btQuaternion::getIdentity());
    }
}

TEST_F(HelpWallTest, RisesAndSinksTheWholeWayInTwoSecondsOfEachSpeedClass) {
    struct Pace {
        int frame_mode, ticks, frames;
    };
    // Ticks times frames is 120 in each class, and so is the travel of 10 units: 60 steps of 1/6,
    // 30 of 1/3 or 120 of 1/12.
    for (Pace pace : {Pace{Normal, 2, 60}, Pace{Lite, 4, 30}, Pace{HighSpec, 1, 120}}) {
        SCOPED_TRACE(pace.frame_mode);
        game.session.frame_mode = pace.frame_mode;
        game.saved.wall_height = -10.0;
        game.saved.wall_left = 100000;
        int up_at = 0;
        // The limit of twice the expected time ends the loop when the wall never arrives; up_at
        // then stays 0 and the check fails.
        for (int n = 1; n <= 2 * pace.frames && !up_at; ++n) {
            update_help_wall();
            ASSERT_GE(game.saved.wall_height, -10.0);
            ASSERT_LE(game.saved.wall_height, 0.0);
            // The exact comparison holds because the height is clamped. The float 1/6 is a little
            // above a sixth, so the sixtieth step would pass zero and is cut to it.
            if (game.saved.wall_height == 0.0) up_at = n;
        }
        EXPECT_EQ(up_at, pace.frames);
        EXPECT_EQ(game.saved.wall_left, 100000 - pace.ticks * pace.frames);

        game.saved.wall_left = 0;
        int down_at = 0;
        for (int n = 1; n <= 2 * pace.frames && !down_at; ++n) {
            update_help_wall();
            ASSERT_GE(game.saved.wall_height, -10.0);
            ASSERT_LE(game.saved.wall_height, 0.0);
            if (game.saved.wall_height == -10.0) down_at = n;
        }
        EXPECT_EQ(down_at, pace.frames);
        // Once down, further updates change neither the height nor the time.
        for (int n = 0; n < 3; ++n) update_help_wall();
        EXPECT_EQ(game.saved.wall_height, -10.0);
        EXPECT_EQ(game.saved.wall_left, 0);
    }
}

TEST_F(HelpWallTest, AGreenCoinsMinuteKeepsTheWallUpEighteenHundredFrames) {
    game.saved.wall_left = 3600;
    // At two ticks a frame 3600 ticks last 1800 frames, of which the first 60 are spent rising.
    // The next update finds no time left and takes the first step down.
    for (int n = 0; n < 1800; ++n) update_help_wall();
    EXPECT_EQ(game.saved.wall_height, 0.0);
    EXPECT_EQ(game.saved.wall_left, 0);
    update_help_wall();
    EXPECT_EQ(game.saved.wall_height, -wall_step(Normal));
}

TEST_F(HelpWallTest, TheLastTickStillStepsUpAndLeavesTimeBelowZero) {
    game.saved.wall_height = -5.0;
    // One tick is less than a normal frame uses. The wall still rises, because time was left when
    // the frame began, and 1 - 2 leaves -1. The next frame sinks and takes nothing more, so the
    // time can rest below zero.
    game.saved.wall_left = 1;
    update_help_wall();
    EXPECT_EQ(game.saved.wall_height, -5.0 + wall_step(Normal));
    EXPECT_EQ(game.saved.wall_left, -1);
    update_help_wall();
    // Both steps are written out because rounding may keep the sum from coming back to exactly -5.
    EXPECT_EQ(game.saved.wall_height, -5.0 + wall_step(Normal) - wall_step(Normal));
    EXPECT_EQ(game.saved.wall_left, -1);
    // The step is a float quotient widened to double, which is not the same number as 1.0 / 6 in
    // double.
    EXPECT_EQ(wall_step(Normal), static_cast<double>(1.0f / 6));
    EXPECT_EQ(wall_step(Lite), static_cast<double>(1.0f / 3));
    EXPECT_EQ(wall_step(HighSpec), static_cast<double>(1.0f / 12));
}

TEST_F(HelpWallTest, BodiesAndModelsStandAtTheWallHeight) {
    game.saved.wall_left = 3600;
    // Seventy frames cover the 60 of the rise and ten more at the top.
    for (int n = 0; n < 70; ++n) {
        frame();
        // The height is kept as a double, while the matrices and bodies hold floats, so it is
        // narrowed before the exact comparisons.
        float height = static_cast<float>(game.saved.wall_height);
        int drawn = 0;
        for (const KitDrawItem& item : headless().last_frame.items) {
            ASSERT_EQ(item.kind, KitDrawKind::Model);
            ASSERT_EQ(item.handle, game.assets.wall_models[drawn]);
            EXPECT_EQ(item.matrix.m[3][0], WALL_X[drawn]);
            EXPECT_EQ(item.matrix.m[3][1], height);
            EXPECT_EQ(item.matrix.m[3][2], 0.0f);
            ++drawn;
        }
        EXPECT_EQ(drawn, 2);
        for (int i = 0; i < 2; ++i) {
            // Where the physics world has the box after the step, not only where it was sent.
            EXPECT_EQ(game.bodies.wall_bodies[i]->getWorldTransform().getOrigin(), btVector3(WALL_X[i], height, 0));
        }
    }
}

// A coin sliding towards an open side of the front half of the field.
TEST_F(HelpWallTest, RaisedWallKeepsASlidingCoinOnTheField) {
    BodySpec floor{};
    floor.shape = FieldBlock;
    floor.mass = 0.0f;
    floor.origin = btVector3(0, -10, 0);
    floor.friction = 0.6f;
    floor.restitution = 0.4f;
    create_body(floor);

    struct Case {
        float side;
        bool wall_up;
    };
    // The two cases without the wall show that the coin does leave the field on either side, so it
    // is the wall that stops it in the others.
    for (Case c : {Case{1, true}, Case{-1, true}, Case{1, false}, Case{-1, false}}) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " wall " << c.wall_up);
        // The wall is put straight at its end position. Its 3600 ticks far outlast the 180 that 90
        // frames use, so it does not sink during the run.
        game.saved.wall_left = c.wall_up ? 3600 : 0;
        game.saved.wall_height = c.wall_up ? 0.0 : -10.0;
        BodySpec coin{};
        coin.shape = CoinNormal;
        coin.mass = 1.0f;
        coin.rotation = btQuaternion(btVector3(1, 0, 0), SIMD_HALF_PI);  // lying flat
        coin.origin = btVector3(10.9f * c.side, 0.2f, 6);
        coin.friction = 0.6f;
        coin.restitution = 0.4f;
        coin.linear_velocity = btVector3(8 * c.side, 0, 0);
        btRigidBody* body = create_body(coin);
        for (int n = 0; n < 90; ++n) frame();
        btVector3 at = body_pose(body).getOrigin();
        if (c.wall_up) {
            EXPECT_LT(std::fabs(at.x()), 12.0f);
            EXPECT_GT(at.y(), 0.0f);
        } else {
            EXPECT_LT(at.y(), -5.0f);
        }
        // The floor and walls serve all four cases, but the coin must go, or the next one could
        // run into it.
        destroy_body(body);
    }
}

}  // namespace
