// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's front: handle tables, model placements, the frame's draw list,
// text formatting and the quit request, shared by every backend.
//
// Index of this file:
// [SECTION] The kit's state
// [SECTION] Window and device
// [SECTION] Time and input
// [SECTION] Models and matrices
// [SECTION] 2D and text
// [SECTION] Sound and the operating system
// [SECTION] Clips
#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/maths.h"
#include "platform/kit_backend.h"

// ---------------------------------------------------------------------------
// [SECTION] The kit's state
// ---------------------------------------------------------------------------

namespace {

// Stands between the game and the chosen backend: it gives out integer handles, keeps where each
// model is placed, gathers a frame's draw calls into a list and hands that list to the backend in
// kit_flip. The calls share one file-wide Kit, beside a quit flag that signals set.
// kit_use_backend comes first because it wipes that state, then the settings, then kit_init, which
// passes them on. While no backend is up, loads return KIT_INVALID and draws add nothing. A draw
// item copies the model's mesh and matrix, so the model may be moved or deleted before the flip.
struct ModelSlot {
    bool alive = false;
    int mesh = -1;
    bool still = false;
    KitVector position = {0, 0, 0};
    KitVector angles = {0, 0, 0};
    KitMatrix matrix;
};

// Handles are indexes into these vectors, which is why entries aren't erased one by one. Fonts,
// sounds and images only grow until shutdown, while freed model slots are used again. The backend
// is held by plain pointer and not owned, so it has to outlive its use here.
struct Kit {
    const KitBackend* backend = nullptr;
    KitDisplaySettings settings;
    KitView view;
    bool up = false;
    std::vector<ModelSlot> models;
    std::vector<int> fonts;   // kit handle -> backend font id
    std::vector<int> sounds;  // kit handle -> backend sound id
    std::vector<int> images;
    std::vector<int> free_models;  // coins come and go: reuse their slots
    int master_volume = 100;
    std::string message_font;
    KitFrame frame;
    std::vector<char> format_buffer = std::vector<char>(256);
};

Kit kit;
std::atomic<bool> quit_requested{false};

// Does nothing but set the atomic flag, since very little else is allowed inside a signal handler.
// The game learns of it from kit_process_messages or kit_quit_requested.
void request_quit(int /*signal*/) { quit_requested = true; }

// Null for a handle out of range or a deleted model. The pointer holds until the next model is
// added, which may move the vector.
ModelSlot* model_slot(int handle) {
    if (handle < 0 || handle >= static_cast<int>(kit.models.size())) return nullptr;
    ModelSlot& slot = kit.models[handle];
    return slot.alive ? &slot : nullptr;
}

int lookup(const std::vector<int>& table, int handle) {
    if (handle < 0 || handle >= static_cast<int>(table.size())) return -1;
    return table[handle];
}

// A failed load adds no entry, so the tables hold no negative ids and a negative result from
// lookup means a bad handle.
int add_handle(std::vector<int>& table, int resource) {
    if (resource < 0) return KIT_INVALID;
    table.push_back(resource);
    return static_cast<int>(table.size()) - 1;
}

// The slot freed last is taken first: after deleting 2 and then 5, the next model gets handle 5.
// The whole slot is overwritten, so nothing of the old model remains, and an old copy of handle 5
// now means the new model.
int add_model(const ModelSlot& slot) {
    if (!kit.free_models.empty()) {
        int handle = kit.free_models.back();
        kit.free_models.pop_back();
        kit.models[handle] = slot;
        return handle;
    }
    kit.models.push_back(slot);
    return static_cast<int>(kit.models.size()) - 1;
}

// Formats into the shared buffer, growing it when a text does not fit.
const char* format_text(const char* format, va_list args) {
    va_list again;
    // A va_list can't be walked twice, so the second attempt needs its own copy, taken before the
    // first one uses up args.
    va_copy(again, args);
    int length = std::vsnprintf(kit.format_buffer.data(), kit.format_buffer.size(), format, args);
    // vsnprintf returns the length it needed, without the terminator: 255 characters fit in the
    // 256-byte buffer, while 256 make it grow to 257.
    if (length >= static_cast<int>(kit.format_buffer.size())) {
        kit.format_buffer.resize(length + 1);
        std::vsnprintf(kit.format_buffer.data(), kit.format_buffer.size(), format, again);
    }
    va_end(again);
    if (length < 0) kit.format_buffer[0] = '\0';
    // Points into the shared buffer, so the text holds until the next call; callers measure or
    // copy it at once.
    return kit.format_buffer.data();
}

// The reference holds until the next item is added, which may move the list.
KitDrawItem& new_item(KitDrawKind kind) {
    kit.frame.items.push_back(KitDrawItem{});
    KitDrawItem& item = kit.frame.items.back();
    item.kind = kind;
    return item;
}

// Before kit_init a change is just stored; kit_init then sends the whole view once. A backend may
// leave set_view null.
void view_changed() {
    if (kit.up && kit.backend->set_view) kit.backend->set_view(kit.view);
}

}  // namespace

