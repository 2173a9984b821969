// SPDX-License-Identifier: GPL-3.0-or-later
#include "bonus/slot.h"

#include <cstdint>

#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/ledger.h"
#include "core/random.h"
#include "core/texts.h"
#include "bonus/awards.h"
#include "platform/kit.h"

namespace {
constexpr float PI = 3.1415927f;

struct SymbolPay {
    int32_t payout;  // into the main shower pool
    int32_t extra;   // into the special shower pool
};

constexpr SymbolPay PAYS[SYMBOL_COUNT] = {
    {290000, 10000}, {50000, 0}, {10000, 0}, {0, 2000}, {1000, 0}, {500, 0}, {200, 0}, {100, 0},
};
// What a reel that holds no real symbol (a damaged save) pays.
constexpr SymbolPay STRAY_PAY = {100, 0};

const KitVector REEL_POSITIONS[3] = {{6.0f, 14.0f, -18.0f}, {0.0f, 14.0f, -18.0f}, {-6.0f, 14.0f, -18.0f}};

const char* const INSERT_SOUND_PATHS[7] = {
    "sound/se/slot/insert/insert1.ogg", "sound/se/slot/insert/insert2.ogg", "sound/se/slot/insert/insert3.ogg",
    "sound/se/slot/insert/insert4.ogg", "sound/se/slot/insert/insert5.ogg", "sound/se/slot/insert/insert6.ogg",
    "sound/se/slot/insert/insert7.ogg",
};
const char* const HIT_SOUND_PATHS[4] = {
    "sound/se/slot/hitted1.mp3",
    "sound/se/slot/hitted2.mp3",
    "sound/se/slot/hitted3.mp3",
    "sound/se/slot/hitted4.mp3",
};

bool is_symbol(int symbol) { return symbol >= 0 && symbol < SYMBOL_COUNT; }

void start_spin() {
    game.saved.slot_state = Spinning;
    game.saved.slot_timer = 0;
    for (int& reel : game.saved.reels) reel = draw_symbol();
    record_spin();
    game.saved.spin_left -= 1;
}

void end_spin() {
    const int* reels = game.saved.reels;
    if (reels[0] == reels[1] && reels[1] == reels[2]) {
        game.saved.slot_state = Won;
        count_hit(reels[0]);
        post_announcement(60, Flash, "%s", text(TextId::SlotHit));
        kit_play_sound(game.assets.attention_sound);
    } else {
        game.saved.slot_state = Idle;
    }
    game.saved.slot_timer = 0;
}

void pay_out(int symbol) {
    const SymbolPay& pay = is_symbol(symbol) ? PAYS[symbol] : STRAY_PAY;
    game.saved.shower_pool = wrapping_add(game.saved.shower_pool, pay.payout);
    game.saved.shower_special_pool = wrapping_add(game.saved.shower_special_pool, pay.extra);
    post_announcement(600, Rainbow, text(TextId::Payout), pay.payout + pay.extra);
    record_shower(static_cast<int64_t>(pay.payout) + pay.extra);
    if (symbol == BlackSeven || symbol == RedSeven) kit_play_sound(game.assets.seven_sound);
    else kit_play_sound(game.assets.hit_sounds[random_u32() & 3u]);
    game.saved.slot_timer = 0;
    // The next spin follows the payout at once, without the idle pause.
    if (game.saved.spin_left > 0) start_spin();
    else game.saved.slot_state = Idle;
}

// A reel at rest faces the player with its symbol: symbol k sits k * 45
// degrees round the drum.
float symbol_angle(int symbol) { return static_cast<float>(static_cast<int64_t>(symbol) * 90) * PI / 360.0f; }

// A turning reel moves one symbol a frame, one symbol ahead of its left
// neighbour.
float turning_angle(int reel) {
    return static_cast<float>((game.session.frame_count + static_cast<uint32_t>(reel)) * 90u) * PI / 360.0f;
}
}  // namespace

