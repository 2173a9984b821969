// brasshold-sim: the real game on the headless backend, as fast as the
// machine runs it, with scripted input; prints one line of JSON at the end.
//
// Besides plain runs it measures: a prepared field (--scenario), the
// pictures drawn for real off screen (--render offscreen), and beside the
// game, in the same run, the same bodies stepped by Bullet alone
// (--baseline) and the same models drawn the plainest way (--baseline-draw).
// Every run also keeps the books of the coins, checks that every body's
// pose is finite and samples the memory in use each minute of game time.
#include <btBulletDynamicsCommon.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "core/game_state.h"
#include "app/startup.h"
#include "bonus/awards.h"
#include "coins/layout.h"
#include "core/frame_modes.h"
#include "coins/registry.h"
#include "coins/settlement.h"
#include "physics/bodies.h"
#include "physics/shapes.h"
#include "physics/world.h"
#include "platform/headless.h"
#include "save/autosave.h"
#ifdef BRASSHOLD_HAVE_WINDOW
#include "platform/window/window_backend.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct InputEvent {
    uint64_t frame;
    enum { Move, Press, Release } action;
    int x, y;       // Move
    int key;        // Press/Release: scan code, or -1..-3 for mouse buttons 1, 2, 4
};

enum class Scenario { None, Field, Shower };
enum class Render { Headless, Offscreen, Window };

struct Options {
    std::string dir;
    uint64_t frames = 300;
    bool frames_given = false;
    int mode = Normal;
    bool seeded = false;
    uint32_t seed = 0;
    bool auto_drop = false;
    bool small_window = false;
    std::vector<InputEvent> events;
    Render render = Render::Headless;
    Scenario scenario = Scenario::None;
    int field_coins = 0;
    int64_t settle = -1;  // frames before timing; -1: the scenario's own choice
    bool baseline = false;
    bool baseline_draw = false;
    int64_t autosave_seconds = -1;  // -1: the game's own
};

[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr,
                 "brasshold-sim: %s\n"
                 "usage: brasshold-sim [--dir DIR] [--frames N] [--mode normal|lite|highspec]\n"
                 "                     [--seed S] [--auto-drop] [--input FILE] [--small-window]\n"
                 "                     [--render headless|offscreen|window] [--scenario field:N|shower]\n"
                 "                     [--settle N] [--baseline] [--baseline-draw] [--autosave SECONDS]\n",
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

// A scenario starts from a new game, whatever is saved where the assets
// are, and leaves that save alone: it runs in a folder of its own that
// links to the assets and is removed at the end.
std::string scratch_folder(const std::string& assets) {
    std::string pattern = (std::filesystem::temp_directory_path() / "brasshold-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "brasshold-sim: cannot make a folder for the scenario: %s\n", std::strerror(errno));
        return "";
    }
    std::error_code error;
    std::filesystem::path source = std::filesystem::absolute(assets, error);
    for (const char* folder : {"model", "sound", "font", "image"})
        std::filesystem::create_directory_symlink(source / folder, std::filesystem::path(pattern) / folder, error);
    return pattern;
}

void read_scenario(const std::string& text, Options* options) {
    if (text == "shower") {
        options->scenario = Scenario::Shower;
    } else if (text.rfind("field:", 0) == 0) {
        uint64_t coins = parse_number(text.substr(6), "--scenario field:N");
        if (coins < 1 || coins > 5000) usage("field:N takes 1 to 5000 coins");
        options->scenario = Scenario::Field;
        options->field_coins = static_cast<int>(coins);
    } else {
        usage(("unknown scenario " + text).c_str());
    }
}

int frames_per_second(int mode) { return 1000 / frame_timing(mode).period_ms; }

constexpr int FIELD_TIMED_SECONDS = 3;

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
        else if (arg == "--frames") {
            options.frames = parse_number(value(), "--frames");
            options.frames_given = true;
        }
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
        else if (arg == "--render") {
            std::string render = value();
            if (render == "offscreen") options.render = Render::Offscreen;
            else if (render == "window") options.render = Render::Window;
            else if (render != "headless") usage(("unknown renderer " + render).c_str());
        } else if (arg == "--scenario") read_scenario(value(), &options);
        else if (arg == "--settle") options.settle = static_cast<int64_t>(parse_number(value(), "--settle"));
        else if (arg == "--baseline") options.baseline = true;
        else if (arg == "--baseline-draw") options.baseline_draw = true;
        else if (arg == "--autosave") {
            uint64_t seconds = parse_number(value(), "--autosave");
            if (seconds > 24 * 3600) usage("--autosave takes 0 (none) to 86400 seconds");
            options.autosave_seconds = static_cast<int64_t>(seconds);
        }
        else usage(("unknown option " + arg).c_str());
    }
