// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/drawing.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/headless.h"
#include "platform/kit.h"
#include "sim/clock.h"
#ifdef BRASSHOLD_HAVE_WINDOW
#include "platform/window/window_backend.h"
#endif

DrawingState drawing_state;

#ifdef BRASSHOLD_HAVE_WINDOW
namespace {

KitBackend drawing_backend;
const KitBackend* drawing_with = nullptr;
KitFrame bare_frame;
KitVector camera = {0, 0, 0};  // the plain draw's nearest is nearest to it

double process_cpu_ms() {
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

void present_drawn(const KitFrame& frame) {
    if (!drawing_state.drawing) {
        ++headless().frames_presented;
        return;
    }
    double cpu = process_cpu_ms();
    drawing_with->present(frame);
    drawing_state.last_present_cpu_ms = process_cpu_ms() - cpu;
    ++headless().frames_presented;
    if (drawing_state.keep_bare_frame) {
        bare_frame.items.assign(frame.items.begin(), frame.items.end());
        bare_frame.cleared = frame.cleared;
    }
}

int32_t switched_now_ms() { return drawing_state.real_time ? drawing_with->now_ms() : headless_backend()->now_ms(); }

void switched_wait_ms(int ms) { (drawing_state.real_time ? drawing_with->wait_ms : headless_backend()->wait_ms)(ms); }

void set_view_seen(const KitView& view) {
    camera = view.camera_position;
    drawing_with->set_view(view);
}

// The window's own messages, then the simulator's turn.
int both_messages() {
    int window = drawing_with->process_messages();
    int simulator = headless_backend()->process_messages();
    return window == -1 || simulator == -1 ? -1 : 0;
}

// The plain draw: the frame's models alone, every placement of a mesh in one
// instanced call per material, the opaque materials first with the meshes
// in the order of their nearest placement and each mesh's placements
// nearest first, then the translucent ones farthest mesh first; no text or
// lines, no keeping the order the game drew in. What a picture costs
// without the renderer's own work, to compare the game's drawing with.
struct Placement {
    float distance2;
    int mesh;
    int item;
};

struct PlainDraw {
    std::vector<Placement> nearest_first;
    std::vector<int> mesh_rank;  // -1 for a mesh not in the frame
    std::vector<KitMatrix> placements;
    std::vector<InstancedCall> calls;
    std::vector<int> next;  // each call's next free placement
};
PlainDraw plain;

void build_plain_draw(const KitFrame& frame) {
    plain.nearest_first.clear();
    for (size_t i = 0; i < frame.items.size(); ++i) {
        const KitDrawItem& item = frame.items[i];
        if (item.kind != KitDrawKind::Model || item.resource < 0) continue;
        const float dx = item.matrix.m[3][0] - camera.x, dy = item.matrix.m[3][1] - camera.y,
                    dz = item.matrix.m[3][2] - camera.z;
        plain.nearest_first.push_back(Placement{dx * dx + dy * dy + dz * dz, item.resource, static_cast<int>(i)});
    }
    std::sort(plain.nearest_first.begin(), plain.nearest_first.end(), [](const Placement& a, const Placement& b) {
        return a.distance2 < b.distance2 || (a.distance2 == b.distance2 && a.item < b.item);
    });
    plain.calls.clear();
    plain.mesh_rank.assign(plain.mesh_rank.size(), -1);
    for (const Placement& placement : plain.nearest_first) {
        if (placement.mesh >= static_cast<int>(plain.mesh_rank.size())) plain.mesh_rank.resize(placement.mesh + 1, -1);
        int& rank = plain.mesh_rank[placement.mesh];
        if (rank < 0) {
            rank = static_cast<int>(plain.calls.size());
            plain.calls.push_back(InstancedCall{placement.mesh, 0, 0, false});
        }
        ++plain.calls[rank].count;
    }
    int first = 0;
    for (InstancedCall& call : plain.calls) {
        call.first = first;
        first += call.count;
    }
    plain.placements.resize(first);
    plain.next.clear();
    for (const InstancedCall& call : plain.calls) plain.next.push_back(call.first);
    for (const Placement& placement : plain.nearest_first)
        plain.placements[plain.next[plain.mesh_rank[placement.mesh]]++] = frame.items[placement.item].matrix;
    for (size_t rank = plain.calls.size(); rank-- > 0;) {
        InstancedCall translucent = plain.calls[rank];
        translucent.translucent = true;
        plain.calls.push_back(translucent);
    }
}

}  // namespace

void use_drawing(Render render, bool keep_still_models) {
    renderer_keep_still_models(keep_still_models);
    drawing_with = render == Render::Window ? window_backend() : offscreen_backend();
    drawing_backend = *drawing_with;
    const KitBackend* quiet = headless_backend();
    drawing_backend.name = "drawing with the headless input";
    drawing_backend.set_view = set_view_seen;
    drawing_backend.process_messages = render == Render::Window ? both_messages : quiet->process_messages;
    drawing_backend.now_ms = switched_now_ms;
    drawing_backend.wait_ms = switched_wait_ms;
    drawing_backend.mouse_buttons = quiet->mouse_buttons;
    drawing_backend.mouse_position = quiet->mouse_position;
    drawing_backend.read_keys = quiet->read_keys;
    drawing_backend.present = present_drawn;
    kit_use_backend(&drawing_backend);
}

bool save_last_picture(const std::string& path) { return window_save_picture(path); }

double draw_bare_frame() {
    Clock::time_point start = Clock::now();
    build_plain_draw(bare_frame);
    offscreen_draw_instanced(plain.placements, plain.calls);
    return ms_between(start, Clock::now());
}
#else
void use_drawing(Render, bool) {}
bool save_last_picture(const std::string&) { return false; }
double draw_bare_frame() { return 0.0; }
#endif
