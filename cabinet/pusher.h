// SPDX-License-Identifier: GPL-3.0-or-later
// The table that slides back and forth under the back wall.
#pragma once

// z of the pusher's centre for a phase in degrees: -12 - 2 cos(phase).
float pusher_z(float phase);
void create_pusher_body();
void update_pusher();
void draw_pusher();