#ifndef BRASSHOLD_HAVE_WINDOW
    if (options.render != Render::Headless) usage("this build has no renderer (no window backend)");
#endif
    if (options.baseline_draw && options.render != Render::Offscreen)
        usage("--baseline-draw needs --render offscreen");
    // A laid field stands for a few seconds before its stacks start to
    // topple and the count falls: the timing stays within them.
    if (options.scenario == Scenario::Field && !options.frames_given)
        options.frames = FIELD_TIMED_SECONDS * frames_per_second(options.mode);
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

// A run's figures frame by frame, kept as a histogram in steps of 1% from a
// thousandth up to ten million: its memory is the same for a minute's run
// as for an hour's, so the simulator's own bookkeeping never shows up as the
// game's memory growing. Percentiles are good to half a percent; the mean,
// the least and the most are exact.
class Series {
public:
    void add(double value) {
        ++count_;
        sum_ += value;
        least_ = std::min(least_, value);
        most_ = std::max(most_, value);
        if (value < SMALLEST) {
            ++below_;
            return;
        }
        size_t bucket = static_cast<size_t>(std::log(value / SMALLEST) / std::log(STEP));
        ++buckets_[std::min(bucket, BUCKETS - 1)];
    }
    size_t size() const { return count_; }
    double mean() const { return count_ ? sum_ / static_cast<double>(count_) : 0.0; }
    double least() const { return count_ ? least_ : 0.0; }
    double most() const { return count_ ? most_ : 0.0; }
    // The value of the sample at that fraction of the sorted run, as the
    // middle of its bucket (within the least and most seen).
    double percentile(double fraction) const {
        if (!count_) return 0.0;
        uint64_t rank = static_cast<uint64_t>(fraction * static_cast<double>(count_ - 1) + 0.5);
        if (rank < below_) return least_;
        uint64_t seen = below_;
        for (size_t bucket = 0; bucket < BUCKETS; ++bucket) {
            seen += buckets_[bucket];
            if (rank < seen)
                return std::clamp(SMALLEST * std::pow(STEP, static_cast<double>(bucket) + 0.5), least_, most_);
        }
        return most_;
    }

private:
    static constexpr double SMALLEST = 1e-3;
    static constexpr double STEP = 1.01;
    static constexpr size_t BUCKETS = 2400;  // 1.01^2400 > 1e10
    std::vector<uint64_t> buckets_ = std::vector<uint64_t>(BUCKETS);
    uint64_t count_ = 0, below_ = 0;
    double sum_ = 0.0;
    double least_ = std::numeric_limits<double>::infinity();
    double most_ = -std::numeric_limits<double>::infinity();
};

// ---------------------------------------------------------------------------
// Memory

double resident_mb() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0.0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peak_resident_mb() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// ---------------------------------------------------------------------------
// Scenarios

// Flat coins in layers over the field and the top of the pusher, the kinds
// taken in turn, mostly the thin ones a field is made of; each stack as
// high as its coins are thick. Stacks on the pusher stay below the start
// board; the field's stand clear of the pusher at the back of its stroke.
void lay_field(int count) {
    static const int KINDS[] = {silver_normal, gold_normal, silver_atsu, silver_normal, gold_atsu,
                                silver_naga,   silver_normal, gold_naga, silver_long,  gold_long};
    struct Stack {
        float x, z, top, ceiling;
    };
    std::vector<Stack> stacks;
    const float pitch = 2.02f;
    for (int i = 0; i < 11; ++i) {
        float x = -10.1f + pitch * static_cast<float>(i);
        for (int j = 0; j < 5; ++j) stacks.push_back({x, 1.1f + pitch * static_cast<float>(j), 0.0f, 1e9f});
        if (i < 10)
            for (int j = 0; j < 3; ++j) stacks.push_back({x + 1.01f, -8.95f + pitch * static_cast<float>(j), 4.0f, 7.8f});
    }
    btQuaternion flat(0.0f, static_cast<float>(SIMD_HALF_PI), 0.0f);
    const CoinRotation lying = {flat.x(), flat.y(), flat.z(), flat.w()};
    int laid = 0;
    for (size_t cell = 0; laid < count; cell = (cell + 1) % stacks.size()) {
        int kind = KINDS[laid % (sizeof KINDS / sizeof KINDS[0])];
        const btCylinderShapeZ* shape = static_cast<const btCylinderShapeZ*>(catalogue_shape(coin_shape_slot(kind)));
        float half = shape->getHalfExtentsWithMargin().z();
        Stack& stack = stacks[cell];
        if (stack.top + 2.0f * half > stack.ceiling) {
            // Full: once every stack on the pusher is, the field takes the rest.
            bool room = false;
            for (const Stack& other : stacks) room = room || other.top + 2.0f * half <= other.ceiling;
            if (!room) break;
            continue;
        }
        restore_coin(kind, {stack.x, stack.top + half, stack.z}, lying, {0, 0, 0}, {0, 0, 0});
        stack.top += 2.0f * half + 0.01f;
        ++laid;
    }
}