void kit_use_backend(const KitBackend* backend) {
    // Drops settings, handles, volume and any unfinished frame. The previous backend isn't shut
    // down here; a caller that needs that calls kit_shutdown first.
    kit = Kit{};
    kit.backend = backend;
    quit_requested = false;
}

const KitBackend* kit_backend() { return kit.backend; }

// ---------------------------------------------------------------------------
// [SECTION] Window and device
// ---------------------------------------------------------------------------

void kit_set_graphics_mode(int width, int height) {
    // Stored until kit_init hands the settings over; a change made later doesn't reach a running
    // backend from here.
    kit.settings.width = width;
    kit.settings.height = height;
}

void kit_set_window_title(const char* title) { kit.settings.title = title; }
void kit_set_application_id(const char* id) { kit.settings.application_id = id; }
void kit_set_screenshot_folder(const char* folder) { kit.settings.screenshot_folder = folder; }

void kit_set_config_folder(const char* folder) { kit.settings.config_folder = folder; }

void kit_set_clip_folder(const char* folder, int frames_per_second) {
    kit.settings.clip_folder = folder;
    kit.settings.clip_frames_per_second = frames_per_second;
}

void kit_set_window_size(int width, int height) {
    kit.settings.window_width = width;
    kit.settings.window_height = height;
}

void kit_set_fullscreen(bool on) {
    kit.settings.fullscreen = on;
    // Before kit_init the stored setting is enough, because the backend receives it in init.
    if (kit.up) kit.backend->set_fullscreen(on);
}

KitWindow kit_window() {
    if (kit.up) return kit.backend->window_state();
    return KitWindow{false, false, kit.settings.fullscreen, kit.settings.window_width, kit.settings.window_height};
}

int kit_init() {
    if (!kit.backend) {
        std::fprintf(stderr, "brasshold: no display backend was chosen\n");
        return -1;
    }
    // On failure up stays false, so later loads and draws stay without effect and kit_init can be
    // tried again.
    if (kit.backend->init(kit.settings) != 0) return -1;
    // Has to be set before view_changed below, which sends nothing while this is false.
    kit.up = true;
    // Brings over a volume chosen before the backend was up.
    kit.backend->set_master_volume(kit.master_volume);
    // Asked to stop (Ctrl+C, a kill, the terminal closing): end like a
    // closed window, so the game is saved on the way out.
    std::signal(SIGINT, request_quit);
    std::signal(SIGTERM, request_quit);
#ifdef SIGHUP
    // Not every platform defines this signal, Windows for one.
    std::signal(SIGHUP, request_quit);
#endif
    view_changed();
    return 0;
}

void kit_set_camera(KitVector position, KitVector target) {
    kit.view.camera_position = position;
    kit.view.camera_target = target;
    view_changed();
}

void kit_set_clip(float near_clip, float far_clip) {
    kit.view.near_clip = near_clip;
    kit.view.far_clip = far_clip;
    view_changed();
}

void kit_set_field_of_view(float vertical_radians) {
    kit.view.field_of_view = vertical_radians;
    view_changed();
}

void kit_set_point_light(KitVector position, float range, float constant_attenuation, float linear_attenuation,
                         float quadratic_attenuation) {
    // Stays on once set: no call here turns the light off short of kit_use_backend.
    kit.view.point_light = true;
    kit.view.light_position = position;
    kit.view.light_range = range;
    kit.view.light_attenuation[0] = constant_attenuation;
    kit.view.light_attenuation[1] = linear_attenuation;
    kit.view.light_attenuation[2] = quadratic_attenuation;
    view_changed();
}

