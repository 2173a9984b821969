// The multimedia kit: every operation the game asks of the machine it runs on.
//
// Game code reaches windows, pictures, sound, input, time and the operating
// system only through these calls. Handles are plain ints; -1 is the invalid
// handle, and every operation given an invalid (or already deleted) handle
// does nothing and returns -1 or 0 where it returns anything. Duplicating an
// invalid handle gives -1 again, so the game runs on with missing assets.
//
// Two backends sit behind the calls, chosen at start with kit_use_backend:
// the window backend (a real window with OpenGL, SDL_ttf and SDL_mixer) and
// the headless backend (a virtual clock, injected input and a record of what
// was drawn and played, for tests and the simulator).
#pragma once

#include <cstdint>

constexpr int KIT_INVALID = -1;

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
// Window and device. The settings before kit_init take effect when it runs.
void kit_set_log_file(bool on);
void kit_set_windowed(bool windowed);
void kit_set_graphics_mode(int width, int height, int colour_bits, int refresh_hz);
void kit_set_window_title(const char* title);
// The desktop's name for the program (its desktop entry's id): the window's
// class, so that a desktop shows the entry's icon for it.
void kit_set_application_id(const char* id);
// Where F12 writes screenshots (made when first needed); "screenshots" in
// the current folder unless set.
void kit_set_screenshot_folder(const char* folder);
// 0 when the window and device are up, -1 when they cannot be made (the
// reason has then been written as one line on stderr).
int kit_init();
void kit_set_run_while_inactive(bool on);
void kit_set_draw_to_back_buffer();
void kit_set_depth_test_3d(bool on);
void kit_set_depth_write_3d(bool on);
// Camera looking from position at target with +Y up, in the left-handed
// world (view +X right, +Y up, +Z into the screen).
void kit_set_camera(KitVector position, KitVector target);
void kit_set_clip(float near_clip, float far_clip);
void kit_set_field_of_view(float vertical_radians);
void kit_set_point_light(KitVector position, float range, float constant_attenuation,
                         float linear_attenuation, float quadratic_attenuation);
void kit_shutdown();

// Pumps window messages. -1 once the window has been closed or the process
// has been asked to quit (SIGINT, SIGTERM, SIGHUP), else 0.
int kit_process_messages();
void kit_clear_screen();
void kit_flip();

// ---------------------------------------------------------------------------
// Time: a millisecond clock of which the low 31 bits count, and a busy wait.
int32_t kit_now_ms();
void kit_wait_ms(int ms);

// ---------------------------------------------------------------------------
// Input. Mouse bits: 1 left, 2 right, 4 middle. The cursor is in client
// pixels and may lie outside the window. Keys by DirectInput scan code,
// one byte each, 1 = down.
int kit_mouse_buttons();
void kit_mouse_position(int* x, int* y);
void kit_read_keys(uint8_t keys[256]);

constexpr int KEY_ESCAPE = 1;
constexpr int KEY_ENTER = 28;
constexpr int KEY_A = 30;
constexpr int KEY_D = 32;

// ---------------------------------------------------------------------------
// 3D models (Metasequoia files). A duplicate shares its template's mesh and
// has a placement of its own. The placement is either a position and a
// rotation (angles about x, then y, then z, in radians) or a full world matrix.
int kit_load_model(const char* path);
int kit_duplicate_model(int model);
void kit_set_model_position(int model, KitVector position);
void kit_set_model_rotation(int model, KitVector angles);
void kit_set_model_matrix(int model, const KitMatrix& matrix);
void kit_draw_model(int model);
void kit_delete_model(int model);

KitMatrix kit_identity_matrix();
KitMatrix kit_scale_matrix(KitVector scale);
KitMatrix kit_translation_matrix(KitVector offset);
KitMatrix kit_multiply_matrix(const KitMatrix& first, const KitMatrix& second);

// ---------------------------------------------------------------------------
// 2D: drawn over what is on the back buffer, without depth.
void kit_draw_line(int x1, int y1, int x2, int y2, uint32_t colour, int thickness);
int kit_load_image(const char* path);

// Text: UTF-8, printf-style formats. A font is a face name with a size and
// an outline (edge) of edge_size pixels.
constexpr int KIT_FONT_EDGED = 1;
int kit_create_font(const char* face, int size, int thickness, int glyph_type, int char_set,
                    int edge_size, bool italic);
int kit_text_width(int font, const char* format, ...) __attribute__((format(printf, 2, 3)));
void kit_draw_text(int x, int y, uint32_t colour, int font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// ---------------------------------------------------------------------------
// Sound: MP3 or Ogg Vorbis with a number of playback buffers (that many
// overlapping plays; a further play restarts the oldest). Volume 0..255.
int kit_load_sound(const char* path, int buffers);
void kit_set_sound_volume(int sound, int volume);
void kit_play_sound(int sound);

// ---------------------------------------------------------------------------
// Operating system: a font file usable by this process only, and a message
// box with an OK button and no owner window.
int kit_add_private_font(const char* path);     // fonts added, 0 on failure
int kit_remove_private_font(const char* path);  // non-zero on success
void kit_message_box(const char* text, const char* caption);