void prepare_scenario(const Options& options) {
    if (options.scenario == Scenario::None) return;
    start_new_game();
    if (options.scenario == Scenario::Field) {
        remove_all_coins();
        lay_field(options.field_coins);
    } else {
        award_won_coin(pink);
    }
}

// The shower's field is steady once its count has stayed within a tenth
// of itself for ten seconds of game time.
struct SteadyWatch {
    std::vector<int> counts;
    bool steady(int coins, int window) {
        counts.push_back(coins);
        if (static_cast<int>(counts.size()) < window) return false;
        auto begin = counts.end() - window;
        int low = *std::min_element(begin, counts.end());
        int high = *std::max_element(begin, counts.end());
        return high - low <= 0.1 * 0.5 * (low + high);
    }
};

// ---------------------------------------------------------------------------
// The same bodies stepped by Bullet alone. The world is made and stepped by
// the game's own physics functions, with the game's record pointing at it
// for the call, so its settings and its step are the game's exactly.

struct WorldParts {
    btDefaultCollisionConfiguration* collision_configuration;
    btCollisionDispatcher* dispatcher;
    btBroadphaseInterface* broadphase;
    btSequentialImpulseConstraintSolver* solver;
    btDiscreteDynamicsWorld* dynamics_world;
    std::vector<btCollisionShape*> shape_catalogue;
};

WorldParts take_world() {
    WorldParts parts = {game.collision_configuration, game.dispatcher, game.broadphase, game.solver,
                        game.dynamics_world, std::move(game.shape_catalogue)};
    game.shape_catalogue.clear();
    return parts;
}

void put_world(WorldParts& parts) {
    game.collision_configuration = parts.collision_configuration;
    game.dispatcher = parts.dispatcher;
    game.broadphase = parts.broadphase;
    game.solver = parts.solver;
    game.dynamics_world = parts.dynamics_world;
    game.shape_catalogue = std::move(parts.shape_catalogue);
}

class BulletAlone {
public:
    // A world like the game's holding a copy of every body of the game's.
    void start() {
        WorldParts games = take_world();
        create_physics_world();
        world_ = take_world();
        put_world(games);
        btCollisionObjectArray& objects = game.dynamics_world->getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            const btRigidBody* source = btRigidBody::upcast(objects[i]);
            if (!source) continue;
            btRigidBody* copy = copy_body(source);
            if (source == game.pusher_body) pusher_ = copy;
            for (int w = 0; w < 2; ++w)
                if (source == game.wall_bodies[w]) walls_[w] = copy;
        }
        seen_ = new_coins_so_far();
        cleared_ = game.coin_tally.cleared;
    }

    // Follows the game's last frame: its new coins join, the pusher and the
    // help walls move to where the game's are, one step; then the coins that
    // fell as far as the game takes them away go too.
    double step() {
        uint64_t added = new_coins_so_far() - seen_;
        seen_ += added;
        if (game.coin_tally.cleared != cleared_) {
            cleared_ = game.coin_tally.cleared;
            remove_coins([](const btRigidBody*) { return true; });
        }
        const Coin* coin = game.coin_last;
        for (uint64_t i = 1; i < added && coin && coin->prev; ++i) coin = coin->prev;
        for (; added > 0 && coin; coin = coin->next) copy_body(coin->body);

        Clock::time_point start = Clock::now();
        follow(pusher_, game.pusher_body);
        for (int w = 0; w < 2; ++w) follow(walls_[w], game.wall_bodies[w]);
        WorldParts games = take_world();
        put_world(world_);
        step_physics(game.frame_mode);
        world_ = take_world();
        put_world(games);
        double cost = ms_between(start, Clock::now());

        remove_coins([](const btRigidBody* body) { return body->getWorldTransform().getOrigin().y() < SETTLE_HEIGHT; });
        return cost;
    }

    int coins() const {
        int count = 0;
        const btCollisionObjectArray& objects = world_.dynamics_world->getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) count += !objects[i]->isStaticOrKinematicObject();
        return count;
    }

    void stop() {
        if (!world_.dynamics_world) return;
        WorldParts games = take_world();
        put_world(world_);
        remove_all_bodies();
        release_shapes();
        destroy_physics_world();
        put_world(games);
        world_ = WorldParts{};
    }

