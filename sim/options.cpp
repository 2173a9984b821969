// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/headless.h"
#include "platform/kit.h"

namespace {

// Turns the command line into one Options record in two steps: a loop over the arguments fills the
// fields as they come, then the rules that join several options are checked, so that the order
// they were typed in does not matter. A refused value goes to usage, which ends the program, so
// the parsing helpers hand back accepted values and have no error result for a caller to test.
// Events from an input file and from --auto-drop end up in one list in frame order. The run later
// passes them one by one to apply_event, which changes the mouse and key state of the headless
// backend.
const char* const SYNOPSIS =
    "usage: brasshold-sim [--dir DIR] [--frames N] [--mode normal|lite|highspec]\n"
    "                     [--seed S] [--auto-drop] [--input FILE] [--small-window]\n"
    "                     [--render headless|offscreen|window] [--scenario field:N|shower]\n"
    "                     [--settle N] [--baseline] [--baseline-draw] [--autosave SECONDS]\n"
    "                     [--runs N] [--no-cache] [--screenshot FILE.png]\n"
    "                     [--record FILE | --replay FILE] [--help]\n";

const char* const HELP =
    "\n"
    "Plays the real game headless, as fast as the machine runs it (a virtual clock),\n"
    "with scripted input, and prints one line of JSON: frames, coins, the coins' books,\n"
    "the session's figures and the update and draw times.\n"
    "\n"
    "  --dir DIR          play in DIR, a game folder (the data, or links to it) whose\n"
    "                     savedata/ the run loads and saves. Without it the simulator\n"
    "                     plays in a folder of its own, never a player's save, and says\n"
    "                     which on stderr: sim-home/ beside it in a game folder,\n"
    "                     $XDG_DATA_HOME/brasshold-sim/ installed, $BRASSHOLD_HOME when set\n"
    "  --frames N         frames to play, timed (300; field:N: three seconds of them)\n"
    "  --mode M           normal (30 frames a second), lite (15) or highspec (60)\n"
    "  --seed S           the random source's seed (32 bits), for a repeatable run\n"
    "  --auto-drop        switch automatic dropping on at the first frame\n"
    "  --input FILE       events, one a line, applied before frame F: \"F move X Y\",\n"
    "                     \"F press KEY\", \"F release KEY\" (KEY: left, right, middle,\n"
    "                     escape, enter, a, d, tab or a scan code); # starts a comment\n"
    "  --small-window     the 800x600 picture\n"
    "  --render R         headless (nothing drawn), offscreen (the real renderer, EGL,\n"
    "                     no X server) or window (a real window, on the real clock once\n"
    "                     the field has settled)\n"
    "  --scenario S       field:N (N coins of mixed kinds laid on the field) or shower\n"
    "                     (a pink coin's shower); a new game in a scratch folder, timed\n"
    "                     once settled\n"
    "  --settle N         frames before a scenario is timed\n"
    "  --baseline         step the same bodies with Bullet alone beside the game\n"
    "  --baseline-draw    draw the same models the plainest way (needs --render offscreen)\n"
    "  --no-cache         draw the still models every frame like the rest\n"
    "  --screenshot FILE  write the last frame drawn as a PNG (needs a --render)\n"
    "  --autosave SECONDS seconds of game time between autosaves (0: none)\n"
    "  --runs N           N runs with seeds S, S+1, ... in scratch folders, as many at a\n"
    "                     time as there are cores; prints each run's figures and the\n"
    "                     pooled ones (the payback with its 95% confidence interval)\n"
    "  --record FILE      record the run as a replay in FILE\n"
    "  --replay FILE      play a replay's session again, with its own frame mode,\n"
    "                     window size, seed and save set (which replaces DIR's\n"
    "                     savedata/; without --dir a scratch folder), to its end;\n"
    "                     the JSON tells \"replay_matches\": whether the set saved at\n"
    "                     the end is the one the session saved\n"
    "  --help             this text\n"
    "\n"
    "Exit status: 0 when the run ended as asked; 1 when a run of --runs or the\n"
    "--screenshot failed, or a replay did not play to the session's end; 2 for a mistake on the command line or in the "
    "input file,\n"
    "a replay that cannot be read, or a DIR without the game's data; 255 when no place holds the data or another\n"
    "game runs on the save folder.\n";

// Writes to stderr, so stdout carries nothing but the report. Callers rely on it not returning:
// they go straight on to use the value they have just checked.
[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr, "brasshold-sim: %s\n%s", message, SYNOPSIS);
    std::exit(2);
}

// Runs as soon as the loop reaches --help, so later arguments are not looked at, while a mistake
// before it has already ended the program with status 2.
[[noreturn]] void help() {
    std::printf("%s%s", SYNOPSIS, HELP);
    std::exit(0);
}

uint64_t parse_number(const std::string& text, const char* what) {
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // otherwise be taken for one of this number.
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // The end pointer must stand on the closing zero, which refuses "12x". The minus has a test of
    // its own because strtoull accepts it and wraps round: "-1" would come back as
    // 18446744073709551615.
    if (text.empty() || *end || errno || text[0] == '-')
        usage((std::string("not a number for ") + what + ": " + text).c_str());
    return value;
}

