// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/overlays.h"

#include <cstdio>

#include "core/game_state.h"
#include "platform/kit.h"

namespace {
struct Placement {
    int centre_x;    // of the picture
    int band_right;  // the pause's band ends short of the HUD's right column
    int pause_y;     // the middle of the band
    int volume_y;    // the top of the volume's panel
};
constexpr Placement SMALL_WINDOW = {400, 588, 300, 520};
constexpr Placement LARGE_WINDOW = {512, 818, 384, 664};

constexpr uint32_t BLACK = 0x000000, WHITE = 0xFFFFFF;

const Placement& placement() { return game.session.small_window ? SMALL_WINDOW : LARGE_WINDOW; }

void draw_centred(int y, uint32_t colour, int font, const char* text) {
    kit_draw_text(placement().centre_x - kit_text_width(font, "%s", text) / 2, y, colour, font, "%s", text);
}

// A filled box: a line as thick as the box is tall.
void draw_box(int left, int top, int right, int bottom, uint32_t colour) {
    const int middle = (top + bottom) / 2;
    kit_draw_line(left, middle, right, middle, colour, bottom - top);
}
}  // namespace

// On a band across the cabinet, so it reads over whatever lies below; the
// HUD stays in sight.
void draw_pause_sign() {
    if (!game.session.paused) return;
    const Placement& at = placement();
    draw_box(0, at.pause_y - 36, at.band_right, at.pause_y + 36, BLACK);
    for (int edge : {at.pause_y - 36, at.pause_y + 35}) kit_draw_line(0, edge, at.band_right, edge, 0xC8A040, 2);
    const Assets& assets = game.assets;
    draw_centred(at.pause_y - 22, WHITE,
                 game.session.small_window ? assets.announce_font_small : assets.announce_font_large, "PAUSE");
}

// A label over ten bars that rise left to right, lit up to the volume.
void draw_volume_indicator() {
    if (game.presentation.volume_shown_frames <= 0) return;
    const PlayerSettings& settings = game.session.settings;
    const Placement& at = placement();
    constexpr int BAR = 10, GAP = 4, BARS = 10, TALLEST = 24;
    constexpr int WIDTH = BARS * BAR + (BARS - 1) * GAP;
    draw_box(at.centre_x - WIDTH / 2 - 16, at.volume_y, at.centre_x + WIDTH / 2 + 16, at.volume_y + 64, BLACK);
    char label[16];
    if (settings.mute) std::snprintf(label, sizeof label, "MUTE");
    else std::snprintf(label, sizeof label, "VOLUME %d", settings.volume);
    draw_centred(at.volume_y + 6, settings.mute ? 0xFF8080 : WHITE, game.assets.hud_font, label);
    const int left = at.centre_x - WIDTH / 2, bottom = at.volume_y + 56;
    for (int bar = 0; bar < BARS; ++bar) {
        const bool lit = !settings.mute && (bar + 1) * 10 <= settings.volume + 5;
        const int x = left + bar * (BAR + GAP) + BAR / 2;
        const int height = 6 + (TALLEST - 6) * bar / (BARS - 1);
        kit_draw_line(x, bottom - height, x, bottom, lit ? 0xFFFF00 : 0x505050, BAR);
    }
}
