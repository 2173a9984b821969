// SPDX-License-Identifier: GPL-3.0-or-later
// The OpenGL renderer: turns a frame's draw list into a picture. This file
// sets it up, keeps the view, and loads the meshes, materials and textures
// the frames draw; renderer_internal.h lists the files that do the rest.
//
// The game's world is left-handed (view +X right, +Y up, +Z into the
// screen). OpenGL's clip space is left-handed too (+Z into the screen), so a
// left-handed view and projection feed it directly, with no mirror: a
// triangle whose front (cross(b - a, c - a)) faces the camera then winds
// clockwise on the screen, hence glFrontFace(GL_CW).
//
// The picture keeps the proportions of the game's own pixels in a drawable
// of any size: it is drawn in the largest such rectangle, centred, the bars
// around it black. Text is rasterised again for the drawable's pixels, so
// a dot of the pixel font stays a whole number of them.
//
// Index of this file:
// [SECTION] The driver
// [SECTION] View and projection
// [SECTION] Meshes, materials and textures
// [SECTION] Set-up and the view
// [SECTION] Loading meshes and images
#include <epoxy/gl.h>

#include <SDL2/SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/maths.h"
#include "platform/mqo.h"
#include "platform/window/renderer_internal.h"

namespace render {

Renderer renderer;

// ---------------------------------------------------------------------------
// [SECTION] The driver
// ---------------------------------------------------------------------------

namespace {

// llvmpipe bins each frame's triangles in some megabytes of memory that it
// frees once the frame is drawn. glibc would hand that memory back to the
// system at once and fault it in again for the next frame, a third of a
// frame's work here; it is kept instead, as the next frame needs it.
void keep_freed_memory() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

}  // namespace

bool software_renderer() {
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!name) return true;
    std::string description = name;
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software"})
        if (description.find(software) != std::string::npos) return true;
    return false;
}

// ---------------------------------------------------------------------------
// [SECTION] View and projection
// ---------------------------------------------------------------------------

namespace {

struct Vec3 {
    float x, y, z;
};
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 normalised(Vec3 a) {
    float length = std::sqrt(dot(a, a));
    return length > 0 ? Vec3{a.x / length, a.y / length, a.z / length} : a;
}
Vec3 vec(KitVector v) { return {v.x, v.y, v.z}; }

// Left-handed look-at and perspective for row vectors (p x V x P), with
// OpenGL's depth range of -w..w.
void update_view_projection() {
    const KitView& v = renderer.view;
    Vec3 eye = vec(v.camera_position);
    Vec3 forward = normalised(sub(vec(v.camera_target), eye));
    Vec3 up = {0, 1, 0};
    if (std::fabs(dot(forward, up)) > 0.9999f) up = {0, 0, 1};
    Vec3 right = normalised(cross(up, forward));
    Vec3 above = cross(forward, right);
    float view[4][4] = {{right.x, above.x, forward.x, 0},
                        {right.y, above.y, forward.y, 0},
                        {right.z, above.z, forward.z, 0},
                        {-dot(right, eye), -dot(above, eye), -dot(forward, eye), 1}};
    float aspect = static_cast<float>(renderer.settings.width) / static_cast<float>(renderer.settings.height);
    float ys = 1.0f / game_tan(v.field_of_view * 0.5f);
    float xs = ys / aspect;
    float n = v.near_clip, f = v.far_clip;
    float projection[4][4] = {
        {xs, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, (f + n) / (f - n), 1}, {0, 0, -2 * f * n / (f - n), 0}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += view[row][k] * projection[k][column];
            renderer.view_projection[row * 4 + column] = sum;
        }
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Meshes, materials and textures
// ---------------------------------------------------------------------------

namespace {

// The point light's share of ambient light: what a surface turned away from
// the light still shows.
constexpr float LIGHT_AMBIENT = 0.33f;

// The next smaller level of a mipmap chain: each texel the mean of the two
// by two it covers; an odd last row or column is left out, as the sizes
// halve downwards.
void halve(const uint8_t* from, int width, int height, std::vector<uint8_t>* to) {
    const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
    to->resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row0 = from + static_cast<size_t>(std::min(2 * y, height - 1)) * width * 4;
        const uint8_t* row1 = from + static_cast<size_t>(std::min(2 * y + 1, height - 1)) * width * 4;
        uint8_t* out = to->data() + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, width - 1) * 4, x1 = std::min(2 * x + 1, width - 1) * 4;
            for (int c = 0; c < 4; ++c)
                out[x * 4 + c] =
                    static_cast<uint8_t>((row0[x0 + c] + row0[x1 + c] + row1[x0 + c] + row1[x1 + c] + 2) / 4);
        }
    }
}

}  // namespace

