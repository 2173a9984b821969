// SPDX-License-Identifier: GPL-3.0-or-later
// The window backend of the multimedia kit: SDL2 for the window, input and
// sound, OpenGL 3.3 core (through libepoxy) for the pictures, SDL_ttf for
// text, SDL_mixer for sound and SDL_image for textures and screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit_backend.h"

// A real window on the desktop.
const KitBackend* window_backend();

// The same renderer drawing into an off-screen framebuffer on an EGL context
// without any surface (no X server needed); sound goes to SDL's dummy
// driver, the input is all zero, the clock is real. Every entry of the table
// stands on its own, so a program may copy the table and swap some entries
// (the clock, the input) for those of another backend.
const KitBackend* offscreen_backend();

// The off-screen backend hands a frame back only once its picture is
// finished, so the time a present takes is what the picture costs. This
// draws models in an order of the caller's own, also to the end, for the
// game's drawing to be compared with (the simulator's plain draw): each
// call is count placements of a mesh from placements[first], its opaque
// parts or its translucent ones, in one instanced call per material; the
// opaque calls come first, and a mesh the renderer has not loaded draws
// nothing.
struct InstancedCall {
    int mesh;
    int first;
    int count;
    bool translucent;
};
void offscreen_draw_instanced(const std::vector<KitMatrix>& placements, const std::vector<InstancedCall>& calls);

// The window's game controllers without a window: SDL's game-controller
// layer by itself, which needs no display. gamepads_pump handles the events
// waiting, as the window's message pump does; gamepads_read is the window
// table's read_pad. A program or a test pairs them with another backend's
// table.
// Mappings are read from config_folder's gamecontrollerdb.txt, then the
// current folder's. A failure is told on stderr; no controller plays then.
void gamepads_open(const std::string& config_folder = "");
void gamepads_close();
void gamepads_pump();
void gamepads_read(KitPad* pad);

// The last presented frame as RGBA bytes, top row first, at the resolution
// it was drawn in. False when no frame has been presented since init.
bool window_read_pixels(std::vector<uint8_t>* rgba, int* width, int* height);
// The same frame written as a PNG at path; false when there is none or it
// cannot be written.
bool window_save_picture(const std::string& path);

// Whether still models (kit_set_model_still) are drawn once into a picture
// each frame starts from (the default) or every frame like the rest, for
// comparison. Set before kit_init, for either backend.
void renderer_keep_still_models(bool keep);

// The hidden command line of the program that makes a clip: the game
// starts itself again with these, at the lowest priority, to draw, mix and
// encode the clip's source file into the clip. The process's exit status.
constexpr const char* CLIP_MAKER_OPTION = "--make-clip";
int make_clip(const char* source_path, const char* clip_path, int game_pid);
