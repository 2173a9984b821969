// SPDX-License-Identifier: GPL-3.0-or-later
// The OpenGL renderer: turns a frame's draw list into a picture.
//
// Where the picture is drawn depends on the driver. A software renderer
// (llvmpipe) in a window draws straight into the window's back buffer: its
// swap copies that into the window and leaves it readable, so no copy of
// the frame is made. Otherwise the picture is drawn in the renderer's own
// framebuffers, multisampled on hardware and resolved into the one that
// keeps the finished frame; the window copies that one to its own, and the
// off-screen backend and the tests read it back.
//
// The game's world is left-handed (view +X right, +Y up, +Z into the
// screen). OpenGL's clip space is left-handed too (+Z into the screen), so a
// left-handed view and projection feed it directly, with no mirror: a
// triangle whose front (cross(b - a, c - a)) faces the camera then winds
// clockwise on the screen, hence glFrontFace(GL_CW).
//
// llvmpipe is limited by shading pixels, so the opaque models of the frame
// are drawn nearest first, whatever the order the game drew them in, and
// the depth test throws hidden pixels away before they are shaded: the big
// cabinet surfaces, drawn first by the game, are shaded only where no coin
// covers them. But llvmpipe also copies its whole drawing state, some tens
// of kilobytes, into the frame at every change of material or texture: the
// nearest-first order is taken in slices, and each slice is drawn one
// material after another, every placement of a mesh in it in one
// instanced call.
//
// What the game drew between its models (the announcement between the
// cabinet and the coins; translucent glass) must still lie under the
// models it drew later. The stencil keeps, for every pixel, which run of
// models (consecutive model items, numbered from 1) its nearest opaque
// surface came from, 0 where none; an item drawn after run k then shows
// only where that number is k or less, which is exactly where no later
// model would have covered it.
//
// The camera and the light never move, so the still models (the cabinet's
// walls, floor and nails, kit_set_model_still) look the same in every frame:
// their colour, depth and stencil are drawn once into a picture of their
// own, and each frame starts as a copy of it, only what moves drawn anew.
// The picture is drawn again when the drawable's size, the view or the
// still models drawn change. Their translucent parts (the glass) are in it
// too, blended over what lies behind them; where a moving model is drawn
// behind the glass, the glass is blended again over it. The stencil's top
// bit tells those pixels apart: set where the still picture's own surface
// (or nothing) is nearest, clear where a moving model has drawn.
//
// The picture keeps the proportions of the game's own pixels in a drawable
// of any size: it is drawn in the largest such rectangle, centred, the bars
// around it black. Text is rasterised again for the drawable's pixels, so
// a dot of the pixel font stays a whole number of them.
//
// Index of this file:
// [SECTION] Shaders
// [SECTION] Types and state
// [SECTION] Programs and the driver
// [SECTION] View and projection
// [SECTION] Framebuffers
// [SECTION] Meshes, materials and textures
// [SECTION] Text cache
// [SECTION] Building a frame's calls
// [SECTION] Executing the calls
// [SECTION] Set-up and the view
// [SECTION] Loading meshes and images
// [SECTION] Drawing and reading back a frame
#include <epoxy/gl.h>

#include <SDL2/SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <unordered_map>

#include "platform/letterbox.h"
#include "platform/mqo.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_internal.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Shaders
// ---------------------------------------------------------------------------

const char* const MODEL_VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_row0;
layout(location = 4) in vec4 a_row1;
layout(location = 5) in vec4 a_row2;
layout(location = 6) in vec4 a_row3;
uniform mat4 u_view_projection;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
void main() {
    // The rows of the game's row-vector matrix are the columns here, so
    // world * p is the game's p x M.
    mat4 world = mat4(a_row0, a_row1, a_row2, a_row3);
    vec4 position = world * vec4(a_position, 1.0);
    // The cofactor matrix carries normals through any placement, scaled or
    // not, exactly as the placed triangle's own cross product would.
    mat3 m = mat3(world);
    v_normal = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1])) * a_normal;
    v_world = position.xyz;
    v_uv = a_uv;
    gl_Position = u_view_projection * position;
}
)";

