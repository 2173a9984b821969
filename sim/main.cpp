// SPDX-License-Identifier: GPL-3.0-or-later
// brasshold-sim: the real game on the headless backend, as fast as the
// machine runs it, with scripted input; prints one line of JSON at the end.
//
// Besides plain runs it measures: a prepared field (--scenario), the
// pictures drawn for real off screen (--render offscreen), and beside the
// game, in the same run, the same bodies stepped by Bullet alone
// (--baseline) and the same models drawn the plainest way (--baseline-draw).
// With --runs it plays many seeded runs at once and pools their figures.
// Every run also keeps the books of the coins, checks that every body's
// pose is finite and samples the memory in use each minute of game time.
// The game runs its own frame loop; the simulator has its turn between two
// frames, when the game asks the headless backend for its messages.
#include <btBulletDynamicsCommon.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/frame_loop.h"
#include "app/replay.h"
#include "app/startup.h"
#include "coins/registry.h"
#include "core/folders.h"
#include "core/game_state.h"
#include "core/layout.h"
#include "platform/headless.h"
#include "sim/bullet_alone.h"
#include "sim/clock.h"
#include "sim/drawing.h"
#include "sim/memory.h"
#include "sim/options.h"
#include "sim/report.h"
#include "sim/runs.h"
#include "sim/scenarios.h"

namespace {

// The first pictures after the settling, drawn while llvmpipe compiles
// the shaders' variants as they are first used, are not timed.
constexpr int PREROLL_FRAMES = 15;

// Where a run stands between the game's frames.
struct Run {
    Options options;
    Clock::time_point program_start;
    int per_second = 0;
    Figures figures;
    BulletAlone bullet_alone;
    SteadyWatch watch;
    size_t next_event = 0;
    double setup_ms = 0.0;
    bool timing = false;  // frames are measured
    bool ready = false;   // the scenario has settled: pictures are drawn, timing follows
    uint64_t ready_frame = 0;
    uint64_t last_frame = 0;
    Clock::time_point last_frame_end;
    bool picture_unwritten = false;  // --screenshot failed: the run must not end as a success
};

bool finite_pose(const btTransform& pose) {
    const btVector3& origin = pose.getOrigin();
    bool finite = std::isfinite(origin.x()) && std::isfinite(origin.y()) && std::isfinite(origin.z());
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) finite = finite && std::isfinite(pose.getBasis()[row][column]);
    return finite;
}

uint64_t count_nonfinite_poses() {
    if (!game.physics.dynamics_world) return 0;
    uint64_t bad = 0;
    const btCollisionObjectArray& objects = game.physics.dynamics_world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) bad += !finite_pose(objects[i]->getWorldTransform());
    return bad;
}

// The frame that has just ended, into the figures.
void time_frame(Run& run, Clock::time_point frame_end) {
    const Options& options = run.options;
    Figures& figures = run.figures;
    double baseline_ms = options.baseline ? step_bullet_alone(run.bullet_alone) : 0.0;
    double bare_ms = run.timing && options.baseline_draw ? draw_bare_frame() : 0.0;
    if (!run.timing) return;
    add_sample(figures.update_ms, last_frame_cost.update_ms);
    add_sample(figures.draw_ms, last_frame_cost.draw_ms);
    add_sample(figures.present_cpu_ms, drawing_state.last_present_cpu_ms);
    add_sample(figures.frame_ms, last_frame_cost.update_ms + last_frame_cost.draw_ms);
    if (!options.record.empty()) add_sample(figures.record_ms, last_record_ms);
    add_sample(figures.period_ms, ms_between(run.last_frame_end, frame_end));
    add_sample(figures.coins_timed, figures.coins);
    if (options.baseline) {
        add_sample(figures.baseline_ms, baseline_ms);
        add_sample(figures.baseline_coins, bullet_alone_coins(run.bullet_alone));
    }
    if (options.baseline_draw) add_sample(figures.bare_draw_ms, bare_ms);
}

