// SPDX-License-Identifier: GPL-3.0-or-later
#include "cabinet/fixtures.h"

#include "core/game_state.h"
#include "physics/bodies.h"
#include "physics/shapes.h"
#include "platform/kit.h"

const NailPosition NAIL_POSITIONS[NAIL_COUNT] = {
    {-9.75f, 20.0f},
    {-4.0f, 20.0f},
    {0.0f, 20.0f},
    {4.0f, 20.0f},
    {9.75f, 20.0f},
    {-7.0f, 17.0f},
    {-2.0f, 17.0f},
    {2.0f, 17.0f},
    {7.0f, 17.0f},
    {-9.75f, 11.0f},
    {-3.0f, 11.0f},
    {3.0f, 11.0f},
    {9.75f, 11.0f},
    {0.0f, 10.25f},
    // The two middle nails of the lowest row flank the spin gate.
    {-6.0f, 8.0f},
    {-1.3f, 8.0f},
    {1.3f, 8.0f},
    {6.0f, 8.0f},
};

const LampPosition LAMP_POSITIONS[LAMP_COUNT] = {
    {-11.0f, 14.5f, -2.0f},
    {-11.0f, 20.5f, -6.0f},
    {11.0f, 14.5f, -2.0f},
    {11.0f, 20.5f, -6.0f},
};

namespace {
constexpr float NAIL_Z = -9.0f;

// Where a fixture's body sits; its model is drawn at the same place.
constexpr KitVector FLOOR_AT = {0.0f, -10.0f, 0.0f};
constexpr KitVector SIDE_WALLS_AT[2] = {{-11.0f, 12.0f, -10.0f}, {11.0f, 12.0f, -10.0f}};
constexpr KitVector BACK_WALL_AT = {0.0f, 14.0f, -12.0f};
constexpr KitVector START_BOARD_AT = {0.0f, 16.0f, -7.0f};
// The start board's model is built around its lower front edge, not
// around the centre of its body.
constexpr KitVector START_BOARD_DRAWN_AT = {0.0f, START_BOARD_AT.y - 8.0f, START_BOARD_AT.z - 0.5f};

void create_fixture(int shape, KitVector at, float friction, float restitution) {
    BodySpec spec;
    spec.shape = shape;
    spec.mass = 0.0f;
    spec.origin = btVector3(at.x, at.y, at.z);
    spec.friction = friction;
    spec.restitution = restitution;
    create_body(spec);
}

void draw_at(int model, KitVector position) {
    kit_set_model_position(model, position);
    kit_draw_model(model);
}
}  // namespace

void load_cabinet_models() {
    CabinetModels& models = game.assets.cabinet_models;
    models.floor = kit_load_model("model/floor.mqo");
    models.side_walls[0] = kit_load_model("model/sidewall.mqo");
    models.side_walls[1] = kit_duplicate_model(models.side_walls[0]);
    models.back_wall = kit_load_model("model/backwall.mqo");
    models.nails[0] = kit_load_model("model/nail.mqo");
    for (int i = 1; i < NAIL_COUNT; ++i) models.nails[i] = kit_duplicate_model(models.nails[0]);
    models.start_board = kit_load_model("model/start.mqo");
    models.lamps_on[0] = kit_load_model("model/lightON.mqo");
    models.lamps_off[0] = kit_load_model("model/lightOFF.mqo");
    for (int i = 1; i < LAMP_COUNT; ++i) {
        models.lamps_on[i] = kit_duplicate_model(models.lamps_on[0]);
        models.lamps_off[i] = kit_duplicate_model(models.lamps_off[0]);
    }
    // Every fixture looks the same from frame to frame; the lamps change
    // only as a win starts and ends, when the still picture is drawn again.
    for (int model : {models.floor, models.side_walls[0], models.side_walls[1], models.back_wall, models.start_board})
        kit_set_model_still(model, true);
    for (int model : models.nails) kit_set_model_still(model, true);
    for (int i = 0; i < LAMP_COUNT; ++i) {
        kit_set_model_still(models.lamps_on[i], true);
        kit_set_model_still(models.lamps_off[i], true);
    }
}

void create_cabinet_bodies() {
    create_fixture(FieldBlock, FLOOR_AT, 0.6f, 0.4f);
    // Frictionless walls let coins slide along them instead of sticking.
    for (const KitVector& wall : SIDE_WALLS_AT) create_fixture(SideWallBlock, wall, 0.0f, 1.0f);
    create_fixture(BackWallBlock, BACK_WALL_AT, 0.0f, 1.0f);
    create_fixture(StartBoard, START_BOARD_AT, 0.0f, 1.0f);
    for (const NailPosition& nail : NAIL_POSITIONS) create_fixture(NailPin, {nail.x, nail.y, NAIL_Z}, 0.0f, 0.8f);
}

void draw_cabinet() {
    const CabinetModels& models = game.assets.cabinet_models;
    draw_at(models.floor, FLOOR_AT);
    for (int i = 0; i < 2; ++i) draw_at(models.side_walls[i], SIDE_WALLS_AT[i]);
    draw_at(models.back_wall, BACK_WALL_AT);
    for (int i = 0; i < NAIL_COUNT; ++i) draw_at(models.nails[i], {NAIL_POSITIONS[i].x, NAIL_POSITIONS[i].y, NAIL_Z});
    draw_at(models.start_board, START_BOARD_DRAWN_AT);
    const int* lamps = game.saved.slot_state == Won ? models.lamps_on : models.lamps_off;
    for (int i = 0; i < LAMP_COUNT; ++i)
        draw_at(lamps[i], {LAMP_POSITIONS[i].x, LAMP_POSITIONS[i].y, LAMP_POSITIONS[i].z});
}
