// SPDX-License-Identifier: GPL-3.0-or-later
// savedata/stats.dat: its bytes, what a damaged or missing one does, and
// that the all-time figures outlive a new game and never touch the save set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup.h"
#include "bonus/slot.h"
#include "coins/registry.h"
#include "core/play_stats.h"
#include "save/stats_file.h"
#include "tests/harness.h"

namespace {

// Four bytes of mark, four of version, 18 figures of eight bytes each and four of checksum: 4 + 4
// + 144 + 4 = 156. A figure added to the file moves this size and the offset of the last figure
// below.
constexpr size_t FILE_SIZE = 156;

PlayStats every_figure_different() {
    PlayStats stats;
    uint64_t value = 1;
    // The nth field gets n in each of its five low bytes, so no two are alike and each is wider
    // than 32 bits. A swapped pair or a figure cut to 32 bits then fails the round trip.
    for (uint64_t* field : {&stats.inserted_count, &stats.won_coins, &stats.won_value, &stats.lost_coins,
                            &stats.side_total, &stats.spins, &stats.showers, &stats.shower_coins, &stats.biggest_award})
        *field = value++ * 0x0101010101ull;
    // The count runs on from 10, so the hits differ from each other and from the fields above.
    for (uint64_t& hits : stats.hits) hits = value++;
    stats.ticks = ~0ull;  // all 64 bits
    return stats;
}

// Figures small enough to be added to themselves, as the tests of two sessions do. The all-ones
// ticks of every_figure_different would wrap there.
PlayStats figures_of_a_session() {
    PlayStats stats;
    stats.inserted_count = 450;
    stats.won_coins = 167;
    stats.won_value = 3660;
    stats.spins = 171;
    stats.hits[Plum] = 1;
    stats.showers = 5;
    stats.biggest_award = 1000;
    stats.ticks = 3600;
    return stats;
}

// Comparing the raw bytes takes in fields added to PlayStats later. It holds only while the struct
// has no padding and no pointers.
bool same(const PlayStats& a, const PlayStats& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
    // A byte is promoted to int before a shift, so the top one is made unsigned first: 0x80 or
    // more shifted by 24 does not fit a signed int. The caller must see that four bytes exist from
    // at onwards.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void put_le32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The checksum of a file made by hand, FNV-1a over all but its last four bytes.
void reseal(std::vector<uint8_t>& bytes) {
    // Each byte is XORed in before the multiplication, and the unsigned product wraps at 32 bits,
    // as FNV-1a needs. The buffer must hold at least the four bytes of the checksum.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i + 4 < bytes.size(); ++i) hash = (hash ^ bytes[i]) * 16777619u;
    put_le32(bytes, bytes.size() - 4, hash);
}

// A file that cannot be opened gives an empty vector, not an error, so a comparison with expected
// bytes fails on a missing file too.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the game can read the
    // whole file as soon as this returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(StatsFileBytes, RoundTripWithTheDocumentedHeader) {
    PlayStats stats = every_figure_different();
    std::vector<uint8_t> bytes = stats_file_bytes(stats);
    ASSERT_EQ(bytes.size(), FILE_SIZE);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "BHST");
    EXPECT_EQ(le32(bytes, 4), STATS_FILE_VERSION);
    // The first figure is 0x0101010101 in eight bytes. Its lowest byte, 0x01, must lead; with the
    // highest byte first this would be 0.
    EXPECT_EQ(bytes[8], 0x01);           // inserted_count comes first,
    // Offset 144 is the start of the eighteenth figure. Only ticks has all its bits set, so 0xFF
    // cannot come from a neighbour.
    EXPECT_EQ(bytes[8 + 17 * 8], 0xFF);  // the time played last
    PlayStats read;
    std::string error;
    ASSERT_TRUE(read_stats_bytes(bytes, read, error)) << error;
    EXPECT_TRUE(same(read, stats));
}

