// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's images in the browser, decoded by stb_image (Debian's
// libstb-dev, compiled here from its source).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#include <stb/stb_image.h>

#include <cstring>

#include "platform/window/window_internal.h"

bool image_decode(const char* path, std::vector<uint8_t>* rgba, int* width, int* height) {
    int channels = 0;
    stbi_uc* pixels = stbi_load(path, width, height, &channels, 4);
    if (!pixels) return false;
    rgba->assign(pixels, pixels + static_cast<size_t>(*width) * *height * 4);
    stbi_image_free(pixels);
    return true;
}

bool image_is_picture(const char* path) {
    int width = 0, height = 0, channels = 0;
    return stbi_info(path, &width, &height, &channels) != 0;
}
