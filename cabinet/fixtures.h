// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed machine: floor, side walls, back wall, nail board, start board, lamps.
#pragma once

struct NailPosition {
    float x, y;
};
struct LampPosition {
    float x, y, z;
};

extern const NailPosition NAIL_POSITIONS[18];
extern const LampPosition LAMP_POSITIONS[4];

void load_cabinet_models();
void create_cabinet_bodies();
void draw_cabinet();
