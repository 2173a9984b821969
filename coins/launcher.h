// The player's launcher: aim with the mouse, drop silver coins.
#pragma once

#include "app/game_state.h"

ButtonState mouse_button_state(int mask);
void update_launcher();
void draw_launcher_cursor();
