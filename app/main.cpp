// SPDX-License-Identifier: GPL-3.0-or-later
// The game: a real window, the player's settings, the options from the
// command line (which win over the settings for the run).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "app/replay.h"
#include "core/folders.h"
#include "core/leftovers.h"
#include "core/game_state.h"
#include "app/settings.h"
#include "app/startup.h"
#include "platform/kit.h"
#include "ui/controls_screen.h"
#ifdef BRASSHOLD_HAVE_WINDOW
#include "platform/window/window_backend.h"
#endif

namespace {

const char* const USAGE =
    "usage: brasshold [-smallwindow] [-lite | -highspec] [-lang en|ja]\n"
    "       brasshold --replay FILE [-lang en|ja]\n"
    "       brasshold --help | --version\n"
    "\n"
    "A coin pusher: drop coins on the moving field, win those pushed over its front edge.\n"
    "\n"
    "  -smallwindow  an 800x600 picture instead of 1024x768\n"
    "  -lite         15 frames a second, for slow machines\n"
    "  -highspec     60 frames a second\n"
    "  -lang en|ja   English or Japanese (else settings.ini's language, else the locale's)\n"
    "  --replay FILE watch a session again from its replay (P pauses, 1, 2 and 4 set\n"
    "                the speed, Escape stops); the saved game and settings are not touched\n"
    "  --help        this text\n"
    "  --version     the version\n"
    "\n"
    "The options win over settings.ini for the run and do not change it; any other is ignored.\n"
    "F12 saves a screenshot under screenshots/, F9 the last 30 seconds of play as a video\n"
    "(MP4, with the game's sound) under clips/, beside the saves.\n"
    "\n";

// --help or --version, whichever comes first; nullptr for neither. The
// values of -lang and --replay are no options, as read_options takes them.
const char* information_asked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-lang") == 0 || std::strcmp(argv[i], "--replay") == 0) ++i;
        else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0) return argv[i];
    }
    return nullptr;
}

// The file after --replay: nullptr without one, "" when it is missing.
const char* replay_asked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-lang") == 0) ++i;
        else if (std::strcmp(argv[i], "--replay") == 0) return i + 1 < argc ? argv[i + 1] : "";
    }
    return nullptr;
}

// A replay watched in the window: its save set in a folder of its own that
// goes with it, the default settings, its frame mode, size and seed; the
// screenshots and clips go where the player's do.
int watch_replay(const std::string& file, int argc, char** argv) {
    Replay replay;
    std::string error;
    const ReplayFileRead read = read_replay_file(file, replay, error);
    if (read != ReplayFileRead::Read) {
        std::fprintf(stderr, "brasshold: cannot play the replay %s: %s\n", file.c_str(), error.c_str());
        // A file past the limits is refused as input no game made.
        return read == ReplayFileRead::OverLimit ? 2 : 1;
    }
    std::string problem;
    if (!settle_folders(&problem)) {
        kit_message_box(problem.c_str(), "Brasshold");
        return -1;
    }
    const std::string home = make_scratch_folder("brasshold-replay");
    game.session.save_folder = home + "/savedata";
    if (home.empty() || !put_replay_save_set(replay, game.session.save_folder, error)) {
        std::fprintf(stderr, "brasshold: cannot lay out the replay's saved game: %s\n",
                     home.empty() ? "no scratch folder can be made" : error.c_str());
        remove_scratch_folder(home);
        return 1;
    }
    use_default_settings();
    read_options(argc, argv);
    game.session.frame_mode = replay.header.frame_mode;
    game.session.small_window = replay.header.small_window;
    game.session.autosave_seconds = 0;
    set_fixed_seed(replay.header.seed);
    play_replay(std::move(replay), false);
    const int result = run_frame_loop();
    const ReplayOutcome& outcome = replay_outcome();
    if (result == 0 && outcome.finished && outcome.ended)
        std::fprintf(stderr, "brasshold: the replay %s to the game its session saved\n",
                     outcome.matches ? "played exactly" : "did NOT play");
    remove_scratch_folder(home);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef BRASSHOLD_HAVE_WINDOW
    // The game started again by itself to make a clip (platform/window).
    if (argc == 5 && std::strcmp(argv[1], CLIP_MAKER_OPTION) == 0)
        return make_clip(argv[2], argv[3], std::atoi(argv[4]));
#endif
    // Answered before anything is started or touched: no display is
    // needed, no folder made, no file read.
    if (const char* asked = information_asked(argc, argv)) {
        if (std::strcmp(asked, "--version") == 0) std::printf("brasshold %s\n", BRASSHOLD_VERSION);
        else std::printf("%sControls, as the F1 screen shows them:\n%s", USAGE, controls_text(English).c_str());
        return 0;
    }
#ifdef BRASSHOLD_HAVE_WINDOW
    kit_use_backend(window_backend());
#else
    std::fprintf(stderr, "brasshold: this build has no window backend (SDL2 and OpenGL were not built in)\n");
    return -1;
#endif
    remove_leftovers();
    // The replay's path is the player's, taken before the game enters its
    // data folder.
    if (const char* replay = replay_asked(argc, argv)) {
        if (!*replay) {
            std::fprintf(stderr, "brasshold: --replay needs a file\n");
            return 2;
        }
        std::error_code error;
        return watch_replay(std::filesystem::absolute(replay, error).string(), argc, argv);
    }
    std::string problem;
    if (!settle_folders(&problem)) {
        kit_message_box(problem.c_str(), "Brasshold");
        return -1;
    }
    load_settings(game.session.config_folder + "/settings.ini");
    read_options(argc, argv);
    record_replays_in_folder();
    int result = run_frame_loop();
    if (result == 0) save_settings();
    return result;
}
