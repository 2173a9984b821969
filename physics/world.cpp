// SPDX-License-Identifier: GPL-3.0-or-later
#include "physics/world.h"

#include <btBulletDynamicsCommon.h>

#include "core/frame_modes.h"
#include "core/game_state.h"
#include "physics/shapes.h"

// Sets up the Bullet world with its shapes, steps it, and takes it down. Bodies join and leave
// through the game's own world, while the other functions work on the world they are given. At the
// end, bodies must go before the world; the shapes are released separately.
void create_physics_world(PhysicsWorld& world) {
    btDefaultCollisionConstructionInfo info;
    // With no pools passed in, the configuration allocates its own, of the sizes below, and frees
    // them itself.
    info.m_persistentManifoldPool = nullptr;
    info.m_collisionAlgorithmPool = nullptr;
    info.m_defaultMaxPersistentManifoldPoolSize = 4096;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
    info.m_customCollisionAlgorithmMaxElementSize = 0;
    info.m_useEpaPenetrationAlgorithm = 1;
    world.collision_configuration = new btDefaultCollisionConfiguration(info);
    world.dispatcher = new btCollisionDispatcher(world.collision_configuration);
    world.broadphase = new btDbvtBroadphase(nullptr);
    world.solver = new btSequentialImpulseConstraintSolver();
    world.dynamics_world =
        new btDiscreteDynamicsWorld(world.dispatcher, world.broadphase, world.solver, world.collision_configuration);
    world.dynamics_world->setGravity(btVector3(0, -10, 0));
    build_shape_catalogue(world);
}

void step_physics(PhysicsWorld& world, int frame_mode) {
    const FrameTiming& timing = frame_timing(frame_mode);
    // Bullet advances in fixed sub-steps and carries a remainder over to the next call; time
    // beyond the maximum number of sub-steps is dropped, so the game slows rather than catching
    // up.
    world.dynamics_world->stepSimulation(timing.physics_step, timing.physics_max_sub_steps, timing.physics_sub_step);
}

void add_body(btRigidBody* body) { game.physics.dynamics_world->addRigidBody(body); }

void remove_body(btCollisionObject* body) { game.physics.dynamics_world->removeCollisionObject(body); }

void remove_all_bodies(PhysicsWorld& world) {
    if (!world.dynamics_world) return;
    btCollisionObjectArray& objects = world.dynamics_world->getCollisionObjectArray();
    // Backwards, because removal shrinks this same array: with three objects, i goes 2, 1, 0 and
    // none is skipped.
    for (int i = objects.size() - 1; i >= 0; --i) {
        btCollisionObject* object = objects[i];
        btRigidBody* body = btRigidBody::upcast(object);
        if (body && body->getMotionState()) delete body->getMotionState();
        world.dynamics_world->removeCollisionObject(object);
        delete object;
    }
}

void destroy_physics_world(PhysicsWorld& world) {
    // The world goes first because its destructor still uses the broadphase and dispatcher; the
    // configuration goes last, as the dispatcher uses its pools.
    delete world.dynamics_world;
    world.dynamics_world = nullptr;
    delete world.solver;
    world.solver = nullptr;
    delete world.broadphase;
    world.broadphase = nullptr;
    delete world.dispatcher;
    world.dispatcher = nullptr;
    delete world.collision_configuration;
    world.collision_configuration = nullptr;
}
