// Not built yet: filled in by its own change.
#include "coins/launcher.h"

ButtonState mouse_button_state(int) { return Up; }
void update_launcher() {}
void draw_launcher_cursor() {}
