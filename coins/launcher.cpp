#include "coins/launcher.h"

#include <LinearMath/btQuaternion.h>

#include <algorithm>
#include <cmath>

#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/input.h"
#include "core/random.h"
#include "coins/registry.h"
#include "platform/kit.h"

namespace {
// Where the launcher sits on screen for the window size chosen at start.
struct LauncherGeometry {
    int width, height;
    int aim_centre;
    float aim_divisor;  // pixels from the centre for 9 world units of aim
    int cursor_min_x, cursor_max_x;
    int cursor_y;
};

const LauncherGeometry SMALL_WINDOW = {800, 600, 400, 168.0f, 232, 568, 40};
const LauncherGeometry LARGE_WINDOW = {1024, 768, 512, 215.0f, 297, 727, 50};

const LauncherGeometry& geometry() { return game.small_window ? SMALL_WINDOW : LARGE_WINDOW; }

bool cursor_inside(const LauncherGeometry& g) {
    return game.mouse_x >= 0 && game.mouse_x < g.width && game.mouse_y >= 0 &&
           game.mouse_y < g.height;
}

bool drop_requested() {
    return mouse_button_state(1) != Up || mouse_button_state(2) == Pressed ||
           key_state(KEY_ENTER) != Up || game.auto_drop != 0;
}
}  // namespace

void update_launcher() {
    game.launch_cooldown = std::max(game.launch_cooldown - 1, 0);
    if (game.launch_cooldown > 0) return;
    if (!drop_requested()) return;
    const LauncherGeometry& g = geometry();
    if (!cursor_inside(g)) return;

    float x = random_between(-2.0, 2.0) +
              static_cast<float>(g.aim_centre - game.mouse_x) * 9.0f / g.aim_divisor;
    if (x <= -9.0f) x = -9.0f;
    else if (x >= 9.0f) x = 9.0f;
    // Upright on its rim, faces to the front and back, so it falls edge first
    // into the narrow gap of the nail board.
    btQuaternion upright(0.0f, 0.0f, 0.0f);
    add_coin(silver_normal, {x, 22.0f, -9.0f},
             {upright.x(), upright.y(), upright.z(), upright.w()}, {0.0f, 0.0f, 0.0f},
             {0.0f, 0.0f, 0.0f});

    // The same 2/15 s between drops in every frame mode.
    game.launch_cooldown = frame_timing(game.frame_mode).drop_interval;
    // An empty stock never stops the launcher; it just stays empty.
    game.own_coin = std::max(game.own_coin - 1, 0);
    ++game.counts.inserted_count;
    ++game.coin_tally.dropped;
    ++game.session_stats.dropped;
}

void draw_launcher_cursor() {
    const LauncherGeometry& g = geometry();
    if (!cursor_inside(g)) return;
    int cx = game.mouse_x;
    if (cx < g.cursor_min_x) cx = g.cursor_min_x;
    else if (cx >= g.cursor_max_x) cx = g.cursor_max_x;
    int cy = g.cursor_y;

    float angle = static_cast<float>(game.frame_count) * 3.0f * 6.2831855f / 360.0f;
    float u = static_cast<float>(std::cos(static_cast<double>(angle))) * 10.0f;
    float v = static_cast<float>(std::sin(static_cast<double>(angle))) * 10.0f;
    kit_draw_line(static_cast<int>(cx - u), static_cast<int>(cy - v), static_cast<int>(cx + u),
                  static_cast<int>(cy + v), 0xFF0000, 3);
    kit_draw_line(static_cast<int>(cx + v), static_cast<int>(cy - u), static_cast<int>(cx - v),
                  static_cast<int>(cy + u), 0xFF0000, 3);
}