// Compiled once per kind of surface (textured or not, lit by the point
// light or along the view), with TEXTURED and POINT_LIGHT defined or not:
// llvmpipe runs both sides of a branch on a uniform for every pixel, so the
// choice is made before the shader is compiled.
const char* const MODEL_FRAGMENT_SHADER = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
uniform vec4 u_diffuse;
uniform vec3 u_ambient;
uniform vec3 u_emissive;
uniform vec3 u_specular;
uniform float u_power;
uniform sampler2D u_texture;
uniform vec3 u_camera;
uniform vec3 u_light_position;
uniform vec3 u_light_direction;
uniform float u_light_range;
uniform vec3 u_attenuation;
out vec4 o_colour;
void main() {
#ifdef TEXTURED
    vec4 texel = texture(u_texture, v_uv);
#else
    vec4 texel = vec4(1.0);
#endif
    vec3 n = normalize(v_normal);
#ifdef POINT_LIGHT
    vec3 to_light = u_light_position - v_world;
    float d = length(to_light);
    vec3 l = to_light / max(d, 1e-6);
    float falloff = u_attenuation.x + (u_attenuation.y + u_attenuation.z * d) * d;
    float strength = d <= u_light_range ? 1.0 / max(falloff, 1e-6) : 0.0;
#else
    vec3 l = u_light_direction;
    float strength = 1.0;
#endif
    float lambert = max(dot(n, l), 0.0);
    vec3 h = normalize(l + normalize(u_camera - v_world));
    float highlight = lambert > 0.0 ? pow(max(dot(n, h), 0.0), u_power) : 0.0;
    vec3 lit = u_emissive + strength * (u_ambient + u_diffuse.rgb * lambert);
    o_colour = vec4(lit * texel.rgb + strength * highlight * u_specular, u_diffuse.a * texel.a);
}
)";

const char* const FLAT_VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
uniform vec2 u_screen;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
    gl_Position = vec4(a_position.x * 2.0 / u_screen.x - 1.0, 1.0 - a_position.y * 2.0 / u_screen.y, 0.0, 1.0);
}
)";

const char* const FLAT_FRAGMENT_SHADER = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_texture;
uniform vec3 u_colour;
out vec4 o_colour;
void main() {
    vec4 texel = texture(u_texture, v_uv);
    o_colour = vec4(texel.rgb * u_colour, texel.a);
}
)";

// ---------------------------------------------------------------------------
// [SECTION] Types and state
// ---------------------------------------------------------------------------

// The point light's share of ambient light: what a surface turned away from
// the light still shows.
constexpr float LIGHT_AMBIENT = 0.33f;
constexpr int TEXT_CACHE_CAPACITY = 512;
constexpr GLuint INSTANCE_ROW_LOCATION = 3;
// Placements in a slice of the nearest-first order: small enough that a
// slice lies at about one depth, large enough that a full field changes
// material a few hundred times a frame, not thousands.
constexpr size_t SLICE_PLACEMENTS = 48;
constexpr size_t MOST_SLICES = 8;
// The stencil's bit for the still picture's own pixels; the run's number
// lies below it.
constexpr GLint STILL_BIT = 0x80;
constexpr GLuint RUN_BITS = 0x7F;

// Whether still models are kept in a picture of their own: off, every
// model is drawn every frame.
bool keep_still_models = true;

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
    int material;  // index into the renderer's materials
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
    int width, height;  // texels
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
    int mesh;      // Opaque, Translucent
    int batch;     // Opaque, Translucent
    int first;     // first instance, or first 2D vertex
    int count;     // instances
    int run;       // Opaque: its run; others: the last run drawn before it
    GLuint texture;  // Flat
    uint32_t colour;  // Flat
    bool still;  // Translucent: a part of the still picture, blended again over what moved
};

struct FlatVertex {
    float x, y, u, v;
};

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
    std::vector<int> mesh_rank, mesh_stamp, rank_mesh, rank_start, rank_next;
    int run_stamp = 0;
    std::vector<Call> calls;     // the opaque models, nearest first
    std::vector<RunEntry> still_run;  // the still models' placements
    std::vector<Call> still_calls;    // their opaque parts, when the still picture is drawn again
    std::vector<Call> still_overlays; // and their translucent parts
    std::vector<Call> overlays;  // the rest, in the frame's order
    int runs = 0;
    std::vector<FlatVertex> flat_vertices;
};

Renderer renderer;

// ---------------------------------------------------------------------------
// [SECTION] Programs and the driver
// ---------------------------------------------------------------------------

