// SPDX-License-Identifier: GPL-3.0-or-later
// The one record of the running game, grouped by how long each part lives:
// what the save set holds (saved, and the coins), what a start-up begins
// afresh and exit ends (play, input, session, assets, presentation, the
// physics world and the cabinet's bodies). Every subsystem reads and
// writes its fields directly; each names the file that owns it.
//
// A new field goes into the group it lives with. A saved one also needs
// its encoder and decoder (save/save_files.cpp); one the simulator's
// Bullet-alone copy must follow, the copy in sim/.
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

// own_coin at the start of a new game.
constexpr int32_t STARTING_OWN_COIN = 10000;
// The help wall's heights, down and up.
constexpr double WALL_DOWN = -10.0;
constexpr double WALL_UP = 0.0;

// One live coin; the registry links them oldest to newest.
struct Coin {
    int32_t kind;
    bool spin_check_pending;
    btRigidBody* body;
    int model;
    Coin* prev;
    Coin* next;
};

// The HUD's counters, in the order of savedata/count.dat, so the
// block is read and written as one piece.
struct CountBlock {
    int32_t inserted_count;  // coins the launcher dropped
    int32_t side_total;      // the value of the coins lost at the sides
    int32_t won_total;
    int32_t spin_count;
    int32_t symbol_hits[SYMBOL_COUNT];
};
static_assert(sizeof(CountBlock) == 48, "count.dat holds exactly twelve 32-bit counters");

// How many coins came onto the field and how they left it, for checking
// that none goes astray; neither saved nor shown.
struct CoinTally {
    uint64_t inserted_count = 0;  // by the launcher
    uint64_t poured = 0;          // by the shower
    uint64_t won = 0;             // over the front edge
    uint64_t lost = 0;            // off the sides
    uint64_t cleared = 0;         // taken away all at once (key D, a new game)
};

// The player's figures over a stretch of play: this session's, counted
// from start-up, or all time's, carried in savedata/stats.dat. 64 bits
// wide, so they run on where the HUD's 32-bit counters wrap.
struct PlayStats {
    uint64_t inserted_count = 0;  // coins the launcher dropped
    uint64_t won_coins = 0;       // coins over the front edge
    uint64_t won_value = 0;       // their value, as the HUD's won total counts it
    uint64_t lost_coins = 0;      // coins off the sides
    uint64_t side_total = 0;      // their value, as the HUD's side_total counts it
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
    int32_t frame_mode = Normal;    // when no option says otherwise
    int32_t small_window = 0;       // likewise
    int32_t language = Japanese;    // likewise
    int32_t autosave_seconds = 60;  // of play between two autosaves; 0: at exit only
};

// The window as the player controls last saw it, to tell its changes.
struct WindowSeen {
    bool known = false;
    bool fullscreen = false;
    int32_t width = 0, height = 0;  // out of fullscreen
};

// Everything the save set holds but the coins, which live in the registry
// with their bodies (save/save_files.cpp copies them beside this record).
// The values below are a new game's: start_new_game assigns this record's
// starting value whole, keeping only the spins owed.
struct SavedState {
    int32_t own_coin = STARTING_OWN_COIN;  // coins the player has to drop (coins/launcher)
    // The coin shower (bonus/shower): value still to pour, and ticks to the next coin.
    int32_t shower_cooldown = 0;
    int32_t shower_pool = 0;
    int32_t shower_special_pool = 0;
    // The help wall (cabinet/help_wall): ticks it stays up, and where it stands.
    int32_t wall_left = 0;
    double wall_height = WALL_DOWN;
    float pusher_phase = 0.0f;  // degrees into the pusher's stroke (cabinet/pusher)
    // The slot machine (bonus/slot); spin_left is the player's, and a new
    // game keeps it.
    int32_t spin_left = 0;
    int32_t slot_state = Idle;
    int32_t slot_timer = 0;
    int32_t reels[3] = {0, 0, 0};  // a new game draws them (reset_slot)
    CountBlock counts = {};        // the HUD's counters (core/ledger)
};

// The live coins, oldest to newest (coins/registry). Saved and laid anew by
// a new game, but through the registry: they own Bullet bodies.
struct CoinList {
    Coin* coin_first = nullptr;
    Coin* coin_last = nullptr;
};

// The rules' working state that the save set leaves out: it starts empty at
// every start-up and a new game does not touch it.
struct PlayState {
    // The launcher (coins/launcher): the cadence, the automatic drop, and
    // the controller's aim.
    int32_t launch_cooldown = 0;
    int32_t auto_drop = 0;
    int32_t pad_aims = 0;        // 1 once the controller moved after the mouse
    float pad_aim_x = 0.0f;      // in client pixels, on the launcher's track
    int32_t pad_push_ticks = 0;  // how long the aim has been pushed one way,
    int32_t pad_push_side = 0;   // which: -1 left, 1 right, 0 not pushed
    // The kinds of the coins won over the front this tick, oldest first,
    // until the awards credit them (coins/settlement).
    std::vector<int32_t> won_kinds;
    // The announcement (bonus/awards): its words, ticks left, style, and
    // whether its time lasted into this tick.
    char announce_text[ANNOUNCE_CAPACITY] = {};
    int32_t announce_frames = 0;
    int32_t announce_style = 0;
    bool announce_lit = false;
};

