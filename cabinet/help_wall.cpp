// SPDX-License-Identifier: GPL-3.0-or-later
#include "cabinet/help_wall.h"

#include <btBulletDynamicsCommon.h>

#include "core/frame_modes.h"
#include "core/game_state.h"
#include "physics/bodies.h"
#include "physics/shapes.h"
#include "platform/kit.h"

namespace {
// The boxes sit just outside the field's side edges, first at -13, then at 13.
constexpr float WALL_X[2] = {-13.0f, 13.0f};
}  // namespace

double wall_step(int frame_mode) { return frame_timing(frame_mode).wall_step; }

// Both boxes start lowered, whatever height the save holds; update_help_wall moves them to the
// saved height on its next call. With no mass and made kinematic, they go where they are placed
// and coins cannot push them.
void create_help_wall_bodies() {
    for (int i = 0; i < 2; ++i) {
        BodySpec spec;
        spec.shape = WallBlock;
        spec.mass = 0.0f;
        spec.origin = btVector3(WALL_X[i], static_cast<float>(WALL_DOWN), 0.0f);
        spec.friction = 0.0f;
        spec.restitution = 1.0f;
        game.bodies.wall_bodies[i] = create_body(spec);
        make_kinematic(game.bodies.wall_bodies[i]);
    }
}

void update_help_wall() {
    // The time is tested before this frame's ticks come off, so even one tick left raises the wall
    // for a frame. The rise itself uses up granted time.
    if (game.saved.wall_left > 0) {
        game.saved.wall_height += wall_step(game.session.frame_mode);
        if (game.saved.wall_height > WALL_UP) game.saved.wall_height = WALL_UP;
        // May end a few ticks below zero; a later grant adds to what is left.
        game.saved.wall_left -= frame_timing(game.session.frame_mode).ticks_per_frame;
    } else {
        // Lowering starts from the height reached, so a short grant turns back partway up.
        game.saved.wall_height -= wall_step(game.session.frame_mode);
        if (game.saved.wall_height < WALL_DOWN) game.saved.wall_height = WALL_DOWN;
    }
    float height = static_cast<float>(game.saved.wall_height);
    // Height and time advance even while a body is absent; only the placing is skipped.
    for (int i = 0; i < 2; ++i)
        if (game.bodies.wall_bodies[i]) set_body_origin(game.bodies.wall_bodies[i], btVector3(WALL_X[i], height, 0.0f));
}

void draw_help_wall() {
    float height = static_cast<float>(game.saved.wall_height);
    for (int i = 0; i < 2; ++i) kit_set_model_position(game.assets.wall_models[i], {WALL_X[i], height, 0.0f});
    for (int model : game.assets.wall_models) kit_draw_model(model);
}
