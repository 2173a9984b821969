#include "physics/world.h"

#include <btBulletDynamicsCommon.h>

#include "core/frame_modes.h"
#include "core/game_state.h"
#include "physics/shapes.h"

void create_physics_world() {
    btDefaultCollisionConstructionInfo info;
    info.m_persistentManifoldPool = nullptr;
    info.m_collisionAlgorithmPool = nullptr;
    info.m_defaultMaxPersistentManifoldPoolSize = 4096;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
    info.m_customCollisionAlgorithmMaxElementSize = 0;
    info.m_useEpaPenetrationAlgorithm = 1;
    game.collision_configuration = new btDefaultCollisionConfiguration(info);
    game.dispatcher = new btCollisionDispatcher(game.collision_configuration);
    game.broadphase = new btDbvtBroadphase(nullptr);
    game.solver = new btSequentialImpulseConstraintSolver();
    game.dynamics_world = new btDiscreteDynamicsWorld(game.dispatcher, game.broadphase,
                                                      game.solver, game.collision_configuration);
    game.dynamics_world->setGravity(btVector3(0, -10, 0));
    build_shape_catalogue();
}

void step_physics(int frame_mode) {
    const FrameTiming& timing = frame_timing(frame_mode);
    game.dynamics_world->stepSimulation(timing.physics_step, timing.physics_max_sub_steps, timing.physics_sub_step);
}

void add_body(btRigidBody* body) { game.dynamics_world->addRigidBody(body); }

void remove_body(btCollisionObject* body) { game.dynamics_world->removeCollisionObject(body); }

void remove_all_bodies() {
    if (!game.dynamics_world) return;
    btCollisionObjectArray& objects = game.dynamics_world->getCollisionObjectArray();
    for (int i = objects.size() - 1; i >= 0; --i) {
        btCollisionObject* object = objects[i];
        btRigidBody* body = btRigidBody::upcast(object);
        if (body && body->getMotionState()) delete body->getMotionState();
        game.dynamics_world->removeCollisionObject(object);
        delete object;
    }
}

void destroy_physics_world() {
    delete game.dynamics_world;
    game.dynamics_world = nullptr;
    delete game.solver;
    game.solver = nullptr;
    delete game.broadphase;
    game.broadphase = nullptr;
    delete game.dispatcher;
    game.dispatcher = nullptr;
    delete game.collision_configuration;
    game.collision_configuration = nullptr;
}