private:
    static uint64_t new_coins_so_far() { return game.coin_tally.dropped + game.coin_tally.poured; }

    btRigidBody* copy_body(const btRigidBody* source) {
        const btTransform& pose = source->getWorldTransform();
        btScalar mass = source->getInvMass() > 0 ? 1.0f / source->getInvMass() : 0.0f;
        btRigidBody::btRigidBodyConstructionInfo info(mass, new btDefaultMotionState(pose),
                                                      const_cast<btCollisionShape*>(source->getCollisionShape()),
                                                      source->getLocalInertia());
        info.m_friction = source->getFriction();
        info.m_restitution = source->getRestitution();
        btRigidBody* body = new btRigidBody(info);
        body->setCollisionFlags(source->getCollisionFlags());
        body->forceActivationState(source->getActivationState());
        body->setDeactivationTime(source->getDeactivationTime());
        body->setLinearVelocity(source->getLinearVelocity());
        body->setAngularVelocity(source->getAngularVelocity());
        world_.dynamics_world->addRigidBody(body);
        return body;
    }

    static void follow(btRigidBody* copy, const btRigidBody* source) {
        if (copy && source) set_body_origin(copy, body_pose(source).getOrigin());
    }

    template <typename Gone>
    void remove_coins(Gone gone) {
        btCollisionObjectArray& objects = world_.dynamics_world->getCollisionObjectArray();
        for (int i = objects.size() - 1; i >= 0; --i) {
            btRigidBody* body = btRigidBody::upcast(objects[i]);
            if (!body || body->isStaticOrKinematicObject() || !gone(body)) continue;
            delete body->getMotionState();
            world_.dynamics_world->removeRigidBody(body);
            delete body;
        }
    }

    WorldParts world_ = {};
    btRigidBody* pusher_ = nullptr;
    btRigidBody* walls_[2] = {nullptr, nullptr};
    uint64_t seen_ = 0;
    uint64_t cleared_ = 0;
};

// ---------------------------------------------------------------------------
// The run

struct Figures {
    uint64_t frames = 0;
    int coins = 0;
    Series update_ms, draw_ms, frame_ms, baseline_ms, bare_draw_ms, present_cpu_ms, period_ms;
    Series coins_timed, baseline_coins;
    Series snapshot_ms, autosave_write_ms;
    unsigned long long snapshots = 0, autosave_writes = 0;
    int64_t settle_frames = 0;
    double startup_ms = -1.0;
    std::vector<double> rss_mb_by_minute;
    uint64_t nonfinite_poses = 0;
    int coins_at_start = 0;
    CoinTally tally_at_start = {};
};

bool finite_pose(const btTransform& pose) {
    const btVector3& origin = pose.getOrigin();
    bool finite = std::isfinite(origin.x()) && std::isfinite(origin.y()) && std::isfinite(origin.z());
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) finite = finite && std::isfinite(pose.getBasis()[row][column]);
    return finite;
}

uint64_t count_nonfinite_poses() {
    if (!game.dynamics_world) return 0;
    uint64_t bad = 0;
    const btCollisionObjectArray& objects = game.dynamics_world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) bad += !finite_pose(objects[i]->getWorldTransform());
    return bad;
}

