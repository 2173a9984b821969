// SPDX-License-Identifier: GPL-3.0-or-later
// The help wall: guards that rise along both open side edges of the field
// while its time lasts.
#pragma once

// Height change per frame by frame mode: five units a second in every
// mode, up or down in two seconds.
double wall_step(int frame_mode);
void create_help_wall_bodies();
void update_help_wall();
void draw_help_wall();
