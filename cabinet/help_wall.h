// The guards that rise along both side edges while the wall bonus runs.
#pragma once

// Height change per frame by frame mode.
double wall_step(int frame_mode);
void create_help_wall_bodies();
void update_help_wall();
void draw_help_wall();