void note_autosave(Figures& figures) {
    const AutosaveCost& cost = last_autosave_cost;
    if (cost.snapshots != figures.snapshots) figures.snapshot_ms.add(cost.snapshot_ms);
    if (cost.writes != figures.autosave_writes) figures.autosave_write_ms.add(cost.write_ms);
    figures.snapshots = cost.snapshots;
    figures.autosave_writes = cost.writes;
}

#ifdef BRASSHOLD_HAVE_WINDOW
// A real renderer with the headless input: off screen on the virtual clock,
// so the game runs at full speed and every picture is drawn for real; or
// in a window on the real clock, paced as the player sees it, once a field
// has settled on the virtual clock.
KitBackend drawing_backend;
const KitBackend* drawing_with = nullptr;
KitFrame bare_frame;
bool keep_bare_frame = false;
bool drawing = true;
bool real_time = false;

// Processor time of every thread of the process (llvmpipe's too): on a
// machine shared with other work it tells the picture's cost better than
// the clock on the wall.
double process_cpu_ms() {
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}
double last_present_cpu_ms = 0.0;

// While a field settles or fills nothing is measured: its pictures are
// not drawn, which keeps a long settling short.
void present_drawn(const KitFrame& frame) {
    if (!drawing) {
        ++headless().frames_presented;
        return;
    }
    double cpu = process_cpu_ms();
    drawing_with->present(frame);
    last_present_cpu_ms = process_cpu_ms() - cpu;
    ++headless().frames_presented;
    if (keep_bare_frame) {
        bare_frame.items.assign(frame.items.begin(), frame.items.end());
        bare_frame.cleared = frame.cleared;
    }
}

int32_t switched_now_ms() { return real_time ? drawing_with->now_ms() : headless_backend()->now_ms(); }
void switched_wait_ms(int ms) { (real_time ? drawing_with->wait_ms : headless_backend()->wait_ms)(ms); }

// The window's own messages, then the simulator's turn.
int both_messages() {
    int window = drawing_with->process_messages();
    int simulator = headless_backend()->process_messages();
    return window == -1 || simulator == -1 ? -1 : 0;
}

void use_drawing(Render render) {
    drawing_with = render == Render::Window ? window_backend() : offscreen_backend();
    drawing_backend = *drawing_with;
    const KitBackend* quiet = headless_backend();
    drawing_backend.name = "drawing with the headless input";
    drawing_backend.process_messages = render == Render::Window ? both_messages : quiet->process_messages;
    drawing_backend.now_ms = switched_now_ms;
    drawing_backend.wait_ms = switched_wait_ms;
    drawing_backend.mouse_buttons = quiet->mouse_buttons;
    drawing_backend.mouse_position = quiet->mouse_position;
    drawing_backend.read_keys = quiet->read_keys;
    drawing_backend.present = present_drawn;
    kit_use_backend(&drawing_backend);
}

double draw_bare_frame() {
    Clock::time_point start = Clock::now();
    offscreen_draw_bare(bare_frame);
    return ms_between(start, Clock::now());
}
#else
void use_drawing(Render) {}
double last_present_cpu_ms = 0.0;
bool drawing = true;
bool real_time = false;
double draw_bare_frame() { return 0.0; }
bool keep_bare_frame = false;
#endif

const char* scenario_name(const Options& options) {
    static std::string name;
    switch (options.scenario) {
    case Scenario::Field: name = "field:" + std::to_string(options.field_coins); break;
    case Scenario::Shower: name = "shower"; break;
    default: name = "none";
    }
    return name.c_str();
}

void print_series(const char* key, const Series& values) {
    std::printf(",\"%s_median\":%.3f,\"%s_p99\":%.3f", key, values.percentile(0.5), key, values.percentile(0.99));
}

