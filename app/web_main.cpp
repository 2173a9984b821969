// SPDX-License-Identifier: GPL-3.0-or-later
// The game in a browser page. The browser owns the loop: it calls in once
// for each picture it shows, and a frame of the game is played when the
// frame mode's period is over, so the game keeps its pace whatever the
// screen's refresh. A hidden tab gets no calls: the game stands still.
// The game's files lie in the page's file system (/game, packaged beside
// the program); the save set and settings in /brasshold, in memory, which
// the page keeps in the site's IndexedDB (web/brasshold-saves.js) each
// time the game has written it. The session is recorded as a replay in
// /brasshold/replays, as the desktop game records it.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/frame_loop.h"
#include "app/player_controls.h"
#include "app/replay.h"
#include "app/settings.h"
#include "app/startup.h"
#include "bonus/awards.h"
#include "coins/registry.h"
#include "core/folders.h"
#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/texts.h"
#include "platform/kit.h"
#include "platform/web/web_backend.h"
#include "save/autosave.h"
#include "save/replay_recorder.h"
#include "save/save_files.h"

extern "C" const char* brasshold_status();

namespace {

unsigned long long snapshots_seen = 0;
long long last_save_time = 0;  // seconds since the epoch; 0 before the first kept
std::string status_json;
bool playing = false;

// The folder has been written: the page copies it into IndexedDB. figures:
// status() as the game was written, or null when only the settings were.
// clang-format off
EM_JS(void, keep_saves, (const char* figures), {
    if (Module.keepSaves) Module.keepSaves(figures ? UTF8ToString(figures) : null);
});
// clang-format on

// As a failed autosave says it; the next save tries again.
void say_save_failed() { post_announcement(5 * TICKS_PER_SECOND, Flash, "%s", text(TextId::SaveFailedNotice)); }

// The game's end, and the page's around it.
void end_game_in_page() {
    // The figures as the game is saved, taken before it is taken down.
    char figures[512];
    std::snprintf(figures, sizeof figures, "%s", brasshold_status());
    playing = false;
    end_game();
    save_settings();
    emscripten_cancel_main_loop();
    keep_saves(figures);
}

// The browser's call for each picture it shows: a frame of the game once
// the frame's period is over.
void on_browser_frame() {
    if (!frame_period_over()) return;
    const bool settings_due = game.session.settings_unsaved_frames == 1;
    if (!play_frame()) {
        end_game_in_page();
        return;
    }
    // One thread: the autosave's set is written as its snapshot is taken,
    // in this frame's updates, the last of them.
    if (last_autosave_cost.snapshots != snapshots_seen) {
        snapshots_seen = last_autosave_cost.snapshots;
        keep_saves(brasshold_status());
    } else if (settings_due && game.session.settings_unsaved_frames == 0) {
        keep_saves(nullptr);
    }
}

}  // namespace

// What the HUD shows, for the page and its tests (window.brasshold.status()),
// with the session's books of the coins (every coin that came onto the
// field and every one that left it, as the simulator balances them),
// whether the sound is off, the game paused and the controls shown, and
// the controllers' buttons (PAD_ bits) as the game last read them, paused
// or not.
extern "C" EMSCRIPTEN_KEEPALIVE const char* brasshold_status() {
    const CoinTally& tally = game.session.tally;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "{\"frame\":%lld,\"stock\":%d,\"dropped\":%d,\"won\":%d,\"coins_on_field\":%d,\"fps\":%.1f,"
                  "\"last_save_time\":%lld,\"muted\":%s,\"paused\":%s,\"controls_shown\":%s,\"pad_buttons\":%u,"
                  "\"tally\":{\"dropped\":%llu,\"poured\":%llu,\"won\":%llu,\"lost\":%llu,\"cleared\":%llu}}",
                  static_cast<long long>(game.session.frame_count), static_cast<int>(game.saved.own_coin),
                  static_cast<int>(game.saved.counts.inserted_count), static_cast<int>(game.saved.counts.won_total),
                  coin_count(), static_cast<double>(game.presentation.fps), last_save_time,
                  game.session.settings.mute ? "true" : "false", game.session.paused ? "true" : "false",
                  game.presentation.controls_shown ? "true" : "false", game.session.control_pad_buttons,
                  static_cast<unsigned long long>(tally.inserted_count), static_cast<unsigned long long>(tally.poured),
                  static_cast<unsigned long long>(tally.won), static_cast<unsigned long long>(tally.lost),
                  static_cast<unsigned long long>(tally.cleared));
    status_json = buffer;
    return status_json.c_str();
}

// The page's sound button: the game's own mute, as M.
extern "C" EMSCRIPTEN_KEEPALIVE void brasshold_toggle_mute() { toggle_mute(); }

namespace {

// The game saved in memory; said in the game when it failed.
bool save_for_page() {
    finish_autosave();
    std::string error;
    if (save_game(error)) return true;
    say_save_failed();
    return false;
}

}  // namespace

// The page saves at once as it is hidden. True once the set is written in
// memory; the page is told when it is kept.
extern "C" EMSCRIPTEN_KEEPALIVE int brasshold_save_now() {
    if (!playing || !save_for_page()) return 0;
    keep_saves(brasshold_status());
    return 1;
}

// The page is left (its tab closed, or another page opened in it): the
// session ends there as the desktop's ends at exit, the game saved and its
// replay ended with the digest of that set, so that it plays to a match.
// Should the browser show the page again, the game plays on unrecorded.
extern "C" EMSCRIPTEN_KEEPALIVE int brasshold_leave() {
    if (!playing) return 0;
    const bool saved = save_for_page();
    end_replay(saved);
    if (!saved) return 0;
    keep_saves(brasshold_status());
    return 1;
}

// The page's replay button: the session's replay file as it stands at this
// frame, its frames so far flushed into it; "" when none is recorded.
extern "C" EMSCRIPTEN_KEEPALIVE const char* brasshold_replay_file() {
    flush_replay_recording();
    return replay_recording_path().c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void brasshold_save_kept() {
    last_save_time = static_cast<long long>(std::time(nullptr));
}

// Written, but the browser would not keep it.
extern "C" EMSCRIPTEN_KEEPALIVE void brasshold_save_not_kept() { say_save_failed(); }

int main() {
    kit_use_backend(web_backend());
    setenv("BRASSHOLD_DATA_DIR", "/game", 1);
    setenv("BRASSHOLD_HOME", "/brasshold", 1);
    std::string problem;
    if (!settle_folders(&problem)) {
        kit_message_box(problem.c_str(), "Brasshold");
        return -1;
    }
    load_settings(game.session.config_folder + "/settings.ini");
    const char* const no_options[] = {"brasshold"};
    read_options(1, no_options);
    record_replays_in_folder();
    if (!begin_game()) return -1;
    playing = true;
    emscripten_set_main_loop(on_browser_frame, 0, false);
    return 0;
}
