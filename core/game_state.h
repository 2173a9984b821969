// SPDX-License-Identifier: GPL-3.0-or-later
// The one record of the running game. Every subsystem reads and writes these
// fields directly; each group names the file that owns it and its lifetime:
//
//   [process]   set at start-up (options, loaded assets, the physics world)
//               or kept by the frame loop; lives until the program ends and
//               is neither saved nor touched by a new game.
//   [saved]     written to the save folder (save_folder) every minute of
//               play and at exit, read back at start (save/save_files.cpp:
//               decode_, snapshot_game and encode_save_set; the all-time
//               statistics, committed with them: save/stats_file.cpp).
//   [new game]  put back to a new game's value by the owner's reset, which
//               start_new_game (app/startup.cpp) calls in a fixed order.
//
// A new field goes into the group it lives with. A saved one also needs its
// place in SavedGame, its decoder, the snapshot and the encoding; a
// new-game one its owner's reset; one the simulator's Bullet-alone copy
// must follow, the copy in sim/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_modes.h"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionShape;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btSequentialImpulseConstraintSolver;

enum SlotState : int32_t { Idle = 0, Spinning = 1, Won = 2 };

enum AnnounceStyle : int32_t { Flash = 1, Rainbow = 2 };

// The column of core/texts the game's words come from.
enum Language : int32_t { Japanese = 0, English = 1 };

constexpr int KIND_COUNT = 14;
constexpr int NAIL_COUNT = 18;
constexpr int LAMP_COUNT = 4;
constexpr int SYMBOL_COUNT = 8;
constexpr int ANNOUNCE_CAPACITY = 32;

// One live coin; the registry links them oldest to newest.
struct Coin {
    int32_t kind;
    bool spin_check_pending;
    btRigidBody* body;
    int model;
    Coin* prev;
    Coin* next;
};

// The statistics counters, in the order of savedata/count.dat, so the
// block is read and written as one piece.
struct CountBlock {
    int32_t inserted_count;
    int32_t side_total;
    int32_t won_total;
    int32_t spin_count;
    int32_t symbol_hits[SYMBOL_COUNT];
};
static_assert(sizeof(CountBlock) == 48, "count.dat holds exactly twelve 32-bit counters");

// How many coins came onto the field and how they left it, for checking
// that none goes astray; neither saved nor shown.
struct CoinTally {
    uint64_t dropped = 0;  // by the launcher
    uint64_t poured = 0;   // by the shower
    uint64_t won = 0;      // over the front edge
    uint64_t lost = 0;     // off the sides
    uint64_t cleared = 0;  // taken away all at once (key D, a new game)
};

// The player's figures over a stretch of play: this session's, counted
// from start-up, or all time's, carried in savedata/stats.dat. 64 bits
// wide, so they run on where the HUD's 32-bit counters wrap.
struct PlayStats {
    uint64_t dropped = 0;        // coins the launcher dropped
    uint64_t won_coins = 0;      // coins over the front edge
    uint64_t won_value = 0;      // their value, as the HUD's won total counts it
    uint64_t lost_coins = 0;     // coins off the sides
    uint64_t lost_value = 0;
    uint64_t spins = 0;
    uint64_t hits[SYMBOL_COUNT] = {};
    uint64_t showers = 0;        // bonuses paid out as a shower of coins
    uint64_t shower_coins = 0;   // coins the showers poured
    uint64_t biggest_award = 0;  // the most one won coin or one bonus was worth
    uint64_t ticks = 0;          // time played, in 1/60 s
};

// A Bullet world with the objects it is built from and the shapes its bodies
// take theirs from. The game has one; the simulator makes a second beside
// it, which is why the physics functions take the world they act on.
struct PhysicsWorld {
    btDefaultCollisionConfiguration* collision_configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btBroadphaseInterface* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btDiscreteDynamicsWorld* dynamics_world = nullptr;
    std::vector<btCollisionShape*> shape_catalogue;
};