void report(const Options& options, const Figures& figures) {
    const CoinTally& now = game.coin_tally;
    const CoinTally& then = figures.tally_at_start;
    uint64_t dropped = now.dropped - then.dropped, poured = now.poured - then.poured;
    uint64_t won = now.won - then.won, lost = now.lost - then.lost, cleared = now.cleared - then.cleared;
    bool balanced = static_cast<uint64_t>(figures.coins_at_start) + dropped + poured ==
                    static_cast<uint64_t>(figures.coins) + won + lost + cleared;

    std::printf("{\"frames\":%llu,\"coins\":%d,\"own_coin\":%d,\"won_total\":%d,\"side_total\":%d,"
                "\"inserted\":%d,\"spin_left\":%d,\"spin_count\":%d",
                static_cast<unsigned long long>(figures.frames), figures.coins, game.own_coin,
                game.counts.won_total, game.counts.side_total, game.counts.inserted_count, game.spin_left,
                game.counts.spin_count);
    print_series("update_ms", figures.update_ms);
    print_series("draw_ms", figures.draw_ms);
    if (options.render != Render::Headless) print_series("present_cpu_ms", figures.present_cpu_ms);
    std::printf(",\"render\":\"%s\",\"mode\":\"%s\",\"scenario\":\"%s\",\"settle_frames\":%lld,\"timed_frames\":%zu",
                options.render == Render::Window ? "window" : options.render == Render::Offscreen ? "offscreen" : "headless",
                options.mode == Lite ? "lite" : options.mode == HighSpec ? "highspec" : "normal",
                scenario_name(options), static_cast<long long>(figures.settle_frames), figures.update_ms.size());
    print_series("frame_ms", figures.frame_ms);
    // From one frame's end to the next's on the wall clock: in a window, the
    // pace the player sees.
    print_series("period_ms", figures.period_ms);
    // Autosaving: how many (one falling due while the last is still being
    // written waits for it, so a slow disk can make fewer), the snapshot on
    // the game thread, and the encoding and writing on its own thread.
    std::printf(",\"autosaves\":%llu", figures.snapshots);
    if (figures.snapshot_ms.size()) print_series("snapshot_ms", figures.snapshot_ms);
    if (figures.autosave_write_ms.size()) print_series("autosave_write_ms", figures.autosave_write_ms);
    std::printf(",\"frames_per_second\":%.2f,\"game_fps\":%.1f",
                figures.period_ms.mean() > 0 ? 1000.0 / figures.period_ms.mean() : 0.0, game.fps);
    const Series& coins = figures.coins_timed;
    std::printf(",\"coins_timed_mean\":%.1f,\"coins_timed_min\":%.0f,\"coins_timed_max\":%.0f", coins.mean(),
                coins.least(), coins.most());
    if (options.baseline) {
        print_series("baseline_step_ms", figures.baseline_ms);
        double base = figures.baseline_ms.percentile(0.5);
        std::printf(",\"baseline_coins_mean\":%.1f,\"update_ratio\":%.3f,\"update_ratio_of_means\":%.3f",
                    figures.baseline_coins.mean(), base > 0 ? figures.update_ms.percentile(0.5) / base : 0.0,
                    figures.baseline_ms.mean() > 0 ? figures.update_ms.mean() / figures.baseline_ms.mean() : 0.0);
    }
    if (options.baseline_draw) {
        print_series("bare_draw_ms", figures.bare_draw_ms);
        double bare = figures.bare_draw_ms.percentile(0.5);
        std::printf(",\"draw_ratio\":%.3f", bare > 0 ? figures.draw_ms.percentile(0.5) / bare : 0.0);
    }
    std::printf(",\"startup_ms\":%.1f,\"peak_rss_mb\":%.1f,\"rss_mb_by_minute\":[", figures.startup_ms,
                peak_resident_mb());
    for (size_t i = 0; i < figures.rss_mb_by_minute.size(); ++i)
        std::printf("%s%.1f", i ? "," : "", figures.rss_mb_by_minute[i]);
    std::printf("],\"coins_at_start\":%d,\"dropped\":%llu,\"poured\":%llu,\"won_coins\":%llu,\"lost_coins\":%llu,"
                "\"cleared_coins\":%llu,\"coins_balance\":%s,\"nonfinite_poses\":%llu}\n",
                figures.coins_at_start, static_cast<unsigned long long>(dropped),
                static_cast<unsigned long long>(poured), static_cast<unsigned long long>(won),
                static_cast<unsigned long long>(lost), static_cast<unsigned long long>(cleared),
                balanced ? "true" : "false", static_cast<unsigned long long>(figures.nonfinite_poses));
}

