// brasshold-sim: the real game on the headless backend, as fast as the
// machine runs it, with scripted input; prints one line of JSON at the end.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/game_state.h"
#include "app/startup.h"
#include "platform/headless.h"

namespace {

struct InputEvent {
    uint64_t frame;
    enum { Move, Press, Release } action;
    int x, y;       // Move
    int key;        // Press/Release: scan code, or -1..-3 for mouse buttons 1, 2, 4
};

struct Options {
    std::string dir;
    uint64_t frames = 300;
    int mode = Normal;
    bool seeded = false;
    uint32_t seed = 0;
    bool auto_drop = false;
    bool small_window = false;
    std::vector<InputEvent> events;
};

struct Figures {
    uint64_t frames = 0;
    int coins = 0;
    std::vector<double> update_ms, draw_ms;
};

[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr,
                 "brasshold-sim: %s\n"
                 "usage: brasshold-sim [--dir DIR] [--frames N] [--mode normal|lite|highspec]\n"
                 "                     [--seed S] [--auto-drop] [--input FILE] [--small-window]\n",
                 message);
    std::exit(2);
}

uint64_t parse_number(const std::string& text, const char* what) {
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || text[0] == '-')
        usage((std::string("not a number for ") + what + ": " + text).c_str());
    return value;
}

// Keys by name or by scan code; mouse buttons by name.
int parse_key(const std::string& name) {
    static const std::map<std::string, int> NAMES = {
        {"left", -1}, {"right", -2}, {"middle", -3}, {"escape", 1},
        {"enter", 28}, {"a", 30}, {"d", 32}};
    auto found = NAMES.find(name);
    if (found != NAMES.end()) return found->second;
    uint64_t code = parse_number(name, "a key");
    if (code > 255) usage(("no such key: " + name).c_str());
    return static_cast<int>(code);
}

// One event a line: "F move X Y", "F press KEY", "F release KEY"; # comments.
std::vector<InputEvent> read_script(const std::string& path) {
    std::ifstream file(path);
    if (!file) usage(("cannot read the input script " + path).c_str());
    std::vector<InputEvent> events;
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string frame, action, a, b;
        if (!(words >> frame)) continue;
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
    std::stable_sort(events.begin(), events.end(),
                     [](const InputEvent& l, const InputEvent& r) { return l.frame < r.frame; });
    return events;
}

std::string staged_game_folder(const char* argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(argv0);
    return self.parent_path().string();
}

Options read_command_line(int argc, char** argv) {
    Options options;
    options.dir = staged_game_folder(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage((arg + " needs a value").c_str());
            return argv[++i];
        };
        if (arg == "--dir") options.dir = value();
        else if (arg == "--frames") options.frames = parse_number(value(), "--frames");
        else if (arg == "--mode") {
            std::string mode = value();
            if (mode == "normal") options.mode = Normal;
            else if (mode == "lite") options.mode = Lite;
            else if (mode == "highspec") options.mode = HighSpec;
            else usage(("unknown mode " + mode).c_str());
        } else if (arg == "--seed") {
            uint64_t seed = parse_number(value(), "--seed");
            if (seed > 0xFFFFFFFFull) usage("--seed must fit in 32 bits");
            options.seeded = true;
            options.seed = static_cast<uint32_t>(seed);
        } else if (arg == "--auto-drop") options.auto_drop = true;
        else if (arg == "--input") options.events = read_script(value());
        else if (arg == "--small-window") options.small_window = true;
        else usage(("unknown option " + arg).c_str());
    }
    return options;
}

void apply_event(const InputEvent& event) {
    HeadlessState& input = headless();
    if (event.action == InputEvent::Move) {
        input.mouse_x = event.x;
        input.mouse_y = event.y;
        return;
    }
    bool down = event.action == InputEvent::Press;
    if (event.key < 0) {
        int bit = 1 << (-event.key - 1);
        input.mouse_buttons = down ? (input.mouse_buttons | bit) : (input.mouse_buttons & ~bit);
    } else {
        input.keys[event.key] = down ? 1 : 0;
    }
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(fraction * (values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

int count_coins() {
    int coins = 0;
    for (const Coin* coin = game.coin_first; coin; coin = coin->next) ++coins;
    return coins;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = read_command_line(argc, argv);
    if (chdir(options.dir.c_str()) != 0) {
        std::fprintf(stderr, "brasshold-sim: cannot enter %s: %s\n", options.dir.c_str(), std::strerror(errno));
        return 2;
    }

    if (options.auto_drop) {
        // Key A down for the first frame only: one toggle.
        options.events.insert(options.events.begin(), {{0, InputEvent::Press, 0, 0, 30},
                                                       {1, InputEvent::Release, 0, 0, 30}});
        std::stable_sort(options.events.begin(), options.events.end(),
                         [](const InputEvent& l, const InputEvent& r) { return l.frame < r.frame; });
    }
    use_headless_backend();
    if (options.seeded) set_fixed_seed(options.seed);
    // Centre the cursor so that automatic dropping aims at the middle.
    headless().mouse_x = options.small_window ? 400 : 512;
    headless().mouse_y = options.small_window ? 300 : 384;

    Figures figures;
    size_t next_event = 0;
    headless().on_messages = [&](uint64_t presented) {
        if (presented > 0) {
            figures.update_ms.push_back(last_frame_cost.update_ms);
            figures.draw_ms.push_back(last_frame_cost.draw_ms);
        }
        figures.frames = presented;
        figures.coins = count_coins();
        if (presented >= options.frames) return false;
        while (next_event < options.events.size() && options.events[next_event].frame <= presented)
            apply_event(options.events[next_event++]);
        return true;
    };

    const char* game_argv[4] = {"brasshold", nullptr, nullptr, nullptr};
    int game_argc = 1;
    if (options.mode == Lite) game_argv[game_argc++] = "-lite";
    if (options.mode == HighSpec) game_argv[game_argc++] = "-highspec";
    if (options.small_window) game_argv[game_argc++] = "-smallwindow";
    read_options(game_argc, game_argv);
    int code = run_game();

    std::printf("{\"frames\":%llu,\"coins\":%d,\"own_coin\":%d,\"won_total\":%d,\"side_total\":%d,"
                "\"inserted\":%d,\"spin_left\":%d,\"spin_count\":%d,"
                "\"update_ms_median\":%.3f,\"update_ms_p99\":%.3f,"
                "\"draw_ms_median\":%.3f,\"draw_ms_p99\":%.3f}\n",
                static_cast<unsigned long long>(figures.frames), figures.coins, game.own_coin,
                game.counts.won_total, game.counts.side_total, game.counts.inserted_count,
                game.spin_left, game.counts.spin_count, percentile(figures.update_ms, 0.5),
                percentile(figures.update_ms, 0.99), percentile(figures.draw_ms, 0.5),
                percentile(figures.draw_ms, 0.99));
    return code;
}
