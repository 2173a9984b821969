// SPDX-License-Identifier: GPL-3.0-or-later
// Game controllers through SDL's game-controller layer: any controller it
// has a mapping for (its own, SDL_GAMECONTROLLERCONFIG, which SDL reads
// itself, or a line of a gamecontrollerdb.txt), plugged in before or during
// play, any number at once. A device without a mapping is named once on
// stderr, with where to add one, and otherwise left alone.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pad_mapping.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_internal.h"

namespace {

struct Pads {
    bool open = false;
    std::vector<SDL_GameController*> controllers;
    uint32_t pressed = 0;               // presses since the last read
    std::vector<std::string> reported;  // GUIDs of the devices named as unmapped
    std::string config_folder;
};

Pads pads;

// Where a player's own mappings are looked for: their configuration folder,
// then the game folder, which is the working folder the game runs in. A
// game folder run in place is both: its file is read, and named, once.
std::vector<std::string> mapping_files() {
    std::vector<std::string> files;
    std::error_code error;
    if (!pads.config_folder.empty() && !std::filesystem::equivalent(pads.config_folder, ".", error))
        files.push_back(pads.config_folder + "/gamecontrollerdb.txt");
    files.push_back("gamecontrollerdb.txt");
    return files;
}

struct ButtonBit {
    SDL_GameControllerButton button;
    uint32_t bit;
};

const ButtonBit BUTTONS[] = {
    {SDL_CONTROLLER_BUTTON_A, PAD_SOUTH},          {SDL_CONTROLLER_BUTTON_X, PAD_WEST},
    {SDL_CONTROLLER_BUTTON_BACK, PAD_BACK},        {SDL_CONTROLLER_BUTTON_GUIDE, PAD_GUIDE},
    {SDL_CONTROLLER_BUTTON_START, PAD_START},      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_RIGHT}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_RIGHT_SHOULDER},
};

uint32_t bit_of(int button) {
    for (const ButtonBit& entry : BUTTONS)
        if (entry.button == button) return entry.bit;
    return 0;
}

void load_mappings() {
    for (const std::string& path : mapping_files()) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (!std::filesystem::exists(status)) continue;
        // SDL would read a folder as a file of unknown length and say only
        // that it could not allocate the space.
        if (std::filesystem::is_directory(status)) {
            std::fprintf(stderr, "brasshold: %s is a folder, not a file of controller mappings\n", path.c_str());
            continue;
        }
        if (SDL_GameControllerAddMappingsFromFile(path.c_str()) < 0)
            std::fprintf(stderr, "brasshold: cannot read the controller mappings in %s: %s\n", path.c_str(),
                         SDL_GetError());
    }
}

void report_unmapped(int index) {
    const char* name = SDL_JoystickNameForIndex(index);
    if (!name) return;  // gone again before its arrival was read
    // As a mapping names the device: SDL matches mappings without the
    // checksum of the name it keeps in bytes 2 and 3.
    SDL_JoystickGUID id = SDL_JoystickGetDeviceGUID(index);
    id.data[2] = id.data[3] = 0;
    char guid[33] = {};
    SDL_JoystickGetGUIDString(id, guid, sizeof guid);
    if (std::find(pads.reported.begin(), pads.reported.end(), guid) != pads.reported.end()) return;
    pads.reported.push_back(guid);
    std::string files;
    for (const std::string& path : mapping_files()) files += (files.empty() ? "" : " or ") + path;
    std::fprintf(stderr,
                 "brasshold: the controller \"%s\" (%s) has no mapping and is ignored; give it one in "
                 "SDL_GAMECONTROLLERCONFIG or as a line of %s\n",
                 name, guid, files.c_str());
}

void open_controller(int index) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    for (SDL_GameController* controller : pads.controllers)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == id) return;
    if (SDL_GameController* controller = SDL_GameControllerOpen(index)) pads.controllers.push_back(controller);
}

void close_controller(SDL_JoystickID id) {
    for (auto it = pads.controllers.begin(); it != pads.controllers.end(); ++it)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == id) {
            SDL_GameControllerClose(*it);
            pads.controllers.erase(it);
            return;
        }
}

}  // namespace

void gamepads_open(const std::string& config_folder) {
    pads = Pads{};
    pads.config_folder = config_folder;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "brasshold: game controllers cannot be used: %s\n", SDL_GetError());
        return;
    }
    pads.open = true;
    load_mappings();
    // The devices present now announce themselves as added at the next pump.
}

void gamepads_close() {
    if (!pads.open) return;
    for (SDL_GameController* controller : pads.controllers) SDL_GameControllerClose(controller);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    pads = Pads{};
}

void gamepads_handle_event(const SDL_Event& event) {
    if (!pads.open) return;
    switch (event.type) {
    case SDL_JOYDEVICEADDED:
        if (!SDL_IsGameController(event.jdevice.which)) report_unmapped(event.jdevice.which);
        break;
    case SDL_CONTROLLERDEVICEADDED: open_controller(event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: close_controller(event.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN: pads.pressed |= bit_of(event.cbutton.button); break;
    default: break;
    }
}

void gamepads_pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) gamepads_handle_event(event);
}

void gamepads_read(KitPad* pad) {
    for (SDL_GameController* controller : pads.controllers) {
        uint32_t buttons = 0;
        for (const ButtonBit& entry : BUTTONS)
            if (SDL_GameControllerGetButton(controller, entry.button)) buttons |= entry.bit;
        pad_add_controller(pad, buttons, SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX));
    }
    pad->buttons |= pads.pressed;
    pads.pressed = 0;
}
