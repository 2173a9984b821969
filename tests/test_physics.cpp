// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include "core/game_state.h"
#include "coins/registry.h"
#include "physics/bodies.h"
#include "physics/shapes.h"
#include "physics/world.h"

namespace {

// Gives each test a reset game state and a new physics world in game.physics, which create_body
// adds to without being told.
class Physics : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_game_state();
        create_physics_world(game.physics);
    }
    void TearDown() override {
        // The order matters: Bullet's world points to its bodies and the bodies point to their
        // shapes, so whatever is pointed to has to outlive its users.
        remove_all_bodies(game.physics);
        release_shapes(game.physics);
        destroy_physics_world(game.physics);
    }
};

// The mass above zero makes this a moving body in Bullet; the floor and block below use 0.
BodySpec falling_coin(float y) {
    BodySpec spec;
    spec.shape = CoinNormal;
    spec.mass = 1.0f;
    spec.origin = btVector3(0, y, 0);
    spec.friction = 0.6f;
    spec.restitution = 0.4f;
    return spec;
}

// Global because Bullet's tick callback is a plain function pointer that cannot carry a counter.
// The test resets it before each step it measures.
int substeps_counted = 0;
void count_substep(btDynamicsWorld*, btScalar) { ++substeps_counted; }

}  // namespace

TEST_F(Physics, CatalogueHoldsFifteenShapesInSlotOrder) {
    struct Expected {
        int type;
        btVector3 half_extents;
    };
    const Expected expected[SHAPE_COUNT] = {
        {BOX_SHAPE_PROXYTYPE, {12, 10, 12}},      {CYLINDER_SHAPE_PROXYTYPE, {1, 1, 0.2f}},
        {BOX_SHAPE_PROXYTYPE, {10, 2, 10}},       {BOX_SHAPE_PROXYTYPE, {1, 12, 10}},
        {BOX_SHAPE_PROXYTYPE, {10, 10, 2}},       {SPHERE_SHAPE_PROXYTYPE, {2, 2, 2}},
        {BOX_SHAPE_PROXYTYPE, {10, 8, 0.5f}},     {CYLINDER_SHAPE_PROXYTYPE, {0.25f, 0.25f, 1.5f}},
        {CYLINDER_SHAPE_PROXYTYPE, {1, 1, 0.4f}}, {CYLINDER_SHAPE_PROXYTYPE, {1, 1, 0.8f}},
        {CYLINDER_SHAPE_PROXYTYPE, {1, 1, 1.6f}}, {CYLINDER_SHAPE_PROXYTYPE, {2, 2, 0.4f}},
        {CYLINDER_SHAPE_PROXYTYPE, {3, 3, 0.6f}}, {CYLINDER_SHAPE_PROXYTYPE, {1, 1, 3.2f}},
        {BOX_SHAPE_PROXYTYPE, {1, 4, 12}},
    };
    ASSERT_EQ(game.physics.shape_catalogue.size(), 15u);
    for (int slot = 0; slot < SHAPE_COUNT; ++slot) {
        btCollisionShape* shape = catalogue_shape(slot);
        // An ASSERT, since the static_casts below are valid only when the shape really has this
        // type.
        ASSERT_EQ(shape->getShapeType(), expected[slot].type) << slot;
        btVector3 half;
        if (expected[slot].type == SPHERE_SHAPE_PROXYTYPE) {
            float r = static_cast<btSphereShape*>(shape)->getRadius();
            half = btVector3(r, r, r);
        } else if (expected[slot].type == BOX_SHAPE_PROXYTYPE) {
            // Bullet stores box and cylinder extents less the collision margin; this getter adds
            // it back, so the full size is compared.
            half = static_cast<btBoxShape*>(shape)->getHalfExtentsWithMargin();
        } else {
            half = static_cast<btCylinderShape*>(shape)->getHalfExtentsWithMargin();
            EXPECT_EQ(static_cast<btCylinderShape*>(shape)->getUpAxis(), 2) << "cylinders run along z";
        }
        EXPECT_NEAR(half.x(), expected[slot].half_extents.x(), 1e-6) << slot;
        EXPECT_NEAR(half.y(), expected[slot].half_extents.y(), 1e-6) << slot;
        EXPECT_NEAR(half.z(), expected[slot].half_extents.z(), 1e-6) << slot;
    }
}

TEST_F(Physics, CoinKindsUseTheirShapes) {
    const int shapes[] = {1, 8, 9, 10, 1, 8, 9, 10, 13, 11, 12, 11, 11, 11};
    for (int kind = 0; kind < KIND_COUNT; ++kind) EXPECT_EQ(coin_shape_slot(kind), shapes[kind]) << kind;
    // Kinds run from 0 to 13. One below and one above must fall back to the normal coin instead of
    // reading outside the table.
    EXPECT_EQ(coin_shape_slot(-1), CoinNormal);
    EXPECT_EQ(coin_shape_slot(14), CoinNormal);
}

TEST_F(Physics, ABodyFallsAtTenUnitsPerSecondSquared) {
    btRigidBody* body = create_body(falling_coin(100));
    for (int frame = 0; frame < 30; ++frame) step_physics(game.physics, Normal);  // one second
    EXPECT_NEAR(body->getLinearVelocity().y(), -10.0f, 1e-3);
    // The exact fall is 10 / 2 = 5 units. Stepped as 60 substeps of 1/60 second, with velocity
    // updated before position, it comes to about 5.083, hence the tolerance of 0.1.
    EXPECT_NEAR(body_pose(body).getOrigin().y(), 95.0f, 0.1f);
    EXPECT_EQ(game.physics.dynamics_world->getGravity(), btVector3(0, -10, 0));
}

