// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/bullet_alone.h"

#include <btBulletDynamicsCommon.h>

#include "coins/settlement.h"
#include "physics/bodies.h"
#include "physics/shapes.h"
#include "physics/world.h"
#include "sim/clock.h"

namespace {

// Keeps a second physics world in step with the game's and times its steps. Starting copies the
// bodies and notes the game's coin and clear tallies; each later step compares those tallies with
// the noted ones to learn which coins to copy or whether to empty the field. The step must
// therefore run after the game's own frame, and the collision shapes stay shared between both
// worlds.
uint64_t new_coins_so_far() { return game.session.tally.inserted_count + game.session.tally.poured; }

// The shape is the source's own, not a copy, so it must outlive this body. An inverse mass of 4
// gives mass 0.25; an inverse mass of 0 gives mass 0, which Bullet takes as static.
btRigidBody* copy_body(BulletAlone& bench, const btRigidBody* source) {
    const btTransform& pose = source->getWorldTransform();
    btScalar mass = source->getInvMass() > 0 ? 1.0f / source->getInvMass() : 0.0f;
    btRigidBody::btRigidBodyConstructionInfo info(mass, new btDefaultMotionState(pose),
                                                  const_cast<btCollisionShape*>(source->getCollisionShape()),
                                                  source->getLocalInertia());
    info.m_friction = source->getFriction();
    info.m_restitution = source->getRestitution();
    btRigidBody* body = new btRigidBody(info);
    // Set before the body joins the world, because addRigidBody chooses gravity and collision
    // filtering by these flags.
    body->setCollisionFlags(source->getCollisionFlags());
    // With the deactivation time below, a sleeping coin arrives asleep and a resting one keeps the
    // time it has rested.
    body->forceActivationState(source->getActivationState());
    body->setDeactivationTime(source->getDeactivationTime());
    body->setLinearVelocity(source->getLinearVelocity());
    body->setAngularVelocity(source->getAngularVelocity());
    bench.world.dynamics_world->addRigidBody(body);
    return body;
}

// Passes on the position only; a body absent on either side is skipped.
void follow(btRigidBody* copy, const btRigidBody* source) {
    if (copy && source) set_body_origin(copy, body_pose(source).getOrigin());
}

template <typename Gone>
void remove_coins(BulletAlone& bench, Gone gone) {
    // Walked from the end, because Bullet fills a removed body's place with the last one, which
    // has then already been looked at.
    btCollisionObjectArray& objects = bench.world.dynamics_world->getCollisionObjectArray();
    for (int i = objects.size() - 1; i >= 0; --i) {
        btRigidBody* body = btRigidBody::upcast(objects[i]);
        // Whatever is neither static nor kinematic counts as a coin.
        if (!body || body->isStaticOrKinematicObject() || !gone(body)) continue;
        // Bullet does not free a body's motion state, so the one made in copy_body is deleted
        // here.
        delete body->getMotionState();
        bench.world.dynamics_world->removeRigidBody(body);
        delete body;
    }
}

}  // namespace

void start_bullet_alone(BulletAlone& bench) {
    create_physics_world(bench.world);
    btCollisionObjectArray& objects = game.physics.dynamics_world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const btRigidBody* source = btRigidBody::upcast(objects[i]);
        if (!source) continue;
        btRigidBody* copy = copy_body(bench, source);
        // The copies of the pusher and walls are remembered by matching pointers, since they must
        // be moved by hand each step.
        if (source == game.bodies.pusher_body) bench.pusher_body = copy;
        for (int w = 0; w < 2; ++w)
            if (source == game.bodies.wall_bodies[w]) bench.wall_bodies[w] = copy;
    }
    // The coins present now are already copied, so counting starts from here.
    bench.coins_seen = new_coins_so_far();
    bench.cleared_seen = game.session.tally.cleared;
}

// The game's new coins join, the pusher and the help walls move to where
// the game's are, one step; then the coins that fell as far as the game
// takes them away go too.
double step_bullet_alone(BulletAlone& bench) {
    uint64_t added = new_coins_so_far() - bench.coins_seen;
    bench.coins_seen += added;
    // Emptied before the new coins are copied, so that those added in the same frame stay.
    if (game.session.tally.cleared != bench.cleared_seen) {
        bench.cleared_seen = game.session.tally.cleared;
        remove_coins(bench, [](const btRigidBody*) { return true; });
    }
    const Coin* coin = game.coins.coin_last;
    // New coins are taken to be at the list's tail: for added = 3 this goes back two links, and
    // the next loop copies three. It stops at the head if the list is shorter.
    for (uint64_t i = 1; i < added && coin && coin->prev; ++i) coin = coin->prev;
    for (; added > 0 && coin; coin = coin->next) copy_body(bench, coin->body);

    // Timed from here, so copying coins and removing fallen ones stay out of the cost.
    Clock::time_point start = Clock::now();
    follow(bench.pusher_body, game.bodies.pusher_body);
    for (int w = 0; w < 2; ++w) follow(bench.wall_bodies[w], game.bodies.wall_bodies[w]);
    step_physics(bench.world, game.session.frame_mode);
    double cost = ms_between(start, Clock::now());

    remove_coins(bench,
                 [](const btRigidBody* body) { return body->getWorldTransform().getOrigin().y() < SETTLE_HEIGHT; });
    return cost;
}

int bullet_alone_coins(const BulletAlone& bench) {
    int count = 0;
    const btCollisionObjectArray& objects = bench.world.dynamics_world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) count += !objects[i]->isStaticOrKinematicObject();
    return count;
}

void stop_bullet_alone(BulletAlone& bench) {
    // Also makes a second call harmless, as the world is reset to empty below.
    if (!bench.world.dynamics_world) return;
    // Bodies go first, as they point to shapes and are registered in the world.
    remove_all_bodies(bench.world);
    release_shapes(bench.world);
    destroy_physics_world(bench.world);
    bench.world = PhysicsWorld{};
}