TEST(StatsFileBytes, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = stats_file_bytes(every_figure_different());
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* reason;  // a part of the error
    };
    // The reasons also fix which check speaks first. Changing the mark or the length spoils the
    // checksum as well, yet the error must name the mark or the length.
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "no statistics file"},
        {"another file's bytes", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "no statistics file"},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(100); }, "100 bytes"},
        {"a byte too many", [](std::vector<uint8_t>& b) { b.push_back(0); }, "157 bytes"},
        {"one bit flipped in a figure", [](std::vector<uint8_t>& b) { b[40] ^= 0x10; }, "checksum"},
        {"the checksum itself damaged", [](std::vector<uint8_t>& b) { b[FILE_SIZE - 1] ^= 1; }, "checksum"},
        // Sealed again, so that it is the version that is refused.
        {"version 0",
         [](std::vector<uint8_t>& b) {
             put_le32(b, 4, 0);
             reseal(b);
         },
         "version 0"},
        {"a later version",
         [](std::vector<uint8_t>& b) {
             // This counts as a later version only while STATS_FILE_VERSION is below 2, so the
             // number has to rise with the format.
             put_le32(b, 4, 2);
             reseal(b);
         },
         "version 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        PlayStats read = every_figure_different();
        // Without this the target would hold the very figures of the good file, and a reader that
        // filled it before refusing could go unnoticed.
        read.spins = 77;
        PlayStats before = read;
        std::string error;
        EXPECT_FALSE(read_stats_bytes(bytes, read, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(same(read, before)) << "a refused file changed the figures";
    }
}

// ---------------------------------------------------------------------------
// The file in a game's folder

class StatsFileGame : public ::testing::Test {
  protected:
    // Stops the game that a test leaves running at its end. folder_ is a member and is destroyed
    // only after TearDown, so the game stops while its folder object still lives.
    void TearDown() override {
        if (started_) stop_headless_game();
    }
    void start() {
        // Keeps to one running game at a time: a second start first ends the game before it.
        if (started_) stop_headless_game();
        start_headless_game();
        started_ = true;
    }
    // Unlike start, this does not look at started_, so a game must be running.
    void stop() {
        stop_headless_game();
        started_ = false;
    }
    GameFolder folder_;
    bool started_ = false;
};

TEST_F(StatsFileGame, MissingOrDamagedStartsFromZeroWithOneLine) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        int lines;
    };
    const Case cases[] = {
        {"missing", [] { std::filesystem::remove("savedata/stats.dat"); }, 1},
        // Nothing saved at all is the first run, no fault.
        {"the first run", [] { std::filesystem::remove_all("savedata"); }, 0},
        // An installed game makes its save folder at start, and the lock
        // in it.
        {"the first run, installed",
         [] {
             std::filesystem::remove_all("savedata");
             std::filesystem::create_directory("savedata");
             std::ofstream("savedata/lock");
         },
         0},
        {"damaged",
         [] {
             std::vector<uint8_t> bytes = file_bytes("savedata/stats.dat");
             // Byte 20 lies in the second figure, at offsets 16 to 23. The file is not sealed
             // again, so the checksum no longer fits.
             bytes[20] ^= 0xFF;
             write_bytes("savedata/stats.dat", bytes);
         },
         1},
        {"a folder in its place",
         [] {
             // The file has to go first, since a directory cannot be created under a name that a
             // file holds.
             std::filesystem::remove("savedata/stats.dat");
             std::filesystem::create_directory("savedata/stats.dat");
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        game.session.stats = every_figure_different();
        // A marker value, to tell below whether the save set was read back.
        game.saved.own_coin = 4321;
        stop();  // a whole set and a good stats file
        // The damage goes between the two runs: stopping writes the files, and the next start
        // reads them.
        c.prepare();
        // Capturing begins only here, so that whatever the first start of the case printed is not
        // counted.
        testing::internal::CaptureStderr();
        start();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(same(game.session.earlier_stats, PlayStats()));
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.lines) << said;
        // The cases with no line have lost the whole save set, so there is no saved own_coin to
        // look for.
        if (c.lines) {
            EXPECT_NE(said.find("stats.dat"), std::string::npos) << said;
            // The save set is read as ever: own_coin is the one saved, not a new game's.
            EXPECT_EQ(game.saved.own_coin, 4321);
        }
        stop();
        // The next case has to begin with no saves of this one.
        std::filesystem::remove_all("savedata");
    }
}

TEST_F(StatsFileGame, AllTimeCarriesOverAndANewGameKeepsIt) {
    start();
    game.session.stats = figures_of_a_session();
    stop();
    start();
    EXPECT_TRUE(same(game.session.earlier_stats, figures_of_a_session()));
    // What was played has moved into earlier_stats, and the new session counts from zero. If it
    // stayed in both, the next stop would add it twice.
    EXPECT_TRUE(same(game.session.stats, PlayStats()));
    // A fresh start (the save set gone) and key D keep the all-time figures.
    start_new_game();
    remove_all_coins();
    EXPECT_TRUE(same(game.session.earlier_stats, figures_of_a_session()));
    game.session.stats = figures_of_a_session();
    stop();
    // One file of the set is enough to take away here; stats.dat stays, and its figures must still
    // be read.
    std::filesystem::remove("savedata/own_coin.dat");
    start();
    // The expected sum comes from add_stats, so the test follows its rule for each figure.
    EXPECT_TRUE(same(game.session.earlier_stats, add_stats(figures_of_a_session(), figures_of_a_session())));
}

// Wherever the game keeps its saves (an installed game's XDG folder,
// BRASSHOLD_HOME), the statistics go with them.
TEST_F(StatsFileGame, LivesInTheSaveFolderBesideTheSet) {
    const std::string saves = folder_.path() + "/saves-elsewhere";
    for (int run = 0; run < 2; ++run) {
        // The steps are taken singly instead of through start(), because the save folder must be
        // set after booting and before initialise_game reads the saves. started_ is then set by
        // hand, so that TearDown knows of the game.
        boot_headless();
        game.session.save_folder = saves;
        initialise_game();
        started_ = true;
        // Only the second run has a session before it to find.
        if (run == 1) {
            EXPECT_TRUE(same(game.session.earlier_stats, figures_of_a_session()));
        }
        game.session.stats = figures_of_a_session();
        stop();
    }
    EXPECT_EQ(file_bytes(saves + "/stats.dat"),
              stats_file_bytes(add_stats(figures_of_a_session(), figures_of_a_session())));
    EXPECT_TRUE(std::filesystem::exists(saves + "/own_coin.dat"));
    // Nothing may have fallen back to the default folder.
    EXPECT_FALSE(std::filesystem::exists("savedata"));
}

}  // namespace