GLuint upload_rgba(const uint8_t* pixels, int width, int height, bool smooth) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    renderer.bound_texture = name;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (smooth) {
        // The levels are made here: llvmpipe draws each level of
        // glGenerateMipmap, some 14 ms a texture, most of the start-up.
        const uint8_t* level_pixels = pixels;
        for (int level = 1; width > 1 || height > 1; ++level) {
            std::vector<uint8_t>& next = renderer.mip_levels[level % 2];
            halve(level_pixels, width, height, &next);
            width = std::max(width / 2, 1);
            height = std::max(height / 2, 1);
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
            level_pixels = next.data();
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        // Text keeps its dots: no filtering, no wrap-around at the edges.
        // Shrunk into a picture smaller than the game's pixels it is
        // blended instead, or whole rows of dots would drop out.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return name;
}

namespace {

// Images are uploaded top row first, so a v of 0 is the image's top row, as
// the model files' uv coordinates expect.
bool load_texture(const std::string& path, Texture* texture) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return false;
    std::vector<uint8_t> pixels(static_cast<size_t>(rgba->w) * rgba->h * 4);
    texture->has_alpha = false;
    for (int y = 0; y < rgba->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
        std::memcpy(&pixels[static_cast<size_t>(y) * rgba->w * 4], row, static_cast<size_t>(rgba->w) * 4);
        for (int x = 0; x < rgba->w; ++x)
            if (row[x * 4 + 3] != 255) texture->has_alpha = true;
    }
    texture->name = upload_rgba(pixels.data(), rgba->w, rgba->h, true);
    SDL_FreeSurface(rgba);
    return true;
}

const Texture* texture_for(const std::string& path) {
    auto found = renderer.textures.find(path);
    if (found != renderer.textures.end()) return found->second.name ? &found->second : nullptr;
    Texture texture = {0, false};
    load_texture(path, &texture);  // a missing image is remembered as none
    const Texture& kept = renderer.textures.emplace(path, texture).first->second;
    return kept.name ? &kept : nullptr;
}

bool same_material(const Material& a, const Material& b) {
    return std::equal(a.diffuse, a.diffuse + 4, b.diffuse) && std::equal(a.ambient, a.ambient + 3, b.ambient) &&
           std::equal(a.emissive, a.emissive + 3, b.emissive) && std::equal(a.specular, a.specular + 3, b.specular) &&
           a.power == b.power && a.texture == b.texture && a.translucent == b.translucent;
}

// Meshes share their materials, so that neighbouring draws with the same
// one set it once.
int material_index(const Material& material) {
    for (size_t i = 0; i < renderer.materials.size(); ++i)
        if (same_material(renderer.materials[i], material)) return static_cast<int>(i);
    renderer.materials.push_back(material);
    return static_cast<int>(renderer.materials.size()) - 1;
}

Material material_of(const MqoModel& model, int index) {
    MqoMaterial source;  // faces without a material take the defaults
    if (index >= 0 && index < static_cast<int>(model.materials.size())) source = model.materials[index];
    const float* c = source.colour;
    Material m = {};
    for (int i = 0; i < 3; ++i) {
        m.diffuse[i] = source.diffuse * c[i];
        m.ambient[i] = source.ambient * c[i] * LIGHT_AMBIENT;
        m.emissive[i] = source.emissive * c[i];
        // Highlights take the material's colour, so gold shines golden.
        m.specular[i] = source.specular * c[i];
    }
    m.diffuse[3] = c[3];
    m.power = source.power;
    const Texture* texture = source.texture.empty() ? nullptr : texture_for(source.texture);
    m.texture = texture ? texture->name : 0;
    m.translucent = c[3] < 1.0f || (texture && texture->has_alpha);
    return m;
}

// A batch's triangles as indices into the mesh's vertices, each distinct
// vertex stored once: the renderer shades a vertex once however many
// triangles share it, a third of the work on a coin's rim.
void add_indexed(const std::vector<MqoVertex>& triangles, std::vector<MqoVertex>* vertices,
                 std::vector<GLuint>* indices) {
    struct Key {
        const MqoVertex* vertex;
        // Bitwise equal is what the hash over the bytes says: a -0 and a +0
        // stay two vertices, which costs nothing.
        bool operator==(const Key& other) const {
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
            return std::memcmp(vertex, other.vertex, sizeof(MqoVertex)) == 0;
        }
    };
    struct Hash {
        size_t operator()(const Key& key) const {
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(key.vertex);
            size_t hash = 14695981039346656037ull;
            for (size_t i = 0; i < sizeof(MqoVertex); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
            return hash;
        }
    };
    std::unordered_map<Key, GLuint, Hash> seen;
    for (const MqoVertex& vertex : triangles) {
        auto found = seen.emplace(Key{&vertex}, static_cast<GLuint>(vertices->size()));
        if (found.second) vertices->push_back(vertex);
        indices->push_back(found.first->second);
    }
}

}  // namespace

}  // namespace render

