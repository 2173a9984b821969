// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/frame_loop.h"
#include "app/player_controls.h"
#include "core/folders.h"
#include "core/game_state.h"
#include "core/layout.h"
#include "core/random.h"
#include "core/texts.h"
#include "bonus/awards.h"
#include "bonus/shower.h"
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

// Which setting put the save folder where it is, for the player to change:
// "" when the folders were not chosen by the usual rules (a folder given
// to the simulator).
std::string save_folder_chosen_by() {
    const FolderFacts facts = facts_of_this_process();
    const GameFolders usual = choose_folders(facts);
    if (usual.saves != game.save_folder) return "";
    if (!facts.game_home.empty()) return "BRASSHOLD_HOME";
    if (usual.in_place) return "the game folder beside the program";
    if (!facts.xdg_data_home.empty() && usual.saves.rfind(facts.xdg_data_home + "/", 0) == 0) return "XDG_DATA_HOME";
    return "HOME";
}

// Said at once, before play, instead of at the first autosave a minute in.
bool check_save_folder() {
    std::string problem;
    if (save_folder_writable(&problem)) return true;
    const std::string chosen_by = save_folder_chosen_by();
    std::fprintf(stderr, "brasshold: the save folder %s%s cannot be used (%s); the game plays but is not saved\n",
                 game.save_folder.c_str(), chosen_by.empty() ? "" : (" (chosen by " + chosen_by + ")").c_str(),
                 problem.c_str());
    return false;
}
}  // namespace

void read_options(int argc, const char* const* argv) {
    game.small_window = game.settings.small_window;
    game.frame_mode = game.settings.frame_mode;
    game.language = game.settings.language;
    game.autosave_seconds = game.settings.autosave_seconds;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-smallwindow") == 0) game.small_window = 1;
        else if (std::strcmp(argv[i], "-lite") == 0) game.frame_mode = Lite;
        else if (std::strcmp(argv[i], "-highspec") == 0) game.frame_mode = HighSpec;
        else if (std::strcmp(argv[i], "-lang") == 0 && i + 1 < argc) {
            // The value is taken even when it is not a language, so it is
            // never read as an option of its own.
            ++i;
            if (!language_from_code(argv[i], &game.language))
                std::fprintf(stderr, "brasshold: -lang takes en or ja, not \"%s\"\n", argv[i]);
        }
    }
}

int run_game() {
    // Before anything is read: two games on one folder would each save
    // over the other's game.
    kit_set_message_font(game_font_file().c_str());
    if (lock_save_folder() == FolderLock::Taken) {
        std::fprintf(stderr, "brasshold: another game is running on this save folder (%s)\n", game.save_folder.c_str());
        kit_show_message(formatted(TextId::SaveFolderInUse, game.save_folder).c_str(), CAPTION);
        return -1;
    }
    // These settings take effect when the kit starts, so they come first.
    kit_set_log_file(false);
    kit_set_windowed(true);
    kit_set_graphics_mode(current_layout().width, current_layout().height, 32, 60);
    apply_player_settings();
    kit_set_window_title("Brasshold");
    kit_set_application_id(BRASSHOLD_APP_ID);
    kit_set_screenshot_folder(game.screenshot_folder.c_str());
    kit_set_config_folder(game.config_folder.c_str());
    if (kit_init() == -1) {
        unlock_save_folder();
        return -1;
    }

    kit_set_run_while_inactive(true);
    kit_set_draw_to_back_buffer();
    kit_set_depth_test_3d(true);
    kit_set_depth_write_3d(true);
    kit_set_camera({0.0f, 22.5f, 30.5f}, {0.0f, 4.0f, -8.0f});
    kit_set_clip(10.0f, 1000.0f);
    kit_set_field_of_view(0.9162979f);
    kit_set_point_light({0.0f, 20.0f, 12.0f}, 100.0f, 1.0f, 0.0f, 0.0f);

    run_frame_loop();
    kit_shutdown();
    unlock_save_folder();
    return 0;
}

void initialise_game() {
    game.frame_count = 0;
    create_physics_world(game.physics);
    load_coin_assets();
    load_cabinet_models();
    create_cabinet_bodies();
    game.pusher_model = kit_load_model("model/pusher.mqo");
    create_pusher_body();
    game.shower_sound = kit_load_sound("sound/se/slot/shower.mp3", 3);
    kit_set_sound_volume(game.shower_sound, 63);
    reset_shower();
    font_added = kit_add_private_font(game_font_file().c_str()) != 0;
    if (!font_added) {
        std::fprintf(stderr, "brasshold: cannot load the font %s\n", game_font_file().c_str());
        // With the game's face gone there may be no face with kana left
        // to draw the box: the English words come with the player's.
        std::string message = text(TextId::FontLoadFailed);
        if (game.language != English) message += std::string("\n") + text_in(TextId::FontLoadFailed, English);
        kit_show_message(message.c_str(), CAPTION);
    }
    game.background_image = kit_load_image("image/background/00.png");
    game.hud_font = kit_create_font(FONT_FACE, 18, -1, KIT_FONT_EDGED, -1, 1, false);
    game.announce_font_large = kit_create_font(FONT_FACE, 36, -1, KIT_FONT_EDGED, -1, 1, false);
    game.announce_font_small = kit_create_font(FONT_FACE, 30, -1, KIT_FONT_EDGED, -1, 1, false);
    seed_random(seed_fixed ? fixed_seed : static_cast<uint32_t>(std::time(nullptr)));
    game.slot_models[0] = kit_load_model("model/slot.mqo");
    game.slot_models[1] = kit_duplicate_model(game.slot_models[0]);
    game.slot_models[2] = kit_duplicate_model(game.slot_models[0]);
    load_slot_sounds();
    reset_slot();
    game.wall_models[0] = kit_load_model("model/helpwall.mqo");
    game.wall_models[1] = kit_duplicate_model(game.wall_models[0]);
    create_help_wall_bodies();
    reset_help_wall();
    const bool saves = check_save_folder();
    SaveLoaded loaded = load_game();
    load_stats();
    if (loaded == SaveLoaded::NewGame) {
        start_new_game();
        show_controls_hint();
    }
    if (!saves) post_announcement(UNSAVED_NOTICE_TICKS, Flash, "%s", text(TextId::SaveFolderUnusable));
    else if (loaded == SaveLoaded::Backup) post_announcement(600, Flash, "%s", text(TextId::PreviousSaveRestored));
    else post_announcement(600, Rainbow, "%s", text(TextId::Welcome));
    game.auto_drop = 0;
}

void start_new_game() {
    lay_new_field();
    reset_shower();
    reset_help_wall();
    reset_pusher();
    // spin_left stays: spins read from the slot file before a missing file
    // are the player's and survive into the new game.
    reset_slot();
    game.counts = {};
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
    if (!save_game(error)) kit_show_message(formatted(TextId::SaveFailed, error).c_str(), CAPTION);
    release_coin_records();
    remove_all_bodies(game.physics);
    release_shapes(game.physics);
    destroy_physics_world(game.physics);
}
