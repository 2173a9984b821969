// SPDX-License-Identifier: GPL-3.0-or-later
// What the tools that draw with the game's renderer share: starting it off
// screen, reading a frame back, writing PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0, height = 0;
    int channels = 3;            // 3: RGB, 4: RGBA (not premultiplied)
    std::vector<uint8_t> bytes;  // top row first
};

// Makes *out_dir absolute, enters game_dir (the models' paths are relative
// to it) and starts the kit off screen at width x height, depth on. False,
// said on stderr, when it cannot.
bool start_off_screen(const char* game_dir, std::string* out_dir, int width, int height);

// The frame just presented, as RGB; empty when there is none.
Picture grab_frame();

bool write_png(const std::string& path, const Picture& picture);
