// SPDX-License-Identifier: GPL-3.0-or-later
// The game: a real window, the player's settings, the options from the
// command line (which win over the settings for the run).
#include <cstdio>
#include <string>

#include "core/folders.h"
#include "core/game_state.h"
#include "app/settings.h"
#include "app/startup.h"
#include "platform/kit.h"
#ifdef BRASSHOLD_HAVE_WINDOW
#include "platform/window/window_backend.h"
#endif

int main(int argc, char** argv) {
#ifdef BRASSHOLD_HAVE_WINDOW
    kit_use_backend(window_backend());
#else
    std::fprintf(stderr, "brasshold: this build has no window backend (SDL2 and OpenGL were not built in)\n");
    return -1;
#endif
    std::string problem;
    if (!settle_folders(&problem)) {
        kit_message_box(problem.c_str(), "Brasshold");
        return -1;
    }
    load_settings(game.config_folder + "/settings.ini");
    read_options(argc, argv);
    int result = run_game();
    if (result == 0) save_settings();
    return result;
}
