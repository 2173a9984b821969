// SPDX-License-Identifier: GPL-3.0-or-later
// The Bullet dynamics worlds: the game's own, which every body of the game
// lives in, and any other built the same way.
#pragma once

struct PhysicsWorld;
class btCollisionObject;
class btRigidBody;

// Creates the collision configuration, dispatcher, broadphase, solver and
// world, sets gravity (0, -10, 0) and builds the shape catalogue.
void create_physics_world(PhysicsWorld& world);
// One stepSimulation call for the frame mode's nominal frame period.
void step_physics(PhysicsWorld& world, int frame_mode);
// Into and out of the game's own world.
void add_body(btRigidBody* body);
void remove_body(btCollisionObject* body);
// Removes and deletes every body still in the world, last first, with its
// motion state.
void remove_all_bodies(PhysicsWorld& world);
// Deletes the world and the four objects it is built from, in that order.
void destroy_physics_world(PhysicsWorld& world);