void load_slot_sounds() {
    for (int i = 0; i < 7; ++i) game.assets.insert_sounds[i] = kit_load_sound(INSERT_SOUND_PATHS[i], 3);
    for (int i = 0; i < 4; ++i) game.assets.hit_sounds[i] = kit_load_sound(HIT_SOUND_PATHS[i], 3);
    game.assets.seven_sound = kit_load_sound("sound/se/slot/seven_hitted.mp3", 3);
    game.assets.attention_sound = kit_load_sound("sound/se/slot/attention.mp3", 3);
    for (int sound : game.assets.insert_sounds) kit_set_sound_volume(sound, 63);
    for (int sound : game.assets.hit_sounds) kit_set_sound_volume(sound, 63);
    kit_set_sound_volume(game.assets.seven_sound, 63);
    kit_set_sound_volume(game.assets.attention_sound, 63);
}

void reset_slot() {
    for (int& reel : game.saved.reels) reel = draw_symbol();
    game.saved.slot_state = Idle;
    game.saved.slot_timer = 0;
}

int draw_symbol() {
    uint32_t remainder = random_u32() % REEL_REMAINDERS;
    int symbol = 0;
    while (remainder >= REEL_SYMBOLS[symbol].weight) remainder -= REEL_SYMBOLS[symbol++].weight;
    return symbol;
}

// Frames per reel stop: the more spins are owed, the faster they go.
int reel_step(int frame_mode, int spin_left) {
    static const int LEAST_SPINS[REEL_SPEED_ROWS - 1] = {300, 100, 50, 30, 20, 10};
    int row = 0;
    while (row < REEL_SPEED_ROWS - 1 && spin_left < LEAST_SPINS[row]) ++row;
    return frame_timing(frame_mode).reel_steps[row];
}

// Frames between a hit and its payout: the better the symbol, the longer the
// suspense.
int payout_delay(int frame_mode, int symbol) {
    return frame_timing(frame_mode).payout_delays[is_symbol(symbol) ? symbol : Lemon];
}

void update_slot() {
    int step = reel_step(game.session.frame_mode, game.saved.spin_left);
    switch (game.saved.slot_state) {
    case Idle:
        game.saved.slot_timer = wrapping_add(game.saved.slot_timer, 1);
        if (game.saved.slot_timer <= step) return;
        if (game.saved.spin_left <= 0) {
            // Past any pause already, so a spin owed later starts the frame it arrives.
            game.saved.slot_timer = 99;
            return;
        }
        start_spin();
        kit_play_sound(game.assets.insert_sounds[random_u32() % 7u]);
        return;
    case Spinning:
        game.saved.slot_timer = wrapping_add(game.saved.slot_timer, 1);
        if (game.saved.slot_timer <= 3 * step) return;
        end_spin();
        return;
    case Won:
        game.saved.slot_timer = wrapping_add(game.saved.slot_timer, 1);
        if (game.saved.slot_timer <= payout_delay(game.session.frame_mode, game.saved.reels[0])) return;
        pay_out(game.saved.reels[0]);
        return;
    default: return;  // a state no save should hold: the machine stands still
    }
}

void draw_slot() {
    for (int i = 0; i < 3; ++i) kit_set_model_position(game.assets.slot_models[i], REEL_POSITIONS[i]);
    if (game.saved.slot_state == Idle || game.saved.slot_state == Won) {
        for (int i = 0; i < 3; ++i)
            kit_set_model_rotation(game.assets.slot_models[i], {symbol_angle(game.saved.reels[i]), 0.0f, 0.0f});
    } else if (game.saved.slot_state == Spinning) {
        // The reels stop left to right; the last one only when the spin ends.
        int step = reel_step(game.session.frame_mode, game.saved.spin_left);
        bool stopped[3] = {game.saved.slot_timer >= step, game.saved.slot_timer >= 2 * step, false};
        for (int i = 0; i < 3; ++i) {
            float angle = stopped[i] ? symbol_angle(game.saved.reels[i]) : turning_angle(i);
            kit_set_model_rotation(game.assets.slot_models[i], {angle, 0.0f, 0.0f});
        }
    }
    // Between spins the reels stand still and join the cabinet's still
    // picture, which is drawn again only as a spin starts and ends.
    for (int model : game.assets.slot_models) {
        kit_set_model_still(model, game.saved.slot_state != Spinning);
        kit_draw_model(model);
    }
}
