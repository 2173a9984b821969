// SPDX-License-Identifier: GPL-3.0-or-later
#include "cabinet/pusher.h"

#include <btBulletDynamicsCommon.h>

#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/maths.h"
#include "physics/bodies.h"
#include "physics/shapes.h"
#include "platform/kit.h"

namespace {
// The height of the pusher's centre, for its body and its model alike.
constexpr float PUSHER_Y = 2.0f;
}  // namespace

// Phase 0 gives -14, the far end of the stroke; 90 gives -12 and 180 gives -10, the end nearest
// the player.
float pusher_z(float phase) {
    float radians = phase * 6.2831855f / 360.0f;
    float cosine = game_cos(radians);
    return -12.0f - cosine * 2.0f;
}

// The body is made at z 0, outside the stroke; the first update_pusher puts it on its path.
void create_pusher_body() {
    BodySpec spec;
    spec.shape = PusherBlock;
    spec.mass = 0.0f;
    spec.origin = btVector3(0.0f, PUSHER_Y, 0.0f);
    spec.friction = 0.85f;
    spec.restitution = 0.4f;
    game.bodies.pusher_body = create_body(spec);
    make_kinematic(game.bodies.pusher_body);
}

void update_pusher() {
    // One stroke takes four seconds in every frame mode.
    game.saved.pusher_phase += frame_timing(game.session.frame_mode).pusher_degrees;
    // Subtracting a turn instead of resetting to zero keeps the overshoot, so 361 becomes 1 and
    // the stroke stays even.
    if (game.saved.pusher_phase >= 360.0f) game.saved.pusher_phase -= 360.0f;
    if (game.bodies.pusher_body)
        set_body_origin(game.bodies.pusher_body, btVector3(0.0f, PUSHER_Y, pusher_z(game.saved.pusher_phase)));
}

// The model takes its place from the same phase as the body, so the two agree once update_pusher
// has run.
void draw_pusher() {
    kit_set_model_position(game.assets.pusher_model, {0.0f, PUSHER_Y, pusher_z(game.saved.pusher_phase)});
    kit_draw_model(game.assets.pusher_model);
}
