// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks call in the page, linked into the test page alone
// (cmake/web.cmake): a player's page must not offer a call that throws the
// game away.
#include <emscripten.h>

#include "app/startup.h"
#include "coins/layout.h"
#include "coins/registry.h"

// For bench/web_frames.js: a new game whose field is laid with so many
// coins, as brasshold-sim --scenario field:N lays it. Those coins come from
// nowhere, so the books of a game played on after it no longer balance,
// and the game saved from then on is this one; a benchmark plays in a
// browser profile of its own.
extern "C" EMSCRIPTEN_KEEPALIVE void brasshold_bench_field(int coins) {
    start_new_game();
    remove_all_coins();
    lay_stacked_field(coins);
}