// Keys by name or by scan code; mouse buttons by name.
int parse_key(const std::string& name) {
    // Buttons are negative so that one int can hold either a button or a scan code; apply_event
    // tells them apart by the sign. A number typed in a script cannot turn into a button, since
    // parse_number refuses "-1".
    static const std::map<std::string, int> NAMES = {{"left", -1},           {"right", -2},        {"middle", -3},
                                                     {"escape", KEY_ESCAPE}, {"enter", KEY_ENTER}, {"a", KEY_A},
                                                     {"d", KEY_D},           {"tab", KEY_TAB}};
    auto found = NAMES.find(name);
    if (found != NAMES.end()) return found->second;
    uint64_t code = parse_number(name, "a key");
    // The code becomes an index into the backend's keys in apply_event, which does not test it
    // again. The check comes before the cast, while the value still has its 64 bits.
    if (code > 255) usage(("no such key: " + name).c_str());
    return static_cast<int>(code);
}

// The sort is stable, so events of the same frame keep the order they were given in: a move
// written before a press still puts the cursor in place first.
void sort_by_frame(std::vector<InputEvent>& events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const InputEvent& l, const InputEvent& r) { return l.frame < r.frame; });
}

// One event a line: "F move X Y", "F press KEY", "F release KEY"; # comments.
std::vector<InputEvent> read_script(const std::string& path) {
    std::ifstream file(path);
    if (!file) usage(("cannot read the input script " + path).c_str());
    std::vector<InputEvent> events;
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        // Counted before blank and comment lines are skipped, so the number in an error message is
        // the one an editor shows.
        ++number;
        // Without a # find gives npos, and substr then keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string frame, action, a, b;
        if (!(words >> frame)) continue;
        // Words that are absent leave their strings empty. A press without a key therefore ends in
        // parse_number, which refuses empty text.
        words >> action >> a >> b;
        InputEvent event{};
        event.frame = parse_number(frame, "a frame");
        if (action == "move") {
            event.action = InputEvent::Move;
            event.x = std::atoi(a.c_str());
            event.y = std::atoi(b.c_str());
        } else if (action == "press" || action == "release") {
            event.action = action == "press" ? InputEvent::Press : InputEvent::Release;
            event.key = parse_key(a);
        } else {
            usage(("line " + std::to_string(number) + " of " + path + ": unknown action '" + action + "'").c_str());
        }
        events.push_back(event);
    }
    // The file may list its frames in any order, but the run stops at the first event that is not
    // yet due, so a late one standing early would hold back those behind it.
    sort_by_frame(events);
    return events;
}

void read_scenario(const std::string& text, Options* options) {
    // A scenario's text is either the bare word or a prefix with a count. The rfind from position
    // 0 can match only at the start, so "field:200" passes and substr(6) leaves "200".
    if (text == "shower") {
        options->scenario = Scenario::Shower;
    } else if (text.rfind("field:", 0) == 0) {
        uint64_t coins = parse_number(text.substr(6), "--scenario field:N");
        // Zero is allowed and gives an empty field. The limit is tested on the 64-bit value,
        // before it is narrowed to int.
        if (coins > 5000) usage("field:N takes 0 to 5000 coins");
        options->scenario = Scenario::Field;
        options->field_coins = static_cast<int>(coins);
    } else {
        usage(("unknown scenario " + text).c_str());
    }
}

// Multiplied by the mode's frame rate when --frames is not given: at the rates in the help text
// that is 90 frames in normal, 45 in lite and 180 in highspec.
constexpr int FIELD_TIMED_SECONDS = 3;

}  // namespace

