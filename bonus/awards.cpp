// Not built yet: filled in by its own change.
#include "bonus/awards.h"

void post_announcement(int, int, const char*, ...) {}
void draw_announcement() {}
void award_won_coin(int) {}
