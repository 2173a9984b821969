// SPDX-License-Identifier: GPL-3.0-or-later
// What every font backend does alike: the face sizes the dot font is drawn
// at, UTF-8 read into characters, and the glyphs given their dark edge.
#include <algorithm>
#include <cmath>

#include "platform/window/window_internal.h"

namespace {
constexpr int GRID = 8;
}  // namespace

// To the nearest multiple of 8, halves up, and at least 8: 11 gives 8, 12 gives 16.
int text_grid_size(int size) { return size < GRID ? GRID : (size + GRID / 2) / GRID * GRID; }

int text_scaled_size(int pixels, float scale) {
    if (scale <= 1.0f) return pixels;
    // Here halves go down: 8 pixels at scale 1.5 make 12, which gives 8, while 13 would give 16.
    const int eighths = static_cast<int>(std::ceil(pixels * scale / GRID - 0.5f));
    return std::max(eighths, 1) * GRID;
}

std::vector<uint32_t> text_characters(const std::string& text) {
    std::vector<uint32_t> found;
    for (size_t i = 0; i < text.size();) {
        uint32_t code = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow: E3 81 82 has two and becomes 0x3042. A string
        // that ends mid-character still yields a value from the bytes it has.
        const int more = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        code &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        ++i;
        for (int k = 0; k < more && i < text.size(); ++k, ++i) code = (code << 6) | (text[i] & 0x3F);
        found.push_back(code);
    }
    return found;
}

void edge_text_image(const std::vector<uint8_t>& ink_mask, int ink_width, int ink_height, int edge, TextImage* image) {
    const int width = ink_width + 2 * edge, height = ink_height + 2 * edge;
    image->width = width;
    image->height = height;
    image->rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    // Takes picture coordinates; outside the mask counts as no ink, so the search below may probe
    // past its borders.
    auto ink = [&](int x, int y) {
        x -= edge;
        y -= edge;
        if (x < 0 || y < 0 || x >= ink_width || y >= ink_height) return false;
        return ink_mask[static_cast<size_t>(y) * ink_width + x] != 0;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &image->rgba[(static_cast<size_t>(y) * width + x) * 4];
            if (ink(x, y)) {
                pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255;
                continue;
            }
            // Looks through a square reaching edge pixels each way, 3 by 3 for an edge of 1, and
            // stops at the first ink.
            bool near = false;
            for (int dy = -edge; dy <= edge && !near; ++dy)
                for (int dx = -edge; dx <= edge && !near; ++dx) near = ink(x + dx, y + dy);
            // Colour is already zero from the assign, so alpha alone makes it black.
            if (near) pixel[3] = 255;  // the dark edge
        }
}