struct CabinetModels {
    int floor = -1;
    int side_walls[2] = {-1, -1};
    int back_wall = -1;
    int nails[NAIL_COUNT];
    int start_board = -1;
    int lamps_on[LAMP_COUNT];
    int lamps_off[LAMP_COUNT];
};

// What the player chose, as settings.ini keeps it (app/settings).
struct PlayerSettings {
    int32_t volume = 100;  // percent of every sound's own volume
    bool mute = false;
    bool fullscreen = false;
    int32_t window_width = 0;  // the last size out of fullscreen; 0: the picture's
    int32_t window_height = 0;
    bool pause_on_focus_loss = false;
    int32_t frame_mode = Normal;  // when no option says otherwise
    int32_t small_window = 0;     // likewise
    int32_t language = Japanese;  // likewise
    int32_t autosave_seconds = 60;  // of play between two autosaves; 0: at exit only
};

// The window as the player controls last saw it, to tell its changes.
struct WindowSeen {
    bool known = false;
    bool fullscreen = false;
    int32_t width = 0, height = 0;  // out of fullscreen
};

struct GameState {
    // --- options and start-up assets (app/startup) [process]
    int32_t small_window = 0;
    int32_t frame_mode = Normal;
    int32_t language = Japanese;
    int hud_font = -1;
    int announce_font_large = -1;
    int announce_font_small = -1;
    int background_image = -1;
    int pusher_model = -1;
    int slot_models[3] = {-1, -1, -1};
    int wall_models[2] = {-1, -1};
    int shower_sound = -1;

    // --- folders (core/folders) [process]: where the assets are read and
    // the saves, screenshots and settings written. The defaults are the
    // current folder run in place.
    std::string data_folder = ".";
    std::string save_folder = "savedata";
    std::string screenshot_folder = "screenshots";
    std::string config_folder = ".";

    // --- frame loop, timing and input (app/frame_loop, core/input) [process]
    uint32_t frame_count = 0;
    double fps = 0.0;
    int32_t fps_frames = 0;
    int32_t fps_window_start_ms = 0;
    int32_t frame_start_ms = 0;
    int32_t mouse_x = 0;
    int32_t mouse_y = 0;
    int32_t mouse_x_prev = 0;
    int32_t mouse_y_prev = 0;
    int32_t mouse_buttons = 0;
    int32_t mouse_buttons_prev = 0;
    uint8_t keys_now[256] = {};
    uint8_t keys_prev[256] = {};
    int32_t pad_stick_x = 0;
    uint32_t pad_buttons = 0;
    uint32_t pad_buttons_prev = 0;
    // Ticks of 1/60 s the controller's back button has been held, kept
    // through the frame it comes up.
    int32_t pad_back_ticks = 0;
    int32_t auto_drop = 0;

    // --- the player's settings (app/settings) [process]: the file's path and
    // lines as last read or written (no path: none is kept, as in the
    // simulator and the tests) and the values in force. The options decide
    // frame_mode and small_window above for the run alone.
    std::string settings_path;
    std::vector<std::string> settings_lines;
    PlayerSettings settings;

    // --- pause, sound and window keys (app/player_controls) [process]: the
    // keys as the kit last gave them, for the controls' own presses (the
    // game's snapshot above stands still during a pause)
    bool paused = false;
    bool window_focused = false;
    WindowSeen window_seen;
    int32_t volume_shown_frames = 0;      // the volume indicator's frames to go
    int32_t settings_unsaved_frames = 0;  // frames to go before a change is written
    uint8_t control_keys[256] = {};
    uint32_t control_pad_buttons = 0;

    // --- random source (core/random) [process]
    uint32_t mt_state[624] = {};
    int32_t mt_index = 625;  // never seeded

    // --- physics world and shape catalogue (physics/) [process]
    PhysicsWorld physics;

    // --- cabinet (cabinet/fixtures) [process]
    CabinetModels cabinet_models;

