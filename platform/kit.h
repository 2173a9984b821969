// SPDX-License-Identifier: GPL-3.0-or-later
// The multimedia kit: every operation the game asks of the machine it runs on.
//
// Game code reaches windows, pictures, sound, input and the frame clock only
// through these calls. A few plain services it takes from the C and POSIX
// libraries itself, as every backend would give them alike: the save files
// (save/ opens, writes, syncs, renames and makes folders with POSIX calls),
// the date and time (the random seed, the name of a damaged save kept
// aside), a steady clock that times a frame's update and draw, and error
// lines on stderr.
//
// Handles are plain ints; -1 is the invalid handle, and every operation
// given an invalid (or already deleted) handle does nothing and returns -1
// or 0 where it returns anything. Duplicating an invalid handle gives -1
// again, so the game runs on with missing assets.
//
// The backend behind the calls is chosen at start with kit_use_backend: the
// window backend (a real window with OpenGL, SDL_ttf and SDL_mixer), the
// off-screen one (the same renderer without a window: pictures for the
// tools, the tests and the simulator) or the headless one (a virtual clock, injected input
// and a record of what was drawn and played, for tests and the simulator).
//
// Index of this file:
// [SECTION] Window and device
// [SECTION] The window on the desktop
// [SECTION] Time
// [SECTION] Input
// [SECTION] 3D models
// [SECTION] 2D and text
// [SECTION] Sound
// [SECTION] Operating system
// [SECTION] Work beside the game
// [SECTION] Clips
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "platform/game_keys.h"

constexpr int KIT_INVALID = -1;
// Whether the platform can start a process of the program (not in WebAssembly).
#ifdef __EMSCRIPTEN__
constexpr bool KIT_STARTS_PROCESSES = false;
#else
constexpr bool KIT_STARTS_PROCESSES = true;
#endif

struct KitVector {
    float x, y, z;
};

// Row-major 4x4 matrix for row vectors: a point p is placed at p * M, the
// translation sits in the fourth row.
struct KitMatrix {
    float m[4][4];
};

struct KitBackend;
void kit_use_backend(const KitBackend* backend);
const KitBackend* kit_backend();

// ---------------------------------------------------------------------------
// [SECTION] Window and device
// ---------------------------------------------------------------------------
// The settings before kit_init take effect when it runs. The graphics mode
// is the picture's own pixels, which 2D drawing and the cursor are in, and
// the window's size unless kit_set_window_size says otherwise. Pictures are
// always 8 bits a channel, and the window never waits for the display's
// refresh: the game paces its frames by kit_now_ms, kit_wait_ms and
// kit_sleep_ms.
void kit_set_graphics_mode(int width, int height);
void kit_set_window_title(const char* title);
// The desktop's name for the program (its desktop entry's id): the window's
// class, so that a desktop shows the entry's icon for it.
void kit_set_application_id(const char* id);
// Where F12 writes screenshots (made when first needed); "screenshots" in
// the current folder unless set.
void kit_set_screenshot_folder(const char* folder);
// The player's own configuration folder, where a gamecontrollerdb.txt of
// controller mappings is looked for before the one in the current folder.
void kit_set_config_folder(const char* folder);
// 0 when the window and device are up, -1 when they cannot be made (the
// reason has then been written as one line on stderr).
int kit_init();
// Camera looking from position at target with +Y up, in the left-handed
// world (view +X right, +Y up, +Z into the screen).
void kit_set_camera(KitVector position, KitVector target);
void kit_set_clip(float near_clip, float far_clip);
void kit_set_field_of_view(float vertical_radians);
void kit_set_point_light(KitVector position, float range, float constant_attenuation, float linear_attenuation,
                         float quadratic_attenuation);
void kit_shutdown();

// Pumps window messages. -1 once the window has been closed or the process
// has been asked to quit (SIGINT, SIGTERM, SIGHUP, heard from kit_init on),
// else 0.
//
// The window backend also takes F12 for itself here: the frame presented
// after the key is saved as a PNG under screenshots/ in the working folder,
// named by the UTC date and time. The game is not told and needs no code
// for it; F12 still reads as down in kit_read_keys like any key.
int kit_process_messages();
void kit_clear_screen();
void kit_flip();

