// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/player_controls.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "bonus/awards.h"
#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/texts.h"
#include "platform/kit.h"

namespace {

bool pressed(const uint8_t keys[256], int code) { return keys[code] && !game.session.control_keys[code]; }

// Many changes in a row (a window dragged to a new size, the volume
// stepped down) make one write.
void settings_changed() { game.session.settings_unsaved_frames = frames_per_second(game.session.frame_mode); }

void apply_volume() { kit_set_master_volume(game.session.settings.mute ? 0 : game.session.settings.volume); }

void sound_changed() {
    apply_volume();
    game.presentation.volume_shown_frames = frames_per_second(game.session.frame_mode);
    settings_changed();
}

// One of the ten steps, from wherever the file set the volume.
void step_volume(int direction) {
    const int32_t volume = game.session.settings.volume;
    const int32_t step = direction > 0 ? volume / 10 + 1 : (volume + 9) / 10 - 1;
    game.session.settings.volume = std::clamp(step * 10, 0, 100);
    game.session.settings.mute = false;
    sound_changed();
}

// Everything shown follows at once: the HUD and the screens read their
// texts as they draw; the announcement on show is told again.
void switch_language() {
    const int32_t shown = game.session.language;
    game.session.language = shown == English ? Japanese : English;
    std::string retold;
    if (announcement_in(game.play.announce_text, shown, game.session.language, &retold))
        post_announcement(game.play.announce_frames, game.play.announce_style, "%s", retold.c_str());
    game.session.settings.language = game.session.language;
    settings_changed();
}

// Only the window's changes during the run go into the settings: a size
// an option chose at start is not the player's.
void follow_window() {
    const KitWindow window = kit_window();
    if (game.session.settings.pause_on_focus_loss && game.session.window_focused && !window.focused)
        game.session.paused = true;
    game.session.window_focused = window.focused;
    WindowSeen& seen = game.session.window_seen;
    if (seen.known && window.fullscreen != seen.fullscreen) {
        game.session.settings.fullscreen = window.fullscreen;
        settings_changed();
    }
    if (seen.known && (window.windowed_width != seen.width || window.windowed_height != seen.height)) {
        game.session.settings.window_width = window.windowed_width;
        game.session.settings.window_height = window.windowed_height;
        settings_changed();
    }
    seen = WindowSeen{true, window.fullscreen, window.windowed_width, window.windowed_height};
}

// A clip is made beside the game (platform/kit.h); its end is told over
// the picture for three seconds.
void follow_clip(bool asked) {
    Presentation& shown = game.presentation;
    if (asked) kit_save_clip();
    if (shown.clip_notice_frames > 0) --shown.clip_notice_frames;
    const KitClip status = kit_clip_status();
    // Not in the frame asked on, which is the clip's last.
    shown.clip_making = status == KitClip::Making && !asked;
    if (status != KitClip::Saved && status != KitClip::Failed) return;
    shown.clip_failed = status == KitClip::Failed;
    shown.clip_notice_frames = 3 * frames_per_second(game.session.frame_mode);
}

}  // namespace

void apply_player_settings() {
    kit_set_window_size(game.session.settings.window_width, game.session.settings.window_height);
    kit_set_fullscreen(game.session.settings.fullscreen);
    apply_volume();
}

void toggle_mute() {
    game.session.settings.mute = !game.session.settings.mute;
    sound_changed();
}

void follow_player_controls(uint8_t keys[256], uint32_t pad_buttons) {
    if (game.presentation.volume_shown_frames > 0) --game.presentation.volume_shown_frames;
    const bool alt = keys[KEY_LEFT_ALT] || keys[KEY_RIGHT_ALT];
    const auto pad_pressed = [&](uint32_t button) {
        return (pad_buttons & button) && !(game.session.control_pad_buttons & button);
    };
    const bool start_pressed = pad_pressed(PAD_START);
    follow_clip(pressed(keys, KEY_F9) || pad_pressed(PAD_RIGHT_SHOULDER));
    game.session.control_pad_buttons = pad_buttons;
    if (pressed(keys, KEY_P) || pressed(keys, KEY_PAUSE) || start_pressed) game.session.paused = !game.session.paused;
    if (pressed(keys, KEY_F11) || (alt && pressed(keys, KEY_ENTER))) kit_set_fullscreen(!kit_window().fullscreen);
    if (pressed(keys, KEY_M)) toggle_mute();
    if (pressed(keys, KEY_L)) switch_language();
    if (pressed(keys, KEY_MINUS) || pressed(keys, KEY_PAD_MINUS)) step_volume(-1);
    if (pressed(keys, KEY_EQUALS) || pressed(keys, KEY_PAD_PLUS)) step_volume(+1);
    std::memcpy(game.session.control_keys, keys, sizeof game.session.control_keys);
    if (alt) keys[KEY_ENTER] = 0;
    follow_window();
    if (game.session.settings_unsaved_frames > 0 && --game.session.settings_unsaved_frames == 0) save_settings();
}
