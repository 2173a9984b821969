// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "core/frame_modes.h"
#include "core/game_state.h"
#include "core/play_stats.h"
#include "save/autosave.h"
#include "save/save_files.h"
#include "save/stats_file.h"
#include "tests/harness.h"
#include "tests/save_fixtures.h"

namespace {

void run_frames(int count) {
    for (int i = 0; i < count; ++i) run_frame();
}

// What a save of the game as it stands now would write.
SaveSet set_of_the_game() {
    SaveSet set;
    for (const FileImage& file : encode_save_set(snapshot_game())) set[file.name] = file.bytes;
    return set;
}

// The process may write no file longer than `bytes` while it lives, as on
// a disk that is full; writes past it fail with EFBIG instead of a signal.
// What the game says on stderr meanwhile goes through a pipe, which the
// limit leaves alone (the test's capture is a file).
class FullDisk {
  public:
    explicit FullDisk(rlim_t bytes) {
        if (pipe(said_) != 0) std::abort();
        fflush(stderr);
        stderr_ = dup(STDERR_FILENO);
        dup2(said_[1], STDERR_FILENO);
        getrlimit(RLIMIT_FSIZE, &before_);
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {bytes, before_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Room again; what was said on stderr.
    std::string end() {
        setrlimit(RLIMIT_FSIZE, &before_);
        signal(SIGXFSZ, SIG_DFL);
        fflush(stderr);
        dup2(stderr_, STDERR_FILENO);
        close(stderr_);
        close(said_[1]);
        std::string text;
        char block[512];
        for (ssize_t n; (n = read(said_[0], block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(n));
        close(said_[0]);
        return text;
    }

  private:
    rlimit before_ = {};
    int said_[2] = {-1, -1};
    int stderr_ = -1;
};
}  // namespace

// Every interval of game time, whatever the frame rate, the game as it
// stood at that frame is on disk once the save is written; from the second
// save on, the one before is the backup. The all-time statistics go in the
// same commit. 0 seconds saves only at exit.
TEST(Autosave, SavesEachIntervalOfGameTime) {
    struct Case {
        int mode;
        int seconds;
    };
    for (Case c : {Case{Normal, 2}, Case{Lite, 2}, Case{HighSpec, 2}, Case{Normal, 0}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", every " << c.seconds << " s");
        GameFolder folder(false, true);
        start_headless_game(c.mode);
        game.session.autosave_seconds = c.seconds;
        if (c.seconds == 0) {
            run_frames(10 * frames_per_second(c.mode));
            finish_autosave();
            EXPECT_EQ(folder_entries(), std::vector<std::string>{});  // tried at start, never written
            stop_headless_game();
            continue;
        }
        const int interval = c.seconds * frames_per_second(c.mode);
        SaveSet previous;
        Bytes previous_stats;
        for (int save = 0; save < 2; ++save) {
            run_frames(interval - 1);
            finish_autosave();
            EXPECT_EQ(read_set(), previous) << "saved early";
            run_frame();
            SaveSet expected = set_of_the_game();
            // The time played moves on every frame: the statistics are
            // the ones of the same frame as the set.
            Bytes expected_stats = stats_file_bytes(all_time_stats());
            finish_autosave();
            EXPECT_EQ(read_set(), expected);
            EXPECT_EQ(read_file("savedata/stats.dat"), expected_stats);
            if (save > 0) {
                EXPECT_EQ(read_set("savedata/backup"), previous);
                EXPECT_EQ(read_file("savedata/backup/stats.dat"), previous_stats);
            }
            previous = expected;
            previous_stats = expected_stats;
        }
        stop_headless_game();
    }
}

// A save that cannot be written in time is not doubled up: while it is
// still being written the saves falling due wait, and the one that waited
// starts on the first frame after it. (A pipe where a temporary goes holds
// the writing until something reads it, and then fails it: a pipe cannot
// be flushed.)
TEST(Autosave, ADueSaveWaitsForTheOneBeingWritten) {
    GameFolder folder(false, true);
    start_headless_game();
    game.session.autosave_seconds = 1;
    fs::create_directory("savedata");
    ASSERT_EQ(mkfifo("savedata/own_coin.dat.tmp", 0666), 0);
    const unsigned long long before = last_autosave_cost.snapshots;
    run_frames(frames_per_second(Normal));
    EXPECT_EQ(last_autosave_cost.snapshots, before + 1);
    run_frames(3 * frames_per_second(Normal));
    EXPECT_EQ(last_autosave_cost.snapshots, before + 1);

    int reader = open("savedata/own_coin.dat.tmp", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    testing::internal::CaptureStderr();
    finish_autosave();
    std::string report = testing::internal::GetCapturedStderr();
    close(reader);
    EXPECT_EQ(line_count(report), 1u) << report;
    EXPECT_FALSE(fs::exists("savedata/own_coin.dat"));

    run_frame();
    EXPECT_EQ(last_autosave_cost.snapshots, before + 2);
    SaveSet expected = set_of_the_game();
    finish_autosave();
    EXPECT_EQ(read_set(), expected);
    stop_headless_game();
}

// A full disk: the save fails without touching the set on disk, says why
// on stderr and in the game, and the next autosave, with room again,
// writes it. At exit a failed save also shows a message box.
TEST(Autosave, AFullDiskLosesNothingAndTheNextAutosaveTriesAgain) {
    GameFolder folder(false);
    write_set(sample_set());
    start_headless_game();
    game.session.autosave_seconds = 1;
    game.saved.own_coin = 5;
    FullDisk full(40);  // own_coin's file fits, the counters' does not
    run_frames(frames_per_second(Normal));
    finish_autosave();
    std::string report = full.end();
    EXPECT_EQ(line_count(report), 1u) << report;
    EXPECT_NE(report.find(".tmp: File too large"), std::string::npos) << report;
    EXPECT_NE(report.find("trying again at the next autosave"), std::string::npos) << report;
    EXPECT_STREQ(game.play.announce_text, text(TextId::SaveFailedNotice));
    EXPECT_EQ(read_set(), sample_set());
    EXPECT_EQ(folder_entries(), committed_names());

    run_frames(frames_per_second(Normal));
    SaveSet expected = set_of_the_game();
    testing::internal::CaptureStderr();
    finish_autosave();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read_set(), expected);
    EXPECT_EQ(read_set("savedata/backup"), sample_set());

    FullDisk full_again(40);
    game.saved.own_coin = 6;
    stop_headless_game();
    report = full_again.end();
    EXPECT_EQ(line_count(report), 1u) << report;
    EXPECT_EQ(read_set(), expected);
    int boxes = 0;
    for (const HeadlessMessageBox& box : headless().message_boxes)
        boxes += box.text.rfind(text_before_argument(TextId::SaveFailed), 0) == 0;
    EXPECT_EQ(boxes, 1);
}
