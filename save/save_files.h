// The seven save files under savedata/.
#pragma once

void load_game();
void save_game();
