// SPDX-License-Identifier: GPL-3.0-or-later
// A frame's draw list turned into calls, and the calls run.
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
// Index of this file:
// [SECTION] Building a frame's calls
// [SECTION] Running the calls
// [SECTION] Drawing a frame
#include <algorithm>
#include <cmath>

#include "platform/window/renderer_internal.h"

namespace render {

// ---------------------------------------------------------------------------
// [SECTION] Building a frame's calls
// ---------------------------------------------------------------------------

namespace {

// Placements in a slice of the nearest-first order: small enough that a
// slice lies at about one depth, large enough that a full field changes
// material a few hundred times a frame, not thousands.
constexpr size_t SLICE_PLACEMENTS = 48;
constexpr size_t MOST_SLICES = 8;

void add_flat_quad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, GLuint texture,
                   uint32_t colour, int run) {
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
    const CachedText* text = cached_text(item.resource, pixels, frame.text.data() + item.text_offset, item.text_length);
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
    add_flat_quad(ax + nx, ay + ny, bx + nx, by + ny, bx - nx, by - ny, ax - nx, ay - ny, renderer.white_texture,
                  item.colour, run);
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

}  // namespace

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
        std::stable_sort(
            calls.begin() + static_cast<std::ptrdiff_t>(calls_before), calls.end(), [](const Call& a, const Call& b) {
                return a.run < b.run || (a.run == b.run && renderer.meshes[a.mesh].batches[a.batch].material <
                                                               renderer.meshes[b.mesh].batches[b.batch].material);
            });
    }
}

namespace {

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

}  // namespace

// Grows a stream buffer when needed; otherwise the old contents are
// orphaned so the driver need not wait for the previous frame.
void upload_stream(GLuint buffer, size_t* capacity, const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > *capacity) *capacity = std::max(bytes, *capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(*capacity), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// ---------------------------------------------------------------------------
// [SECTION] Running the calls
// ---------------------------------------------------------------------------

void enter_models(Mode* mode) {
    if (*mode == Mode::Models) return;
    *mode = Mode::Models;
    // Models always test and write depth: the game turns both on once
    // after start-up and never off.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

namespace {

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
                              reinterpret_cast<const void*>(first * sizeof(KitMatrix) + row * size_t{16}));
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

}  // namespace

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

namespace {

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

}  // namespace render

using namespace render;

// ---------------------------------------------------------------------------
// [SECTION] Drawing a frame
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

    if (renderer.still_run.empty()) start_picture(renderer.draw_fbo);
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

void renderer_draw_instanced(const std::vector<KitMatrix>& placements, const std::vector<InstancedCall>& calls,
                             int drawable_width, int drawable_height) {
    if (!renderer.up || drawable_width <= 0 || drawable_height <= 0) return;
    if (drawable_width != renderer.width || drawable_height != renderer.height)
        make_framebuffers(drawable_width, drawable_height);
    upload_stream(renderer.instance_buffer, &renderer.instance_capacity, placements.data(),
                  placements.size() * sizeof(KitMatrix));
    start_picture(renderer.draw_fbo);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    bool blending = false;
    for (const InstancedCall& call : calls) {
        if (call.translucent && !blending) {
            blending = true;
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
        }
        if (call.mesh < 0 || call.mesh >= static_cast<int>(renderer.meshes.size())) continue;
        const Mesh& mesh = renderer.meshes[call.mesh];
        if (call.translucent && !mesh.has_translucent) continue;
        point_instances(mesh, call.first);
        for (const Batch& batch : mesh.batches) {
            if (batch.translucent != call.translucent) continue;
            use_material(batch.material);
            draw_batch(batch, call.count);
        }
    }
    glBindVertexArray(0);
    renderer.presented = true;
}