    // --- pusher (cabinet/pusher): the phase [saved, new game], the body [process]
    float pusher_phase = 0.0f;
    btRigidBody* pusher_body = nullptr;

    // --- help wall (cabinet/help_wall): time and height [saved, new game],
    // the bodies [process]
    int32_t wall_left = 0;
    double wall_height = 0.0;
    btRigidBody* wall_bodies[2] = {nullptr, nullptr};

    // --- coin kinds and registry (coins/registry): the live coins [saved,
    // new game: coins/layout lays the starting field], models and sounds
    // [process]
    int coin_models[KIND_COUNT];
    int coin_drop_sounds[3] = {-1, -1, -1};
    int special_coin_sounds[3] = {-1, -1, -1};
    Coin* coin_first = nullptr;
    Coin* coin_last = nullptr;

    // --- settlement (coins/settlement): the kinds of the coins won over the
    // front this frame, oldest first, until the awards credit them [process]
    std::vector<int32_t> won_kinds;

    // --- launcher (coins/launcher): the player's stock [saved, new game],
    // the cadence and the controller's aim [process]
    int32_t launch_cooldown = 0;
    int32_t own_coin = 0;
    int32_t pad_aims = 0;       // 1 once the controller moved after the mouse
    float pad_aim_x = 0.0f;     // in client pixels, on the launcher's track
    int32_t pad_push_ticks = 0;  // how long the aim has been pushed one way,
    int32_t pad_push_side = 0;   // which: -1 left, 1 right, 0 not pushed

    // --- slot machine (bonus/slot): spins owed [saved; a new game keeps
    // them], the machine [saved, new game], sounds [process]
    int32_t spin_left = 0;
    int32_t slot_state = Idle;
    int32_t slot_timer = 0;
    int32_t reels[3] = {0, 0, 0};
    int insert_sounds[7];
    int hit_sounds[4];
    int seven_sound = -1;
    int attention_sound = -1;

    // --- coin shower (bonus/shower) [saved, new game]
    int32_t shower_pool = 0;
    int32_t shower_special_pool = 0;
    int32_t shower_cooldown = 0;

    // --- announcements (bonus/awards) [process]; the colour is this
    // frame's, chosen by the update for the drawing
    char announce_text[ANNOUNCE_CAPACITY] = {};
    int32_t announce_ticks = 0;
    int32_t announce_style = 0;
    uint32_t announce_colour = 0xFFFFFF;

    // --- statistics: inserted (launcher), side total (settlement), won
    // total (awards), spin count and hits (slot) [saved, new game]; the
    // coins' books [process]
    CountBlock counts = {};
    CoinTally coin_tally;

    // --- play statistics (core/play_stats): this session's figures and the
    // stock at each minute of it [process]; all time's up to this session
    // [saved: stats.dat, with this session's added, committed with the
    // seven files (save/save_files, save/stats_file); a new game keeps them]
    PlayStats session_stats;
    PlayStats earlier_stats;
    std::vector<int32_t> stock_by_minute;

    // --- statistics screen (ui/stats_screen): shown or not [process]
    int32_t stats_shown = 0;
    // --- the save folder (save/) [process]: the lock this process holds on
    // it; whether the set in it is whole (loaded without a fault, or written
    // by this run), so that the next save keeps it as the backup; seconds of
    // play between two autosaves (0: none; the settings' unless the
    // simulator's option says otherwise); the game time since the last
    // autosave, in 1/60 s ticks
    int save_lock = -1;
    bool save_set_whole = false;
    int32_t autosave_seconds = 60;
    int32_t autosave_ticks = 0;

    // --- controls screen and its hint (ui/controls_screen) [process]
    int32_t controls_shown = 0;
    int32_t controls_hint_ticks = 0;  // 1/60 s left of the hint

    GameState();
};

extern GameState game;

// Puts the record back as it is at program load (tests and the simulator
// start every run from there).
void reset_game_state();
