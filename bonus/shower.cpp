// Not built yet: filled in by its own change.
#include "bonus/shower.h"

int choose_main_kind() { return 0; }
int choose_special_kind() { return 0; }
void update_shower() {}