GLuint compile(GLenum type, const char* source, std::string* error) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        for (char* c = log; *c; ++c)
            if (*c == '\n') *c = ' ';
        *error = std::string("a shader does not compile: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint link(const char* vertex_source, const char* fragment_source, std::string* error) {
    GLuint vertex = compile(GL_VERTEX_SHADER, vertex_source, error);
    if (!vertex) return 0;
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragment_source, error);
    if (!fragment) {
        glDeleteShader(vertex);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        *error = "the shaders do not link";
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void delete_model_programs() {
    for (Renderer::ModelProgram& program : renderer.models) {
        glDeleteProgram(program.name);
        program = Renderer::ModelProgram{};
    }
}

const struct {
    GLint Renderer::ModelProgram::*location;
    const char* name;
} MODEL_UNIFORMS[] = {
    {&Renderer::ModelProgram::view_projection, "u_view_projection"},
    {&Renderer::ModelProgram::diffuse, "u_diffuse"},
    {&Renderer::ModelProgram::ambient, "u_ambient"},
    {&Renderer::ModelProgram::emissive, "u_emissive"},
    {&Renderer::ModelProgram::specular, "u_specular"},
    {&Renderer::ModelProgram::power, "u_power"},
    {&Renderer::ModelProgram::texture, "u_texture"},
    {&Renderer::ModelProgram::camera, "u_camera"},
    {&Renderer::ModelProgram::light_position, "u_light_position"},
    {&Renderer::ModelProgram::light_direction, "u_light_direction"},
    {&Renderer::ModelProgram::light_range, "u_light_range"},
    {&Renderer::ModelProgram::attenuation, "u_attenuation"},
};

bool link_model_programs(std::string* error) {
    for (int variant = 0; variant < 4; ++variant) {
        std::string fragment = std::string("#version 330 core\n") + (variant & 1 ? "#define TEXTURED\n" : "") +
                               (variant & 2 ? "#define POINT_LIGHT\n" : "") + MODEL_FRAGMENT_SHADER;
        Renderer::ModelProgram& program = renderer.models[variant];
        const GLuint p = program.name = link(MODEL_VERTEX_SHADER, fragment.c_str(), error);
        if (!p) {
            delete_model_programs();
            return false;
        }
        for (const auto& uniform : MODEL_UNIFORMS) program.*uniform.location = glGetUniformLocation(p, uniform.name);
    }
    return true;
}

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
    float ys = 1.0f / std::tan(v.field_of_view * 0.5f);
    float xs = ys / aspect;
    float n = v.near_clip, f = v.far_clip;
    float projection[4][4] = {{xs, 0, 0, 0},
                              {0, ys, 0, 0},
                              {0, 0, (f + n) / (f - n), 1},
                              {0, 0, -2 * f * n / (f - n), 0}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += view[row][k] * projection[k][column];
            renderer.view_projection[row * 4 + column] = sum;
        }
}

// ---------------------------------------------------------------------------
// [SECTION] Framebuffers
// ---------------------------------------------------------------------------

void delete_framebuffers() {
    glDeleteFramebuffers(1, &renderer.draw_fbo);
    glDeleteRenderbuffers(1, &renderer.draw_colour);
    glDeleteRenderbuffers(1, &renderer.draw_depth);
    glDeleteFramebuffers(1, &renderer.frame_fbo);
    glDeleteRenderbuffers(1, &renderer.frame_colour);
    glDeleteFramebuffers(1, &renderer.still_fbo);
    glDeleteRenderbuffers(1, &renderer.still_colour);
    glDeleteRenderbuffers(1, &renderer.still_depth);
    renderer.draw_fbo = renderer.draw_colour = renderer.draw_depth = renderer.frame_fbo = renderer.frame_colour = 0;
    renderer.still_fbo = renderer.still_colour = renderer.still_depth = 0;
    renderer.still_drawn = false;
    renderer.width = renderer.height = 0;
    renderer.presented = false;
}

void make_framebuffers(int width, int height) {
    delete_framebuffers();
    renderer.width = width;
    renderer.height = height;
    renderer.picture = picture_rect(renderer.settings.width, renderer.settings.height, width, height);
    renderer.scale_x = static_cast<float>(renderer.picture.width) / static_cast<float>(renderer.settings.width);
    renderer.scale_y = static_cast<float>(renderer.picture.height) / static_cast<float>(renderer.settings.height);
    if (renderer.into_window) return;
    glGenFramebuffers(1, &renderer.frame_fbo);
    glGenRenderbuffers(1, &renderer.frame_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, renderer.frame_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, renderer.frame_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderer.frame_colour);

    glGenFramebuffers(1, &renderer.draw_fbo);
    glGenRenderbuffers(1, &renderer.draw_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, renderer.draw_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, renderer.samples, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, renderer.draw_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderer.draw_depth);
    if (renderer.samples > 0) {
        glGenRenderbuffers(1, &renderer.draw_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, renderer.draw_colour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, renderer.samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderer.draw_colour);
    } else {
        // Without multisampling the frame is drawn where it is kept.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderer.frame_colour);
    }
}

// Made with the first frame that has still models, at the drawable's size
// and with its samples, so that the frame copies it whole.
void make_still_framebuffer() {
    glGenFramebuffers(1, &renderer.still_fbo);
    glGenRenderbuffers(1, &renderer.still_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, renderer.still_colour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, renderer.samples, GL_RGBA8, renderer.width, renderer.height);
    glGenRenderbuffers(1, &renderer.still_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, renderer.still_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, renderer.samples, GL_DEPTH24_STENCIL8, renderer.width,
                                     renderer.height);
    glBindFramebuffer(GL_FRAMEBUFFER, renderer.still_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderer.still_colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderer.still_depth);
}

// The drawing covers only the picture's rectangle, not the bars around it.
void use_picture_viewport() {
    const PictureRect& picture = renderer.picture;
    // OpenGL counts rows from the bottom.
    glViewport(picture.x, renderer.height - picture.y - picture.height, picture.width, picture.height);
}

