#include "bonus/awards.h"

#include <cstdarg>
#include <cstdio>

#include "app/game_state.h"
#include "app/random.h"
#include "coins/registry.h"
#include "platform/kit.h"

namespace {
const uint32_t FLASH_COLOURS[3] = {0xFFFFFF, 0xFF8080, 0x80FF80};
const uint32_t RAINBOW_COLOURS[7] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF,
                                     0xFFFF00, 0xFF00FF, 0x00FFFF};
constexpr uint32_t WHITE = 0xFFFFFF;

// Ticks of 1/60 s that one frame takes in each frame mode.
int announce_ticks_per_frame(int frame_mode) {
    switch (frame_mode) {
    case Lite: return 4;
    case HighSpec: return 1;
    default: return 2;
    }
}

// A text cut at the end of the buffer may end in half a character; drop
// that half rather than show a broken glyph.
void drop_cut_character(char* text, size_t length) {
    size_t start = length;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
    if (start == 0) return;
    unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (start - 1 + needed > length) text[start - 1] = '\0';
}
}  // namespace

void post_announcement(int frames, int style, const char* format, ...) {
    if (!format) format = "";
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(game.announce_text, ANNOUNCE_CAPACITY, format, args);
    va_end(args);
    if (length < 0) game.announce_text[0] = '\0';
    else if (length >= ANNOUNCE_CAPACITY) drop_cut_character(game.announce_text, ANNOUNCE_CAPACITY - 1);
    game.announce_frames = frames;
    game.announce_style = style;
}

void draw_announcement() {
    int font = game.small_window ? game.announce_font_small : game.announce_font_large;
    int centre = game.small_window ? 400 : 512;
    int y = game.small_window ? 2 : 3;
    int x = centre - kit_text_width(font, "%s", game.announce_text) / 2;
    if (game.announce_frames <= 0) {
        kit_draw_text(x, y, WHITE, font, "%s", game.announce_text);
        return;
    }
    uint32_t colour = WHITE;
    if (game.announce_style == Flash) colour = FLASH_COLOURS[(game.frame_count / 3) % 3];
    else if (game.announce_style == Rainbow) colour = RAINBOW_COLOURS[(game.frame_count / 15) % 7];
    kit_draw_text(x, y, colour, font, "%s", game.announce_text);
    game.announce_frames -= announce_ticks_per_frame(game.frame_mode);
}

void award_won_coin(int kind) {
    int32_t value = coin_value(kind);
    game.counts.won_total += value;
    if (kind >= silver_normal && kind <= gold_dodeka) {
        game.own_coin += value;
    } else if (kind == bronze) {
        game.spin_left += 30;
        post_announcement(60, Flash, "30スピン!");
    } else if (kind == pink) {
        game.shower_pool += 10000;
        post_announcement(300, Rainbow, "シャワー10000!");
    } else if (kind == green) {
        game.wall_left += 3600;
        post_announcement(300, Rainbow, "ウォール!");
    }

    if (kind == bronze) kit_play_sound(game.special_coin_sounds[2]);
    else if (kind == pink || kind == green) kit_play_sound(game.special_coin_sounds[0]);
    // The plainest coin is the most common; it falls silently.
    if (kind != silver_normal) kit_play_sound(game.coin_drop_sounds[random_u32() % 3]);
}
