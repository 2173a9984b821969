// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/play_stats.h"
#include "sim/scenarios.h"

namespace {

// Plays several seeded runs by starting this same program as child processes, then merges what
// they printed. play_runs keeps one slot per seed, fills the free places through start_run and
// waits for whichever child ends next. finish_run then takes the "stats" object out of that
// child's report file and removes its folder. A slot's pid ties an ended child back to its slot
// and is -1 while no child belongs to it. Only when every run has succeeded does play_runs print
// the JSON, with print_pooled adding the totals.
struct RunSlot {
    uint32_t seed = 0;
    std::string folder;
    pid_t pid = -1;
    int status = 0;
    std::string stats;  // the run's "stats" object, as it printed it
};

// The link names the binary now running, so the children are the same program even if argv0 is a
// bare name found through PATH, which posix_spawn would not search.
std::string self_path(const char* argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(argv0) : self.string();
}

bool start_run(RunSlot& run, const std::string& program, const Options& options) {
    std::vector<std::string> words = {program, "--dir", run.folder, "--seed", std::to_string(run.seed)};
    words.insert(words.end(), options.run_arguments.begin(), options.run_arguments.end());
    // These pointers lead into the strings of words, so words must stay unchanged until the spawn;
    // the null ends the list.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string out = run.folder + "/report.json", err = run.folder + "/stderr.txt";
    // Descriptors 1 and 2 are redirected in the child alone. finish_run looks for these same two
    // file names.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int failed = posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message comes from failed and not from
    // errno.
    if (failed) std::fprintf(stderr, "brasshold-sim: cannot start a run: %s\n", std::strerror(failed));
    return failed == 0;
}

// A file that cannot be opened reads as "", which finish_run then takes for a run without stats.
std::string whole_file(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The "stats" object of the report's last line: flat but for its one
// array, so it ends at the first closing brace.
std::string stats_object(const std::string& report) {
    std::string::size_type start = report.rfind("\"stats\":{");
    if (start == std::string::npos) return "";
    // Eight is the length of "stats": with its quotes and colon, so start lands on the opening
    // brace and the result keeps both braces.
    start += 8;
    std::string::size_type end = report.find('}', start);
    return end == std::string::npos ? "" : report.substr(start, end - start + 1);
}

// Reads the number after a quoted key: "spins":12, gives 12, as strtod stops at the comma. The
// closing quote in the search keeps a longer key with the same beginning from matching. A missing
// key or a value such as null gives NaN.
double figure(const std::string& object, const char* key) {
    std::string::size_type at = object.find("\"" + std::string(key) + "\":");
    if (at == std::string::npos) return std::nan("");
    const char* text = object.c_str() + at + std::strlen(key) + 3;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    return end == text ? std::nan("") : value;
}

// Needs run.status filled in from wait. A child that exits with 0 but leaves no stats object
// counts as failed too.
bool finish_run(RunSlot& run) {
    run.stats = stats_object(whole_file(run.folder + "/report.json"));
    bool ok = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0 && !run.stats.empty();
    if (!ok)
        std::fprintf(stderr, "brasshold-sim: the run with seed %" PRIu32 " failed:\n%s", run.seed,
                     whole_file(run.folder + "/stderr.txt").c_str());
    // Last, since both the report and the error text are read from this folder.
    remove_scratch_folder(run.folder);
    return ok;
}

// The hourly rates divide summed counts by summed time, so a longer run weighs more: 10 spins in 1
// hour and 50 in 3 hours make 60 / 4 = 15 an hour, not the 13.3 that averaging the two rates would
// give. Payback is instead pooled from one percentage per run.
void print_pooled(const std::vector<RunSlot>& runs) {
    std::vector<double> paybacks;
    double seconds = 0, won_value = 0, won_coins = 0, inserted_count = 0, spins = 0, showers = 0;
    for (const RunSlot& run : runs) {
        paybacks.push_back(figure(run.stats, "payback_percent"));
        seconds += figure(run.stats, "game_seconds");
        won_value += figure(run.stats, "won_value");
        won_coins += figure(run.stats, "won_coins");
        inserted_count += figure(run.stats, "dropped");
        spins += figure(run.stats, "spins");
        showers += figure(run.stats, "showers");
    }
    PooledPayback pooled = pool_paybacks(paybacks);
    double hours = seconds / 3600.0;
    auto number_or_null = [](double value, const char* format) {
        char text[64];
        // JSON has no NaN. As NaN carries through sums, a half width of NaN turns the low and high
        // bounds into null as well.
        if (std::isnan(value)) return std::string("null");
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    std::printf(
        ",\"pooled\":{\"runs\":%zu,\"runs_with_payback\":%d,\"game_hours\":%.4f,\"dropped\":%.0f,"
        "\"won_value\":%.0f,\"payback_percent\":%s,\"payback_ci95\":%s,\"payback_low\":%s,"
        "\"payback_high\":%s,\"won_value_per_hour\":%.2f,\"won_coins_per_hour\":%.2f,"
        "\"spins_per_hour\":%.2f,\"showers_per_hour\":%.3f}",
        runs.size(), pooled.runs, hours, inserted_count, won_value, number_or_null(pooled.mean, "%.4f").c_str(),
        number_or_null(pooled.half_width, "%.4f").c_str(),
        number_or_null(pooled.mean - pooled.half_width, "%.4f").c_str(),
        number_or_null(pooled.mean + pooled.half_width, "%.4f").c_str(), hours > 0 ? won_value / hours : 0.0,
        hours > 0 ? won_coins / hours : 0.0, hours > 0 ? spins / hours : 0.0, hours > 0 ? showers / hours : 0.0);
}

}  // namespace

int play_runs(const Options& options, const std::string& assets, const char* argv0) {
    // Said once here rather than by every run that would fail on it.
    if (!holds_assets(assets)) {
        std::fprintf(stderr, "brasshold-sim: %s does not hold the game's data (model/, sound/ and image/)\n",
                     assets.c_str());
        return 2;
    }
    // The last run gets seed + runs - 1: from 4294967290, six runs end at 4294967295, the largest
    // 32-bit seed, and a seventh would not fit.
    if (options.seed + (options.runs - 1) > 0xFFFFFFFFull) {
        std::fprintf(stderr, "brasshold-sim: the seeds of the runs must fit in 32 bits\n");
        return 2;
    }
    const std::string program = self_path(argv0);
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    size_t at_once = cores > 0 ? static_cast<size_t>(cores) : 1;

    // Sized once, with slot i holding seed + i, so the output is in seed order whatever order the
    // children end in.
    std::vector<RunSlot> runs(options.runs);
    size_t started = 0, running = 0;
    bool ok = true;
    while (started < runs.size() || running > 0) {
        // After a failure nothing new is started, but the loop goes on until the children already
        // running are waited for and finished.
        while (ok && started < runs.size() && running < at_once) {
            RunSlot& run = runs[started];
            run.seed = options.seed + static_cast<uint32_t>(started);
            run.folder = scratch_folder(assets);
            ok = !run.folder.empty() && start_run(run, program, options);
            if (!ok) break;
            ++started;
            ++running;
        }
        // Reached when a start failed with no child left; without it wait would have nothing to
        // wait for.
        if (running == 0) break;
        int status = 0;
        pid_t done = wait(&status);
        if (done < 0) break;
        for (RunSlot& run : runs)
            if (run.pid == done) {
                run.status = status;
                // Cleared so that a later child given the same process number cannot match this
                // ended slot.
                run.pid = -1;
                // finish_run stands on the left so that it still runs, and clears its folder, when
                // ok is already false.
                ok = finish_run(run) && ok;
                --running;
            }
    }
    if (!ok || started < runs.size()) return 1;

    std::printf("{\"runs\":%zu,\"first_seed\":%" PRIu32 ",\"per_run\":[", runs.size(), options.seed);
    // The + 1 skips the opening brace of the stats, so that the seed becomes the first key:
    // {"spins":3} turns into {"seed":7,"spins":3}.
    for (size_t i = 0; i < runs.size(); ++i)
        std::printf("%s{\"seed\":%" PRIu32 ",%s", i ? "," : "", runs[i].seed, runs[i].stats.c_str() + 1);
    std::printf("]");
    print_pooled(runs);
    std::printf("}\n");
    return 0;
}
