// Not built yet: filled in by its own change.
#include "cabinet/help_wall.h"

double wall_step(int) { return 0; }
void create_help_wall_bodies() {}
void update_help_wall() {}
void draw_help_wall() {}
