// Frames read back from the game's renderer, and PNG files, for the tools
// that draw with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0, height = 0;
    int channels = 3;            // 3: RGB, 4: RGBA (not premultiplied)
    std::vector<uint8_t> bytes;  // top row first
};

// The frame just presented, as RGB; empty when there is none.
Picture grab_frame();

bool write_png(const std::string& path, const Picture& picture);