TEST_F(Physics, EachModeStepsItsPeriodInItsSubsteps) {
    struct Case {
        int mode;
        int substeps;
        float seconds;
    };
    // Normal and HighSpec use substeps of 1/60 second, Lite of 1/30. The speeds after one step are
    // about 0.333, 0.667 and 0.167.
    for (Case c : {Case{Normal, 2, 1.0f / 30}, Case{Lite, 2, 1.0f / 15}, Case{HighSpec, 1, 1.0f / 60}}) {
        // A new body for each mode, so that its speed starts from zero.
        btRigidBody* body = create_body(falling_coin(100));
        game.physics.dynamics_world->setInternalTickCallback(count_substep);
        substeps_counted = 0;
        step_physics(game.physics, c.mode);
        EXPECT_EQ(substeps_counted, c.substeps) << c.mode;
        EXPECT_NEAR(body->getLinearVelocity().y(), -10.0f * c.seconds, 1e-4) << c.mode;
        game.physics.dynamics_world->setInternalTickCallback(nullptr);
        destroy_body(body);
    }
}

TEST_F(Physics, KinematicBodyStandsWhereItWasMovedAndStaticBodyNeverMoves) {
    BodySpec block;
    block.shape = PusherBlock;
    block.mass = 0;
    block.origin = btVector3(0, 2, 0);
    block.friction = 0.85f;
    block.restitution = 0.4f;
    btRigidBody* pusher = create_body(block);
    make_kinematic(pusher);
    EXPECT_TRUE(pusher->isKinematicObject());
    // Without this Bullet could put the pusher to sleep while it stands still.
    EXPECT_EQ(pusher->getActivationState(), DISABLE_DEACTIVATION);

    BodySpec floor_spec = block;
    floor_spec.shape = FieldBlock;
    floor_spec.origin = btVector3(0, -30, 0);
    btRigidBody* floor = create_body(floor_spec);
    // The field block is 10 high either way from -30, so its top is at -20. A coin of radius 1
    // with its axis along z then rests at -19, one unit below its start.
    btRigidBody* coin = create_body(falling_coin(-18));  // lands on the static block

    set_body_origin(pusher, btVector3(0, 2, -3));
    step_physics(game.physics, Normal);
    EXPECT_EQ(pusher->getWorldTransform().getOrigin(), btVector3(0, 2, -3));
    // The body's own transform and the pose read through body_pose must both follow the move.
    EXPECT_EQ(body_pose(pusher).getOrigin(), btVector3(0, 2, -3));
    for (int frame = 0; frame < 60; ++frame) step_physics(game.physics, Normal);
    EXPECT_EQ(body_pose(floor).getOrigin(), btVector3(0, -30, 0));
    EXPECT_NEAR(body_pose(coin).getOrigin().y(), -19.0f, 0.05f) << "the coin rests on its rim on the static block";
}

TEST_F(Physics, VelocityGivenAtCreationCarriesIntoTheFirstStep) {
    BodySpec spec = falling_coin(50);
    spec.linear_velocity = btVector3(6, 0, 0);
    btRigidBody* body = create_body(spec);
    step_physics(game.physics, HighSpec);
    // 6 units per second for one step of 1/60 second is 0.1.
    EXPECT_NEAR(body->getWorldTransform().getOrigin().x(), 0.1f, 1e-4);
    // Exact equality also shows that no damping is applied.
    EXPECT_EQ(body->getLinearVelocity().x(), 6.0f);
}

TEST_F(Physics, TeardownReleasesEveryBody) {
    for (int i = 0; i < 5; ++i) create_body(falling_coin(10.0f * i));
    EXPECT_EQ(game.physics.dynamics_world->getNumCollisionObjects(), 5);
    remove_all_bodies(game.physics);
    EXPECT_EQ(game.physics.dynamics_world->getNumCollisionObjects(), 0);
    // TearDown removes the bodies and releases the shapes a second time after this test, so both
    // calls must cope with finding nothing left.
    release_shapes(game.physics);
    EXPECT_TRUE(game.physics.shape_catalogue.empty());
    // A capacity of zero means that the vector's storage is given back too, not just its elements
    // cleared.
    EXPECT_EQ(game.physics.shape_catalogue.capacity(), 0u);
}

// The simulator steps a copy of the game's bodies in a world of its own
// between the game's frames: neither world may move the other's bodies or
// take the other's shapes with it.
TEST_F(Physics, AWorldBesideTheGamesStepsAndGoesOnItsOwn) {
    btRigidBody* games = create_body(falling_coin(100));
    PhysicsWorld beside;
    create_physics_world(beside);
    // Built by hand because create_body would put it into the game's world. The shape comes from
    // the second world's own catalogue.
    btRigidBody::btRigidBodyConstructionInfo info(
        1.0f, new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), btVector3(0, 100, 0))),
        beside.shape_catalogue[CoinNormal]);
    btRigidBody* besides = new btRigidBody(info);
    beside.dynamics_world->addRigidBody(besides);

    for (int frame = 0; frame < 30; ++frame) step_physics(beside, Normal);
    EXPECT_NEAR(besides->getLinearVelocity().y(), -10.0f, 1e-3);
    EXPECT_EQ(body_pose(games).getOrigin(), btVector3(0, 100, 0));

    remove_all_bodies(beside);
    release_shapes(beside);
    destroy_physics_world(beside);
    // The game's body and its 15 shapes must survive the teardown of the other world; the steps
    // that follow show that they can still be used.
    EXPECT_EQ(game.physics.dynamics_world->getNumCollisionObjects(), 1);
    ASSERT_EQ(game.physics.shape_catalogue.size(), 15u);
    for (int frame = 0; frame < 30; ++frame) step_physics(game.physics, Normal);
    EXPECT_NEAR(games->getLinearVelocity().y(), -10.0f, 1e-3);
}