using namespace render;

// ---------------------------------------------------------------------------

bool renderer_init(const KitDisplaySettings& settings, std::string* error) {
    renderer = Renderer{};
    renderer.settings = settings;
    if (renderer.settings.width <= 0 || renderer.settings.height <= 0) {
        *error = "the graphics mode has no size";
        return false;
    }
    if (!link_programs(error)) return false;
    glUseProgram(renderer.flat_program);
    glUniform1i(renderer.flat_texture, 0);
    glUniform2f(renderer.flat_screen, static_cast<float>(renderer.settings.width),
                static_cast<float>(renderer.settings.height));
    for (Renderer::ModelProgram& program : renderer.models) {
        glUseProgram(program.name);
        glUniform1i(program.texture, 0);
    }

    glGenBuffers(1, &renderer.instance_buffer);
    glGenVertexArrays(1, &renderer.flat_vao);
    glGenBuffers(1, &renderer.flat_buffer);
    glBindVertexArray(renderer.flat_vao);
    glBindBuffer(GL_ARRAY_BUFFER, renderer.flat_buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(FlatVertex), reinterpret_cast<const void*>(8));
    glBindVertexArray(0);
    const uint8_t white[4] = {255, 255, 255, 255};
    renderer.white_texture = upload_rgba(white, 1, 1, false);

    // Smooth edges where the hardware makes them cheap. A software
    // renderer shades and stores every sample itself: 4x multisampling
    // costs it three to four times the frame, more than the game's frame
    // period holds at a full field.
    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    const bool software = software_renderer();
    renderer.samples = max_samples >= 4 && !software ? 4 : 0;
    if (software) keep_freed_memory();

    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LESS);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glActiveTexture(GL_TEXTURE0);
    update_view_projection();
    if (glGetError() != GL_NO_ERROR) {
        *error = "OpenGL refused the renderer's set-up";
        renderer_shutdown();
        return false;
    }
    renderer.up = true;
    return true;
}

