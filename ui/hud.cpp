// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/hud.h"

#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/texts.h"
#include "coins/registry.h"
#include "platform/kit.h"

namespace {
struct HudLine {
    TextId label;
    uint32_t colour;
    int small_x, small_y;  // 800x600
    int large_x, large_y;  // 1024x768
};

constexpr uint32_t WHITE = 0xFFFFFF;

// In the small window the lifetime totals move to a column of their own on
// the left, or the right column would run off the bottom.
const HudLine HUD_LINES[] = {
    {TextId::HudCoins, 0xFFFF00, 600, 30, 830, 30},
    {TextId::HudSpinsLeft, WHITE, 600, 70, 830, 70},
    {TextId::HudShowerLeft, WHITE, 600, 110, 830, 110},
    {TextId::HudWallLeft, WHITE, 600, 150, 830, 150},
    {TextId::HudCoinsWon, WHITE, 30, 30, 830, 230},
    {TextId::HudCoinsDropped, WHITE, 30, 70, 830, 270},
    {TextId::HudSideLosses, WHITE, 30, 110, 830, 310},
    {TextId::HudSpinsPlayed, WHITE, 600, 210, 830, 390},
    {TextId::HudBlackSeven, 0x808080, 600, 250, 830, 430},
    {TextId::HudRedSeven, 0xFF8080, 600, 290, 830, 470},
    {TextId::HudBar, WHITE, 600, 330, 830, 510},
    {TextId::HudBell, 0xFFD020, 600, 370, 830, 550},
    {TextId::HudPlum, 0x8080FF, 600, 410, 830, 590},
    {TextId::HudWatermelon, 0x80FF80, 600, 450, 830, 630},
    {TextId::HudOrange, 0xFFB080, 600, 490, 830, 670},
    {TextId::HudLemon, 0xFFFF00, 600, 530, 830, 710},
    {TextId::HudCoinsOnField, WHITE, 30, 520, 30, 690},
};
constexpr int HUD_LINE_COUNT = sizeof HUD_LINES / sizeof HUD_LINES[0];

void draw_frame_rate(int x, int y) {
    if (!is_frame_mode(game.session.frame_mode)) return;  // no thresholds to colour it by
    const FrameTiming& timing = frame_timing(game.session.frame_mode);
    uint32_t colour = game.presentation.fps >= timing.fps_cyan_from     ? 0x00FFFF
                      : game.presentation.fps >= timing.fps_yellow_from ? 0xFFFF00
                                                           : 0xFF0000;
    kit_draw_text(x, y, colour, game.assets.hud_font, "FPS: %4.1f", game.presentation.fps);
}
}  // namespace

void draw_hud() {
    const CountBlock& counts = game.saved.counts;
    const int32_t values[HUD_LINE_COUNT] = {
        game.saved.stock,
        game.saved.spin_left,
        game.saved.shower_pool + game.saved.shower_special_pool,
        (game.saved.wall_left + 59) / 60,  // ticks of 1/60 s, shown as whole seconds rounded up
        counts.won_total,
        counts.dropped,
        counts.lost_at_sides,
        counts.spin_count,
        counts.symbol_hits[0], counts.symbol_hits[1], counts.symbol_hits[2], counts.symbol_hits[3],
        counts.symbol_hits[4], counts.symbol_hits[5], counts.symbol_hits[6], counts.symbol_hits[7],
        coin_count(),
    };
    bool small = game.session.small_window != 0;
    for (int i = 0; i < HUD_LINE_COUNT; ++i) {
        const HudLine& line = HUD_LINES[i];
        int x = small ? line.small_x : line.large_x;
        int y = small ? line.small_y : line.large_y;
        kit_draw_text(x, y, line.colour, game.assets.hud_font, "%s", text(line.label));
        kit_draw_text(x, y + 20, line.colour, game.assets.hud_font, "%9d", values[i]);
    }
    if (small) draw_frame_rate(30, 560);
    else draw_frame_rate(30, 730);
}
