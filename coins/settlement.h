// The referee: spin gate, and coins that left the field.
#pragma once

void settle_coins();
