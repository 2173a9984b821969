// SPDX-License-Identifier: GPL-3.0-or-later
// The reels' eight symbols, best first, and the slot's lottery: a pick's
// remainder by 36 chooses each reel's symbol, and a symbol takes its weight
// in remainders, so three of a kind gets rarer the better the symbol. The
// slot picks by it, the HUD and the statistics screen name the symbols by
// it and set the hits beside what it predicts.
#pragma once

#include <cstdint>

#include "core/game_state.h"
#include "core/texts.h"

enum SlotSymbol { BlackSeven, RedSeven, Bar, Bell, Plum, Watermelon, Orange, Lemon };

struct ReelSymbol {
    uint32_t weight;  // remainders of 36 that pick it
    TextId name;
    uint32_t colour;  // of its name on the HUD
};

constexpr ReelSymbol REEL_SYMBOLS[SYMBOL_COUNT] = {
    {1, TextId::HudBlackSeven, 0x808080}, {2, TextId::HudRedSeven, 0xFF8080}, {3, TextId::HudBar, 0xFFFFFF},
    {4, TextId::HudBell, 0xFFD020},       {5, TextId::HudPlum, 0x8080FF},     {6, TextId::HudWatermelon, 0x80FF80},
    {7, TextId::HudOrange, 0xFFB080},     {8, TextId::HudLemon, 0xFFFF00},
};
static_assert(Lemon + 1 == SYMBOL_COUNT, "every symbol has its row");

constexpr uint32_t REEL_REMAINDERS = 36;

// The share of spins that stop on three of this symbol: the reels are
// picked independently.
inline double three_of_a_kind_share(int symbol) {
    double p = static_cast<double>(REEL_SYMBOLS[symbol].weight) / REEL_REMAINDERS;
    return p * p * p;
}