// The simulator's turn after each frame, and once before the first;
// false ends the run.
bool after_frame(Run& run, uint64_t presented) {
    const Clock::time_point frame_end = Clock::now();
    const Options& options = run.options;
    Figures& figures = run.figures;
    if (presented == 0) {
        Clock::time_point start = Clock::now();
        prepare_scenario(options);
        run.setup_ms = ms_between(start, Clock::now());
        figures.coins_at_start = coin_count();
        figures.tally_at_start = game.session.tally;
        // The copy is made before the first step and stepped with every
        // frame from then on, so its bodies settle, touch and fall asleep
        // as the game's do; one made later would start without contacts,
        // and wake what the game has put to sleep.
        if (options.baseline) start_bullet_alone(run.bullet_alone);
        drawing_state.keep_bare_frame = options.baseline_draw && run.timing;
    }
    if (presented == 1 && figures.startup_ms < 0) {
        figures.startup_ms = ms_between(run.program_start, Clock::now()) - run.setup_ms;
        drawing_state.drawing = run.ready;
        drawing_state.real_time = options.render == Render::Window && drawing_state.drawing;
    }
    figures.frames = presented;
    figures.coins = coin_count();
    figures.nonfinite_poses += count_nonfinite_poses();
    note_autosave(figures);
    if (presented % (60 * static_cast<uint64_t>(run.per_second)) == 0 && presented > 0) {
        figures.rss_mb_by_minute.push_back(resident_mb());
        figures.heap_mb_by_minute.push_back(heap_in_use_mb());
    }
    // The recorder keeps every sound played, which the simulator never reads:
    // emptied each frame, its paths add nothing to the memory a run samples.
    headless().sounds_played.clear();

    if (presented > 0) time_frame(run, frame_end);
    if (!run.ready && scenario_settled(options, run.watch, presented, figures.coins)) {
        run.ready = true;
        run.ready_frame = presented;
        figures.settle_frames = static_cast<int64_t>(presented);
        drawing_state.drawing = true;
        drawing_state.real_time = options.render == Render::Window;
    }
    if (run.ready && !run.timing && presented >= run.ready_frame + PREROLL_FRAMES) {
        run.timing = true;
        drawing_state.keep_bare_frame = options.baseline_draw;
        run.last_frame = presented + options.frames;
    }
    if (presented >= run.last_frame && run.timing) {
        if (!options.screenshot.empty() && !save_last_picture(options.screenshot)) {
            std::fprintf(stderr, "brasshold-sim: cannot write the picture to %s\n", options.screenshot.c_str());
            run.picture_unwritten = true;
        }
        return false;
    }
    run.last_frame_end = frame_end;
    while (run.next_event < options.events.size() && options.events[run.next_event].frame <= presented)
        apply_event(options.events[run.next_event++]);
    return true;
}

// The folder a run without --dir plays in: a player's save is never
// touched, nor any folder of the player's made. BRASSHOLD_HOME still
// chooses; else the simulator's own, beside it in a game folder run in
// place (as the game keeps savedata/ there), else beside the game's own
// under $XDG_DATA_HOME.
std::string own_folder(const GameFolders& folders, const FolderFacts& facts) {
    if (!facts.game_home.empty()) return folders.config;
    if (folders.in_place) return facts.executable_folder + "/sim-home";
    return (std::filesystem::path(folders.saves).parent_path().parent_path() / "brasshold-sim").string();
}

