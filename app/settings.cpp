// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <utility>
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
    // The value a key takes when none of its lines can be read; nullptr
    // for its default.
    const char* when_unreadable = nullptr;
    // The default is the locale's: the key is written only once the
    // player has chosen, so that the locale keeps deciding until then.
    bool follows_locale = false;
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

std::string lower_case(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

constexpr int32_t LARGEST_WINDOW = 16384;

const Setting SETTINGS[] = {
    {"volume", "a whole number from 0 to 100", "0 to 100 percent; - and + change it in tens",
     [](const std::string& v, PlayerSettings* s) { return read_number(v, 0, 100, &s->volume); },
     [](const PlayerSettings& s) { return std::to_string(s.volume); },
     // The default is the loudest: a typo must not blast the player;
     // - and + bring the sound back from silence.
     "0"},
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
     [](const std::string& v, PlayerSettings* s) { return language_from_code(lower_case(v).c_str(), &s->language); },
     [](const PlayerSettings& s) { return std::string(s.language == English ? "en" : "ja"); }, nullptr, true},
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

bool is_key(const std::string& line, const Setting& setting) {
    return strcasecmp(key_of(line).c_str(), setting.key) == 0;
}

const Setting* setting_named(const std::string& key) {
    for (const Setting& setting : SETTINGS)
        if (strcasecmp(key.c_str(), setting.key) == 0) return &setting;
    return nullptr;
}

// An editor's byte-order mark would make the first key unknown.
const uint8_t BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};

std::vector<std::string> split_lines(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines;
    std::string line;
    auto start = bytes.begin();
    if (bytes.size() >= 3 && std::equal(std::begin(BYTE_ORDER_MARK), std::end(BYTE_ORDER_MARK), start)) start += 3;
    for (auto at = start; at != bytes.end(); ++at) {
        if (*at == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(*at);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The length of the printable UTF-8 character at text[at], 0 when it is
// a control character (C1 included) or no valid UTF-8.
size_t printable_length(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || at + length > text.size()) return 0;
    uint32_t code = lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    const uint32_t least[] = {0, 0, 0xA0, 0x800, 0x10000};  // below: C1 controls and overlong forms
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

constexpr size_t EXCERPT_BYTES = 60;

// A line as stderr shows it: quoted, its first bytes only, every control
// byte and broken character escaped, so that nothing in the file reaches
// the terminal as a command and a huge line stays one short line.
std::string excerpt(const std::string& line) {
    std::string shown = "\"";
    size_t at = 0;
    while (at < line.size()) {
        const size_t length = printable_length(line, at);
        if (at + std::max<size_t>(length, 1) > EXCERPT_BYTES) break;
        if (length == 0) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<uint8_t>(line[at]));
            shown += escaped;
            ++at;
            continue;
        }
        if (line[at] == '"' || line[at] == '\\') shown += '\\';
        shown.append(line, at, length);
        at += length;
    }
    shown += '"';
    if (at < line.size()) shown += "... (" + std::to_string(line.size()) + " bytes)";
    return shown;
}

// The settings with no file: the defaults, the language the locale's.
PlayerSettings unset_settings() {
    PlayerSettings settings;
    settings.language = language_of_locale(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                           std::getenv("LANG"));
    return settings;
}

// What the lines say: each key its last value that can be read; a key
// none of whose lines can be read its when_unreadable value (else its
// default); a key without a line its default. With a path, every line
// that cannot be read is told on stderr, once, with what the game takes.
PlayerSettings settings_of(const std::vector<std::string>& lines, const std::string* path) {
    constexpr size_t KEYS = sizeof SETTINGS / sizeof SETTINGS[0];
    PlayerSettings settings = unset_settings();
    bool read[KEYS] = {}, unreadable[KEYS] = {};
    std::vector<std::pair<size_t, const Setting*>> bad;  // by line
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string value;
        std::string key = key_of(lines[i], &value);
        std::string text = trimmed(lines[i]);
        if (key.empty()) {
            if (!text.empty() && text[0] != '#') bad.emplace_back(i, nullptr);
            continue;
        }
        const Setting* setting = setting_named(key);
        if (!setting) continue;
        const size_t index = static_cast<size_t>(setting - SETTINGS);
        if (setting->read(value, &settings)) read[index] = true;
        else {
            unreadable[index] = true;
            bad.emplace_back(i, setting);
        }
    }
    for (size_t index = 0; index < KEYS; ++index)
        if (unreadable[index] && !read[index] && SETTINGS[index].when_unreadable)
            SETTINGS[index].read(SETTINGS[index].when_unreadable, &settings);
    if (!path) return settings;
    for (const auto& [i, setting] : bad) {
        const std::string shown = excerpt(trimmed(lines[i]));
        if (!setting)
            std::fprintf(stderr, "brasshold: %s line %zu: %s is not \"key = value\"; left as it is\n", path->c_str(),
                         i + 1, shown.c_str());
        else
            std::fprintf(stderr, "brasshold: %s line %zu: %s: %s takes %s; the line is left as it is, and %s is %s\n",
                         path->c_str(), i + 1, shown.c_str(), setting->key, setting->takes, setting->key,
                         setting->text(settings).c_str());
    }
    return settings;
}

std::string folder_of(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

void use_default_settings() {
    game.session.settings = unset_settings();
    game.session.settings_path.clear();
    game.session.settings_lines.clear();
}

void load_settings(const std::string& path) {
    use_default_settings();
    std::vector<uint8_t> bytes;
    std::string error;
    if (read_whole_file(path, bytes, error) == FileRead::Unreadable) {
        std::fprintf(stderr, "brasshold: %s: %s; the default settings stand and are not saved\n", path.c_str(),
                     error.c_str());
        return;
    }
    game.session.settings_path = path;
    game.session.settings_lines = split_lines(bytes);
    game.session.settings = settings_of(game.session.settings_lines, &path);
}

bool save_settings() {
    if (game.session.settings_path.empty()) return true;
    std::vector<std::string> lines = game.session.settings_lines;
    if (lines.empty()) lines.assign(std::begin(HEADER), std::end(HEADER));
    // A key whose value has not changed keeps its lines as they are: one
    // the game cannot read stays for the player to mend.
    const PlayerSettings in_file = settings_of(lines, nullptr), unset = unset_settings();
    for (const Setting& setting : SETTINGS) {
        const std::string value = setting.text(game.session.settings);
        const bool unchanged = value == setting.text(in_file);
        const std::string line = std::string(setting.key) + " = " + value;
        bool found = false;
        for (std::string& kept : lines)
            if (is_key(kept, setting)) {
                if (!unchanged) kept = line;
                found = true;
            }
        if (found || (setting.follows_locale && value == setting.text(unset))) continue;
        if (setting.help) lines.push_back(std::string("# ") + setting.help);
        lines.push_back(line);
    }
    std::vector<uint8_t> bytes;
    for (const std::string& line : lines) {
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back('\n');
    }
    std::string error;
    if (!make_private_folder(folder_of(game.session.settings_path), &error) ||
        !replace_file(game.session.settings_path, bytes, error)) {
        std::fprintf(stderr, "brasshold: cannot save the settings: %s\n", error.c_str());
        return false;
    }
    game.session.settings_lines = lines;
    return true;
}
