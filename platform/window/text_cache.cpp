// SPDX-License-Identifier: GPL-3.0-or-later
// Text rasterised once per font, face size and string and kept as a
// texture, the least recently drawn let go when the cache is full: a
// frame's text is mostly the last frame's.
#include <string>

#include "platform/window/renderer_internal.h"

namespace render {

constexpr int TEXT_CACHE_CAPACITY = 512;

// Returns null when the text gives no texture. Otherwise the pointer is into the cache itself,
// good only until a later call evicts that entry or the cache is cleared.
const CachedText* cached_text(int font, int pixels, const char* text, size_t length) {
    // Font and size go in as raw fixed-width bytes ahead of the text, so no two combinations share
    // a key.
    renderer.text_key.assign(reinterpret_cast<const char*>(&font), sizeof font);
    renderer.text_key.append(reinterpret_cast<const char*>(&pixels), sizeof pixels);
    renderer.text_key.append(text, length);
    auto found = renderer.text_cache.find(renderer.text_key);
    if (found != renderer.text_cache.end()) {
        // Splicing moves the list node without invalidating its iterator, so the stored age stays
        // right.
        renderer.text_ages.splice(renderer.text_ages.begin(), renderer.text_ages, found->second.age);
        return found->second.texture ? &found->second : nullptr;
    }
    CachedText entry = {0, 0, 0, {}};
    // A failed render is cached too, with texture 0, so the same text is not tried again on every
    // draw.
    if (fonts_render(font, pixels, std::string(text, length), &renderer.text_image)) {
        entry.texture =
            upload_rgba(renderer.text_image.rgba.data(), renderer.text_image.width, renderer.text_image.height, false);
        entry.width = renderer.text_image.width;
        entry.height = renderer.text_image.height;
    }
    // Room is made before the new key joins the list, so the back is an older entry.
    if (static_cast<int>(renderer.text_cache.size()) >= TEXT_CACHE_CAPACITY) {
        auto oldest = renderer.text_cache.find(renderer.text_ages.back());
        // OpenGL may hand a deleted texture's number out again; a remembered binding would then
        // pass for the new texture.
        if (oldest->second.texture == renderer.bound_texture) renderer.bound_texture = 0;
        glDeleteTextures(1, &oldest->second.texture);
        renderer.text_cache.erase(oldest);
        renderer.text_ages.pop_back();
    }
    renderer.text_ages.push_front(renderer.text_key);
    entry.age = renderer.text_ages.begin();
    const CachedText& kept = renderer.text_cache.emplace(renderer.text_key, entry).first->second;
    return kept.texture ? &kept : nullptr;
}

void clear_text_cache() {
    for (auto& entry : renderer.text_cache) glDeleteTextures(1, &entry.second.texture);
    renderer.bound_texture = 0;
    renderer.text_cache.clear();
    renderer.text_ages.clear();
}

}  // namespace render