// Without --dir: the data folder into *assets and, for a run of its own
// (not a scenario's or --runs', which play in scratch folders), the
// simulator's folder settled as the game's, said in one line on stderr.
bool find_own_folders(const Options& options, std::string* assets) {
    const FolderFacts facts = facts_of_this_process();
    const GameFolders folders = choose_folders(facts);
    if (folders.data.empty()) {
        std::fprintf(stderr, "brasshold-sim: %s\n", missing_data_message(folders).c_str());
        return false;
    }
    *assets = folders.data;
    if (options.runs > 0 || options.scenario != Scenario::None || !options.replay.empty()) return true;
    const std::string own = own_folder(folders, facts);
    // The game's own rules then place savedata/ and screenshots/ in it.
    setenv("BRASSHOLD_HOME", own.c_str(), 1);
    std::string problem;
    if (!settle_folders(&problem)) {
        std::fprintf(stderr, "brasshold-sim: %s\n", problem.c_str());
        return false;
    }
    if (facts.game_home.empty()) game.session.save_folder_chosen_by = folders.saves_chosen_by;
    std::fprintf(
        stderr, "brasshold-sim: playing in %s%s\n", own.c_str(),
        facts.game_home.empty() ? ", the simulator's own folder (--dir DIR for another)" : " (BRASSHOLD_HOME)");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point program_start = Clock::now();
    Options options = read_command_line(argc, argv);
    // The replay's paths are the caller's, taken before the game enters its folder.
    std::error_code absolute_error;
    if (!options.record.empty()) options.record = std::filesystem::absolute(options.record, absolute_error).string();
    Replay replay;
    if (!options.replay.empty()) {
        std::string error;
        if (read_replay_file(options.replay, replay, error) != ReplayFileRead::Read) {
            std::fprintf(stderr, "brasshold-sim: cannot play the replay %s: %s\n", options.replay.c_str(),
                         error.c_str());
            return 2;
        }
        options.mode = replay.header.frame_mode;
        options.small_window = replay.header.small_window != 0;
        options.frames = UINT64_MAX;
    }
    std::string assets;
    if (!options.dir.empty()) assets = options.dir;
    else if (!find_own_folders(options, &assets)) return -1;
    if (options.runs > 0) return play_runs(options, assets, argv[0]);
    std::string problem, scratch;
    if (options.scenario != Scenario::None || (!options.replay.empty() && options.dir.empty())) {
        scratch = scratch_folder(assets);
        if (scratch.empty()) return 2;
        options.dir = scratch;
        // The same run every time unless asked otherwise.
        if (!options.seeded) set_fixed_seed(1);
    }
    if (!options.dir.empty() && !use_game_folder(options.dir, &problem)) {
        std::fprintf(stderr, "brasshold-sim: %s\n", problem.c_str());
        return 2;
    }

    if (!options.replay.empty()) {
        std::string error;
        if (!put_replay_save_set(replay, game.session.save_folder, error)) {
            std::fprintf(stderr, "brasshold-sim: cannot lay out the replay's saved game: %s\n", error.c_str());
            return 2;
        }
        set_fixed_seed(replay.header.seed);
        play_replay(std::move(replay), true);
    } else if (!options.record.empty()) {
        record_replay_to(options.record);
    }

    use_headless_backend();
    if (options.render != Render::Headless) use_drawing(options.render, !options.no_cache);
    if (options.seeded) set_fixed_seed(options.seed);
    // Centre the cursor so that automatic dropping aims at the middle.
    headless().mouse_x = layout_of(options.small_window).centre.x;
    headless().mouse_y = layout_of(options.small_window).centre.y;

    Run run;
    run.options = std::move(options);
    run.program_start = program_start;
    run.per_second = frames_per_second(run.options.mode);
    run.timing = run.options.scenario == Scenario::None;
    run.ready = run.timing;
    run.last_frame = run.options.frames;
    run.last_frame_end = Clock::now();
    headless().on_messages = [&run](uint64_t presented) { return after_frame(run, presented); };

    const char* game_argv[4] = {"brasshold", nullptr, nullptr, nullptr};
    int game_argc = 1;
    if (run.options.mode == Lite) game_argv[game_argc++] = "-lite";
    if (run.options.mode == HighSpec) game_argv[game_argc++] = "-highspec";
    if (run.options.small_window) game_argv[game_argc++] = "-smallwindow";
    read_options(game_argc, game_argv);
    if (run.options.autosave_seconds >= 0)
        game.session.autosave_seconds = static_cast<int32_t>(run.options.autosave_seconds);
    int code = run_frame_loop();
    stop_bullet_alone(run.bullet_alone);
    print_report(run.options, run.figures);
    remove_scratch_folder(scratch);
    const bool replay_failed = !run.options.replay.empty() && !replay_outcome().matches;
    return code == 0 && (run.picture_unwritten || replay_failed) ? 1 : code;
}