Options read_command_line(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        // value() moves i on to the option's value, so the option's own place is kept here for
        // copying both into run_arguments.
        const int first = i;
        std::string arg = argv[i];
        // Takes the next argument as it stands, even if it begins with dashes, and steps i past it
        // so that the loop does not read it as an option. It must be called once for each value,
        // as each call consumes an argument.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage((arg + " needs a value").c_str());
            return argv[++i];
        };
        if (arg == "--help") help();
        else if (arg == "--dir") options.dir = value();
        else if (arg == "--frames") {
            options.frames = parse_number(value(), "--frames");
            // The number alone cannot tell a typed 300 from the default. The field scenario
            // replaces the default but keeps a typed count, and --replay refuses a typed one.
            options.frames_given = true;
        } else if (arg == "--mode") {
            std::string mode = value();
            if (mode == "normal") options.mode = Normal;
            else if (mode == "lite") options.mode = Lite;
            else if (mode == "highspec") options.mode = HighSpec;
            else usage(("unknown mode " + mode).c_str());
        } else if (arg == "--seed") {
            uint64_t seed = parse_number(value(), "--seed");
            // Tested before the cast, which would silently drop the upper bits: 4294967296 would
            // become seed 0.
            if (seed > 0xFFFFFFFFull) usage("--seed must fit in 32 bits");
            options.seeded = true;
            options.seed = static_cast<uint32_t>(seed);
        } else if (arg == "--auto-drop") options.auto_drop = true;
        else if (arg == "--input") options.events = read_script(value());
        else if (arg == "--small-window") options.small_window = true;
        else if (arg == "--render") {
            std::string render = value();
            if (render == "offscreen") options.render = Render::Offscreen;
            else if (render == "window") options.render = Render::Window;
            else if (render != "headless") usage(("unknown renderer " + render).c_str());
        } else if (arg == "--scenario") read_scenario(value(), &options);
        else if (arg == "--settle") options.settle = static_cast<int64_t>(parse_number(value(), "--settle"));
        else if (arg == "--baseline") options.baseline = true;
        else if (arg == "--baseline-draw") options.baseline_draw = true;
        else if (arg == "--no-cache") options.no_cache = true;
        else if (arg == "--screenshot") options.screenshot = value();
        else if (arg == "--autosave") {
            uint64_t seconds = parse_number(value(), "--autosave");
            // Zero is a real choice here, no autosaves, which is why the unset state is -1 and
            // main passes on only values from 0 up.
            if (seconds > 24 * 3600ull) usage("--autosave takes 0 (none) to 86400 seconds");
            options.autosave_seconds = static_cast<int64_t>(seconds);
        } else if (arg == "--record") options.record = value();
        else if (arg == "--replay") options.replay = value();
        else if (arg == "--runs") {
            options.runs = parse_number(value(), "--runs");
            // Refusing 0 lets a count of 0 mean that --runs was not given, which the checks below
            // and main depend on.
            if (options.runs < 1 || options.runs > 10000) usage("--runs takes 1 to 10000 runs");
            // Skips the copying at the end of the loop. If --runs were passed on, each run would
            // start a whole set of runs in its turn.
            continue;
        } else usage(("unknown option " + arg).c_str());
        // Each run has a seed and a folder of its own; the rest is passed on.
        if (arg != "--seed" && arg != "--dir")
            options.run_arguments.insert(options.run_arguments.end(), argv + first, argv + i + 1);
    }
    if (options.runs > 0 && !options.seeded) options.seed = 1;
#ifndef BRASSHOLD_HAVE_WINDOW
    if (options.render != Render::Headless) usage("this build has no renderer (no window backend)");
#endif
    // WebAssembly starts no process: node starts one a seed instead.
    if (options.runs > 0 && !KIT_STARTS_PROCESSES)
        usage("--runs starts a process for each run, which WebAssembly cannot: start one simulator per seed");
    // The options refused here would compete with what the replay brings. --mode and
    // --small-window are let through, but main overwrites them from the replay's header and sets
    // the frame count to its maximum.
    if (!options.replay.empty() &&
        (!options.record.empty() || options.runs > 0 || options.scenario != Scenario::None || !options.events.empty() ||
         options.auto_drop || options.seeded || options.frames_given))
        usage(
            "--replay plays the replay's own session: no --record, --runs, --scenario, --input, --auto-drop, "
            "--seed or --frames beside it");
    if (!options.record.empty() && (options.runs > 0 || options.scenario != Scenario::None))
        usage("--record records a run of its own: no --runs or --scenario beside it");
    if (options.baseline_draw && options.render != Render::Offscreen) usage("--baseline-draw needs --render offscreen");
    if (!options.screenshot.empty() && options.render == Render::Headless)
        usage("--screenshot needs --render offscreen or window");
    // A laid field stands for a few seconds before its stacks start to
    // topple and the count falls: the timing stays within them.
    if (options.scenario == Scenario::Field && !options.frames_given)
        options.frames = static_cast<uint64_t>(FIELD_TIMED_SECONDS) * frames_per_second(options.mode);
    if (options.auto_drop) {
        // Key A down for the first frame only: one toggle.
        options.events.insert(options.events.begin(),
                              {{0, InputEvent::Press, 0, 0, KEY_A}, {1, InputEvent::Release, 0, 0, KEY_A}});
        // The pair was put in front of the script, so the release at frame 1 may stand before
        // script events of frame 0. Press 0, release 1, move 0 becomes press 0, move 0, release 1.
        // Among events of the same frame the toggle stays first.
        sort_by_frame(options.events);
    }
    return options;
}

// Sets a state and does not send a pulse: a key or button stays down from frame to frame until a
// release event for it is applied.
void apply_event(const InputEvent& event) {
    HeadlessState& input = headless();
    if (event.action == InputEvent::Move) {
        input.mouse_x = event.x;
        input.mouse_y = event.y;
        return;
    }
    bool down = event.action == InputEvent::Press;
    if (event.key < 0) {
        // Button -1 gives 1 << 0 = 1, -2 gives 2 and -3 gives 4. Each has its own bit, so buttons
        // can be held together and releasing one leaves the others down.
        int bit = 1 << (-event.key - 1);
        input.mouse_buttons = down ? (input.mouse_buttons | bit) : (input.mouse_buttons & ~bit);
    } else {
        input.keys[event.key] = down ? 1 : 0;
    }
}
