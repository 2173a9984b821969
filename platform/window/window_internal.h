// SPDX-License-Identifier: GPL-3.0-or-later
// The parts the window and the off-screen backends share: the OpenGL
// renderer, the fonts, the sound, the clock and the few system calls
// around them; and the window's screenshots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clip_record.h"
#include "platform/kit_backend.h"
#include "platform/window/window_backend.h"

union SDL_Event;
struct SDL_Window;

// --- renderer (needs a current OpenGL 3.3 core context)
// Sets up shaders and buffers for pictures whose 2D coordinates are the
// settings' width x height logical pixels. False with the reason in *error.
bool renderer_init(const KitDisplaySettings& settings, std::string* error);
void renderer_shutdown();
void renderer_set_view(const KitView& view);
int renderer_load_mesh(const char* path);
int renderer_load_image(const char* path);
// Draws a frame's list at drawable_width x drawable_height device pixels,
// into the renderer's own framebuffer or, once renderer_draw_into_window
// has said yes, into the window's.
void renderer_draw(const KitFrame& frame, int drawable_width, int drawable_height);
// The calls of offscreen_draw_instanced, at drawable_width x
// drawable_height device pixels.
void renderer_draw_instanced(const std::vector<KitMatrix>& placements, const std::vector<InstancedCall>& calls,
                             int drawable_width, int drawable_height);
// From now on draws straight into the current window's framebuffer, when
// that has depth and stencil and the renderer is a software one (no
// multisampling): saves a copy of every frame. False when the renderer
// keeps its own framebuffer.
bool renderer_draw_into_window();
// Copies the last drawn frame to the window's framebuffer (if it was not
// drawn there).
void renderer_show_in_window();
bool renderer_read_pixels(std::vector<uint8_t>* rgba, int* width, int* height);

// --- images (SDL_image; in the browser stb_image)
// The file's pixels as RGBA, top row first; false when it is no picture.
bool image_decode(const char* path, std::vector<uint8_t>* rgba, int* width, int* height);
// Whether the file is a picture, told from its first bytes.
bool image_is_picture(const char* path);

// --- fonts (SDL_ttf)
struct TextImage {
    int width = 0;  // pixels of the face's size
    int height = 0;
    std::vector<uint8_t> rgba;  // glyphs white, their edge black, top row first
};
bool fonts_open();
void fonts_close();
int fonts_add_private(const char* path);
int fonts_remove_private(const char* path);
int fonts_create(const KitFontSpec& spec);
int fonts_text_width(int font, const char* text);
// The face's size in pixels for a picture drawn at scale times the game's
// pixels: the font's own below 1, else a multiple of 8 near scale times it.
int fonts_pixel_size(int font, float scale);
// Renders at a size fonts_pixel_size gave. False when the text draws
// nothing (empty, or a font that failed).
bool fonts_render(int font, int pixels, const std::string& text, TextImage* image);
// The file a message box draws text with: preferred, else a face of the
// system (one with kana first), the first that has a glyph for every
// character of the text; without one, the first that opens at all, its
// missing glyphs drawn as boxes; "" when none opens. Needs TTF_Init.
std::string fonts_face_for(const std::string& text, const std::string& preferred);
// --- shared by the font backends (text_image.cpp)
// The dot font's face size for an asked size: the multiple of 8 nearest it,
// halves upward (36 -> 40 stays above 30 -> 32), never below 8.
int text_grid_size(int size);
// The face size at scale times the game's pixels: pixels itself below 1,
// else the multiple of 8 nearest, halves downward.
int text_scaled_size(int pixels, float scale);
// The characters of UTF-8 text; a broken sequence reads as what it starts with.
std::vector<uint32_t> text_characters(const std::string& text);
// The image of glyphs whose ink is the mask's non-zero bytes (ink_width x
// ink_height), with a dark edge edge pixels wide around them.
void edge_text_image(const std::vector<uint8_t>& ink_mask, int ink_width, int ink_height, int edge, TextImage* image);

// --- sound (SDL_mixer)
// Opens the mixer on the real audio device when real_device is set, and on
// SDL's dummy driver when not or when the real one cannot be opened.
void sound_open(bool real_device);
void sound_close();
int sound_load(const char* path, int buffers);
void sound_set_volume(int sound, int volume);
void sound_play(int sound);
void sound_set_master_volume(int percent);
// The sound's decoded samples as the mixer plays them, when it plays
// 16-bit stereo: false else, or for no sound.
bool sound_samples(int sound, std::vector<int16_t>* stereo, int* rate);

// --- game controllers (gamepad.cpp; opened by the window backend): an
// event the window's pump took that may concern them
void gamepads_handle_event(const SDL_Event& event);

// --- clock, shared by both backends
int32_t clock_now_ms();
void clock_wait_ms(int ms);
void clock_sleep_ms(int ms);

// --- SDL's video for a window, when there is a display to show it on:
// false, with the reason in *why, when there is none.
bool video_open(std::string* why);
// --- before SDL's video starts on X11 (x_errors.cpp): an error about a
// window already gone no longer ends the process.
void forgive_vanished_windows();

// --- message boxes (dialog.cpp): a window of their own drawn by SDL's
// software renderer with the face fonts_face_for gives, over parent when
// the game's window is open. Returns once the player has closed the box
// or the process has been asked to quit.
enum class Dialog { Closed, NoDisplay, NoFace };
Dialog dialog_show(const std::string& text, const std::string& caption, const std::string& font_file,
                   SDL_Window* parent);

// --- before the OpenGL context goes: in a leak-checked build, keeps the
// driver's libraries loaded so its leaks can be told from ours at exit.
void keep_libraries_loaded();

// --- screenshots: the last presented frame as a PNG in folder, named by
// the UTC date and time. The path written, or empty on failure.
std::string save_screenshot(const std::string& folder);
// A path in folder (made when missing) named by the UTC date and time,
// with extension, that no file has yet.
std::string dated_path(const std::string& folder, const char* extension);

// --- clips (clip_capture.cpp): the window backend's record of the last
// frames, sounds and loads, and the clip's maker started beside the game.
// Everything on the game's thread.
void clip_capture_open(const KitDisplaySettings& settings);
// A clip still being made goes on without the game.
void clip_capture_close();
void clip_note_load(const ClipLoad& load);
void clip_note_view(const KitView& view);
void clip_note_volume(int sound, int volume);
void clip_note_master_volume(int percent);
void clip_note_play(int sound);
// A frame presented; the clip asked for is started once it is in.
void clip_note_frame(const KitFrame& frame);
KitClip clip_save();
KitClip clip_status();
