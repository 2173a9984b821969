// SPDX-License-Identifier: GPL-3.0-or-later
#include "bonus/awards.h"

#include <cstdarg>
#include <cstdio>

#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/layout.h"
#include "core/ledger.h"
#include "core/random.h"
#include "core/texts.h"
#include "coins/registry.h"
#include "platform/kit.h"

namespace {
const uint32_t FLASH_COLOURS[3] = {0xFFFFFF, 0xFF8080, 0x80FF80};
const uint32_t RAINBOW_COLOURS[7] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
constexpr uint32_t WHITE = 0xFFFFFF;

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

void post_announcement(int ticks, int style, const char* format, ...) {
    if (!format) format = "";
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(game.play.announce_text, ANNOUNCE_CAPACITY, format, args);
    va_end(args);
    if (length < 0) game.play.announce_text[0] = '\0';
    else if (length >= ANNOUNCE_CAPACITY) drop_cut_character(game.play.announce_text, ANNOUNCE_CAPACITY - 1);
    game.play.announce_frames = ticks;
    game.play.announce_style = style;
}

// A posted text counts down its time; while the time lasted into this
// frame, the drawing flashes or cycles its colours.
void update_announcement() {
    game.play.announce_lit = game.play.announce_frames > 0;
    if (game.play.announce_lit) game.play.announce_frames -= frame_timing(game.session.frame_mode).ticks_per_frame;
}

// Once its time is over the text stays in white until the next one
// replaces it.
void draw_announcement() {
    uint32_t colour = WHITE;
    if (game.play.announce_lit && game.play.announce_style == Flash)
        colour = FLASH_COLOURS[(game.session.frame_count / 3) % 3];
    else if (game.play.announce_lit && game.play.announce_style == Rainbow)
        colour = RAINBOW_COLOURS[(game.session.frame_count / 15) % 7];
    const int font = announce_font();
    const int x = current_layout().centre.x - kit_text_width(font, "%s", game.play.announce_text) / 2;
    kit_draw_text(x, current_layout().announce_y, colour, font, "%s", game.play.announce_text);
}

void award_won_coin(int kind) {
    record_won(coin_value(kind));
    const CoinKind* row = coin_kind(kind);
    if (row && !is_special_kind(*row)) {
        game.saved.own_coin += row->value;
    } else if (row) {
        const CoinReward& reward = row->reward;
        if (reward.spins) {
            game.saved.spin_left += reward.spins;
            post_announcement(60, Flash, text(TextId::SpinsWon), reward.spins);
        }
        if (reward.shower) {
            game.saved.shower_pool += reward.shower;
            record_shower(reward.shower);
            post_announcement(300, Rainbow, text(TextId::ShowerWon), reward.shower);
        }
        if (reward.wall_ticks) {
            game.saved.wall_left += reward.wall_ticks;
            post_announcement(300, Rainbow, "%s", text(TextId::WallWon));
        }
        kit_play_sound(game.assets.special_coin_sounds[reward.special_sound]);
    }
    // The plainest coin is the most common; it falls silently.
    if (kind != silver_normal) kit_play_sound(game.assets.coin_drop_sounds[random_u32() % 3]);
}

void award_won_coins() {
    for (int32_t kind : game.play.won_kinds) award_won_coin(kind);
    game.play.won_kinds.clear();
}