void kit_shutdown() {
    if (!kit.up) return;
    // A second call returns above. The tables are emptied afterwards, so handles from before are
    // refused, while settings, view, master volume and message font remain for another kit_init.
    kit.backend->shutdown();
    kit.up = false;
    kit.models.clear();
    kit.free_models.clear();
    kit.fonts.clear();
    kit.sounds.clear();
    kit.images.clear();
}

int kit_process_messages() {
    if (!kit.up) return -1;
    // The backend handles its messages even when a quit was requested; the request then overrides
    // its answer.
    int result = kit.backend->process_messages();
    return quit_requested ? -1 : result;
}

void kit_clear_screen() {
    // Also throws away what was drawn earlier in the same frame. The flag tells the backend that
    // this frame asked for a clear; kit_flip resets it.
    kit.frame.items.clear();
    kit.frame.text.clear();
    kit.frame.cleared = true;
}

void kit_flip() {
    // The backend gets a reference to the list that is emptied right after, so one that needs the
    // frame later has to copy it. Clearing keeps the vector's memory for the next frame.
    if (kit.up) kit.backend->present(kit.frame);
    kit.frame.items.clear();
    kit.frame.text.clear();
    kit.frame.cleared = false;
}

// ---------------------------------------------------------------------------
// [SECTION] Time and input
// ---------------------------------------------------------------------------

int32_t kit_now_ms() { return kit.up ? kit.backend->now_ms() & 0x7FFFFFFF : 0; }

void kit_wait_ms(int ms) {
    if (kit.up) kit.backend->wait_ms(ms);
}

void kit_sleep_ms(int ms) {
    // Zero and negative times stop here, whereas kit_wait_ms passes on whatever it is given.
    if (kit.up && ms > 0) kit.backend->sleep_ms(ms);
}

int kit_mouse_buttons() { return kit.up ? kit.backend->mouse_buttons() : 0; }

void kit_mouse_position(int* x, int* y) {
    *x = 0;
    *y = 0;
    if (kit.up) kit.backend->mouse_position(x, y);
}

void kit_read_keys(uint8_t keys[256]) {
    // Cleared first, so the caller finds no key down when no backend is running.
    for (int i = 0; i < 256; ++i) keys[i] = 0;
    if (kit.up) kit.backend->read_keys(keys);
}

void kit_read_pad(KitPad* pad) {
    *pad = KitPad{};
    if (kit.up) kit.backend->read_pad(pad);
}

// ---------------------------------------------------------------------------
// [SECTION] Models and matrices
// ---------------------------------------------------------------------------

int kit_load_model(const char* path) {
    if (!kit.up) return KIT_INVALID;
    int mesh = kit.backend->load_mesh(path);
    if (mesh < 0) return KIT_INVALID;
    ModelSlot slot;
    slot.alive = true;
    slot.mesh = mesh;
    slot.matrix = kit_identity_matrix();
    return add_model(slot);
}

int kit_duplicate_model(int model) {
    const ModelSlot* source = model_slot(model);
    if (!source) return KIT_INVALID;
    // The copy keeps the mesh and the still flag but starts unplaced, at the origin and unturned.
    // The mesh isn't loaded again; both models share its id.
    ModelSlot copy = *source;
    copy.position = {0, 0, 0};
    copy.angles = {0, 0, 0};
    copy.matrix = kit_identity_matrix();
    return add_model(copy);
}

void kit_set_model_position(int model, KitVector position) {
    ModelSlot* slot = model_slot(model);
    if (!slot) return;
    slot->position = position;
    // Rebuilt whole from position and angles, so a matrix set earlier is replaced, not moved.
    slot->matrix = kit_placement_matrix(slot->position, slot->angles);
}

void kit_set_model_rotation(int model, KitVector angles) {
    ModelSlot* slot = model_slot(model);
    if (!slot) return;
    slot->angles = angles;
    slot->matrix = kit_placement_matrix(slot->position, slot->angles);
}

void kit_set_model_matrix(int model, const KitMatrix& matrix) {
    ModelSlot* slot = model_slot(model);
    if (!slot) return;
    slot->matrix = matrix;
    // A later position or rotation starts again from the matrix's parts.
    slot->position = {matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]};
}

void kit_set_model_still(int model, bool still) {
    ModelSlot* slot = model_slot(model);
    if (slot) slot->still = still;
}

void kit_draw_model(int model) {
    const ModelSlot* slot = model_slot(model);
    if (!slot) return;
    KitDrawItem& item = new_item(KitDrawKind::Model);
    item.handle = model;
    item.resource = slot->mesh;
    item.matrix = slot->matrix;
    item.still = slot->still;
}

