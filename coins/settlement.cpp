// Not built yet: filled in by its own change.
#include "coins/settlement.h"

void settle_coins() {}