// ---------------------------------------------------------------------------
// [SECTION] The window on the desktop
// ---------------------------------------------------------------------------
// The graphics mode's width and height are the picture's own pixels, which
// every 2D call and the cursor are in. The window may have any size: the
// picture keeps its proportions inside it, as large as fits, centred, with
// black bars on the sides that are too long, and is drawn at the window's
// full resolution (on a high-density screen too).
//
// Before kit_init: the size the window opens at (0 for the graphics mode's
// size) and whether it opens covering the screen.
void kit_set_window_size(int width, int height);
// The desktop's full screen, without a change of video mode; leaving it
// brings back the window's last size. Before kit_init or after.
void kit_set_fullscreen(bool on);

struct KitWindow {
    bool shown;    // false while minimised or hidden: no one sees a frame
    bool focused;  // has the keyboard focus
    bool fullscreen;
    int windowed_width, windowed_height;  // the last size out of fullscreen and not maximised
};
KitWindow kit_window();

// ---------------------------------------------------------------------------
// [SECTION] Time
// ---------------------------------------------------------------------------
// A millisecond clock of which the low 31 bits count, and a busy wait.
int32_t kit_now_ms();
void kit_wait_ms(int ms);
// Gives the processor up for about ms milliseconds: may end a scheduler
// tick late, so only for waits that need not end on the millisecond.
void kit_sleep_ms(int ms);

// ---------------------------------------------------------------------------
// [SECTION] Input
// ---------------------------------------------------------------------------
// Mouse bits: 1 left, 2 right, 4 middle. The cursor is in the picture's
// pixels whatever the window's size; over a bar or outside the window it
// lies outside the picture. Keys by DirectInput scan code, one byte each,
// 1 = down; the game's keys are named in platform/game_keys.h. In the
// window and the page a key pressed and let go between two reads still
// reads as down once.
int kit_mouse_buttons();
void kit_mouse_position(int* x, int* y);
void kit_read_keys(uint8_t keys[256]);

// Game controllers, every one plugged in read as one: a button is down
// when it is down on any of them, and the stick is the one pushed
// furthest. Buttons are named by where they sit (south is A on one make
// and a cross on another). A press that comes and goes between two reads
// still reads as down once, as keys do.
constexpr uint32_t PAD_SOUTH = 1;
constexpr uint32_t PAD_WEST = 2;
constexpr uint32_t PAD_BACK = 4;
constexpr uint32_t PAD_GUIDE = 8;
constexpr uint32_t PAD_START = 16;
constexpr uint32_t PAD_LEFT = 32;  // the d-pad
constexpr uint32_t PAD_RIGHT = 64;
constexpr uint32_t PAD_RIGHT_SHOULDER = 128;

struct KitPad {
    int32_t stick_x = 0;   // the left stick, -32768 (left) .. 32767 (right)
    uint32_t buttons = 0;  // PAD_ bits
};
void kit_read_pad(KitPad* pad);

// ---------------------------------------------------------------------------
// [SECTION] 3D models
// ---------------------------------------------------------------------------
// Metasequoia files. A duplicate shares its template's mesh and has a
// placement of its own. The placement is either a position and a rotation
// (angles about x, then y, then z, in radians) or a full world matrix.
// Models always test and write depth; their translucent parts test it only.
int kit_load_model(const char* path);
int kit_duplicate_model(int model);
void kit_set_model_position(int model, KitVector position);
void kit_set_model_rotation(int model, KitVector angles);
void kit_set_model_matrix(int model, const KitMatrix& matrix);
// A still model keeps its placement and its look from frame to frame (the
// cabinet's walls): the renderer may keep its finished pixels and draw only
// what moves over them. Off until set; a duplicate takes its template's.
void kit_set_model_still(int model, bool still);
void kit_draw_model(int model);
void kit_delete_model(int model);

KitMatrix kit_identity_matrix();
KitMatrix kit_scale_matrix(KitVector scale);
KitMatrix kit_translation_matrix(KitVector offset);
KitMatrix kit_multiply_matrix(const KitMatrix& first, const KitMatrix& second);

