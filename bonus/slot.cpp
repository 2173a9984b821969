// Not built yet: filled in by its own change.
#include "bonus/slot.h"

void load_slot_sounds() {}
void reset_slot() {}
int draw_symbol() { return 0; }
int reel_step(int, int) { return 0; }
int payout_delay(int, int) { return 0; }
void count_hit(int) {}
void update_slot() {}
void draw_slot() {}
