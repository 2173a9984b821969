// SPDX-License-Identifier: GPL-3.0-or-later
// The replays folder keeps the last sessions within its bytes, and a
// session's file marked for a report keeps playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/replay.h"
#include "save/replay_recorder.h"

namespace fs = std::filesystem;

namespace {

// Build one only inside a test, as current_test_info() is null elsewhere, and not two at once in
// the same test: they would share a path, and the second would empty the first.
struct Folder {
    fs::path path = fs::temp_directory_path() /
                    ("brasshold-replays-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() {
        // Clears what a run that died left behind. Without shuffling random_seed() is 0, so the
        // same name comes back on the next run.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    // Sparse: the size is what counts, not the bytes.
    void put(const std::string& name, size_t bytes) const {
        std::ofstream(path / name, std::ios::binary).put('x');
        fs::resize_file(path / name, bytes);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path)) found.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, and the tests rely on the oldest name coming
        // first.
        std::sort(found.begin(), found.end());
        return found;
    }
};

}  // namespace

TEST(ReplayFolder, KeepsTheLastSessionsWithinItsBytes) {
    struct Case {
        const char* name;
        int files;
        size_t bytes_each;
        size_t kept;  // of the old ones, the newest
    };
    // The new session needs a place, hence REPLAYS_KEPT - 1. In the last case two files are
    // together just over the byte limit, so one stays.
    const Case cases[] = {
        {"fewer than kept", 3, 100, 3},
        {"as many as kept: the oldest makes room", REPLAYS_KEPT, 100, REPLAYS_KEPT - 1},
        {"many more", REPLAYS_KEPT + 5, 100, REPLAYS_KEPT - 1},
        {"too many bytes", 4, REPLAYS_BYTES_KEPT / 2 + 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        folder.put("notes.txt", 10);  // not a replay: never touched
        for (int i = 0; i < c.files; ++i)
            folder.put("2026120" + std::to_string(i / 10) + "T00000" + std::to_string(i % 10) + "Z.bhreplay",
                       c.bytes_each);
        const std::string made = make_room_for_replay(folder.path.string(), 1797552000);
        EXPECT_EQ(fs::path(made).filename(), "20261218T000000Z.bhreplay");
        std::vector<std::string> left = folder.names();
        // Digits sort before 'n', so the text file comes last and taking it off leaves the
        // replays. The new session's file is not among them: only its path has been chosen.
        EXPECT_EQ(left.back(), "notes.txt");
        left.pop_back();
        ASSERT_EQ(left.size(), c.kept);
        // With the count checked, the oldest name left proves that the newest stayed: 4 files with
        // 1 kept must start at number 3.
        const int first_kept = c.files - static_cast<int>(c.kept);
        if (!left.empty()) {
            EXPECT_EQ(left.front(), "2026120" + std::to_string(first_kept / 10) + "T00000" +
                                        std::to_string(first_kept % 10) + "Z.bhreplay");
        }
    }
}

TEST(ReplayFolder, TwoSessionsInOneSecondGetTwoFiles) {
    Folder folder;
    folder.put("20261218T000000Z.bhreplay", 1);
    // The name ending in -2 exists only in its marked form, yet counts as taken, so the next
    // session gets -3.
    folder.put("20261218T000000Z-2-bug.bhreplay", 1);
    EXPECT_EQ(fs::path(make_room_for_replay(folder.path.string(), 1797552000)).filename(),
              "20261218T000000Z-3.bhreplay");
}

TEST(ReplayFolder, AFileMarkedForAReportStillPlays) {
    Folder folder;
    const std::string path = (folder.path / "session.bhreplay").string();
    ReplayHeader header;
    ASSERT_TRUE(start_replay_recording(path, header, 2));
    ReplayStep step;
    for (int frame = 0; frame < 5; ++frame) {
        step.input.mouse_x = frame;
        record_replay_step(step);
    }
    mark_replay_for_report("a test");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"session-bug.bhreplay"});
    // The mark renamed the file in mid-recording. This sixth frame must still reach it, or the
    // count below would be 5.
    record_replay_step(step);
    finish_replay_recording(ReplayEnd{});
    Replay replay;
    std::string error;
    ASSERT_EQ(read_replay_file((folder.path / "session-bug.bhreplay").string(), replay, error), ReplayFileRead::Read)
        << error;
    EXPECT_TRUE(replay.ended);
    EXPECT_EQ(replay.frames, 6u);
}
