// Not built yet: filled in by its own change.
#include "ui/hud.h"

void draw_hud() {}