void kit_delete_model(int model) {
    ModelSlot* slot = model_slot(model);
    if (!slot) return;
    // The slot stays in the table, so other handles keep their meaning. Deleting twice is
    // harmless: the second call finds the slot dead and returns, which keeps one handle from
    // entering the free list twice. The backend isn't told, so its mesh stays for duplicates.
    slot->alive = false;
    kit.free_models.push_back(model);
}

KitMatrix kit_identity_matrix() {
    KitMatrix result{};
    for (int i = 0; i < 4; ++i) result.m[i][i] = 1.0f;
    return result;
}

KitMatrix kit_scale_matrix(KitVector scale) {
    KitMatrix result = kit_identity_matrix();
    result.m[0][0] = scale.x;
    result.m[1][1] = scale.y;
    result.m[2][2] = scale.z;
    return result;
}

KitMatrix kit_translation_matrix(KitVector offset) {
    KitMatrix result = kit_identity_matrix();
    // The offset sits in the fourth row because points are row vectors, multiplied from the left.
    result.m[3][0] = offset.x;
    result.m[3][1] = offset.y;
    result.m[3][2] = offset.z;
    return result;
}

// The result applies first and then second to a row vector. Scaling by 2 and then moving by 3
// takes x = 1 to 5; with the arguments swapped it would go to 8.
KitMatrix kit_multiply_matrix(const KitMatrix& first, const KitMatrix& second) {
    KitMatrix result{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += first.m[row][k] * second.m[k][column];
            result.m[row][column] = sum;
        }
    return result;
}

KitMatrix kit_placement_matrix(KitVector position, KitVector angles) {
    // Left-handed turns for row vectors: about x a point (x, y, z) goes to
    // (x, y cos a - z sin a, y sin a + z cos a), and likewise about y and z.
    float cx = 0.0f, sx = 0.0f, cy = 0.0f, sy = 0.0f, cz = 0.0f, sz = 0.0f;
    game_sincos(angles.x, &sx, &cx);
    game_sincos(angles.y, &sy, &cy);
    game_sincos(angles.z, &sz, &cz);
    KitMatrix rx = kit_identity_matrix(), ry = kit_identity_matrix(), rz = kit_identity_matrix();
    rx.m[1][1] = cx;
    rx.m[1][2] = sx;
    rx.m[2][1] = -sx;
    rx.m[2][2] = cx;
    ry.m[0][0] = cy;
    ry.m[0][2] = -sy;
    ry.m[2][0] = sy;
    ry.m[2][2] = cy;
    rz.m[0][0] = cz;
    rz.m[0][1] = sz;
    rz.m[1][0] = -sz;
    rz.m[1][1] = cz;
    // Turns about x, then y, then z, and the order matters. With quarter turns about x and z, the
    // point (0, 1, 0) goes to (0, 0, 1); turning about z first would give (-1, 0, 0). The move
    // comes last, so the position itself isn't turned.
    KitMatrix rotation = kit_multiply_matrix(kit_multiply_matrix(rx, ry), rz);
    return kit_multiply_matrix(rotation, kit_translation_matrix(position));
}

// ---------------------------------------------------------------------------
// [SECTION] 2D and text
// ---------------------------------------------------------------------------

void kit_draw_line(int x1, int y1, int x2, int y2, uint32_t colour, int thickness) {
    if (!kit.up) return;
    KitDrawItem& item = new_item(KitDrawKind::Line);
    item.x1 = x1;
    item.y1 = y1;
    item.x2 = x2;
    item.y2 = y2;
    item.colour = colour;
    item.thickness = thickness;
}

// A line as thick as the box is tall, through its middle: every backend
// already draws a thick line as a filled rectangle.
void kit_fill_box(int left, int top, int right, int bottom, uint32_t colour) {
    // A box from 10 to 30 becomes a line at y 20, 20 thick. With an odd height the division drops
    // the half: 10 to 21 gives y 15 and thickness 11.
    const int middle = (top + bottom) / 2;
    kit_draw_line(left, middle, right, middle, colour, bottom - top);
}

int kit_load_image(const char* path) {
    return kit.up ? add_handle(kit.images, kit.backend->load_image(path)) : KIT_INVALID;
}

