// Not built yet: filled in by its own change.
#include "cabinet/fixtures.h"

const NailPosition NAIL_POSITIONS[18] = {};
const LampPosition LAMP_POSITIONS[4] = {};
void load_cabinet_models() {}
void create_cabinet_bodies() {}
void draw_cabinet() {}
