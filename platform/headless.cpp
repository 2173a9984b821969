// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless.h"

#include <sys/stat.h>

namespace {

// Implements the kit's backend table without a window or a sound device: its entries read and
// write one file-wide state, which a caller fills and inspects through headless().
// use_headless_backend replaces that state, so input and callbacks have to be set after it. Fonts
// and sounds get their list index as id, and later calls index the lists with it unchecked, so ids
// must come from the functions here. The clock moves when it is read or waited on, not with real
// time.
HeadlessState state;

// A null path, a folder or a device counts as missing.
bool file_exists(const char* path) {
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// The same path added twice gets two ids.
int add_path(std::vector<std::string>& paths, const char* path) {
    if (!file_exists(path)) return -1;
    paths.push_back(path);
    return static_cast<int>(paths.size()) - 1;
}

int init(const KitDisplaySettings& settings) {
    state.settings = settings;
    state.window.fullscreen = settings.fullscreen;
    // A window size of zero or less falls back to the picture's size.
    state.window.windowed_width = settings.window_width > 0 ? settings.window_width : settings.width;
    state.window.windowed_height = settings.window_height > 0 ? settings.window_height : settings.height;
    return state.fail_init ? -1 : 0;
}

// Leaves the state alone, so the record can still be read after the game has shut down.
void shutdown() {}

void set_view(const KitView& view) { state.view = view; }

int process_messages() {
    // Closing is final: once the callback returns false it isn't called again.
    if (!state.closed && state.on_messages && !state.on_messages(state.frames_presented)) state.closed = true;
    return state.closed ? -1 : 0;
}

// Returns the time before the advance: at 5 it answers 5 and leaves 6.
int32_t now_ms() { return static_cast<int32_t>(state.clock_ms++); }

void wait_ms(int ms) { state.clock_ms += static_cast<uint32_t>(ms); }

int mouse_buttons() { return state.mouse_buttons; }

void mouse_position(int* x, int* y) {
    *x = state.mouse_x;
    *y = state.mouse_y;
}

void read_keys(uint8_t keys[256]) {
    for (int i = 0; i < 256; ++i) keys[i] = state.keys[i];
}

void read_pad(KitPad* pad) { *pad = state.pad; }
void set_fullscreen(bool on) { state.window.fullscreen = on; }

KitWindow window_state() { return state.window; }

void present(const KitFrame& frame) {
    state.last_frame = frame;
    ++state.frames_presented;
}

int load_mesh(const char* path) { return add_path(state.mesh_paths, path); }

// Images share id 0; just the file's existence is checked.
int load_image(const char* path) { return file_exists(path) ? 0 : -1; }

int create_font(const KitFontSpec& spec) {
    state.fonts.push_back(spec);
    return static_cast<int>(state.fonts.size()) - 1;
}

// Half the size for a one-byte character, the full size for any other, as a
// fixed-width pixel font would measure.
int text_width(int font, const char* text) {
    int size = state.fonts[font].size, width = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // Bytes 0x80 to 0xBF continue a UTF-8 character and add nothing. At size 16, "A" adds 8
        // and a two-byte letter 16.
        if (*p < 0x80) width += size / 2;
        else if (*p >= 0xC0) width += size;
    }
    return width;
}

int load_sound(const char* path, int /*buffers*/) {
    int sound = add_path(state.sound_paths, path);
    // Keeps the volumes in step with the paths, as one id indexes both.
    if (sound >= 0) state.sound_volumes.push_back(255);
    return sound;
}

void set_sound_volume(int sound, int volume) { state.sound_volumes[sound] = volume; }

void play_sound(int sound) { state.sounds_played.push_back(state.sound_paths[sound]); }

void set_master_volume(int percent) { state.master_volume = percent; }

int add_private_font(const char* path) {
    if (!file_exists(path)) return 0;
    state.private_fonts.push_back(path);
    return 1;
}

int remove_private_font(const char* path) {
    for (size_t i = 0; i < state.private_fonts.size(); ++i)
        if (state.private_fonts[i] == path) {
            // Removes one entry, so a font added twice has to be removed twice.
            state.private_fonts.erase(state.private_fonts.begin() + i);
            return 1;
        }
    return 0;
}

void message_box(const char* text, const char* caption, const char* font_file) {
    state.message_boxes.push_back({text, caption, font_file});
}

// Filled by position, so the order must follow KitBackend's fields.
const KitBackend BACKEND = {
    "headless",  // name
    init,
    shutdown,
    set_view,
    process_messages,
    now_ms,
    wait_ms,
    wait_ms,  // sleep_ms: on the virtual clock a sleep is a wait
    mouse_buttons,
    mouse_position,
    read_keys,
    read_pad,
    set_fullscreen,
    window_state,
    present,
    load_mesh,
    load_image,
    create_font,
    text_width,
    load_sound,
    set_sound_volume,
    play_sound,
    set_master_volume,
    add_private_font,
    remove_private_font,
    message_box,
    nullptr,  // save_clip: a headless game makes no clips
    nullptr,  // clip_status
};

}  // namespace

const KitBackend* headless_backend() { return &BACKEND; }

HeadlessState& headless() { return state; }

void use_headless_backend() {
    state = HeadlessState{};
    kit_use_backend(&BACKEND);
}
