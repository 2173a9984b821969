// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/report.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/replay.h"
#include "core/play_stats.h"

#include "save/autosave.h"
#include "sim/memory.h"
#include "sim/scenarios.h"

namespace {

// Prints a run's figures as a single JSON object on one line, built up in pieces. print_report
// opens the object with its first printf, the pieces after it bring their own leading comma, and
// the last printf closes the object and ends the line, so a new figure belongs between those two.
// During the run note_autosave is called after each frame to gather autosave times into the same
// Figures that print_report reads at the end. Groups tied to an option, such as the baselines, the
// recorder and the replay, are printed only when that option was given.
void print_series(const char* key, const Series& values) {
    std::printf(",\"%s_median\":%.3f,\"%s_p99\":%.3f", key, series_percentile(values, 0.5), key,
                series_percentile(values, 0.99));
}

// The player's figures of the session the run was, as the statistics
// screen shows them; --runs pools these.
void print_play_stats(const PlayStats& stats) {
    // Can be NaN, which JSON has no way to write; the test further down prints null in its place,
    // so a reader must accept both.
    double payback = payback_percent(stats);
    std::printf(",\"stats\":{\"dropped\":%" PRIu64 ",\"won_coins\":%" PRIu64 ",\"won_value\":%" PRIu64
                ",\"lost_coins\":%" PRIu64 ",\"lost_value\":%" PRIu64 ",\"spins\":%" PRIu64 ",\"hits\":[",
                stats.inserted_count, stats.won_coins, stats.won_value, stats.lost_coins, stats.side_total,
                stats.spins);
    // The comma goes before each element except the first, so the list needs no trimming at its
    // end.
    for (int i = 0; i < SYMBOL_COUNT; ++i) std::printf("%s%" PRIu64, i ? "," : "", stats.hits[i]);
    std::printf("],\"showers\":%" PRIu64 ",\"shower_coins\":%" PRIu64 ",\"biggest_award\":%" PRIu64
                ",\"game_seconds\":%.3f,\"net_coins\":%" PRId64,
                stats.showers, stats.shower_coins, stats.biggest_award,
                static_cast<double>(stats.ticks) / TICKS_PER_SECOND, net_coins(stats));
    if (std::isnan(payback)) std::printf(",\"payback_percent\":null");
    else std::printf(",\"payback_percent\":%.4f", payback);
    // The counts go to per_hour together with the session's ticks, so the rates are per hour of
    // game time, not of the wall clock. The last brace closes the "stats" object.
    std::printf(
        ",\"won_value_per_hour\":%.2f,\"won_coins_per_hour\":%.2f,\"spins_per_hour\":%.2f,"
        "\"showers_per_hour\":%.3f}",
        per_hour(stats.won_value, stats.ticks), per_hour(stats.won_coins, stats.ticks),
        per_hour(stats.spins, stats.ticks), per_hour(stats.showers, stats.ticks));
}

}  // namespace

// The shared record holds only the latest costs, so a changed counter is what shows that a time is
// new. Without the comparison one snapshot would be sampled again on each following frame. The two
// counters are compared apart because a write may end frames after its snapshot: snapshots can go
// from 0 to 1 on one call and writes from 0 to 1 on a later one.
void note_autosave(Figures& figures) {
    const AutosaveCost& cost = last_autosave_cost;
    if (cost.snapshots != figures.snapshots) add_sample(figures.snapshot_ms, cost.snapshot_ms);
    if (cost.writes != figures.autosave_writes) add_sample(figures.autosave_write_ms, cost.write_ms);
    figures.snapshots = cost.snapshots;
    figures.autosave_writes = cost.writes;
}

