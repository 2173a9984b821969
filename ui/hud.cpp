// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/hud.h"

#include <cstddef>

#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/layout.h"
#include "core/reel_symbols.h"
#include "core/texts.h"
#include "coins/registry.h"
#include "platform/kit.h"

namespace {
// Draws the HUD from the current game state, in screen places that the current layout gives.
// draw_hud gathers figures into small arrays of label, colour and value, and draw_group prints
// each array downward from its group's top, so the order in an array is the order on screen. The
// frame rate is drawn last, coloured by the thresholds of the frame mode in use. Nothing here
// changes the game state or keeps any of its own between calls.
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr int LINE_PITCH = 40;  // a label and its figure under it

struct HudLine {
    TextId label;
    uint32_t colour;
    int32_t value;
};

// One column of lines, from the top of its group down.
template <size_t N>
void draw_group(ScreenPoint top, const HudLine (&lines)[N]) {
    // N is deduced from the array passed in, so a line added to a list in draw_hud needs no count
    // changed.
    for (size_t i = 0; i < N; ++i) {
        const HudLine& line = lines[i];
        int y = top.y + static_cast<int>(i) * LINE_PITCH;
        kit_draw_text(top.x, y, line.colour, game.assets.hud_font, "%s", text(line.label));
        kit_draw_text(top.x, y + 20, line.colour, game.assets.hud_font, "%9d", line.value);
    }
}

void draw_frame_rate(int x, int y) {
    if (!is_frame_mode(game.session.frame_mode)) return;  // no thresholds to colour it by
    const FrameTiming& timing = frame_timing(game.session.frame_mode);
    // The cyan threshold is tested first, so it has to be the higher one or yellow would never
    // show.
    uint32_t colour = game.presentation.fps >= timing.fps_cyan_from     ? 0x00FFFF
                      : game.presentation.fps >= timing.fps_yellow_from ? 0xFFFF00
                                                                        : 0xFF0000;
    kit_draw_text(x, y, colour, game.assets.hud_font, "FPS: %4.1f", game.presentation.fps);
}
}  // namespace

void draw_hud() {
    const CountBlock& counts = game.saved.counts;
    const HudPlaces& at = current_layout().hud;
    // The rounding up of the last line means that a single tick left still reads as 1.
    const HudLine own_coin[] = {
        {TextId::HudCoins, 0xFFFF00, game.saved.own_coin},
        {TextId::HudSpinsLeft, WHITE, game.saved.spin_left},
        {TextId::HudShowerLeft, WHITE, game.saved.shower_pool + game.saved.shower_special_pool},
        // whole seconds, rounded up
        {TextId::HudWallLeft, WHITE, (game.saved.wall_left + TICKS_PER_SECOND - 1) / TICKS_PER_SECOND},
    };
    draw_group(at.own_coin, own_coin);
    const HudLine totals[] = {
        {TextId::HudCoinsWon, WHITE, counts.won_total},
        {TextId::HudCoinsDropped, WHITE, counts.inserted_count},
        {TextId::HudSideLosses, WHITE, counts.side_total},
    };
    draw_group(at.totals, totals);
    // The spin count takes slot 0, which is why symbol n goes into slot 1 + n below.
    HudLine reels[1 + SYMBOL_COUNT] = {{TextId::HudSpinsPlayed, WHITE, counts.spin_count}};
    for (int symbol = 0; symbol < SYMBOL_COUNT; ++symbol)
        reels[1 + symbol] = {REEL_SYMBOLS[symbol].name, REEL_SYMBOLS[symbol].colour, counts.symbol_hits[symbol]};
    draw_group(at.reels, reels);
    draw_group(at.on_field, {{TextId::HudCoinsOnField, WHITE, coin_count()}});
    draw_frame_rate(at.frame_rate.x, at.frame_rate.y);
}