// What the player's devices said this frame and the last (core/input).
struct InputState {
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
};

// Model, image, font and sound handles the kit gave at start-up (app/startup
// and each feature's loader); -1 until loaded.
struct Assets {
    int hud_font = -1;
    int announce_font_large = -1;
    int announce_font_small = -1;
    int background_image = -1;
    CabinetModels cabinet_models;
    int pusher_model = -1;
    int slot_models[3] = {-1, -1, -1};
    int wall_models[2] = {-1, -1};
    int coin_models[KIND_COUNT];
    int coin_drop_sounds[3] = {-1, -1, -1};
    int special_coin_sounds[3] = {-1, -1, -1};
    int shower_sound = -1;
    int insert_sounds[7];
    int hit_sounds[4];
    int seven_sound = -1;
    int attention_sound = -1;
};

// The cabinet's moving bodies in the physics world (cabinet/pusher,
// cabinet/help_wall).
struct CabinetBodies {
    btRigidBody* pusher_body = nullptr;
    btRigidBody* wall_bodies[2] = {nullptr, nullptr};
};

// What only the drawing reads: chosen by an update for the picture, never
// by the rules.
struct Presentation {
    double fps = 0.0;                 // as last measured (app/frame_loop)
    int32_t volume_shown_frames = 0;  // the volume indicator's frames to go (app/player_controls)
    int32_t stats_shown = 0;          // the statistics screen (ui/stats_screen)
    int32_t controls_shown = 0;       // the controls screen (ui/controls_screen)
    int32_t controls_hint_ticks = 0;  // 1/60 s left of its hint
    int32_t replay_speed = 0;         // a replay watched, at this speed (app/replay); 0: the player's game
    bool replay_ended = false;        // and its last frame has been played
    bool replay_paused = false;       // and the session stood paused at this frame
    // The clip (F9, app/player_controls): being made, and its end told
    // for a moment.
    int32_t clip_making = 0;
    int32_t clip_notice_frames = 0;
    int32_t clip_failed = 0;
};

// What lives from start-up to exit and is neither saved nor touched by a
// new game.
struct Session {
    // The options (app/startup); the settings decide them unless an option
    // says otherwise, for the run alone.
    int32_t small_window = 0;
    int32_t frame_mode = Normal;
    int32_t language = Japanese;

    // Where the assets are read and the saves, screenshots and settings
    // written (core/folders). The defaults are the current folder run in place.
    std::string data_folder = ".";
    std::string save_folder = "savedata";
    std::string save_folder_chosen_by;  // the setting behind it; "" for a folder given
    std::string screenshot_folder = "screenshots";
    std::string replay_folder = "replays";  // each session's input (save/replay_recorder)
    std::string clip_folder = "clips";      // F9's videos
    std::string config_folder = ".";

    // The frame loop's timing (app/frame_loop).
    uint32_t frame_count = 0;
    int32_t fps_frames = 0;
    int32_t fps_window_start_ms = 0;
    int32_t frame_start_ms = 0;

    // The player's settings (app/settings): the file's path and lines as
    // last read or written (no path: none is kept, as in the simulator and
    // the tests) and the values in force.
    std::string settings_path;
    std::vector<std::string> settings_lines;
    PlayerSettings settings;

    // Pause, sound and window keys (app/player_controls): the keys as the
    // kit last gave them, for the controls' own presses (the input above
    // stands still during a pause).
    bool paused = false;
    bool window_focused = false;
    WindowSeen window_seen;
    int32_t settings_unsaved_frames = 0;  // frames to go before a change is written
    uint8_t control_keys[256] = {};
    uint32_t control_pad_buttons = 0;

    // The random source (core/random), and the seed start-up gave it, which
    // a replay of the session needs (app/replay).
    uint32_t seed = 0;
    uint32_t mt_state[624] = {};
    int32_t mt_index = 625;  // never seeded

    // The save folder (save/): the lock this process holds on it; whether
    // the set in it is whole (loaded without a fault, or written by this
    // run), so that the next save keeps it as the backup; seconds of play
    // between two autosaves (0: none; the settings' unless the simulator's
    // option says otherwise); the game time since the last autosave, in
    // 1/60 s ticks.
    int save_lock = -1;
    bool save_set_whole = false;
    int32_t autosave_seconds = 60;
    int32_t autosave_ticks = 0;

    // The ledger's views that are not saved (core/ledger): the coins' books,
    // this session's figures and own_coin at each minute of it, and all
    // time's up to this session (read from stats.dat, which is written with
    // this session's added; a new game keeps them).
    CoinTally tally;
    PlayStats stats;
    PlayStats earlier_stats;
    std::vector<int32_t> own_coin_by_minute;
};

struct GameState {
    SavedState saved;
    CoinList coins;
    PlayState play;
    InputState input;
    Session session;
    Assets assets;
    Presentation presentation;
    PhysicsWorld physics;  // the world and its shape catalogue (physics/)
    CabinetBodies bodies;

    GameState();
};

extern GameState game;

// Puts the record back as it is at program load (tests and the simulator
// start every run from there).
void reset_game_state();
