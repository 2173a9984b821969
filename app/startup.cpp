// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/frame_loop.h"
#include "app/player_controls.h"
#include "app/replay.h"
#include "core/folders.h"
#include "core/game_state.h"
#include "core/frame_modes.h"
#include "core/layout.h"
#include "core/random.h"
#include "core/texts.h"
#include "bonus/awards.h"
#include "bonus/slot.h"
#include "cabinet/fixtures.h"
#include "cabinet/help_wall.h"
#include "cabinet/pusher.h"
#include "coins/layout.h"
#include "coins/registry.h"
#include "physics/shapes.h"
#include "physics/world.h"
#include "platform/kit.h"
#include "save/autosave.h"
#include "save/folder_lock.h"
#include "save/save_files.h"
#include "save/stats_file.h"
#include "ui/controls_screen.h"

namespace {
// A message box's text: one of the table's formats around one string.
std::string formatted(TextId id, const std::string& detail) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, text(id), detail.c_str());
    return buffer;
}

const char* const FONT_FACE = "FAMania";
const char* const CAPTION = "Brasshold";
// A minute: until the first autosave fails and says so itself.
constexpr int UNSAVED_NOTICE_TICKS = 60 * TICKS_PER_SECOND;
bool seed_fixed = false;
uint32_t fixed_seed = 0;
bool font_added = false;

// Said at once, before play, instead of at the first autosave a minute in.
bool check_save_folder() {
    std::string problem;
    if (save_folder_writable(&problem)) return true;
    const std::string& chosen_by = game.session.save_folder_chosen_by;
    std::fprintf(stderr, "brasshold: the save folder %s%s cannot be used (%s); the game plays but is not saved\n",
                 game.session.save_folder.c_str(), chosen_by.empty() ? "" : (" (chosen by " + chosen_by + ")").c_str(),
                 problem.c_str());
    return false;
}
}  // namespace

void read_options(int argc, const char* const* argv) {
    game.session.small_window = game.session.settings.small_window;
    game.session.frame_mode = game.session.settings.frame_mode;
    game.session.language = game.session.settings.language;
    game.session.autosave_seconds = game.session.settings.autosave_seconds;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-smallwindow") == 0) game.session.small_window = 1;
        else if (std::strcmp(argv[i], "-lite") == 0) game.session.frame_mode = Lite;
        else if (std::strcmp(argv[i], "-highspec") == 0) game.session.frame_mode = HighSpec;
        else if (std::strcmp(argv[i], "-lang") == 0 && i + 1 < argc) {
            // The value is taken even when it is not a language, so it is
            // never read as an option of its own.
            ++i;
            if (!language_from_code(argv[i], &game.session.language))
                std::fprintf(stderr, "brasshold: -lang takes en or ja, not \"%s\"\n", argv[i]);
        }
    }
}

namespace {
// The first step of the game's life: the lock on the save folder, then the
// window and the view. False with nothing left open.
bool open_game() {
    // Before anything is read: two games on one folder would each save
    // over the other's game.
    kit_set_message_font(game_font_file().c_str());
    if (lock_save_folder() == FolderLock::Taken) {
        std::fprintf(stderr, "brasshold: another game is running on this save folder (%s)\n",
                     game.session.save_folder.c_str());
        kit_show_message(formatted(TextId::SaveFolderInUse, game.session.save_folder).c_str(), CAPTION);
        return false;
    }
    // These settings take effect when the kit starts, so they come first.
    kit_set_graphics_mode(current_layout().width, current_layout().height);
    apply_player_settings();
    kit_set_window_title("Brasshold");
    kit_set_application_id(BRASSHOLD_APP_ID);
    kit_set_screenshot_folder(game.session.screenshot_folder.c_str());
    kit_set_clip_folder(game.session.clip_folder.c_str(), frames_per_second(game.session.frame_mode));
    kit_set_config_folder(game.session.config_folder.c_str());
    if (kit_init() == -1) {
        unlock_save_folder();
        return false;
    }

    kit_set_camera({0.0f, 22.5f, 30.5f}, {0.0f, 4.0f, -8.0f});
    kit_set_clip(10.0f, 1000.0f);
    kit_set_field_of_view(0.9162979f);
    kit_set_point_light({0.0f, 20.0f, 12.0f}, 100.0f, 1.0f, 0.0f, 0.0f);
    return true;
}

// The last: the window closed, the lock let go.
void close_game() {
    kit_shutdown();
    unlock_save_folder();
}
}  // namespace

