// Not built yet: filled in by its own change.
#include "cabinet/pusher.h"

float pusher_z(float) { return 0; }
void create_pusher_body() {}
void update_pusher() {}
void draw_pusher() {}
