// SPDX-License-Identifier: GPL-3.0-or-later
#include "physics/bodies.h"

#include <btBulletDynamicsCommon.h>

#include "physics/shapes.h"
#include "physics/world.h"

// Makes rigid bodies from a spec, puts them in the game's world and takes them out again. Shapes
// are borrowed from the catalogue, which must be built first and outlive the bodies. Poses are
// read, and kinematic bodies moved, through each body's own motion state.
btRigidBody* create_body(const BodySpec& spec) {
    btTransform start(spec.rotation, spec.origin);
    btCollisionShape* shape = catalogue_shape(spec.shape);
    btVector3 inertia(0, 0, 0);
    // Mass 0 means an immovable body to Bullet, and its inertia stays zero.
    if (spec.mass != 0.0f) shape->calculateLocalInertia(spec.mass, inertia);
    btDefaultMotionState* motion = new btDefaultMotionState(start);
    btRigidBody::btRigidBodyConstructionInfo info(spec.mass, motion, shape, inertia);
    info.m_friction = spec.friction;
    info.m_restitution = spec.restitution;
    btRigidBody* body = new btRigidBody(info);
    // Set before the body joins the world, so its first step already moves it.
    body->setLinearVelocity(spec.linear_velocity);
    body->setAngularVelocity(spec.angular_velocity);
    add_body(body);
    return body;
}

void make_kinematic(btRigidBody* body) {
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bullet stops reading a kinematic body's motion state once it sleeps, so later moves would be
    // lost.
    body->setActivationState(DISABLE_DEACTIVATION);
}

void set_body_origin(btRigidBody* body, const btVector3& origin) {
    if (!body || !body->getMotionState()) return;
    btTransform transform;
    // Read first so that the rotation survives; only the origin changes.
    body->getMotionState()->getWorldTransform(transform);
    transform.setOrigin(origin);
    body->getMotionState()->setWorldTransform(transform);
}

btTransform body_pose(const btRigidBody* body) {
    btTransform transform;
    body->getMotionState()->getWorldTransform(transform);
    return transform;
}

void destroy_body(btRigidBody* body) {
    // Bullet's body destructor does not free the motion state; the shape stays, since other bodies
    // may share it.
    delete body->getMotionState();
    remove_body(body);
    delete body;
}
