// The seven save files under savedata/.
#pragma once

// Reads the set into the game record. False when there is no set, or it
// cannot be used: the caller then starts a new game. A damaged set is
// copied aside first.
bool load_game();
void save_game();
