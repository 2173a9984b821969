// SPDX-License-Identifier: GPL-3.0-or-later
// What a backend of the multimedia kit provides. Only platform/, the
// programs that pick a backend and the tests include this; the game sees
// platform/kit.h.
//
// The kit's front (kit.cpp) keeps the handle tables, the model placements
// and the frame's draw list; a backend loads and plays, reads the clock and
// the input, and turns a finished frame's draw list into a picture (the
// headless one keeps the list instead).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit.h"

// What kit_init hands the backend.
struct KitDisplaySettings {
    int width = 640;  // the picture's
    int height = 480;
    int window_width = 0;  // the window's at opening; 0: the picture's
    int window_height = 0;
    bool fullscreen = false;
    std::string title;
    std::string application_id;
    std::string screenshot_folder = "screenshots";
    std::string config_folder;  // "" for none
    std::string clip_folder = "clips";
    int clip_frames_per_second = 30;
};

// The 3D view: camera, projection and the one point light, in the
// left-handed world of the game.
struct KitView {
    KitVector camera_position = {0, 0, 0};
    KitVector camera_target = {0, 0, 1};
    float near_clip = 10.0f;
    float far_clip = 1000.0f;
    float field_of_view = 1.0471976f;
    KitVector light_position = {0, 0, 0};
    float light_range = 0.0f;
    float light_attenuation[3] = {1.0f, 0.0f, 0.0f};
    bool point_light = false;
};

struct KitFontSpec {
    std::string face;
    int size = 16;
    int thickness = -1;
    int glyph_type = 0;
    int char_set = -1;
    int edge_size = 0;
    bool italic = false;
};

enum class KitDrawKind : uint8_t { Model, Text, Line };

// One thing drawn in a frame, in the order the game drew it.
struct KitDrawItem {
    KitDrawKind kind;
    int handle;                         // kit handle: the model or the font
    int resource;                       // the backend's mesh or font id
    KitMatrix matrix;                   // Model: the world matrix
    int x1, y1, x2, y2;                 // Text: x1, y1; Line: both ends
    uint32_t colour;                    // 0xRRGGBB
    int thickness;                      // Line
    uint32_t text_offset, text_length;  // Text: bytes in KitFrame::text
    bool still;                         // Model: kit_set_model_still
};

struct KitFrame {
    bool cleared = false;  // the back buffer was cleared before the first item
    std::vector<KitDrawItem> items;
    std::string text;  // every text of the frame, back to back

    std::string text_of(const KitDrawItem& item) const { return text.substr(item.text_offset, item.text_length); }
};

// A backend is one table of these entries, in a file of its own, written
// in the order they are declared with one entry to a line. The headless
// backend (platform/headless.cpp) is the smallest whole one to start a new
// platform from; a backend that needs libraries of its own lives in a
// folder with its own library target, as platform/window/ does, and the
// program that wants it passes its table to kit_use_backend. Only set_view
// and the clip's two entries may be left null (a backend without clips); a table left short draws -Wextra's missing-initialiser
// warning at build time instead of a call through null at run time.
struct KitBackend {
    const char* name;
    int (*init)(const KitDisplaySettings& settings);
    void (*shutdown)();
    void (*set_view)(const KitView& view);
    int (*process_messages)();
    int32_t (*now_ms)();
    void (*wait_ms)(int ms);
    void (*sleep_ms)(int ms);
    int (*mouse_buttons)();
    void (*mouse_position)(int* x, int* y);
    void (*read_keys)(uint8_t keys[256]);
    void (*read_pad)(KitPad* pad);  // given zeroed
    void (*set_fullscreen)(bool on);
    KitWindow (*window_state)();
    // The frame is complete: show it. The frame's storage is reused after.
    void (*present)(const KitFrame& frame);
    int (*load_mesh)(const char* path);           // mesh id, -1 when it cannot load
    int (*load_image)(const char* path);          // image id, -1
    int (*create_font)(const KitFontSpec& spec);  // font id, -1
    int (*text_width)(int font, const char* text);
    int (*load_sound)(const char* path, int buffers);  // sound id, -1
    void (*set_sound_volume)(int sound, int volume);
    void (*play_sound)(int sound);
    void (*set_master_volume)(int percent);
    int (*add_private_font)(const char* path);
    int (*remove_private_font)(const char* path);
    // Shows a message box and returns once it is closed (kit.h), or shows
    // nothing where there is no window; stderr is the kit's front's.
    void (*message_box)(const char* text, const char* caption, const char* font_file);
    KitClip (*save_clip)();  // kit.h's kit_save_clip
    KitClip (*clip_status)();
};

// Whether the process has been asked to quit: a message box open polls it.
bool kit_quit_requested();

// The placement matrix of a model given by position and rotation angles:
// rotation about x, then y, then z, then the move to the position.
KitMatrix kit_placement_matrix(KitVector position, KitVector angles);