bool begin_game() {
    if (!open_game()) return false;
    initialise_game();
    return true;
}

void end_game() {
    shutdown_game();
    close_game();
}

int run_frame_loop() {
    if (!begin_game()) return -1;
    while (play_frame()) wait_for_frame_period();
    end_game();
    return 0;
}

void initialise_game() {
    game.session.frame_count = 0;
    create_physics_world(game.physics);
    load_coin_assets();
    load_cabinet_models();
    create_cabinet_bodies();
    game.assets.pusher_model = kit_load_model("model/pusher.mqo");
    create_pusher_body();
    game.assets.shower_sound = kit_load_sound("sound/se/slot/shower.mp3", 3);
    kit_set_sound_volume(game.assets.shower_sound, 63);
    font_added = kit_add_private_font(game_font_file().c_str()) != 0;
    if (!font_added) {
        std::fprintf(stderr, "brasshold: cannot load the font %s\n", game_font_file().c_str());
        // With the game's face gone there may be no face with kana left
        // to draw the box: the English words come with the player's.
        std::string message = text(TextId::FontLoadFailed);
        if (game.session.language != English) message += std::string("\n") + text_in(TextId::FontLoadFailed, English);
        kit_show_message(message.c_str(), CAPTION);
    }
    game.assets.background_image = kit_load_image("image/background/00.png");
    game.assets.hud_font = kit_create_font(FONT_FACE, 18, -1, KIT_FONT_EDGED, -1, 1, false);
    game.assets.announce_font_large = kit_create_font(FONT_FACE, 36, -1, KIT_FONT_EDGED, -1, 1, false);
    game.assets.announce_font_small = kit_create_font(FONT_FACE, 30, -1, KIT_FONT_EDGED, -1, 1, false);
    game.session.seed = seed_fixed ? fixed_seed : static_cast<uint32_t>(std::time(nullptr));
    seed_random(game.session.seed);
    game.assets.slot_models[0] = kit_load_model("model/slot.mqo");
    game.assets.slot_models[1] = kit_duplicate_model(game.assets.slot_models[0]);
    game.assets.slot_models[2] = kit_duplicate_model(game.assets.slot_models[0]);
    load_slot_sounds();
    reset_slot();
    game.assets.wall_models[0] = kit_load_model("model/helpwall.mqo");
    game.assets.wall_models[1] = kit_duplicate_model(game.assets.wall_models[0]);
    create_help_wall_bodies();
    const bool saves = check_save_folder();
    SaveLoaded loaded = load_game();
    load_stats();
    begin_replay(loaded == SaveLoaded::Backup);
    if (loaded == SaveLoaded::NewGame) {
        start_new_game();
        show_controls_hint();
    }
    if (!saves) post_announcement(UNSAVED_NOTICE_TICKS, Flash, "%s", text(TextId::SaveFolderUnusable));
    else if (loaded == SaveLoaded::Backup) post_announcement(600, Flash, "%s", text(TextId::PreviousSaveRestored));
    else post_announcement(600, Rainbow, "%s", text(TextId::Welcome));
    game.play.auto_drop = 0;
}

void start_new_game() {
    // The spins owed are the player's: those read from the slot file
    // before a missing file survive into the new game.
    SavedState fresh;
    fresh.spin_left = game.saved.spin_left;
    game.saved = fresh;
    lay_new_field();
    reset_slot();
}

void set_fixed_seed(uint32_t seed) {
    seed_fixed = true;
    fixed_seed = seed;
}

void shutdown_game() {
    // A font that never loaded was reported then; its removal failing too
    // is no news.
    if (font_added && kit_remove_private_font(game_font_file().c_str()) == 0) {
        std::fprintf(stderr, "brasshold: cannot remove the font %s\n", game_font_file().c_str());
        kit_show_message(text(TextId::FontRemoveFailed), CAPTION);
    }
    // Saving reads every coin's pose, so it comes before anything is taken
    // apart; an autosave still being written finishes first. save_game has
    // said on stderr why it failed.
    finish_autosave();
    std::string error;
    const bool saved = save_game(error);
    end_replay(saved);
    if (!saved) kit_show_message(formatted(TextId::SaveFailed, error).c_str(), CAPTION);
    release_coin_records();
    remove_all_bodies(game.physics);
    release_shapes(game.physics);
    destroy_physics_world(game.physics);
}
