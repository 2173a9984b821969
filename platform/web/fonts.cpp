// SPDX-License-Identifier: GPL-3.0-or-later
// Fonts in the browser through stb_truetype (Debian's libstb-dev): the
// game's own font file, the one the desktop draws with, opened at the same
// face sizes and drawn solid (a pixel inked where the outline covers half
// of it or more), so its dots come out as the desktop's do. The page has
// no system faces: every font is the private one the game added.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/window/window_internal.h"

namespace {

struct Face {
    std::string path;
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info;
};

struct Font {
    int face;
    int pixels;  // at the game's own scale
    int edge;
};

struct Fonts {
    bool open = false;
    std::vector<Face> faces;  // the private fonts, in the order added
    std::vector<Font> created;
};

Fonts fonts;

bool read_file(const char* path, std::vector<unsigned char>* bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    unsigned char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->insert(bytes->end(), buffer, buffer + got);
    std::fclose(file);
    return !bytes->empty();
}

const Font* font_of(int font) {
    if (font < 0 || font >= static_cast<int>(fonts.created.size())) return nullptr;
    return &fonts.created[font];
}

// A face opened at pixels to the em, as FreeType opens a size at 72 dots
// an inch; each glyph advances by its advance rounded to a whole pixel, as
// a hinted FreeType size does.
struct Metrics {
    float scale;
    int ascent, height;
};

Metrics metrics(const Face& face, int pixels) {
    Metrics m;
    m.scale = stbtt_ScaleForMappingEmToPixels(&face.info, static_cast<float>(pixels));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face.info, &ascent, &descent, &gap);
    m.ascent = static_cast<int>(std::ceil(ascent * m.scale));
    m.height = m.ascent + static_cast<int>(std::ceil(-descent * m.scale));
    return m;
}

int advance(const Face& face, const Metrics& m, uint32_t code) {
    int advance_width = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&face.info, static_cast<int>(code), &advance_width, &bearing);
    return static_cast<int>(std::lround(advance_width * m.scale));
}

}  // namespace

bool fonts_open() {
    fonts = Fonts{};
    fonts.open = true;
    return true;
}

void fonts_close() { fonts = Fonts{}; }

int fonts_add_private(const char* path) {
    if (!fonts.open || !path) return 0;
    Face face;
    face.path = path;
    if (!read_file(path, &face.bytes)) return 0;
    if (!stbtt_InitFont(&face.info, face.bytes.data(), stbtt_GetFontOffsetForIndex(face.bytes.data(), 0))) return 0;
    // The face's info points into its bytes, whose storage moves with it.
    fonts.faces.push_back(std::move(face));
    return 1;
}

// The fonts made from it stay: the game removes its font as it ends.
int fonts_remove_private(const char* path) {
    if (!path) return 0;
    for (const Face& face : fonts.faces)
        if (face.path == path) return 1;
    return 0;
}

int fonts_create(const KitFontSpec& spec) {
    if (!fonts.open || fonts.faces.empty()) return -1;
    fonts.created.push_back(
        Font{static_cast<int>(fonts.faces.size()) - 1, text_grid_size(spec.size), spec.edge_size > 0 ? 1 : 0});
    return static_cast<int>(fonts.created.size()) - 1;
}

int fonts_text_width(int font, const char* text) {
    const Font* chosen = font_of(font);
    if (!chosen || !text || !*text) return 0;
    const Face& face = fonts.faces[chosen->face];
    const Metrics m = metrics(face, chosen->pixels);
    int width = 0;
    for (uint32_t code : text_characters(text)) width += advance(face, m, code);
    return width;
}

int fonts_pixel_size(int font, float scale) {
    const Font* chosen = font_of(font);
    return chosen ? text_scaled_size(chosen->pixels, scale) : 0;
}

bool fonts_render(int font, int pixels, const std::string& text, TextImage* image) {
    const Font* chosen = font_of(font);
    if (!chosen || text.empty()) return false;
    const Face& face = fonts.faces[chosen->face];
    const Metrics m = metrics(face, pixels);
    const std::vector<uint32_t> codes = text_characters(text);
    int width = 0;
    for (uint32_t code : codes) width += advance(face, m, code);
    if (width <= 0 || m.height <= 0) return false;
    std::vector<uint8_t> ink(static_cast<size_t>(width) * m.height, 0);
    std::vector<uint8_t> coverage;
    int pen = 0;
    for (uint32_t code : codes) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBox(&face.info, static_cast<int>(code), m.scale, m.scale, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w > 0 && h > 0) {
            coverage.assign(static_cast<size_t>(w) * h, 0);
            stbtt_MakeCodepointBitmap(&face.info, coverage.data(), w, h, w, m.scale, m.scale, static_cast<int>(code));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int tx = pen + x0 + x, ty = m.ascent + y0 + y;
                    if (tx < 0 || ty < 0 || tx >= width || ty >= m.height) continue;
                    if (coverage[static_cast<size_t>(y) * w + x] >= 128) ink[static_cast<size_t>(ty) * width + tx] = 1;
                }
        }
        pen += advance(face, m, code);
    }
    const int edge = chosen->edge * std::max((pixels + chosen->pixels / 2) / chosen->pixels, 1);
    edge_text_image(ink, width, m.height, edge, image);
    return true;
}
