// SPDX-License-Identifier: GPL-3.0-or-later
// Fonts through SDL_ttf: private font files found by their family name,
// substitutes when a face is missing, text rendered with its edge, and the
// face a message box can draw its text with.
//
// The game's face is a dot font drawn on an 8-dot grid: only at multiples
// of 8 pixels does every dot come out the same size, and only without
// antialiasing are its edges sharp. So every font is opened at the multiple
// of 8 nearest the asked size (18 -> 16, 30 -> 32, 36 -> 40, halves upward
// so the large announcement font stays larger than the small one) and
// rendered solid. The HUD's lines stand 20 pixels apart, which 16-pixel
// text fits. The substitute faces read well enough unantialiased at these
// sizes too. A picture drawn larger than the game's pixels has its text
// rendered at the multiple of 8 nearest the scaled size (halves downward,
// so the HUD's lines do not run into each other), its edge widened in
// proportion.
#include <SDL2/SDL_ttf.h>

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/window/window_internal.h"

namespace {

// Faces with kana first, as the game's texts are mostly kana.
const char* const SYSTEM_FONTS[] = {
    "/usr/share/fonts/truetype/misaki/misaki_gothic_2nd.ttf",
    "/usr/share/fonts/truetype/misaki/misaki_gothic.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};

struct PrivateFont {
    std::string path;
    std::string family;
};

struct OpenFace {
    std::string path;
    int pixels;
    bool italic;
    TTF_Font* font;
};

struct Font {
    std::string path;
    int pixels;  // at the game's own scale
    bool italic;
    TTF_Font* font;
    int edge;
};

struct Fonts {
    bool open = false;
    std::vector<PrivateFont> privates;
    std::vector<OpenFace> faces;
    std::vector<Font> created;  // by font id
};

Fonts fonts;

TTF_Font* open_face(const std::string& path, int pixels, bool italic) {
    for (const OpenFace& face : fonts.faces)
        if (face.path == path && face.pixels == pixels && face.italic == italic) return face.font;
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixels);
    if (!font) return nullptr;
    if (italic) TTF_SetFontStyle(font, TTF_STYLE_ITALIC);
    fonts.faces.push_back(OpenFace{path, pixels, italic, font});
    return font;
}

// The window draws its text on its own thread while the game measures
// text on the main one; SDL_ttf's faces are not to be shared unguarded.
std::mutex fonts_lock;

const Font* font_of(int font) {
    if (font < 0 || font >= static_cast<int>(fonts.created.size())) return nullptr;
    return &fonts.created[font];
}

bool draws_every_character(TTF_Font* font, const std::vector<uint32_t>& shown) {
    for (uint32_t code : shown)
        if (code >= 0x20 && !TTF_GlyphIsProvided32(font, code)) return false;
    return true;
}

}  // namespace

std::string fonts_face_for(const std::string& text, const std::string& preferred) {
    std::vector<std::string> candidates;
    if (!preferred.empty()) candidates.push_back(preferred);
    candidates.insert(candidates.end(), std::begin(SYSTEM_FONTS), std::end(SYSTEM_FONTS));
    const std::vector<uint32_t> shown = text_characters(text);
    std::string opens;
    for (const std::string& path : candidates) {
        TTF_Font* font = TTF_OpenFont(path.c_str(), text_grid_size(0));
        if (!font) continue;
        const bool whole = draws_every_character(font, shown);
        TTF_CloseFont(font);
        if (whole) return path;
        if (opens.empty()) opens = path;
    }
    return opens;
}

bool fonts_open() {
    std::lock_guard<std::mutex> hold(fonts_lock);
    fonts = Fonts{};
    if (TTF_Init() != 0) return false;
    fonts.open = true;
    return true;
}

void fonts_close() {
    std::lock_guard<std::mutex> hold(fonts_lock);
    if (!fonts.open) return;
    for (OpenFace& face : fonts.faces) TTF_CloseFont(face.font);
    TTF_Quit();
    fonts = Fonts{};
}

int fonts_add_private(const char* path) {
    std::lock_guard<std::mutex> hold(fonts_lock);
    if (!fonts.open || !path) return 0;
    TTF_Font* font = TTF_OpenFont(path, text_grid_size(0));
    if (!font) return 0;
    const char* family = TTF_FontFaceFamilyName(font);
    fonts.privates.push_back(PrivateFont{path, family ? family : ""});
    TTF_CloseFont(font);
    return 1;
}

int fonts_remove_private(const char* path) {
    std::lock_guard<std::mutex> hold(fonts_lock);
    if (!path) return 0;
    for (auto it = fonts.privates.begin(); it != fonts.privates.end(); ++it)
        if (it->path == path) {
            fonts.privates.erase(it);
            return 1;
        }
    return 0;
}

// A private face of that family, else the last private font added (the
// game adds only the one it means), else a face of the system.
int fonts_create(const KitFontSpec& spec) {
    std::lock_guard<std::mutex> hold(fonts_lock);
    if (!fonts.open) return -1;
    std::vector<std::string> candidates;
    for (const PrivateFont& font : fonts.privates)
        if (strcasecmp(font.family.c_str(), spec.face.c_str()) == 0) candidates.push_back(font.path);
    if (!fonts.privates.empty()) candidates.push_back(fonts.privates.back().path);
    for (const char* path : SYSTEM_FONTS) candidates.push_back(path);
    for (const std::string& path : candidates) {
        TTF_Font* font = open_face(path, text_grid_size(spec.size), spec.italic);
        if (!font) continue;
        fonts.created.push_back(Font{path, text_grid_size(spec.size), spec.italic, font, spec.edge_size > 0 ? 1 : 0});
        return static_cast<int>(fonts.created.size()) - 1;
    }
    return -1;
}

int fonts_text_width(int font, const char* text) {
    std::lock_guard<std::mutex> hold(fonts_lock);
    const Font* chosen = font_of(font);
    if (!chosen || !text || !*text) return 0;
    int width = 0, height = 0;
    if (TTF_SizeUTF8(chosen->font, text, &width, &height) != 0) return 0;
    return width;
}

int fonts_pixel_size(int font, float scale) {
    std::lock_guard<std::mutex> hold(fonts_lock);
    const Font* chosen = font_of(font);
    return chosen ? text_scaled_size(chosen->pixels, scale) : 0;
}

bool fonts_render(int font, int pixels, const std::string& text, TextImage* image) {
    std::lock_guard<std::mutex> hold(fonts_lock);
    const Font* chosen = font_of(font);
    if (!chosen || text.empty()) return false;
    TTF_Font* face = pixels == chosen->pixels ? chosen->font : open_face(chosen->path, pixels, chosen->italic);
    if (!face) return false;
    SDL_Surface* glyphs = TTF_RenderUTF8_Solid(face, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!glyphs) return false;
    // A solid rendering is 8-bit: index 0 is the background.
    const int edge = chosen->edge * std::max((pixels + chosen->pixels / 2) / chosen->pixels, 1);
    std::vector<uint8_t> ink(static_cast<size_t>(glyphs->w) * glyphs->h);
    SDL_LockSurface(glyphs);
    for (int y = 0; y < glyphs->h; ++y)
        std::memcpy(&ink[static_cast<size_t>(y) * glyphs->w],
                    static_cast<const uint8_t*>(glyphs->pixels) + static_cast<ptrdiff_t>(y) * glyphs->pitch,
                    static_cast<size_t>(glyphs->w));
    SDL_UnlockSurface(glyphs);
    edge_text_image(ink, glyphs->w, glyphs->h, edge, image);
    SDL_FreeSurface(glyphs);
    return true;
}
