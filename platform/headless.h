// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend: no window. A virtual millisecond clock that every
// read and wait advances, so paced loops run at full speed and the same way
// every time; input injected by the caller; a record of what the game drew,
// played and showed, for tests and the simulator.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/kit_backend.h"

struct HeadlessMessageBox {
    std::string text;
    std::string caption;
    std::string font_file;  // the message font it would be drawn with
};

struct HeadlessState {
    // Injected input, read by the game through the kit.
    int mouse_x = 0;
    int mouse_y = 0;
    int mouse_buttons = 0;
    uint8_t keys[256] = {};
    KitPad pad;

    // The window as the game would find it: tests minimise it, take the
    // focus away, and see the fullscreen and size the game asked for.
    KitWindow window = {true, true, false, 0, 0};

    // The virtual clock. Each read advances it by one millisecond.
    uint32_t clock_ms = 0;

    // Called whenever the game processes window messages, with the number
    // of frames presented so far; returning false closes the window.
    std::function<bool(uint64_t frames_presented)> on_messages;
    bool closed = false;
    bool fail_init = false;  // makes init report -1, as with no display

    // What the game did.
    KitDisplaySettings settings;
    KitView view;
    uint64_t frames_presented = 0;
    KitFrame last_frame;                     // a copy of the last presented frame
    std::vector<std::string> sounds_played;  // file paths, in order
    std::vector<HeadlessMessageBox> message_boxes;
    std::vector<KitFontSpec> fonts;
    std::vector<std::string> private_fonts;
    std::vector<std::string> mesh_paths;
    std::vector<std::string> sound_paths;
    std::vector<int> sound_volumes;
    int master_volume = 100;
};

const KitBackend* headless_backend();
HeadlessState& headless();
// Fresh state, and the kit switched to the headless backend.
void use_headless_backend();
