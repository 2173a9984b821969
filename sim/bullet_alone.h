// SPDX-License-Identifier: GPL-3.0-or-later
// The same bodies stepped by Bullet alone, beside the game in the same run:
// what the game's update costs over this is the price of everything the
// game does around its physics. The world is made and stepped by the
// game's own physics functions, so its settings and its step are the
// game's exactly; it follows the game's coins, pusher and help walls frame
// by frame but none of the game's rules. Made before the game's first step
// and stepped with every frame, its coins settle and fall asleep as the
// game's do.
#pragma once

#include <cstdint>

#include "core/game_state.h"

struct BulletAlone {
    PhysicsWorld world;
    btRigidBody* pusher_body = nullptr;
    btRigidBody* wall_bodies[2] = {nullptr, nullptr};
    uint64_t coins_seen = 0;    // the game's inserted_count and poured, copied so far
    uint64_t cleared_seen = 0;  // the game's cleared tally when last looked at
};

// A world like the game's holding a copy of every body of the game's.
void start_bullet_alone(BulletAlone& bench);
// Follows the game's last frame and steps once; the step's cost in ms.
double step_bullet_alone(BulletAlone& bench);
int bullet_alone_coins(const BulletAlone& bench);
// Takes the world apart; nothing when it was never started.
void stop_bullet_alone(BulletAlone& bench);
