// SPDX-License-Identifier: GPL-3.0-or-later
// Index of this file:
// [SECTION] The aim: the mouse or a game controller
// [SECTION] Dropping coins
// [SECTION] The red cross
#include "coins/launcher.h"

#include <LinearMath/btQuaternion.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/input.h"
#include "core/layout.h"
#include "core/ledger.h"
#include "core/maths.h"
#include "core/random.h"
#include "coins/registry.h"
#include "platform/kit.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] The aim: the mouse or a game controller
// ---------------------------------------------------------------------------
// Whichever moved last aims. The controller moves its aim along the track
// at a third of the track's width a second when first pushed, speeding up
// to the whole width a second after a second held: a touch aims finely, a
// long push crosses quickly. Times are in ticks of 1/60 s, so every frame
// mode moves the same in a second.

constexpr float SLOW_TRACKS_PER_SECOND = 1.0f / 3.0f;
constexpr float FAST_TRACKS_PER_SECOND = 1.0f;
constexpr int32_t SPEED_UP_TICKS = TICKS_PER_SECOND;
constexpr int32_t STICK_FULL = 32767;

// -1 (all the way left) .. 1: the d-pad fully, else the stick in
// proportion to how far past its dead zone it is pushed.
float controller_push() {
    bool left = (game.input.pad_buttons & PAD_LEFT) != 0, right = (game.input.pad_buttons & PAD_RIGHT) != 0;
    if (left != right) return right ? 1.0f : -1.0f;
    // A replay's stick may hold any 32-bit value; past full travel is full.
    const int32_t stick = std::clamp(game.input.pad_stick_x, -STICK_FULL, STICK_FULL);
    const int32_t travel = std::abs(stick);
    if (travel <= STICK_DEAD_ZONE) return 0.0f;
    float beyond =
        std::min(static_cast<float>(travel - STICK_DEAD_ZONE) / static_cast<float>(STICK_FULL - STICK_DEAD_ZONE), 1.0f);
    return stick < 0 ? -beyond : beyond;
}

bool cursor_inside() {
    const Layout& picture = current_layout();
    return game.input.mouse_x >= 0 && game.input.mouse_x < picture.width && game.input.mouse_y >= 0 &&
           game.input.mouse_y < picture.height;
}

float on_track(const LauncherTrack& track, float x) {
    return std::clamp(x, static_cast<float>(track.left), static_cast<float>(track.right));
}

void follow_controller() {
    const LauncherTrack& track = current_layout().launcher;
    float push = controller_push();
    int32_t side = push > 0.0f ? 1 : push < 0.0f ? -1 : 0;
    if (side != game.play.pad_push_side) game.play.pad_push_ticks = 0;
    game.play.pad_push_side = side;
    if (side == 0) {
        if (game.input.mouse_x != game.input.mouse_x_prev || game.input.mouse_y != game.input.mouse_y_prev)
            game.play.pad_aims = 0;
        return;
    }
    if (!game.play.pad_aims) {
        // Taken over from the mouse: from where its cross stood.
        game.play.pad_aim_x =
            on_track(track, static_cast<float>(cursor_inside() ? game.input.mouse_x : current_layout().centre.x));
        game.play.pad_aims = 1;
    }
    int32_t ticks = frame_timing(game.session.frame_mode).ticks_per_frame;
    float ramp = static_cast<float>(std::min(game.play.pad_push_ticks, SPEED_UP_TICKS)) / SPEED_UP_TICKS;
    float tracks_per_second = SLOW_TRACKS_PER_SECOND + (FAST_TRACKS_PER_SECOND - SLOW_TRACKS_PER_SECOND) * ramp;
    float width = static_cast<float>(track.right - track.left);
    game.play.pad_aim_x =
        on_track(track, game.play.pad_aim_x + push * tracks_per_second * width * ticks / TICKS_PER_SECOND);
    game.play.pad_push_ticks += ticks;
}

// The aim in client pixels; false when there is none (the mouse aims
// from outside the window).
bool aim_x(int* x) {
    if (game.play.pad_aims) {
        *x = static_cast<int>(std::lround(game.play.pad_aim_x));
        return true;
    }
    *x = game.input.mouse_x;
    return cursor_inside();
}

// ---------------------------------------------------------------------------
// [SECTION] Dropping coins
// ---------------------------------------------------------------------------

bool drop_requested() {
    return mouse_button_state(1) != Up || mouse_button_state(2) == Pressed || key_state(KEY_ENTER) != Up ||
           pad_button_state(PAD_SOUTH) != Up || game.play.auto_drop != 0;
}

}  // namespace

void update_launcher() {
    follow_controller();
    game.play.launch_cooldown = std::max(game.play.launch_cooldown - 1, 0);
    if (game.play.launch_cooldown > 0) return;
    if (!drop_requested()) return;
    int aim = 0;
    if (!aim_x(&aim)) return;

    const Layout& picture = current_layout();
    float x =
        random_between(-2.0, 2.0) + static_cast<float>(picture.centre.x - aim) * 9.0f / picture.launcher.aim_divisor;
    if (x <= -9.0f) x = -9.0f;
    else if (x >= 9.0f) x = 9.0f;
    // Upright on its rim, faces to the front and back, so it falls edge first
    // into the narrow gap of the nail board.
    btQuaternion upright(0.0f, 0.0f, 0.0f);
    add_coin(silver_normal, {x, 22.0f, -9.0f}, {upright.x(), upright.y(), upright.z(), upright.w()}, {0.0f, 0.0f, 0.0f},
             {0.0f, 0.0f, 0.0f});

    // The same 2/15 s between drops in every frame mode.
    game.play.launch_cooldown = frame_timing(game.session.frame_mode).drop_interval;
    // own_coin at 0 never stops the launcher; it just stays at 0.
    game.saved.own_coin = std::max(game.saved.own_coin - 1, 0);
    record_inserted_count();
}

// ---------------------------------------------------------------------------
// [SECTION] The red cross
// ---------------------------------------------------------------------------

void draw_launcher_cursor() {
    const LauncherTrack& track = current_layout().launcher;
    int cx = 0;
    if (!aim_x(&cx)) return;
    if (cx < track.left) cx = track.left;
    else if (cx >= track.right) cx = track.right;
    int cy = track.y;

    float angle = static_cast<float>(game.session.frame_count) * 3.0f * 6.2831855f / 360.0f;
    float sine = 0.0f, cosine = 0.0f;
    game_sincos(angle, &sine, &cosine);
    float u = cosine * 10.0f;
    float v = sine * 10.0f;
    kit_draw_line(static_cast<int>(cx - u), static_cast<int>(cy - v), static_cast<int>(cx + u),
                  static_cast<int>(cy + v), 0xFF0000, 3);
    kit_draw_line(static_cast<int>(cx + v), static_cast<int>(cy - u), static_cast<int>(cx - v),
                  static_cast<int>(cy + u), 0xFF0000, 3);
}
