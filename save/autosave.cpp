// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/autosave.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "bonus/awards.h"
#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/texts.h"
#include "platform/kit.h"
#include "save/replay_recorder.h"
#include "save/save_files.h"

// Counts game ticks until a save is due, then snapshots the game on the calling thread and gives
// the copy to a worker to write. A later call finds done set, joins the worker and reports how it
// went. finish_autosave collects without looking at done, so it waits for the write. The two
// threads share in_flight, and done settles whose turn it is.
AutosaveCost last_autosave_cost;

namespace {
using Clock = std::chrono::steady_clock;

constexpr int FAILURE_NOTICE_TICKS = 5 * TICKS_PER_SECOND;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The one save being written. Until it sets done the worker alone touches
// the rest; the game thread reads it after joining.
struct InFlight {
    KitWorker worker;
    std::atomic<bool> done{false};
    bool written = false;
    std::string error;
    double write_ms = 0.0;
};
InFlight in_flight;

void write_in_background(const SavedGame& snapshot, const std::string& folder, bool keep_backup) {
    Clock::time_point start = Clock::now();
    in_flight.written = write_save_set(snapshot, folder, keep_backup, in_flight.error);
    in_flight.write_ms = ms_since(start);
    // Set last: the release pairs with the acquire in autosave_when_due, so whoever sees true also
    // sees written, error and write_ms.
    in_flight.done.store(true, std::memory_order_release);
}

// A failed save lost nothing on disk; the next one tries again.
void collect() {
    in_flight.worker.join();
    last_autosave_cost.write_ms = in_flight.write_ms;
    ++last_autosave_cost.writes;
    if (in_flight.written) {
        game.session.save_set_whole = true;
        return;
    }
    std::fprintf(stderr, "brasshold: the game could not be saved: %s; trying again at the next autosave\n",
                 in_flight.error.c_str());
    post_announcement(FAILURE_NOTICE_TICKS, Flash, "%s", text(TextId::SaveFailedNotice));
    mark_replay_for_report("an autosave failed");
}
}  // namespace

void autosave_when_due() {
    // Comes before the test for autosaving being switched off, so a save already begun still has
    // its outcome reported.
    if (in_flight.worker.busy() && in_flight.done.load(std::memory_order_acquire)) collect();
    if (game.session.autosave_seconds <= 0) return;
    game.session.autosave_ticks += frame_timing(game.session.frame_mode).ticks_per_frame;
    if (game.session.autosave_ticks < static_cast<int64_t>(game.session.autosave_seconds) * TICKS_PER_SECOND) return;
    // One save at a time: a due one waits for the last to be written.
    if (in_flight.worker.busy()) return;
    // Reset only when a save starts. A due one that met a busy worker keeps its ticks and starts
    // once that worker is collected.
    game.session.autosave_ticks = 0;
    Clock::time_point start = Clock::now();
    SavedGame snapshot = snapshot_game();
    last_autosave_cost.snapshot_ms = ms_since(start);
    ++last_autosave_cost.snapshots;
    in_flight.done.store(false, std::memory_order_relaxed);
    in_flight.error.clear();
    // The lambda owns its snapshot, folder and flag, so the worker reads nothing from game while
    // play goes on.
    in_flight.worker.start(
        [snapshot = std::move(snapshot), folder = game.session.save_folder, keep_backup = game.session.save_set_whole] {
            write_in_background(snapshot, folder, keep_backup);
        });
}

void finish_autosave() {
    if (in_flight.worker.busy()) collect();
}