void print_report(const Options& options, const Figures& figures) {
    const CoinTally& now = game.session.tally;
    const CoinTally& then = figures.tally_at_start;
    // A loaded session may already carry counts, so only what was added since the start of the run
    // enters the books.
    uint64_t inserted_count = now.inserted_count - then.inserted_count, poured = now.poured - then.poured;
    uint64_t won = now.won - then.won, lost = now.lost - then.lost, cleared = now.cleared - then.cleared;
    // Coins that were there or came in must equal those still there or gone. With 100 at the
    // start, 20 inserted and 5 poured, 125 must be found again, say 90 on the field, 25 won, 8
    // lost and 2 cleared. Both sides are sums, so nothing unsigned is taken below zero. The result
    // is only printed; it does not change the exit status.
    bool balanced = static_cast<uint64_t>(figures.coins_at_start) + inserted_count + poured ==
                    static_cast<uint64_t>(figures.coins) + won + lost + cleared;

    // These are the saved game's own totals as they stand now, while the coin movements in the
    // last printf are counted from the start of the run. In a run that loaded a save the two can
    // differ.
    std::printf(
        "{\"frames\":%llu,\"coins\":%d,\"own_coin\":%d,\"won_total\":%d,\"side_total\":%d,"
        "\"inserted\":%d,\"spin_left\":%d,\"spin_count\":%d",
        static_cast<unsigned long long>(figures.frames), figures.coins, game.saved.own_coin,
        game.saved.counts.won_total, game.saved.counts.side_total, game.saved.counts.inserted_count,
        game.saved.spin_left, game.saved.counts.spin_count);
    print_series("update_ms", figures.update_ms);
    print_series("draw_ms", figures.draw_ms);
    if (options.render != Render::Headless) print_series("present_cpu_ms", figures.present_cpu_ms);
    // The number of timed frames is the sample count of update_ms, as time_frame adds one sample
    // to it for each frame it times.
    std::printf(",\"render\":\"%s\",\"mode\":\"%s\",\"scenario\":\"%s\",\"settle_frames\":%lld,\"timed_frames\":%zu",
                options.render == Render::Window      ? "window"
                : options.render == Render::Offscreen ? "offscreen"
                                                      : "headless",
                options.mode == Lite       ? "lite"
                : options.mode == HighSpec ? "highspec"
                                           : "normal",
                scenario_name(options).c_str(), static_cast<long long>(figures.settle_frames),
                static_cast<size_t>(figures.update_ms.count));
    print_series("frame_ms", figures.frame_ms);
    // From one frame's end to the next's on the wall clock: in a window, the
    // pace the player sees.
    print_series("period_ms", figures.period_ms);
    // Autosaving: how many (one falling due while the last is still being
    // written waits for it, so a slow disk can make fewer), the snapshot on
    // the game thread, and the encoding and writing on its own thread.
    std::printf(",\"autosaves\":%llu", figures.snapshots);
    // An empty series leaves its keys out, so a run without autosaves does not show a time of 0
    // that was never measured.
    if (figures.snapshot_ms.count) print_series("snapshot_ms", figures.snapshot_ms);
    if (figures.autosave_write_ms.count) print_series("autosave_write_ms", figures.autosave_write_ms);
    // The rate is taken from the mean period, so slow frames weigh in: 20 ms gives 50.00. The test
    // guards the division when no time was measured.
    double period = series_mean(figures.period_ms);
    std::printf(",\"frames_per_second\":%.2f,\"game_fps\":%.1f", period > 0 ? 1000.0 / period : 0.0,
                game.presentation.fps);
    const Series& coins = figures.coins_timed;
    std::printf(",\"coins_timed_mean\":%.1f,\"coins_timed_min\":%.0f,\"coins_timed_max\":%.0f", series_mean(coins),
                series_least(coins), series_most(coins));
    // The medians come from buckets 1% wide, so a ratio of two of them is
    // good to about a percent: two decimals.
    if (options.baseline) {
        print_series("baseline_step_ms", figures.baseline_ms);
        // The ratio is given twice because a few very slow steps move the means but hardly the
        // medians. Medians of 1.5 ms for the game and 1.2 ms for Bullet alone print 1.25. A base
        // of 0 prints 0 instead of dividing.
        double base = series_percentile(figures.baseline_ms, 0.5);
        double base_mean = series_mean(figures.baseline_ms);
        std::printf(",\"baseline_coins_mean\":%.1f,\"update_ratio\":%.2f,\"update_ratio_of_means\":%.2f",
                    series_mean(figures.baseline_coins),
                    base > 0 ? series_percentile(figures.update_ms, 0.5) / base : 0.0,
                    base_mean > 0 ? series_mean(figures.update_ms) / base_mean : 0.0);
    }
    if (options.baseline_draw) {
        print_series("bare_draw_ms", figures.bare_draw_ms);
        double bare = series_percentile(figures.bare_draw_ms, 0.5);
        std::printf(",\"draw_ratio\":%.2f", bare > 0 ? series_percentile(figures.draw_ms, 0.5) / bare : 0.0);
    }
    std::printf(",\"startup_ms\":%.1f,\"peak_rss_mb\":%.1f,\"rss_mb_by_minute\":[", figures.startup_ms,
                peak_resident_mb());
    // Samples are taken at whole minutes of game time, so a shorter run prints an empty list: 300
    // frames at 30 a second last only 10 seconds.
    for (size_t i = 0; i < figures.rss_mb_by_minute.size(); ++i)
        std::printf("%s%.3f", i ? "," : "", figures.rss_mb_by_minute[i]);
    std::printf("],\"heap_mb_by_minute\":[");
    for (size_t i = 0; i < figures.heap_mb_by_minute.size(); ++i)
        std::printf("%s%.3f", i ? "," : "", figures.heap_mb_by_minute[i]);
    std::printf("]");
    if (!options.record.empty()) {
        // Flushes are rare and dearer than a frame's record: the mean
        // carries them, the share is of the update's own time.
        print_series("record_ms", figures.record_ms);
        // A mean of 0.02 ms for recording beside 2 ms for the update prints a share of 1.0000
        // percent.
        const double update = series_mean(figures.update_ms);
        std::printf(",\"record_ms_mean\":%.6f,\"record_share_percent\":%.4f", series_mean(figures.record_ms),
                    update > 0 ? 100.0 * series_mean(figures.record_ms) / update : 0.0);
    }
    if (!options.replay.empty()) {
        // The digest's 64 bits as a string: JSON readers keep only 53.
        const ReplayOutcome& replay = replay_outcome();
        // The last of these fields also decides the exit status: main turns a replay that does not
        // match into 1 when the game itself ended with 0.
        std::printf(
            ",\"replay_frames\":%llu,\"replay_ended\":%s,\"replay_finished\":%s,\"replay_digest\":\"%016llx\","
            "\"replay_matches\":%s",
            static_cast<unsigned long long>(replay.frames), replay.ended ? "true" : "false",
            replay.finished ? "true" : "false", static_cast<unsigned long long>(replay.digest),
            replay.matches ? "true" : "false");
    }
    print_play_stats(game.session.stats);
    // The count of bad poses is summed over the frames, so one body that stays non-finite for 10
    // frames adds 10, not 1.
    std::printf(
        ",\"coins_at_start\":%d,\"dropped\":%llu,\"poured\":%llu,\"won_coins\":%llu,\"lost_coins\":%llu,"
        "\"cleared_coins\":%llu,\"coins_balance\":%s,\"nonfinite_poses\":%llu}\n",
        figures.coins_at_start, static_cast<unsigned long long>(inserted_count),
        static_cast<unsigned long long>(poured), static_cast<unsigned long long>(won),
        static_cast<unsigned long long>(lost), static_cast<unsigned long long>(cleared), balanced ? "true" : "false",
        static_cast<unsigned long long>(figures.nonfinite_poses));
}
