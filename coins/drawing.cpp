// Not built yet: filled in by its own change.
#include "coins/drawing.h"

KitMatrix coin_world_matrix(const btTransform&) { return kit_identity_matrix(); }
void draw_coins() {}