void renderer_shutdown() {
    clear_text_cache();
    for (Mesh& mesh : renderer.meshes) {
        glDeleteVertexArrays(1, &mesh.vao);
        glDeleteBuffers(1, &mesh.vertices);
        glDeleteBuffers(1, &mesh.indices);
    }
    for (auto& texture : renderer.textures) glDeleteTextures(1, &texture.second.name);
    delete_framebuffers();
    glDeleteBuffers(1, &renderer.instance_buffer);
    glDeleteBuffers(1, &renderer.flat_buffer);
    glDeleteVertexArrays(1, &renderer.flat_vao);
    glDeleteTextures(1, &renderer.white_texture);
    delete_programs();
    renderer = Renderer{};
}

void renderer_set_view(const KitView& view) {
    if (!renderer.up) return;
    renderer.view = view;
    renderer.still_drawn = false;
    update_view_projection();
    // Without a point light the light comes from the camera, along the view.
    Vec3 towards_camera = normalised(sub(vec(view.camera_position), vec(view.camera_target)));
    for (const Renderer::ModelProgram& program : renderer.models) {
        glUseProgram(program.name);
        glUniformMatrix4fv(program.view_projection, 1, GL_FALSE, renderer.view_projection);
        glUniform3f(program.camera, view.camera_position.x, view.camera_position.y, view.camera_position.z);
        glUniform3f(program.light_position, view.light_position.x, view.light_position.y, view.light_position.z);
        glUniform3f(program.light_direction, towards_camera.x, towards_camera.y, towards_camera.z);
        glUniform1f(program.light_range, view.light_range);
        glUniform3fv(program.attenuation, 1, view.light_attenuation);
    }
    renderer.active_model = -1;
}

// ---------------------------------------------------------------------------
// [SECTION] Loading meshes and images
// ---------------------------------------------------------------------------

int renderer_load_mesh(const char* path) {
    if (!renderer.up || !path) return -1;
    MqoModel model;
    std::string error;
    if (!load_mqo(path, &model, &error)) return -1;
    Mesh mesh;
    std::vector<MqoVertex> vertices;
    std::vector<GLuint> indices;
    for (const MqoBatch& source : model.batches) {
        if (source.vertices.empty()) continue;
        Material material = material_of(model, source.material);
        Batch batch = {static_cast<GLint>(indices.size()), static_cast<GLsizei>(source.vertices.size()),
                       material_index(material), material.translucent};
        add_indexed(source.vertices, &vertices, &indices);
        if (batch.translucent) mesh.has_translucent = true;
        mesh.batches.push_back(batch);
    }
    glGenVertexArrays(1, &mesh.vao);
    glGenBuffers(1, &mesh.vertices);
    glGenBuffers(1, &mesh.indices);
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MqoVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MqoVertex),
                          reinterpret_cast<const void*>(offsetof(MqoVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MqoVertex),
                          reinterpret_cast<const void*>(offsetof(MqoVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MqoVertex),
                          reinterpret_cast<const void*>(offsetof(MqoVertex, uv)));
    glBindBuffer(GL_ARRAY_BUFFER, renderer.instance_buffer);
    for (GLuint row = 0; row < 4; ++row) {
        glEnableVertexAttribArray(INSTANCE_ROW_LOCATION + row);
        glVertexAttribDivisor(INSTANCE_ROW_LOCATION + row, 1);
    }
    glBindVertexArray(0);
    renderer.meshes.push_back(std::move(mesh));
    return static_cast<int>(renderer.meshes.size()) - 1;
}

// The game loads its background image but nothing draws images: a file
// is only checked to be a picture SDL_image reads, not decoded.
int renderer_load_image(const char* path) {
    if (!renderer.up || !path) return -1;
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (!file) return -1;
    bool picture =
        IMG_isPNG(file) || IMG_isJPG(file) || IMG_isBMP(file) || IMG_isGIF(file) || IMG_isTIF(file) || IMG_isWEBP(file);
    SDL_RWclose(file);
    return picture ? renderer.images++ : -1;
}