// The back buffer starts black every frame, its depth far and its stencil
// 0; alpha stays 1 so that a read-back frame is opaque. The clear covers the
// bars too.
void start_picture(GLuint framebuffer = renderer.draw_fbo, GLint stencil = 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    use_picture_viewport();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClearStencil(stencil);
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

// ---------------------------------------------------------------------------
// [SECTION] Meshes, materials and textures
// ---------------------------------------------------------------------------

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
                out[x * 4 + c] = static_cast<uint8_t>((row0[x0 + c] + row0[x1 + c] + row1[x0 + c] + row1[x1 + c] + 2) / 4);
        }
    }
}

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
        const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        std::memcpy(&pixels[static_cast<size_t>(y) * rgba->w * 4], row, rgba->w * 4);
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
        bool operator==(const Key& other) const {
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

// ---------------------------------------------------------------------------
// [SECTION] Text cache
// ---------------------------------------------------------------------------

const CachedText* cached_text(int font, int pixels, const char* text, size_t length) {
    renderer.text_key.assign(reinterpret_cast<const char*>(&font), sizeof font);
    renderer.text_key.append(reinterpret_cast<const char*>(&pixels), sizeof pixels);
    renderer.text_key.append(text, length);
    auto found = renderer.text_cache.find(renderer.text_key);
    if (found != renderer.text_cache.end()) {
        renderer.text_ages.splice(renderer.text_ages.begin(), renderer.text_ages, found->second.age);
        return found->second.texture ? &found->second : nullptr;
    }
    CachedText entry = {0, 0, 0, {}};
    if (fonts_render(font, pixels, std::string(text, length), &renderer.text_image)) {
        entry.texture = upload_rgba(renderer.text_image.rgba.data(), renderer.text_image.width,
                                    renderer.text_image.height, false);
        entry.width = renderer.text_image.width;
        entry.height = renderer.text_image.height;
    }
    if (static_cast<int>(renderer.text_cache.size()) >= TEXT_CACHE_CAPACITY) {
        auto oldest = renderer.text_cache.find(renderer.text_ages.back());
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

// ---------------------------------------------------------------------------
// [SECTION] Building a frame's calls
// ---------------------------------------------------------------------------

void add_flat_quad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                   GLuint texture, uint32_t colour, int run) {
    Call call = {};
    call.kind = CallKind::Flat;
    call.run = run;
    call.first = static_cast<int>(renderer.flat_vertices.size());
    call.texture = texture;
    call.colour = colour;
    // Two triangles: 0 1 2 and 0 2 3, corners in order around the quad.
    FlatVertex corners[4] = {{x0, y0, 0, 0}, {x1, y1, 1, 0}, {x2, y2, 1, 1}, {x3, y3, 0, 1}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order) renderer.flat_vertices.push_back(corners[i]);
    renderer.overlays.push_back(call);
}

// Text in a picture drawn larger than the game's pixels is rasterised for
// the drawable and laid texel on pixel from a whole pixel: every dot stays
// sharp, at the cost of text a little larger or smaller than the picture's
// scale would make it. In a smaller picture it is shrunk from its own size.
void add_text(const KitFrame& frame, const KitDrawItem& item, int run) {
    const float scale_x = std::max(renderer.scale_x, 1.0f), scale_y = std::max(renderer.scale_y, 1.0f);
    const int pixels = fonts_pixel_size(item.resource, scale_y);
    const CachedText* text =
        cached_text(item.resource, pixels, frame.text.data() + item.text_offset, item.text_length);
    if (!text) return;
    const float x = std::round(item.x1 * scale_x) / scale_x, y = std::round(item.y1 * scale_y) / scale_y;
    const float width = text->width / scale_x, height = text->height / scale_y;
    add_flat_quad(x, y, x + width, y, x + width, y + height, x, y + height, text->texture, item.colour, run);
}

// A line of the given thickness is a rectangle around the segment joining
// the two pixels' centres.
void add_line(const KitDrawItem& item, int run) {
    float ax = item.x1 + 0.5f, ay = item.y1 + 0.5f, bx = item.x2 + 0.5f, by = item.y2 + 0.5f;
    float half = std::max(item.thickness, 1) * 0.5f;
    float dx = bx - ax, dy = by - ay;
    float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) {
        dx = 1;
        dy = 0;
        ax -= half;
        bx += half;
    } else {
        dx /= length;
        dy /= length;
    }
    float nx = -dy * half, ny = dx * half;
    add_flat_quad(ax + nx, ay + ny, bx + nx, by + ny, bx - nx, by - ny, ax - nx, ay - ny,
                  renderer.white_texture, item.colour, run);
}

// Gives every placement of renderer.run its slot in the instance buffer:
// the meshes take their turn by their first placement in renderer.run, each
// mesh's placements stay in renderer.run's order within its block. The
// blocks' first slots are left in renderer.rank_start.
void assign_instance_slots(const KitFrame& frame) {
    ++renderer.run_stamp;
    renderer.rank_mesh.clear();
    renderer.rank_start.clear();
    for (RunEntry& entry : renderer.run) {
        if (renderer.mesh_stamp[entry.mesh] != renderer.run_stamp) {
            renderer.mesh_stamp[entry.mesh] = renderer.run_stamp;
            renderer.mesh_rank[entry.mesh] = static_cast<int>(renderer.rank_mesh.size());
            renderer.rank_mesh.push_back(entry.mesh);
            renderer.rank_start.push_back(0);
        }
        ++renderer.rank_start[renderer.mesh_rank[entry.mesh]];
    }
    int offset = static_cast<int>(renderer.instances.size());
    for (int& start : renderer.rank_start) {
        int count = start;
        start = offset;
        offset += count;
    }
    renderer.instances.resize(offset);
    renderer.rank_next.assign(renderer.rank_start.begin(), renderer.rank_start.end());
    for (const RunEntry& entry : renderer.run)
        renderer.instances[renderer.rank_next[renderer.mesh_rank[entry.mesh]]++] = frame.items[entry.item].matrix;
}

// The placements of a mesh block: from its first slot to the next block's.
int block_count(size_t rank) {
    int next = rank + 1 < renderer.rank_start.size() ? renderer.rank_start[rank + 1]
                                                      : static_cast<int>(renderer.instances.size());
    return next - renderer.rank_start[rank];
}

bool drawable(const KitDrawItem& item) {
    return item.kind == KitDrawKind::Model && item.resource >= 0 &&
           item.resource < static_cast<int>(renderer.meshes.size());
}

void add_placement(const KitDrawItem& item, int index, int run) {
    const KitVector eye = renderer.view.camera_position;
    float dx = item.matrix.m[3][0] - eye.x, dy = item.matrix.m[3][1] - eye.y, dz = item.matrix.m[3][2] - eye.z;
    renderer.run.push_back(
        RunEntry{dx * dx + dy * dy + dz * dz, item.resource, index, run, item.still && keep_still_models});
}

bool nearer_first(const RunEntry& a, const RunEntry& b) {
    return a.distance2 < b.distance2 || (a.distance2 == b.distance2 && a.item < b.item);
}

// The frame's models nearest first, for the plain draw.
void collect_models(const KitFrame& frame) {
    renderer.run.clear();
    for (size_t i = 0; i < frame.items.size(); ++i)
        if (drawable(frame.items[i])) add_placement(frame.items[i], static_cast<int>(i), 0);
    std::sort(renderer.run.begin(), renderer.run.end(), nearer_first);
}

// The translucent parts of the run whose placements start at
// renderer.run[begin], farthest first, each blended over what lies behind it.
void add_translucent_parts(const KitFrame& frame, size_t begin, int run) {
    renderer.far_first.clear();
    for (size_t i = begin; i < renderer.run.size(); ++i)
        if (renderer.meshes[renderer.run[i].mesh].has_translucent) renderer.far_first.push_back(static_cast<int>(i));
    std::stable_sort(renderer.far_first.begin(), renderer.far_first.end(),
                     [](int a, int b) { return renderer.run[a].distance2 > renderer.run[b].distance2; });
    for (int i : renderer.far_first) {
        const RunEntry& entry = renderer.run[i];
        int slot = static_cast<int>(renderer.instances.size());
        renderer.instances.push_back(frame.items[entry.item].matrix);
        const Mesh& mesh = renderer.meshes[entry.mesh];
        for (size_t b = 0; b < mesh.batches.size(); ++b)
            if (mesh.batches[b].translucent)
                renderer.overlays.push_back(
                    Call{CallKind::Translucent, entry.mesh, static_cast<int>(b), slot, 1, run, 0, 0, entry.still});
    }
}

// The opaque placements nearest first, slice by slice; within a slice by
// run, then material, then mesh.
void add_opaque_calls(const KitFrame& frame, std::vector<RunEntry>& run, std::vector<Call>& calls) {
    std::sort(run.begin(), run.end(), nearer_first);
    const size_t count = run.size();
    const size_t slice = std::max(SLICE_PLACEMENTS, (count + MOST_SLICES - 1) / MOST_SLICES);
    for (size_t begin = 0; begin < count; begin += slice) {
        const auto first = run.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto last = run.begin() + static_cast<std::ptrdiff_t>(std::min(count, begin + slice));
        // Each mesh's placements together, still nearest first among them.
        std::stable_sort(first, last, [](const RunEntry& a, const RunEntry& b) {
            return a.run < b.run || (a.run == b.run && a.mesh < b.mesh);
        });
        const size_t calls_before = calls.size();
        for (auto entry = first; entry != last;) {
            auto end = entry;
            const int slot = static_cast<int>(renderer.instances.size());
            for (; end != last && end->mesh == entry->mesh && end->run == entry->run; ++end)
                renderer.instances.push_back(frame.items[end->item].matrix);
            const Mesh& mesh = renderer.meshes[entry->mesh];
            for (size_t b = 0; b < mesh.batches.size(); ++b)
                if (!mesh.batches[b].translucent)
                    calls.push_back(Call{CallKind::Opaque, entry->mesh, static_cast<int>(b), slot,
                                         static_cast<int>(end - entry), entry->run, 0, 0, false});
            entry = end;
        }
        std::stable_sort(calls.begin() + static_cast<std::ptrdiff_t>(calls_before), calls.end(),
                         [](const Call& a, const Call& b) {
                             return a.run < b.run ||
                                    (a.run == b.run && renderer.meshes[a.mesh].batches[a.batch].material <
                                                           renderer.meshes[b.mesh].batches[b.batch].material);
                         });
    }
}

// Takes the still models out of the frame's run; when they are not what
// the still picture shows, their calls to draw it again.
void split_still_models(const KitFrame& frame) {
    renderer.still_calls.clear();
    renderer.still_overlays.clear();
    const auto moving_end = std::stable_partition(renderer.run.begin(), renderer.run.end(),
                                                  [](const RunEntry& entry) { return !entry.still; });
    renderer.still_run.assign(moving_end, renderer.run.end());
    renderer.run.erase(moving_end, renderer.run.end());
    renderer.still_wanted.clear();
    for (const RunEntry& entry : renderer.still_run) {
        renderer.still_wanted.push_back(static_cast<float>(entry.mesh));
        renderer.still_wanted.push_back(static_cast<float>(entry.run));
        const KitMatrix& matrix = frame.items[entry.item].matrix;
        renderer.still_wanted.insert(renderer.still_wanted.end(), &matrix.m[0][0], &matrix.m[0][0] + 16);
    }
    if (renderer.still_drawn && renderer.still_wanted == renderer.still_shown) return;
    add_opaque_calls(frame, renderer.still_run, renderer.still_calls);
    for (const Call& call : renderer.overlays)
        if (call.kind == CallKind::Translucent && call.still) renderer.still_overlays.push_back(call);
}

void build_calls(const KitFrame& frame) {
    renderer.calls.clear();
    renderer.overlays.clear();
    renderer.instances.clear();
    renderer.flat_vertices.clear();
    renderer.run.clear();
    int runs = 0;
    bool in_run = false;
    size_t run_begin = 0;
    for (size_t i = 0; i < frame.items.size(); ++i) {
        const KitDrawItem& item = frame.items[i];
        if (item.kind == KitDrawKind::Model) {
            if (!in_run) {
                in_run = true;
                ++runs;
                run_begin = renderer.run.size();
            }
            if (drawable(item)) add_placement(item, static_cast<int>(i), runs);
            continue;
        }
        if (in_run) add_translucent_parts(frame, run_begin, runs);
        in_run = false;
        if (item.kind == KitDrawKind::Text) add_text(frame, item, runs);
        if (item.kind == KitDrawKind::Line) add_line(item, runs);
    }
    if (in_run) add_translucent_parts(frame, run_begin, runs);
    split_still_models(frame);
    add_opaque_calls(frame, renderer.run, renderer.calls);
    renderer.runs = runs;
}

// Grows a stream buffer when needed; otherwise the old contents are
// orphaned so the driver need not wait for the previous frame.
void upload_stream(GLuint buffer, size_t* capacity, const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > *capacity) *capacity = std::max(bytes, *capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(*capacity), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// ---------------------------------------------------------------------------
// [SECTION] Executing the calls
// ---------------------------------------------------------------------------

enum class Mode { None, Models, Flat };

void enter_models(Mode* mode) {
    if (*mode == Mode::Models) return;
    *mode = Mode::Models;
    // Models always test and write depth: the game turns both on once
    // after start-up and never off.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

void enter_flat(Mode* mode) {
    if (*mode == Mode::Flat) return;
    *mode = Mode::Flat;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glUseProgram(renderer.flat_program);
    renderer.active_model = -1;
    glBindVertexArray(renderer.flat_vao);
}

void point_instances(const Mesh& mesh, int first) {
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, renderer.instance_buffer);
    for (GLuint row = 0; row < 4; ++row)
        glVertexAttribPointer(INSTANCE_ROW_LOCATION + row, 4, GL_FLOAT, GL_FALSE, sizeof(KitMatrix),
                              reinterpret_cast<const void*>(first * sizeof(KitMatrix) + row * 16));
}

void draw_batch(const Batch& batch, int placements) {
    glDrawElementsInstanced(GL_TRIANGLES, batch.count, GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(static_cast<size_t>(batch.first) * sizeof(GLuint)),
                            placements);
}

void bind_texture(GLuint texture) {
    if (texture == renderer.bound_texture) return;
    renderer.bound_texture = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
}

void use_material(int index) {
    const Material& m = renderer.materials[index];
    const int variant = (m.texture != 0 ? 1 : 0) + (renderer.view.point_light ? 2 : 0);
    Renderer::ModelProgram& program = renderer.models[variant];
    if (variant != renderer.active_model) {
        renderer.active_model = variant;
        glUseProgram(program.name);
    }
    bind_texture(m.texture);
    if (index == program.material) return;
    program.material = index;
    glUniform4fv(program.diffuse, 1, m.diffuse);
    glUniform3fv(program.ambient, 1, m.ambient);
    glUniform3fv(program.emissive, 1, m.emissive);
    glUniform3fv(program.specular, 1, m.specular);
    glUniform1f(program.power, m.power);
}

// Opaque calls, each writing its run (and bits) into the stencil when asked.
void draw_opaque(const std::vector<Call>& calls, bool stencilled, GLint bits) {
    if (stencilled) glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    int run = -1;
    for (const Call& call : calls) {
        if (stencilled && call.run != run) {
            run = call.run;
            glStencilFunc(GL_ALWAYS, run | bits, 0xFF);
        }
        const Mesh& mesh = renderer.meshes[call.mesh];
        const Batch& batch = mesh.batches[call.batch];
        point_instances(mesh, call.first);
        use_material(batch.material);
        draw_batch(batch, call.count);
    }
    if (stencilled) glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Translucent surfaces are tested against the depth but leave it alone, so
// what lies behind them still shows.
void draw_translucent(const Call& call, Mode* mode) {
    enter_models(mode);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    const Mesh& mesh = renderer.meshes[call.mesh];
    point_instances(mesh, call.first);
    const Batch& batch = mesh.batches[call.batch];
    use_material(batch.material);
    draw_batch(batch, 1);
}

// The still models' picture: its stencil holds each pixel's run with the
// still bit, the still bit alone where nothing is drawn.
void draw_still_picture() {
    start_picture(renderer.still_fbo, STILL_BIT);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    Mode mode = Mode::None;
    enter_models(&mode);
    draw_opaque(renderer.still_calls, true, STILL_BIT);
    for (const Call& call : renderer.still_overlays) {
        glStencilFunc(GL_GEQUAL, call.run, RUN_BITS);
        draw_translucent(call, &mode);
    }
    glDisable(GL_STENCIL_TEST);
    renderer.still_shown.swap(renderer.still_wanted);
    renderer.still_drawn = true;
}

// The frame starts as the still picture: colour, depth and stencil copied.
void start_from_still_picture() {
    if (!renderer.still_fbo) make_still_framebuffer();
    if (!renderer.still_calls.empty() || !renderer.still_drawn) draw_still_picture();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer.still_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, renderer.draw_fbo);
    glBlitFramebuffer(0, 0, renderer.width, renderer.height, 0, 0, renderer.width, renderer.height,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, renderer.draw_fbo);
    use_picture_viewport();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

// Every placement of a mesh block, its opaque or its translucent batches,
// one instanced call each.
void draw_bare_block(size_t rank, bool translucent) {
    const Mesh& mesh = renderer.meshes[renderer.rank_mesh[rank]];
    point_instances(mesh, renderer.rank_start[rank]);
    for (const Batch& batch : mesh.batches) {
        if (batch.translucent != translucent) continue;
        use_material(batch.material);
        draw_batch(batch, block_count(rank));
    }
}

void run_calls() {
    // The stencil is needed only when something was drawn before the
    // frame's last run of models, or the still picture's glass is to be
    // blended again over what moved behind it.
    bool stencilled = false;
    for (const Call& call : renderer.overlays) stencilled = stencilled || call.run < renderer.runs || call.still;
    if (stencilled) glEnable(GL_STENCIL_TEST);
    Mode mode = Mode::None;
    enter_models(&mode);
    draw_opaque(renderer.calls, stencilled, 0);
    for (const Call& call : renderer.overlays) {
        // In a stencilled frame, what is drawn after run k shows only where
        // no later run's model is nearest, and the still picture's glass
        // only over what moved (the still picture has it everywhere else).
        if (call.kind != CallKind::Flat) {
            if (stencilled) glStencilFunc(GL_GEQUAL, call.run, call.still ? 0xFF : RUN_BITS);
            draw_translucent(call, &mode);
            continue;
        }
        if (stencilled) glStencilFunc(GL_GEQUAL, call.run, RUN_BITS);
        enter_flat(&mode);
        glUniform3f(renderer.flat_colour, ((call.colour >> 16) & 255) / 255.0f, ((call.colour >> 8) & 255) / 255.0f,
                    (call.colour & 255) / 255.0f);
        bind_texture(call.texture);
        glDrawArrays(GL_TRIANGLES, call.first, 6);
    }
    glDisable(GL_STENCIL_TEST);
    glBindVertexArray(0);
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Set-up and the view
// ---------------------------------------------------------------------------

bool renderer_init(const KitDisplaySettings& settings, std::string* error) {
    renderer = Renderer{};
    renderer.settings = settings;
    if (renderer.settings.width <= 0 || renderer.settings.height <= 0) {
        *error = "the graphics mode has no size";
        return false;
    }
    if (!link_model_programs(error)) return false;
    renderer.flat_program = link(FLAT_VERTEX_SHADER, FLAT_FRAGMENT_SHADER, error);
    if (!renderer.flat_program) {
        delete_model_programs();
        return false;
    }
    renderer.flat_screen = glGetUniformLocation(renderer.flat_program, "u_screen");
    renderer.flat_texture = glGetUniformLocation(renderer.flat_program, "u_texture");
    renderer.flat_colour = glGetUniformLocation(renderer.flat_program, "u_colour");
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
    delete_model_programs();
    glDeleteProgram(renderer.flat_program);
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
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MqoVertex)),
                 vertices.data(), GL_STATIC_DRAW);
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
    renderer.mesh_rank.push_back(0);
    renderer.mesh_stamp.push_back(0);
    return static_cast<int>(renderer.meshes.size()) - 1;
}

// The game loads its background image but nothing draws images: a file
// is only checked to be a picture SDL_image reads, not decoded.
int renderer_load_image(const char* path) {
    if (!renderer.up || !path) return -1;
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (!file) return -1;
    bool picture = IMG_isPNG(file) || IMG_isJPG(file) || IMG_isBMP(file) || IMG_isGIF(file) || IMG_isTIF(file) ||
                   IMG_isWEBP(file);
    SDL_RWclose(file);
    return picture ? renderer.images++ : -1;
}

// ---------------------------------------------------------------------------
// [SECTION] Drawing and reading back a frame
// ---------------------------------------------------------------------------

void renderer_draw(const KitFrame& frame, int drawable_width, int drawable_height) {
    if (!renderer.up || drawable_width <= 0 || drawable_height <= 0) return;
    if (drawable_width != renderer.width || drawable_height != renderer.height)
        make_framebuffers(drawable_width, drawable_height);
    build_calls(frame);
    upload_stream(renderer.instance_buffer, &renderer.instance_capacity, renderer.instances.data(),
                  renderer.instances.size() * sizeof(KitMatrix));
    upload_stream(renderer.flat_buffer, &renderer.flat_capacity, renderer.flat_vertices.data(),
                  renderer.flat_vertices.size() * sizeof(FlatVertex));

    if (renderer.still_run.empty()) start_picture();
    else start_from_still_picture();
    run_calls();

    if (renderer.samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer.draw_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, renderer.frame_fbo);
        glBlitFramebuffer(0, 0, renderer.width, renderer.height, 0, 0, renderer.width, renderer.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    renderer.presented = true;
}

void renderer_keep_still_models(bool keep) { keep_still_models = keep; }

void renderer_draw_bare(const KitFrame& frame, int drawable_width, int drawable_height) {
    if (!renderer.up || drawable_width <= 0 || drawable_height <= 0) return;
    if (drawable_width != renderer.width || drawable_height != renderer.height)
        make_framebuffers(drawable_width, drawable_height);
    renderer.instances.clear();
    collect_models(frame);
    assign_instance_slots(frame);
    upload_stream(renderer.instance_buffer, &renderer.instance_capacity, renderer.instances.data(),
                  renderer.instances.size() * sizeof(KitMatrix));
    start_picture();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (size_t rank = 0; rank < renderer.rank_mesh.size(); ++rank) draw_bare_block(rank, false);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    for (size_t rank = renderer.rank_mesh.size(); rank-- > 0;)
        if (renderer.meshes[renderer.rank_mesh[rank]].has_translucent) draw_bare_block(rank, true);
    glBindVertexArray(0);
    renderer.presented = true;
}

// Only for a software renderer: its swap copies the back buffer into the
// window, so the picture can still be read from there after it.
bool renderer_draw_into_window() {
    if (!renderer.up || renderer.samples > 0 || !software_renderer()) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint depth_type = GL_NONE, stencil_type = GL_NONE, depth_bits = 0, stencil_bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depth_type);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &stencil_type);
    if (depth_type == GL_NONE || stencil_type == GL_NONE) return false;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth_bits);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &stencil_bits);
    if (depth_bits < 24 || stencil_bits < 8) return false;
    delete_framebuffers();
    renderer.into_window = true;
    return true;
}

void renderer_show_in_window() {
    if (!renderer.presented || renderer.into_window) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer.frame_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, renderer.width, renderer.height, 0, 0, renderer.width, renderer.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

bool renderer_read_pixels(std::vector<uint8_t>* rgba, int* width, int* height) {
    if (!renderer.presented) return false;
    const size_t row_bytes = static_cast<size_t>(renderer.width) * 4;
    rgba->resize(row_bytes * renderer.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer.frame_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, renderer.width, renderer.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    // OpenGL reads the bottom row first.
    std::vector<uint8_t> row(row_bytes);
    for (int y = 0; y < renderer.height / 2; ++y) {
        uint8_t* top = rgba->data() + y * row_bytes;
        uint8_t* bottom = rgba->data() + (renderer.height - 1 - y) * row_bytes;
        std::memcpy(row.data(), top, row_bytes);
        std::memcpy(top, bottom, row_bytes);
        std::memcpy(bottom, row.data(), row_bytes);
    }
    *width = renderer.width;
    *height = renderer.height;
    return true;
}
