// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/overlays.h"

#include <cstdio>

#include "core/game_state.h"
#include "core/layout.h"
#include "core/texts.h"
#include "platform/kit.h"

namespace {
constexpr uint32_t BLACK = 0x000000, WHITE = 0xFFFFFF;

void draw_centred(int y, uint32_t colour, int font, const char* text) {
    kit_draw_text(current_layout().centre.x - kit_text_width(font, "%s", text) / 2, y, colour, font, "%s", text);
}
}  // namespace

// Its end (saved or not) for three seconds, else a quieter line while it
// is being made; on a band just above the volume's panel.
void draw_clip_notice() {
    const Presentation& shown = game.presentation;
    if (shown.clip_notice_frames <= 0 && !shown.clip_making) return;
    const bool told = shown.clip_notice_frames > 0;
    const char* notice = text(!told ? TextId::ClipMaking : shown.clip_failed ? TextId::ClipFailed : TextId::ClipSaved);
    const int font = game.assets.hud_font, centre = current_layout().centre.x;
    const int top = current_layout().overlays.volume_y - 34, half = kit_text_width(font, "%s", notice) / 2 + 12;
    kit_fill_box(centre - half, top, centre + half, top + 28, BLACK);
    const uint32_t colour = !told ? 0xD0D0D0 : shown.clip_failed ? 0xFF8080 : 0x80FF80;
    draw_centred(top + 5, colour, font, notice);
}

// On a band across the cabinet, so it reads over whatever lies below; the
// HUD stays in sight.
void draw_pause_sign() {
    if (!game.session.paused && !game.presentation.replay_paused) return;
    const int band_right = current_layout().overlays.band_right, middle = current_layout().centre.y;
    kit_fill_box(0, middle - 36, band_right, middle + 36, BLACK);
    for (int edge : {middle - 36, middle + 35}) kit_draw_line(0, edge, band_right, edge, 0xC8A040, 2);
    draw_centred(middle - 22, WHITE, announce_font(), "PAUSE");
}

// In the cabinet's top corner, away from the HUD and the announcements:
// the speed while it plays, how to leave once it is over.
void draw_replay_sign() {
    if (game.presentation.replay_speed == 0) return;
    char label[32];
    if (game.presentation.replay_ended) std::snprintf(label, sizeof label, "REPLAY END - Esc");
    else std::snprintf(label, sizeof label, "REPLAY x%d", static_cast<int>(game.presentation.replay_speed));
    const int font = game.assets.hud_font;
    kit_fill_box(8, 8, 8 + kit_text_width(font, "%s", label) + 24, 36, BLACK);
    kit_fill_box(14, 17, 22, 25, 0xE03030);
    kit_draw_text(26, 13, WHITE, font, "%s", label);
}

// A label over ten bars that rise left to right, lit up to the volume.
void draw_volume_indicator() {
    if (game.presentation.volume_shown_frames <= 0) return;
    const PlayerSettings& settings = game.session.settings;
    const int centre = current_layout().centre.x, top = current_layout().overlays.volume_y;
    constexpr int BAR = 10, GAP = 4, BARS = 10, TALLEST = 24;
    constexpr int WIDTH = BARS * BAR + (BARS - 1) * GAP;
    kit_fill_box(centre - WIDTH / 2 - 16, top, centre + WIDTH / 2 + 16, top + 64, BLACK);
    char label[16];
    if (settings.mute) std::snprintf(label, sizeof label, "MUTE");
    else std::snprintf(label, sizeof label, "VOLUME %d", settings.volume);
    draw_centred(top + 6, settings.mute ? 0xFF8080 : WHITE, game.assets.hud_font, label);
    const int left = centre - WIDTH / 2, bottom = top + 56;
    for (int bar = 0; bar < BARS; ++bar) {
        const bool lit = !settings.mute && (bar + 1) * 10 <= settings.volume + 5;
        const int x = left + bar * (BAR + GAP) + BAR / 2;
        const int height = 6 + (TALLEST - 6) * bar / (BARS - 1);
        kit_draw_line(x, bottom - height, x, bottom, lit ? 0xFFFF00 : 0x505050, BAR);
    }
}
