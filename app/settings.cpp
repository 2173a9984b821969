// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings.h"

#include <strings.h>

#include <charconv>
#include <cstdio>
#include <vector>

#include "core/folders.h"
#include "core/game_state.h"
#include "core/texts.h"
#include "save/save_store.h"

namespace {

// What a key's value is and where it goes; the help is written above a
// key the file did not have yet.
struct Setting {
    const char* key;
    const char* takes;  // told when a value is not one of these
    const char* help;
    bool (*read)(const std::string& value, PlayerSettings* settings);
    std::string (*text)(const PlayerSettings& settings);
};

bool read_number(const std::string& value, int32_t least, int32_t most, int32_t* into) {
    int32_t number = 0;
    const char* end = value.data() + value.size();
    auto [stop, error] = std::from_chars(value.data(), end, number);
    if (error != std::errc() || stop != end || number < least || number > most) return false;
    *into = number;
    return true;
}

bool read_flag(const std::string& value, bool* into) {
    for (const char* yes : {"true", "yes", "on", "1"})
        if (strcasecmp(value.c_str(), yes) == 0) {
            *into = true;
            return true;
        }
    for (const char* no : {"false", "no", "off", "0"})
        if (strcasecmp(value.c_str(), no) == 0) {
            *into = false;
            return true;
        }
    return false;
}

const char* flag_text(bool on) { return on ? "true" : "false"; }

const char* const FRAME_MODE_NAMES[] = {"normal", "lite", "highspec"};  // by FrameMode

bool read_frame_mode(const std::string& value, int32_t* into) {
    for (int32_t mode = 0; mode < 3; ++mode)
        if (strcasecmp(value.c_str(), FRAME_MODE_NAMES[mode]) == 0) {
            *into = mode;
            return true;
        }
    return false;
}

constexpr int32_t LARGEST_WINDOW = 16384;

const Setting SETTINGS[] = {
    {"volume", "a whole number from 0 to 100", "0 to 100 percent; - and + change it in tens",
     [](const std::string& v, PlayerSettings* s) { return read_number(v, 0, 100, &s->volume); },
     [](const PlayerSettings& s) { return std::to_string(s.volume); }},
    {"mute", "true or false", "true silences every sound (M) and keeps the volume",
     [](const std::string& v, PlayerSettings* s) { return read_flag(v, &s->mute); },
     [](const PlayerSettings& s) { return std::string(flag_text(s.mute)); }},
    {"fullscreen", "true or false", "true covers the screen (F11 or Alt+Enter)",
     [](const std::string& v, PlayerSettings* s) { return read_flag(v, &s->fullscreen); },
     [](const PlayerSettings& s) { return std::string(flag_text(s.fullscreen)); }},
    {"window_width", "a whole number from 0 to 16384",
     "the window's last size out of fullscreen, in pixels; 0 for the picture's own",
     [](const std::string& v, PlayerSettings* s) { return read_number(v, 0, LARGEST_WINDOW, &s->window_width); },
     [](const PlayerSettings& s) { return std::to_string(s.window_width); }},
    {"window_height", "a whole number from 0 to 16384", nullptr,
     [](const std::string& v, PlayerSettings* s) { return read_number(v, 0, LARGEST_WINDOW, &s->window_height); },
     [](const PlayerSettings& s) { return std::to_string(s.window_height); }},
    {"pause_on_focus_loss", "true or false", "true pauses the game when its window loses the focus",
     [](const std::string& v, PlayerSettings* s) { return read_flag(v, &s->pause_on_focus_loss); },
     [](const PlayerSettings& s) { return std::string(flag_text(s.pause_on_focus_loss)); }},
    {"frame_mode", "normal, lite or highspec",
     "normal (30 frames a second), lite (15) or highspec (60); -lite or -highspec wins for a run",
     [](const std::string& v, PlayerSettings* s) { return read_frame_mode(v, &s->frame_mode); },
     [](const PlayerSettings& s) { return std::string(FRAME_MODE_NAMES[s.frame_mode]); }},
    {"small_window", "true or false", "true draws an 800x600 picture instead of 1024x768; -smallwindow wins for a run",
     [](const std::string& v, PlayerSettings* s) {
         bool small = false;
         if (!read_flag(v, &small)) return false;
         s->small_window = small ? 1 : 0;
         return true;
     },
     [](const PlayerSettings& s) { return std::string(flag_text(s.small_window != 0)); }},
    {"autosave_seconds", "a whole number from 0 to 3600",
     "seconds of play between two saves while the game runs; 0 saves only at exit",
     [](const std::string& v, PlayerSettings* s) { return read_number(v, 0, 3600, &s->autosave_seconds); },
     [](const PlayerSettings& s) { return std::to_string(s.autosave_seconds); }},
    {"language", "ja or en", "ja (Japanese) or en (English) for every text the game shows; -lang wins for a run",
     [](const std::string& v, PlayerSettings* s) { return language_from_code(v.c_str(), &s->language); },
     [](const PlayerSettings& s) { return std::string(s.language == English ? "en" : "ja"); }},
};

const char* const HEADER[] = {
    "# Brasshold's settings: one \"key = value\" a line; a line starting with # is a comment.",
    "# The game writes this file when a setting changes and at exit, and keeps",
    "# comments and lines it does not know.",
};

std::string trimmed(const std::string& text) {
    const char* const space = " \t\r";
    std::string::size_type first = text.find_first_not_of(space);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The key of a "key = value" line, empty for any other.
std::string key_of(const std::string& line, std::string* value = nullptr) {
    std::string text = trimmed(line);
    std::string::size_type equals = text.find('=');
    if (text.empty() || text[0] == '#' || equals == std::string::npos) return "";
    if (value) *value = trimmed(text.substr(equals + 1));
    return trimmed(text.substr(0, equals));
}

const Setting* setting_named(const std::string& key) {
    for (const Setting& setting : SETTINGS)
        if (key == setting.key) return &setting;
    return nullptr;
}

std::vector<std::string> split_lines(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t byte : bytes) {
        if (byte == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(byte);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string folder_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

void load_settings(const std::string& path) {
    game.settings = PlayerSettings{};
    game.settings_path.clear();
    game.settings_lines.clear();
    std::vector<uint8_t> bytes;
    std::string error;
    if (read_whole_file(path, bytes, error) == FileRead::Unreadable) {
        std::fprintf(stderr, "brasshold: %s: %s; the default settings stand and are not saved\n", path.c_str(),
                     error.c_str());
        return;
    }
    game.settings_path = path;
    game.settings_lines = split_lines(bytes);
    const PlayerSettings defaults;
    for (size_t i = 0; i < game.settings_lines.size(); ++i) {
        const std::string& line = game.settings_lines[i];
        std::string value;
        std::string key = key_of(line, &value);
        std::string text = trimmed(line);
        if (key.empty()) {
            if (!text.empty() && text[0] != '#')
                std::fprintf(stderr, "brasshold: %s line %zu: \"%s\" is not \"key = value\"; left as it is\n",
                             path.c_str(), i + 1, text.c_str());
            continue;
        }
        const Setting* setting = setting_named(key);
        if (!setting || setting->read(value, &game.settings)) continue;
        // An earlier line of the same key does not stand either.
        setting->read(setting->text(defaults), &game.settings);
        std::fprintf(stderr, "brasshold: %s line %zu: \"%s\": %s takes %s; using %s\n", path.c_str(), i + 1,
                     text.c_str(), setting->key, setting->takes, setting->text(defaults).c_str());
    }
}

bool save_settings() {
    if (game.settings_path.empty()) return true;
    std::vector<std::string> lines = game.settings_lines;
    if (lines.empty()) lines.assign(std::begin(HEADER), std::end(HEADER));
    for (const Setting& setting : SETTINGS) {
        const std::string line = std::string(setting.key) + " = " + setting.text(game.settings);
        bool found = false;
        for (std::string& kept : lines)
            if (key_of(kept) == setting.key) {
                kept = line;
                found = true;
            }
        if (found) continue;
        if (setting.help) lines.push_back(std::string("# ") + setting.help);
        lines.push_back(line);
    }
    std::vector<uint8_t> bytes;
    for (const std::string& line : lines) {
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back('\n');
    }
    std::string error;
    if (!make_private_folder(folder_of(game.settings_path), &error) ||
        !replace_file(game.settings_path, bytes, error)) {
        std::fprintf(stderr, "brasshold: cannot save the settings: %s\n", error.c_str());
        return false;
    }
    game.settings_lines = lines;
    return true;
}
