// SPDX-License-Identifier: GPL-3.0-or-later
// The OpenGL renderer's parts, one file per job, and the one record they
// share:
//   renderer.cpp       set-up, the view, meshes, materials and textures
//   shaders.cpp        the programs and their uniforms
//   still_picture.cpp  the framebuffers, the still picture, reading back
//   text_cache.cpp     text rasterised once and kept as textures
//   draw_list.cpp      a frame's draw list turned into calls and run
// What the backends call is in window_internal.h.
#pragma once

#include "platform/gl.h"

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kit_backend.h"
#include "platform/letterbox.h"
#include "platform/window/window_internal.h"

namespace render {

constexpr GLuint INSTANCE_ROW_LOCATION = 3;
// The stencil's bit for the still picture's own pixels; the run's number
// lies below it.
constexpr GLint STILL_BIT = 0x80;
constexpr GLuint RUN_BITS = 0x7F;

struct Material {
    float diffuse[4];
    float ambient[3];
    float emissive[3];
    float specular[3];
    float power;
    GLuint texture;  // 0: none
    bool translucent;
};

struct Batch {
    GLint first;    // first index
    GLsizei count;  // indices, three a triangle
    int material;   // index into the renderer's materials
    bool translucent;
};

struct Mesh {
    GLuint vao = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    std::vector<Batch> batches;
    bool has_translucent = false;
};

struct Texture {
    GLuint name;
    bool has_alpha;
};

struct CachedText {
    GLuint texture;
    int width, height;                     // texels
    std::list<std::string>::iterator age;  // position in the use order
};

// One model placement, with the run it belongs to.
struct RunEntry {
    float distance2;
    int mesh;
    int item;
    int run;
    bool still;  // kept in the still picture
};

enum class CallKind : uint8_t { Opaque, Translucent, Flat };

struct Call {
    CallKind kind;
    int mesh;         // Opaque, Translucent
    int batch;        // Opaque, Translucent
    int first;        // first instance, or first 2D vertex
    int count;        // instances
    int run;          // Opaque: its run; others: the last run drawn before it
    GLuint texture;   // Flat
    uint32_t colour;  // Flat
    bool still;       // Translucent: a part of the still picture, blended again over what moved
};

struct FlatVertex {
    float x, y, u, v;
};

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name is the compiler's own, in the copy it makes
struct Renderer {
    bool up = false;
    KitDisplaySettings settings;
    KitView view;
    float view_projection[16] = {};

    // The model shader's variants: textured (1) and lit by the point light (2).
    struct ModelProgram {
        GLuint name = 0;
        GLint view_projection, diffuse, ambient, emissive, specular, power, texture, camera, light_position,
            light_direction, light_range, attenuation;
        int material = -1;  // whose colours its uniforms hold now
    } models[4];
    int active_model = -1;  // the variant in use, -1 after another program
    GLuint flat_program = 0;
    GLint flat_screen = -1, flat_texture = -1, flat_colour = -1;

    GLuint instance_buffer = 0;
    size_t instance_capacity = 0;
    GLuint flat_vao = 0, flat_buffer = 0;
    size_t flat_capacity = 0;
    GLuint white_texture = 0;
    // What is bound now, so that unchanged state is not set again.
    GLuint bound_texture = 0;

    std::vector<Mesh> meshes;
    std::vector<Material> materials;  // each distinct one once
    std::unordered_map<std::string, Texture> textures;
    int images = 0;
    std::vector<uint8_t> mip_levels[2];

    std::unordered_map<std::string, CachedText> text_cache;
    std::list<std::string> text_ages;  // most recently used first
    std::string text_key;
    TextImage text_image;

    // Framebuffers at the drawable's size: the multisampled one draws, the
    // single-sampled one keeps the finished frame. Both are the window's own
    // (name 0) when the picture goes straight into the window.
    bool into_window = false;
    int samples = 0;
    int width = 0, height = 0;
    // Where the picture lies in them, and the drawable's pixels per pixel
    // of the game along each axis.
    PictureRect picture = {0, 0, 0, 0};
    float scale_x = 1.0f, scale_y = 1.0f;
    GLuint draw_fbo = 0, draw_colour = 0, draw_depth = 0;  // depth with stencil
    GLuint frame_fbo = 0, frame_colour = 0;
    bool presented = false;
    // The still picture, at the drawable's size, and what it shows: for
    // each still model its mesh, run and placement.
    GLuint still_fbo = 0, still_colour = 0, still_depth = 0;
    bool still_drawn = false;
    std::vector<float> still_shown, still_wanted;

    // Per-frame scratch, kept between frames so drawing allocates nothing
    // once the largest frame has been seen.
    std::vector<KitMatrix> instances;
    std::vector<RunEntry> run;
    std::vector<int> far_first;
    std::vector<Call> calls;           // the opaque models, nearest first
    std::vector<RunEntry> still_run;   // the still models' placements
    std::vector<Call> still_calls;     // their opaque parts, when the still picture is drawn again
    std::vector<Call> still_overlays;  // and their translucent parts
    std::vector<Call> overlays;        // the rest, in the frame's order
    int runs = 0;
    std::vector<FlatVertex> flat_vertices;
};

extern Renderer renderer;
// Whether still models are kept in a picture of their own: off, every
// model is drawn every frame. Outlives the renderer, as it is set before
// kit_init.
extern bool keep_still_models;

// --- renderer.cpp
bool software_renderer();
GLuint upload_rgba(const uint8_t* pixels, int width, int height, bool smooth);

// --- shaders.cpp: every program linked and its uniforms found, or false
// with the reason in *error and nothing left behind.
bool link_programs(std::string* error);
void delete_programs();

// --- still_picture.cpp
void make_framebuffers(int width, int height);
void delete_framebuffers();
void start_picture(GLuint framebuffer, GLint stencil = 0);
void split_still_models(const KitFrame& frame);
void start_from_still_picture();

// --- text_cache.cpp: the texture of a text at a face size, rasterised on
// first use; null when it draws nothing.
const CachedText* cached_text(int font, int pixels, const char* text, size_t length);
void clear_text_cache();

// --- draw_list.cpp
enum class Mode { None, Models, Flat };
void enter_models(Mode* mode);
void add_opaque_calls(const KitFrame& frame, std::vector<RunEntry>& run, std::vector<Call>& calls);
void draw_opaque(const std::vector<Call>& calls, bool stencilled, GLint bits);
void draw_translucent(const Call& call, Mode* mode);
void upload_stream(GLuint buffer, size_t* capacity, const void* data, size_t bytes);

}  // namespace render