// Frames run untimed while a field settles or fills; with a bench beside
// the game, a few more let the copied world's contacts form first.
constexpr int SETTLE_SECONDS = 1;
constexpr int STEADY_SECONDS = 10;
constexpr int SHOWER_LONGEST_SECONDS = 240;
constexpr int PREROLL_FRAMES = 15;

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point program_start = Clock::now();
    Options options = read_command_line(argc, argv);
    std::string scratch;
    if (options.scenario != Scenario::None) {
        scratch = scratch_folder(options.dir);
        if (scratch.empty()) return 2;
        options.dir = scratch;
        // The same run every time unless asked otherwise.
        if (!options.seeded) set_fixed_seed(1);
    }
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
    if (options.render != Render::Headless) use_drawing(options.render);
    if (options.seeded) set_fixed_seed(options.seed);
    // Centre the cursor so that automatic dropping aims at the middle.
    headless().mouse_x = options.small_window ? 400 : 512;
    headless().mouse_y = options.small_window ? 300 : 384;

    const int per_second = frames_per_second(options.mode);
    Figures figures;
    BulletAlone bullet_alone;
    SteadyWatch watch;
    size_t next_event = 0;
    double setup_ms = 0.0;
    bool timing = options.scenario == Scenario::None;
    bool ready = timing;  // settled: the bench beside the game has started
    uint64_t ready_frame = 0;
    uint64_t last_frame = options.frames;

    Clock::time_point last_frame_end = Clock::now();
    headless().on_messages = [&](uint64_t presented) {
        const Clock::time_point frame_end = Clock::now();
        if (presented == 0) {
            Clock::time_point start = Clock::now();
            prepare_scenario(options);
            setup_ms = ms_between(start, Clock::now());
            figures.coins_at_start = coin_count();
            figures.tally_at_start = game.coin_tally;
            if (timing && options.baseline) bullet_alone.start();
            keep_bare_frame = options.baseline_draw && timing;
        }
        if (presented == 1 && figures.startup_ms < 0) {
            figures.startup_ms = ms_between(program_start, Clock::now()) - setup_ms;
            drawing = ready;
            real_time = options.render == Render::Window && drawing;
        }
        figures.frames = presented;
        figures.coins = coin_count();
        figures.nonfinite_poses += count_nonfinite_poses();
        note_autosave(figures);
        if (presented % (60 * static_cast<uint64_t>(per_second)) == 0 && presented > 0)
            figures.rss_mb_by_minute.push_back(resident_mb());
        // The recorder keeps every sound played; a long run needs only the last.
        if (headless().sounds_played.size() > 4096) headless().sounds_played.clear();

        if (presented > 0) {
            double baseline_ms = ready && options.baseline ? bullet_alone.step() : 0.0;
            double bare_ms = timing && options.baseline_draw ? draw_bare_frame() : 0.0;
            if (timing) {
                figures.update_ms.add(last_frame_cost.update_ms);
                figures.draw_ms.add(last_frame_cost.draw_ms);
                figures.present_cpu_ms.add(last_present_cpu_ms);
                figures.frame_ms.add(last_frame_cost.update_ms + last_frame_cost.draw_ms);
                figures.period_ms.add(ms_between(last_frame_end, frame_end));
                figures.coins_timed.add(figures.coins);
                if (options.baseline) {
                    figures.baseline_ms.add(baseline_ms);
                    figures.baseline_coins.add(bullet_alone.coins());
                }
                if (options.baseline_draw) figures.bare_draw_ms.add(bare_ms);
            }
        }
        if (!ready) {
            bool settled = options.settle >= 0 ? presented >= static_cast<uint64_t>(options.settle)
                           : options.scenario == Scenario::Field
                               ? presented >= static_cast<uint64_t>(SETTLE_SECONDS * per_second)
                               : watch.steady(figures.coins, STEADY_SECONDS * per_second) ||
                                     presented >= static_cast<uint64_t>(SHOWER_LONGEST_SECONDS * per_second);
            if (settled) {
                ready = true;
                ready_frame = presented;
                figures.settle_frames = static_cast<int64_t>(presented);
                drawing = true;
                real_time = options.render == Render::Window;
                if (options.baseline) bullet_alone.start();
            }
        }
        if (ready && !timing && presented >= ready_frame + PREROLL_FRAMES) {
            timing = true;
            keep_bare_frame = options.baseline_draw;
            last_frame = presented + options.frames;
        }
        if (presented >= last_frame && timing) return false;
        last_frame_end = frame_end;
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
    if (options.autosave_seconds >= 0) game.autosave_seconds = static_cast<int32_t>(options.autosave_seconds);
    int code = run_game();
    bullet_alone.stop();
    report(options, figures);
    if (!scratch.empty()) {
        std::error_code error;
        std::filesystem::remove_all(scratch, error);
    }
    return code;
}