// ---------------------------------------------------------------------------
// [SECTION] 2D and text
// ---------------------------------------------------------------------------
// Drawn over what is on the back buffer, without depth.
void kit_draw_line(int x1, int y1, int x2, int y2, uint32_t colour, int thickness);
// The box between the two corners, filled.
void kit_fill_box(int left, int top, int right, int bottom, uint32_t colour);
int kit_load_image(const char* path);

// Text: UTF-8, printf-style formats. A font is a face name with a size and
// an outline (edge) of edge_size pixels.
constexpr int KIT_FONT_EDGED = 1;
int kit_create_font(const char* face, int size, int thickness, int glyph_type, int char_set, int edge_size,
                    bool italic);
int kit_text_width(int font, const char* format, ...) __attribute__((format(printf, 2, 3)));
void kit_draw_text(int x, int y, uint32_t colour, int font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// ---------------------------------------------------------------------------
// [SECTION] Sound
// ---------------------------------------------------------------------------
// MP3 or Ogg Vorbis with a number of playback buffers (that many overlapping
// plays; a further play restarts the oldest). Volume 0..255.
int kit_load_sound(const char* path, int buffers);
void kit_set_sound_volume(int sound, int volume);
void kit_play_sound(int sound);
// 0..100 percent of every sound's own volume, for the sounds playing and
// those to come; 0 silences them. 100 unless set, before kit_init or after.
void kit_set_master_volume(int percent);

// ---------------------------------------------------------------------------
// [SECTION] Operating system
// ---------------------------------------------------------------------------
// A font file usable by this process only.
int kit_add_private_font(const char* path);     // fonts added, 0 on failure
int kit_remove_private_font(const char* path);  // non-zero on success

// Message boxes: the text in a box of the game's own with an OK button,
// which closes it as Enter, Escape and the box's close button do; the call
// returns once it is closed. The box draws with the message font, so that
// every language the game speaks reads in it, before kit_init and after
// kit_shutdown too; when that file cannot draw the text it takes a system
// face that can (one with kana first), and only without any the desktop's
// own box. Once the process has been asked to quit (SIGINT, SIGTERM,
// SIGHUP) no box opens, and a box open then closes: nothing waits on a
// player who has gone. The backends without a window show none (the
// headless one keeps a record of them).
void kit_set_message_font(const char* path);
// The text goes to stderr too, as it stands: a player who started the game
// from a terminal, or a desktop's log, keeps it after the box is gone.
void kit_message_box(const char* text, const char* caption);
// The box alone, for a message the game has written on stderr in a line
// of its own.
void kit_show_message(const char* text, const char* caption);

// ---------------------------------------------------------------------------
// [SECTION] Work beside the game
// ---------------------------------------------------------------------------
// One piece of work at a time that the game hands off and plays on: on a
// thread of its own where the platform has threads; in the browser, which
// gives a page served as plain files one thread, done at once by start.
class KitWorker {
  public:
    KitWorker() = default;
    KitWorker(const KitWorker&) = delete;
    KitWorker& operator=(const KitWorker&) = delete;
    ~KitWorker() { join(); }
    void start(std::function<void()> work);
    // Started and not yet joined: the work may still run.
    bool busy() const { return started; }
    void join();

  private:
    std::thread thread;
    bool started = false;
};

// ---------------------------------------------------------------------------
// [SECTION] Clips
// ---------------------------------------------------------------------------
// A clip is the last 30 seconds of play (fewer when the game has run less)
// as a video with the game's sound, made beside the game while it plays
// on: the window backend keeps what it needs to draw them again. Where to
// write clips and the frame rate they play at, before kit_init.
void kit_set_clip_folder(const char* folder, int frames_per_second);

enum class KitClip : int32_t {
    Idle,          // none asked for, or its end already told
    Making,        // asked for and not finished
    Saved,         // written whole: told once
    Failed,        // not written: told once
    NotAvailable,  // this backend makes no clips
};
// Asks for a clip that ends with the next frame presented. Making, or
// NotAvailable; a clip asked for while one is being made is not started
// (Making is answered).
KitClip kit_save_clip();
// How the clip asked for stands; Saved or Failed once, then Idle. A line
// on stderr names the file either way.
KitClip kit_clip_status();
