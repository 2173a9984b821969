// SPDX-License-Identifier: GPL-3.0-or-later
// The slot's lottery: a draw's remainder by 36 picks each reel's symbol,
// and symbol k takes k + 1 of the 36 remainders, so three of a kind gets
// rarer the better the symbol. The slot draws by it; the statistics screen
// sets the hits beside what it predicts.
#pragma once

#include <cstdint>

#include "core/game_state.h"

constexpr uint32_t REEL_REMAINDERS = 36;
constexpr uint32_t SYMBOL_WEIGHTS[SYMBOL_COUNT] = {1, 2, 3, 4, 5, 6, 7, 8};

// The share of spins that stop on three of this symbol: the reels are
// drawn independently.
inline double three_of_a_kind_share(int symbol) {
    double p = static_cast<double>(SYMBOL_WEIGHTS[symbol]) / REEL_REMAINDERS;
    return p * p * p;
}
