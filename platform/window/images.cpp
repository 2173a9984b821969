// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's images through SDL_image.
#include <SDL2/SDL_image.h>

#include <cstring>

#include "platform/window/window_internal.h"

// Decodes a picture file into RGBA bytes, or merely tests its format; a failed decode returns
// false with the outputs untouched.
bool image_decode(const char* path, std::vector<uint8_t>* rgba, int* width, int* height) {
    SDL_Surface* loaded = IMG_Load(path);
    if (!loaded) return false;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!converted) return false;
    *width = converted->w;
    *height = converted->h;
    const size_t row_bytes = static_cast<size_t>(converted->w) * 4;
    rgba->resize(row_bytes * converted->h);
    // The surface's pitch may exceed its row of pixels, so rows are copied singly to drop the
    // padding: 3 pixels always take 12 bytes in the result.
    for (int y = 0; y < converted->h; ++y)
        std::memcpy(rgba->data() + row_bytes * y,
                    static_cast<const uint8_t*>(converted->pixels) + static_cast<ptrdiff_t>(y) * converted->pitch,
                    row_bytes);
    SDL_FreeSurface(converted);
    return true;
}

bool image_is_picture(const char* path) {
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (!file) return false;
    // Each test restores the read position, so the next also starts at the file's first byte.
    const bool picture =
        IMG_isPNG(file) || IMG_isJPG(file) || IMG_isBMP(file) || IMG_isGIF(file) || IMG_isTIF(file) || IMG_isWEBP(file);
    SDL_RWclose(file);
    return picture;
}
