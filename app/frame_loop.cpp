// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame_loop.h"

#include <chrono>
#include <cstring>

#include "app/player_controls.h"
#include "app/startup.h"
#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/input.h"
#include "core/ledger.h"
#include "bonus/awards.h"
#include "bonus/shower.h"
#include "bonus/slot.h"
#include "cabinet/fixtures.h"
#include "cabinet/help_wall.h"
#include "cabinet/pusher.h"
#include "coins/drawing.h"
#include "coins/launcher.h"
#include "coins/registry.h"
#include "coins/settlement.h"
#include "physics/world.h"
#include "platform/kit.h"
#include "save/autosave.h"
#include "ui/controls_screen.h"
#include "ui/hud.h"
#include "ui/stats_screen.h"
#include "ui/overlays.h"

namespace {
constexpr int FPS_WINDOW = 50;

void measure_frame_rate() {
    if (game.session.fps_frames == 0) game.session.fps_window_start_ms = kit_now_ms();
    if (game.session.fps_frames == FPS_WINDOW) {
        int32_t end = kit_now_ms();
        game.session.fps_frames = 0;
        float period = static_cast<float>(end - game.session.fps_window_start_ms) / 50.0f;
        game.presentation.fps = 1000.0f / period;
    } else {
        ++game.session.fps_frames;
    }
}

int32_t ms_into_frame() { return (kit_now_ms() - game.session.frame_start_ms) & 0x7FFFFFFF; }

// Spins on the clock until the frame period is over. The 31-bit clock wraps
// every 24.8 days; across the wrap the plain difference turns negative, so
// it is taken modulo 2^31 and the pacing ends on time. Out of sight the
// game sleeps through most of the wait: a game left running minimised
// costs no more than its updates, and still ends its frames on time.
void wait_for_frame_end(bool seen) {
    constexpr int SPUN_MS = 2;  // a sleep may end a scheduler tick late
    int period = frame_timing(game.session.frame_mode).period_ms;
    for (;;) {
        int32_t elapsed = ms_into_frame();
        if (elapsed >= period) break;
        if (!seen && period - elapsed > SPUN_MS) kit_sleep_ms(period - elapsed - SPUN_MS);
    }
}

// The player's controls act on every frame's input. The game's snapshot
// takes it only while the game runs: a pause leaves it as it stood, so the
// first frame after the pause sees the input the frame before it saw, and
// goes on exactly where the game stopped. The keys are left in keys.
void read_input(uint8_t keys[256]) {
    const int buttons = kit_mouse_buttons();
    int x = 0, y = 0;
    kit_mouse_position(&x, &y);
    kit_read_keys(keys);
    KitPad pad;
    kit_read_pad(&pad);
    follow_player_controls(keys, pad.buttons);
    if (game.session.paused) return;
    game.input.mouse_buttons_prev = game.input.mouse_buttons;
    game.input.mouse_buttons = buttons;
    game.input.mouse_x_prev = game.input.mouse_x;
    game.input.mouse_y_prev = game.input.mouse_y;
    game.input.mouse_x = x;
    game.input.mouse_y = y;
    std::memcpy(game.input.keys_prev, game.input.keys_now, sizeof game.input.keys_now);
    std::memcpy(game.input.keys_now, keys, sizeof game.input.keys_now);
    game.input.pad_buttons_prev = game.input.pad_buttons;
    game.input.pad_buttons = pad.buttons;
    game.input.pad_stick_x = pad.stick_x;
    if (game.input.pad_buttons & PAD_BACK)
        game.input.pad_back_ticks += frame_timing(game.session.frame_mode).ticks_per_frame;
    else if (!(game.input.pad_buttons_prev & PAD_BACK)) game.input.pad_back_ticks = 0;
}

// The controller's key D: held for a second, so that it never happens by
// accident. True on the one frame the hold reaches the second.
bool back_held_a_second() {
    int32_t ticks = frame_timing(game.session.frame_mode).ticks_per_frame;
    return (game.input.pad_buttons & PAD_BACK) && game.input.pad_back_ticks >= BACK_HOLD_TICKS &&
           game.input.pad_back_ticks - ticks < BACK_HOLD_TICKS;
}

void update_frame() {
    update_pusher();
    update_help_wall();
    step_physics(game.physics, game.session.frame_mode);
    settle_coins();
    award_won_coins();
    update_slot();
    update_shower();
    if (key_state(KEY_A) == Pressed || pad_button_state(PAD_WEST) == Pressed)
        game.play.auto_drop = (game.play.auto_drop + 1) % 2;
    if (key_state(KEY_D) == Pressed || back_held_a_second()) remove_all_coins();
    update_launcher();
    if (key_state(KEY_TAB) == Pressed) game.presentation.stats_shown = !game.presentation.stats_shown;
    update_announcement();
    update_controls_screen();
    record_play_time();
    autosave_when_due();
}

void draw_frame() {
    kit_clear_screen();
    draw_cabinet();
    draw_announcement();
    draw_pusher();
    draw_coins();
    draw_slot();
    draw_help_wall();
    draw_hud();
    draw_stats_screen();
    draw_launcher_cursor();
    draw_controls_screen();
    draw_pause_sign();
    draw_volume_indicator();
    kit_flip();
}
}  // namespace

bool start_frame_loop() {
    initialise_game();
    game.session.frame_start_ms = kit_now_ms();
    return kit_process_messages() != -1;
}

bool frame_period_over() { return ms_into_frame() >= frame_timing(game.session.frame_mode).period_ms; }

bool start_next_frame() {
    game.session.frame_start_ms = kit_now_ms();
    return kit_process_messages() != -1;
}

bool run_one_frame() {
    uint8_t keys[256];
    read_input(keys);
    if (keys[KEY_ESCAPE]) return false;
    run_frame();
    // The animations go by frame_count: a pause's frames must not count.
    if (!game.session.paused) ++game.session.frame_count;
    measure_frame_rate();
    return true;
}

void end_frame_loop() { shutdown_game(); }

int run_frame_loop() {
    if (start_frame_loop()) {
        while (run_one_frame()) {
            kit_wait_ms(1);
            wait_for_frame_end(kit_window().shown);
            if (!start_next_frame()) break;
        }
    }
    end_frame_loop();
    return 0;
}

FrameCost last_frame_cost;

// Paused, the updates are skipped and the picture drawn as it stood; out of
// sight, the drawing is skipped and the game goes on.
void run_frame() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    if (!game.session.paused) update_frame();
    Clock::time_point updated = Clock::now();
    if (kit_window().shown) draw_frame();
    Clock::time_point drawn = Clock::now();
    last_frame_cost.update_ms = std::chrono::duration<double, std::milli>(updated - start).count();
    last_frame_cost.draw_ms = std::chrono::duration<double, std::milli>(drawn - updated).count();
}
