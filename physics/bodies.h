// SPDX-License-Identifier: GPL-3.0-or-later
// The one recipe that makes every rigid body of the game.
#pragma once

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

class btRigidBody;

struct BodySpec {
    int shape;  // its index in the shape catalogue
    float mass;
    btQuaternion rotation = btQuaternion::getIdentity();
    btVector3 origin;
    float friction;
    float restitution;
    btVector3 linear_velocity = btVector3(0, 0, 0);
    btVector3 angular_velocity = btVector3(0, 0, 0);
};

// Makes the body with a default motion state and adds it to the world.
btRigidBody* create_body(const BodySpec& spec);
// Turns a mass-0 body into a kinematic one that never sleeps.
void make_kinematic(btRigidBody* body);
// Moves a kinematic body: the next step carries it there.
void set_body_origin(btRigidBody* body, const btVector3& origin);
// Where the body is, as its motion state reports it.
btTransform body_pose(const btRigidBody* body);
// Takes a body out of the world and deletes it with its motion state.
void destroy_body(btRigidBody* body);
