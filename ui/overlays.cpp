#include "ui/overlays.h"

#include <cstdio>

#include "core/game_state.h"
#include "platform/kit.h"

namespace {
struct Placement {
    int centre_x;
    int pause_y;
    int volume_y;
};
constexpr Placement SMALL_WINDOW = {400, 280, 536};
constexpr Placement LARGE_WINDOW = {512, 364, 680};

const Placement& placement() { return game.small_window ? SMALL_WINDOW : LARGE_WINDOW; }

void draw_centred(int y, uint32_t colour, int font, const char* text) {
    kit_draw_text(placement().centre_x - kit_text_width(font, "%s", text) / 2, y, colour, font, "%s", text);
}
}  // namespace

void draw_pause_sign() {
    if (!game.paused) return;
    draw_centred(placement().pause_y, 0xFFFFFF, game.small_window ? game.announce_font_small : game.announce_font_large,
                 "PAUSE");
}

// A label over ten bars that rise left to right, lit up to the volume.
void draw_volume_indicator() {
    if (game.volume_shown_frames <= 0) return;
    const PlayerSettings& settings = game.settings;
    char label[16];
    if (settings.mute) std::snprintf(label, sizeof label, "MUTE");
    else std::snprintf(label, sizeof label, "VOLUME %d", settings.volume);
    const int y = placement().volume_y;
    draw_centred(y, settings.mute ? 0xFF8080 : 0xFFFFFF, game.hud_font, label);
    constexpr int BAR = 10, GAP = 4, BARS = 10, TALLEST = 24;
    const int left = placement().centre_x - (BARS * BAR + (BARS - 1) * GAP) / 2;
    const int bottom = y + 24 + TALLEST;
    for (int bar = 0; bar < BARS; ++bar) {
        const bool lit = !settings.mute && (bar + 1) * 10 <= settings.volume + 5;
        const int x = left + bar * (BAR + GAP) + BAR / 2;
        const int height = 6 + (TALLEST - 6) * bar / (BARS - 1);
        kit_draw_line(x, bottom - height, x, bottom, lit ? 0xFFFF00 : 0x505050, BAR);
    }
}