int kit_create_font(const char* face, int size, int thickness, int glyph_type, int char_set, int edge_size,
                    bool italic) {
    if (!kit.up) return KIT_INVALID;
    KitFontSpec spec;
    // A std::string must not be made from a null pointer, so no face becomes an empty name.
    spec.face = face ? face : "";
    spec.size = size;
    spec.thickness = thickness;
    spec.glyph_type = glyph_type;
    spec.char_set = char_set;
    spec.edge_size = edge_size;
    spec.italic = italic;
    return add_handle(kit.fonts, kit.backend->create_font(spec));
}

int kit_text_width(int font, const char* format, ...) {
    // Needs no check that the kit is up: the font table is filled only while a backend runs and
    // emptied at shutdown, so a font that is found implies a backend. The sound calls below rely
    // on the same rule.
    int resource = lookup(kit.fonts, font);
    if (resource < 0) return -1;
    va_list args;
    va_start(args, format);
    const char* text = format_text(format, args);
    va_end(args);
    return kit.backend->text_width(resource, text);
}

void kit_draw_text(int x, int y, uint32_t colour, int font, const char* format, ...) {
    int resource = lookup(kit.fonts, font);
    if (resource < 0) return;
    va_list args;
    va_start(args, format);
    const char* text = format_text(format, args);
    va_end(args);
    KitDrawItem& item = new_item(KitDrawKind::Text);
    item.handle = font;
    item.resource = resource;
    item.x1 = x;
    item.y1 = y;
    item.colour = colour;
    // The frame's texts share one string, and an item keeps an offset and a length in bytes,
    // because a pointer would go stale when the string grows. After "Score", a text "Lives" gets
    // offset 5 and length 5, with no terminator between them.
    item.text_offset = static_cast<uint32_t>(kit.frame.text.size());
    kit.frame.text += text;
    item.text_length = static_cast<uint32_t>(kit.frame.text.size()) - item.text_offset;
}

// ---------------------------------------------------------------------------
// [SECTION] Sound and the operating system
// ---------------------------------------------------------------------------

int kit_load_sound(const char* path, int buffers) {
    return kit.up ? add_handle(kit.sounds, kit.backend->load_sound(path, buffers)) : KIT_INVALID;
}

void kit_set_sound_volume(int sound, int volume) {
    int resource = lookup(kit.sounds, sound);
    if (resource >= 0) kit.backend->set_sound_volume(resource, volume);
}

void kit_play_sound(int sound) {
    int resource = lookup(kit.sounds, sound);
    if (resource >= 0) kit.backend->play_sound(resource);
}

void kit_set_master_volume(int percent) {
    // Held to 0..100 and remembered even with no backend up, so -5 becomes 0 and 150 becomes 100.
    kit.master_volume = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    if (kit.up) kit.backend->set_master_volume(kit.master_volume);
}

int kit_add_private_font(const char* path) { return kit.up ? kit.backend->add_private_font(path) : 0; }

int kit_remove_private_font(const char* path) { return kit.up ? kit.backend->remove_private_font(path) : 0; }

void kit_set_message_font(const char* path) { kit.message_font = path ? path : ""; }

void kit_message_box(const char* text, const char* caption) {
    // Goes to stderr before any box is tried, so the message is still seen with no backend chosen
    // or after a quit request, when kit_show_message shows nothing.
    if (caption && *caption) std::fprintf(stderr, "%s: %s\n", caption, text ? text : "");
    else std::fprintf(stderr, "%s\n", text ? text : "");
    kit_show_message(text, caption);
}

void kit_show_message(const char* text, const char* caption) {
    // Asks for a backend but not for one that is up, so a message can be shown before kit_init or
    // after it failed. Null texts are passed on as empty ones.
    if (!kit.backend || quit_requested) return;
    kit.backend->message_box(text ? text : "", caption ? caption : "", kit.message_font.c_str());
}

bool kit_quit_requested() { return quit_requested; }

// ---------------------------------------------------------------------------
// [SECTION] Clips
// ---------------------------------------------------------------------------

KitClip kit_save_clip() {
    // A backend that makes no clips leaves this entry null, as the headless one does.
    if (!kit.up || !kit.backend->save_clip) return KitClip::NotAvailable;
    return kit.backend->save_clip();
}

KitClip kit_clip_status() {
    // With no backend up, or none that makes clips, nothing can be in progress, so the answer is
    // Idle and a caller may poll this freely.
    if (!kit.up || !kit.backend->clip_status) return KitClip::Idle;
    return kit.backend->clip_status();
}
