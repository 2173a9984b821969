// The referee: spin gate, and coins that left the field.
#pragma once

// Below this a coin has left the field, over the front edge or a side.
constexpr float SETTLE_HEIGHT = -5.0f;

void settle_coins();
