// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/folders.h"
#include "core/leftovers.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& file) { std::ofstream(file) << "x"; }

// A scratch folder laid out as the game lays it, its hold let go: what a
// killed replay viewer leaves.
fs::path left_scratch_folder(const fs::path& folder) {
    fs::create_directories(folder / "savedata");
    touch(folder / SCRATCH_LOCK_FILE);
    touch(folder / "savedata" / "lock");
    touch(folder / "savedata" / "game.dat");
    return folder;
}

// A hold on path as another process's would be: flock holds conflict
// between descriptors of one process too.
int hold(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << path;
    return fd;
}

bool held_elsewhere(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0) close(fd);
    return held;
}

}  // namespace

// Only what is provably the game's own and no longer used goes; anything
// else in the two folders stays as it is.
TEST(Leftovers, OnlyTheGamesOwnUnheldOnesGo) {
    GameFolder folder(false);
    const fs::path temp = fs::path(folder.path()) / "tmp", clips = fs::path(folder.path()) / "clips";
    fs::create_directories(temp);
    fs::create_directories(clips);
    const fs::path elsewhere = left_scratch_folder(fs::path(folder.path()) / "elsewhere");

    const fs::path gone[] = {
        left_scratch_folder(temp / "brasshold-replay-a1B2c3"),
        left_scratch_folder(temp / "brasshold-sim-XyZ789"),
        clips / ".20261218-073519.mp4.part",
        clips / ".20261218-073519-2.mp4.source",
    };
    touch(gone[2]);
    touch(gone[3]);
    struct Kept {
        const char* what;
        fs::path path;
    };
    const Kept kept[] = {
        {"a scratch folder whose hold is taken", left_scratch_folder(temp / "brasshold-replay-HELD00")},
        {"a folder of another name", left_scratch_folder(temp / "brasshold-replay-abc12")},
        {"a folder of another program", left_scratch_folder(temp / "other-replay-abc123")},
        {"a folder without the game's hold in it (a test's)", temp / "brasshold-test-abc123"},
        {"a symbolic link to a left folder", temp / "brasshold-replay-link00"},
        {"a folder whose hold is a symbolic link", temp / "brasshold-replay-lnkhld"},
        {"a clip's file that is held", clips / ".20261218-073520.mp4.part"},
        {"a finished clip", clips / "20261218-073519.mp4"},
        {"a hidden file of another name", clips / ".notes.mp4.part"},
        {"a symbolic link named as a clip's file", clips / ".20261218-073521.mp4.part"},
        {"a folder named as a clip's file", clips / ".20261218-073522.mp4.source"},
        {"what a link named as a clip's file leads to", clips / "target"},
    };
    const int scratch_hold = hold(kept[0].path / SCRATCH_LOCK_FILE);
    fs::create_directories(kept[3].path / "savedata");
    fs::create_directory_symlink(elsewhere, temp / "brasshold-replay-link00");
    fs::create_directories(kept[5].path);
    fs::create_symlink(elsewhere / SCRATCH_LOCK_FILE, kept[5].path / SCRATCH_LOCK_FILE);
    for (const Kept* file : {&kept[6], &kept[7], &kept[8], &kept[11]}) touch(file->path);
    const int clip_hold = hold(kept[6].path);
    fs::create_symlink(kept[11].path, kept[9].path);
    fs::create_directories(kept[10].path);

    remove_leftovers_in(temp.string(), clips.string());
    for (const fs::path& path : gone) EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    for (const Kept& entry : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(entry.path))) << entry.what;
    EXPECT_TRUE(fs::exists(elsewhere / "savedata" / "game.dat")) << "a link was followed";
    EXPECT_TRUE(fs::exists(kept[0].path / "savedata" / "game.dat"));
    EXPECT_TRUE(held_elsewhere(kept[0].path / SCRATCH_LOCK_FILE)) << "the hold was disturbed";

    // Let go, they are left over.
    close(scratch_hold);
    close(clip_hold);
    remove_leftovers_in(temp.string(), clips.string());
    EXPECT_FALSE(fs::exists(kept[0].path));
    EXPECT_FALSE(fs::exists(kept[6].path));
}

// A file made held is made anew or not at all, and stays held until its
// descriptor closes.
TEST(Leftovers, HeldFileIsNewAndHeldUntilClosed) {
    GameFolder folder(false);
    const fs::path file = fs::path(folder.path()) / ".20261218-073519.mp4.part";
    const int fd = create_held_file(file.string(), 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(create_held_file(file.string(), 0600), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(held_elsewhere(file));
    remove_leftovers_in("", folder.path());
    EXPECT_TRUE(fs::exists(file));
    close(fd);
    EXPECT_FALSE(held_elsewhere(file));
    remove_leftovers_in("", folder.path());
    EXPECT_FALSE(fs::exists(file));
}

// A scratch folder is held by the process that made it while it lives,
// whatever runs in it, and left over once it has ended without removing it.
TEST(Leftovers, ScratchFolderHeldByItsMaker) {
    GameFolder folder(false);
    const std::string previous = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", folder.path().c_str(), 1);
    const std::string mine = make_scratch_folder("brasshold-replay");
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Killed before it removes its folder: ended without a word.
        const std::string left = make_scratch_folder("brasshold-replay");
        (void)!write(pipe_ends[1], left.c_str(), left.size());
        _exit(0);
    }
    close(pipe_ends[1]);
    char name[4096] = {};
    (void)!read(pipe_ends[0], name, sizeof name - 1);
    close(pipe_ends[0]);
    waitpid(child, nullptr, 0);
    if (previous.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", previous.c_str(), 1);
    const std::string left = name;
    ASSERT_FALSE(mine.empty());
    ASSERT_FALSE(left.empty());
    ASSERT_TRUE(fs::is_directory(left));

    remove_leftovers_in(folder.path(), "");
    EXPECT_TRUE(fs::is_directory(mine));
    EXPECT_FALSE(fs::exists(left));
    remove_scratch_folder(mine);
    EXPECT_FALSE(fs::exists(mine));
}
