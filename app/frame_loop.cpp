// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame_loop.h"

#include <chrono>
#include <cstring>

#include "app/player_controls.h"
#include "app/replay.h"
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

// The kit's input this frame, as the game takes it (and a replay keeps it).
ReplayInput read_kit_input() {
    ReplayInput input;
    input.mouse_buttons = kit_mouse_buttons() & 0xFF;
    kit_mouse_position(&input.mouse_x, &input.mouse_y);
    kit_read_keys(input.keys);
    for (uint8_t& key : input.keys) key = key ? 1 : 0;
    KitPad pad;
    kit_read_pad(&pad);
    input.pad_buttons = pad.buttons;
    input.pad_stick_x = pad.stick_x;
    return input;
}

// This frame's input into the game's snapshot, the last frame's beside it.
void take_input(const ReplayInput& input) {
    game.input.mouse_buttons_prev = game.input.mouse_buttons;
    game.input.mouse_buttons = input.mouse_buttons;
    game.input.mouse_x_prev = game.input.mouse_x;
    game.input.mouse_y_prev = game.input.mouse_y;
    game.input.mouse_x = input.mouse_x;
    game.input.mouse_y = input.mouse_y;
    std::memcpy(game.input.keys_prev, game.input.keys_now, sizeof game.input.keys_now);
    std::memcpy(game.input.keys_now, input.keys, sizeof game.input.keys_now);
    game.input.pad_buttons_prev = game.input.pad_buttons;
    game.input.pad_buttons = input.pad_buttons;
    game.input.pad_stick_x = input.pad_stick_x;
    if (game.input.pad_buttons & PAD_BACK)
        game.input.pad_back_ticks += frame_timing(game.session.frame_mode).ticks_per_frame;
    else if (!(game.input.pad_buttons_prev & PAD_BACK)) game.input.pad_back_ticks = 0;
}

// The keys 1, 2 and 4 for the speed a replay is shown at.
void follow_replay_controls(const uint8_t keys[256]) {
    if (keys[KEY_1]) set_replay_speed(1);
    if (keys[KEY_2]) set_replay_speed(2);
    if (keys[KEY_4]) set_replay_speed(4);
}

// The player's controls act on every frame's input. The game's snapshot
// takes it only while the game runs: a pause leaves it as it stood, so the
// first frame after the pause sees the input the frame before it saw, and
// goes on exactly where the game stopped. A replay played gives the game
// its recorded input instead, and the player's keys only watch it. True
// when Escape is down: that frame is neither played nor recorded.
bool read_input() {
    ReplayInput live = read_kit_input();
    follow_player_controls(live.keys, live.pad_buttons);
    if (live.keys[KEY_ESCAPE]) return true;
    if (replay_role() == ReplayRole::Play) {
        follow_replay_controls(live.keys);
        game.presentation.replay_speed = replay_speed();
        game.presentation.replay_ended = replay_over();
        return false;
    }
    record_frame(live, game.session.paused);
    if (!game.session.paused) take_input(live);
    return false;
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

// One step of the game, or as many of a replay's as its speed asks, each
// after the one before has counted its frame as the frame loop counts it.
// frame_stepped: a step was made, whose frame is still to be counted.
bool frame_stepped = false;
void update_game() {
    frame_stepped = false;
    if (game.session.paused) return;
    if (replay_role() != ReplayRole::Play) {
        update_frame();
        frame_stepped = true;
        return;
    }
    for (int step = 0; step < replay_speed(); ++step) {
        ReplayInput input;
        const ReplayFrame frame = next_replay_frame(&input);
        game.presentation.replay_paused = frame == ReplayFrame::Paused;
        if (frame == ReplayFrame::Over) return;
        if (frame == ReplayFrame::Paused) continue;
        if (frame_stepped) ++game.session.frame_count;
        take_input(input);
        update_frame();
        frame_stepped = true;
    }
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
    draw_clip_notice();
    draw_replay_sign();
    kit_flip();
}
}  // namespace

bool play_frame() {
    game.session.frame_start_ms = kit_now_ms();
    if (kit_process_messages() == -1) return false;
    if (read_input()) return false;
    run_frame();
    // The animations go by frame_count: a pause's frames must not count.
    if (frame_stepped) ++game.session.frame_count;
    measure_frame_rate();
    return !(replay_over() && replay_stops_at_end());
}

bool frame_period_over() { return ms_into_frame() >= frame_timing(game.session.frame_mode).period_ms; }

void wait_for_frame_period() {
    kit_wait_ms(1);
    // The clip's maker runs at the lowest priority: a game spinning
    // through its wait would leave it no processor on a machine of two
    // cores. It sleeps through the wait then, as out of sight.
    wait_for_frame_end(kit_window().shown && !game.presentation.clip_making);
}

FrameCost last_frame_cost;

// Paused, the updates are skipped and the picture drawn as it stood; out of
// sight, the drawing is skipped and the game goes on.
void run_frame() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    update_game();
    Clock::time_point updated = Clock::now();
    if (kit_window().shown) draw_frame();
    Clock::time_point drawn = Clock::now();
    last_frame_cost.update_ms = std::chrono::duration<double, std::milli>(updated - start).count();
    last_frame_cost.draw_ms = std::chrono::duration<double, std::milli>(drawn - updated).count();
}
