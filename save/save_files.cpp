// Not built yet: filled in by its own change.
#include "save/save_files.h"

void load_game() {}
void save_game() {}
