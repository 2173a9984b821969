// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/startup.h"
#include "coins/registry.h"
#include "core/game_state.h"
#include "physics/bodies.h"
#include "save/autosave.h"
#include "save/folder_lock.h"
#include "save/save_files.h"
#include "save/save_store.h"
#include "save/stats_file.h"
#include "tests/harness.h"
#include "tests/save_fixtures.h"

namespace {
struct CoinSnapshot {
    int kind;
    bool spin_check_pending;
    btVector3 origin;
    btQuaternion rotation;
    btVector3 linear, angular;
};
std::vector<CoinSnapshot> snapshot_coins() {
    std::vector<CoinSnapshot> coins;
    for (const Coin* coin = game.coins.coin_first; coin; coin = coin->next) {
        btTransform pose = body_pose(coin->body);
        coins.push_back({coin->kind, coin->spin_check_pending, pose.getOrigin(), pose.getRotation(),
                         coin->body->getLinearVelocity(), coin->body->getAngularVelocity()});
    }
    return coins;
}
}  // namespace

TEST(SaveFiles, FirstStartLaysOutANewGameAndSavesItByteForByte) {
    GameFolder folder(false);
    std::string report = start_and_capture();
    EXPECT_EQ(report, "");  // a first run is no fault
    EXPECT_EQ(game.saved.own_coin, 10000);
    EXPECT_EQ(game.saved.counts.inserted_count, 0);
    EXPECT_EQ(game.saved.counts.won_total, 0);
    EXPECT_EQ(game.saved.wall_height, -10.0);
    EXPECT_EQ(game.saved.pusher_phase, 0.0f);
    EXPECT_EQ(game.saved.slot_state, Idle);
    int reels[3] = {game.saved.reels[0], game.saved.reels[1], game.saved.reels[2]};
    for (const Coin* coin = game.coins.coin_first; coin; coin = coin->next) EXPECT_TRUE(coin->spin_check_pending);
    // The folder is made at start, to find out at once whether it takes a
    // save, and left empty.
    EXPECT_TRUE(fs::is_directory("savedata"));
    EXPECT_EQ(folder_entries(), std::vector<std::string>{});
    EXPECT_EQ(stop_and_capture(), "");

    // The save leaves exactly the seven files and the statistics.
    EXPECT_EQ(folder_entries(), committed_names());
    SaveSet saved = read_set();
    EXPECT_EQ(saved["own_coin.dat"], ints({10000}));
    EXPECT_EQ(saved["shower.dat"], ints({0, 0, 0}));
    EXPECT_EQ(saved["wall.dat"], ints({0, -10}));
    EXPECT_EQ(saved["pusher.dat"], floats({0.0f}));
    EXPECT_EQ(saved["slot.dat"], ints({0, Idle, 0, reels[0], reels[1], reels[2]}));
    EXPECT_EQ(saved["count.dat"], Bytes(48, 0));

    struct Placed {
        int kind;
        float x, y, z;
    };
    const std::vector<Placed> layout = {
        {7, -2, 1.6f, 1},  {7, -2, 1.6f, 3}, {7, -2, 1.6f, 5}, {7, 0, 1.6f, 1},   {7, 0, 1.6f, 3},   {7, 0, 1.6f, 5},
        {7, 2, 1.6f, 1},   {7, 2, 1.6f, 3},  {7, 2, 1.6f, 5},  {7, -1, 4.8f, 2},  {7, -1, 4.8f, 4},  {7, 1, 4.8f, 2},
        {7, 1, 4.8f, 4},   {7, 0, 8.0f, 3},  {7, -7, 1.6f, 4}, {7, -5, 1.6f, 4},  {7, -6, 4.8f, 4},  {7, 5, 1.6f, 4},
        {7, 7, 1.6f, 4},   {7, 6, 4.8f, 4},  {13, 8, 0.4f, 8}, {13, 8, 2.0f, 8},  {13, -8, 0.4f, 8}, {13, -8, 2.0f, 8},
        {11, -4, 0.4f, 9}, {11, 0, 0.4f, 9}, {11, 4, 0.4f, 9}, {11, -2, 1.2f, 9}, {11, 2, 1.2f, 9},  {11, 0, 2.0f, 9},
    };
    const Bytes& coins = saved["coin_position.dat"];
    ASSERT_EQ(coins.size(), 4 + 56 * layout.size());
    EXPECT_EQ(int_at(coins, 0), 30);
    for (size_t i = 0; i < layout.size(); ++i) {
        SCOPED_TRACE(i);
        size_t at = 4 + 56 * i;
        EXPECT_EQ(int_at(coins, at), layout[i].kind);
        EXPECT_EQ(float_at(coins, at + 4), layout[i].x);
        EXPECT_EQ(float_at(coins, at + 8), layout[i].y);
        EXPECT_EQ(float_at(coins, at + 12), layout[i].z);
        // Flat: a quarter turn about X, w first.
        EXPECT_NEAR(float_at(coins, at + 16), 0.70710677f, 1e-6);
        EXPECT_NEAR(float_at(coins, at + 20), 0.70710677f, 1e-6);
        EXPECT_NEAR(float_at(coins, at + 24), 0.0f, 1e-6);
        EXPECT_NEAR(float_at(coins, at + 28), 0.0f, 1e-6);
        for (size_t v = at + 32; v < at + 56; v += 4) EXPECT_EQ(float_at(coins, v), 0.0f);
    }
}

TEST(SaveFiles, ClosingTheWindowSavesTheGame) {
    GameFolder folder(false);
    run_headless(3);
    EXPECT_EQ(read_set().size(), 7u);
    EXPECT_EQ(read_set()["own_coin.dat"], ints({10000}));
}

TEST(SaveFiles, SaveThenLoadResumesEverythingExactly) {
    struct SlotMoment {
        const char* name;
        int32_t spin_left, state, timer, reels[3];
    };
    const SlotMoment moments[] = {
        {"mid-spin", 7, Spinning, 5, {3, 3, 1}},
        {"waiting to pay", 0, Won, 100, {0, 0, 0}},
    };
    for (const SlotMoment& moment : moments) {
        SCOPED_TRACE(moment.name);
        GameFolder folder(false);
        start_headless_game();
        // Beside the layout: one coin still in the nail board, one tumbling.
        add_coin(gold_deka, {1.5f, 12.0f, -8.0f}, {0.1f, 0.2f, 0.3f, 0.92736185f}, {0, -3.5f, 0.25f}, {1, 2, 3});
        add_coin(silver_normal, {0.0f, 2.3f, -8.0f}, {0.6f, 0.0f, 0.0f, 0.8f}, {0.5f, 0, 0}, {0, 0, -7});
        game.saved.own_coin = 123456;
        game.saved.shower_cooldown = 3;
        game.saved.shower_pool = 777;
        game.saved.shower_special_pool = 2000;
        game.saved.wall_left = 1234;
        game.saved.wall_height = -6.5;
        game.saved.pusher_phase = 123.5f;
        game.saved.spin_left = moment.spin_left;
        game.saved.slot_state = moment.state;
        game.saved.slot_timer = moment.timer;
        for (int i = 0; i < 3; ++i) game.saved.reels[i] = moment.reels[i];
        game.saved.counts = {11, 22, 33, 44, {1, 2, 3, 4, 5, 6, 7, 8}};
        std::vector<CoinSnapshot> before = snapshot_coins();
        stop_headless_game();

        EXPECT_EQ(start_and_capture(99), "");
        std::vector<CoinSnapshot> after = snapshot_coins();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(after[i].kind, before[i].kind);
            EXPECT_EQ(after[i].origin, before[i].origin);
            EXPECT_NEAR(std::fabs(after[i].rotation.dot(before[i].rotation)), 1.0f, 1e-6);
            EXPECT_EQ(after[i].linear, before[i].linear);
            EXPECT_EQ(after[i].angular, before[i].angular);
            // Only a coin still above the spin gate's height keeps its test.
            EXPECT_EQ(after[i].spin_check_pending, before[i].origin.y() >= 8.0f);
        }
        EXPECT_EQ(game.saved.own_coin, 123456);
        EXPECT_EQ(game.saved.shower_cooldown, 3);
        EXPECT_EQ(game.saved.shower_pool, 777);
        EXPECT_EQ(game.saved.shower_special_pool, 2000);
        EXPECT_EQ(game.saved.wall_left, 1234);
        EXPECT_EQ(game.saved.wall_height, -6.0);
        EXPECT_EQ(game.saved.pusher_phase, 123.5f);
        EXPECT_EQ(game.saved.spin_left, moment.spin_left);
        EXPECT_EQ(game.saved.slot_state, moment.state);
        EXPECT_EQ(game.saved.slot_timer, moment.timer);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(game.saved.reels[i], moment.reels[i]);
        const CountBlock counts = {11, 22, 33, 44, {1, 2, 3, 4, 5, 6, 7, 8}};
        EXPECT_EQ(std::memcmp(&game.saved.counts, &counts, sizeof counts), 0);
        stop_headless_game();
    }
}

TEST(SaveFiles, IncompleteSetsFollowTheFileOrder) {
    struct Partial {
        const char* name;
        std::function<void(SaveSet&)> change;
        bool reported;  // a set partly there is kept aside and named on stderr
        std::function<void()> check;
    };
    auto only = [](std::vector<std::string> kept) {
        return [kept](SaveSet& set) {
            SaveSet trimmed;
            for (const std::string& name : kept) trimmed[name] = set[name];
            set = trimmed;
        };
    };
    auto new_game = [] {
        EXPECT_EQ(game.saved.own_coin, 10000);
        EXPECT_EQ(coin_kinds().size(), 30u);
        EXPECT_EQ(game.saved.wall_left, 0);
        EXPECT_EQ(game.saved.wall_height, -10.0);
        EXPECT_EQ(game.saved.shower_pool, 0);
        EXPECT_EQ(game.saved.pusher_phase, 0.0f);
        EXPECT_EQ(game.saved.counts.won_total, 0);
    };
    const Partial cases[] = {
        {"only own_coin", only({"own_coin.dat"}), true, new_game},
        {"no coins counted", [](SaveSet& set) { set["coin_position.dat"] = ints({0}); }, false,
         [] {
             EXPECT_TRUE(coin_kinds().empty());
             EXPECT_EQ(game.saved.own_coin, 4321);
             EXPECT_EQ(game.saved.shower_pool, 500);
             EXPECT_EQ(game.saved.counts.symbol_hits[7], 12);
         }},
        {"a negative count", [](SaveSet& set) { set["coin_position.dat"] = ints({-2}); }, true,
         [] {
             EXPECT_TRUE(coin_kinds().empty());
             EXPECT_EQ(game.saved.own_coin, 4321);
             EXPECT_EQ(game.saved.wall_left, 1200);
             EXPECT_EQ(game.saved.counts.symbol_hits[7], 12);
         }},
        {"coins read, then the pusher file missing",
         only({"own_coin.dat", "coin_position.dat", "shower.dat", "wall.dat"}), true,
         [&] {
             new_game();
             EXPECT_EQ(coin_kinds().front(), gold_long);  // the layout, not the saved coins
         }},
        {"slot read, then the counters missing",
         only({"own_coin.dat", "coin_position.dat", "shower.dat", "wall.dat", "pusher.dat", "slot.dat"}), true,
         [&] {
             new_game();
             EXPECT_EQ(game.saved.spin_left, 12);
             EXPECT_EQ(game.saved.slot_state, Idle);
         }},
    };
    for (const Partial& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder(false);
        SaveSet set = sample_set();
        c.change(set);
        write_set(set);
        std::string report = start_and_capture();
        c.check();
        if (c.reported) {
            EXPECT_EQ(line_count(report), 1u) << report;
            std::vector<fs::path> copies = damaged_copies();
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_NE(report.find(copies[0].string()), std::string::npos) << report;
            EXPECT_EQ(read_set(copies[0]), set);
        } else {
            EXPECT_EQ(report, "");
            EXPECT_TRUE(damaged_copies().empty());
        }
        stop_headless_game();
    }
}

TEST(SaveFiles, DamagedSetsAreRepairedReportedAndKeptAside) {
    struct Damage {
        const char* name;
        std::function<void(SaveSet&)> damage;
        const char* report_names;  // what the one line must mention
        std::function<void()> check;
    };
    auto replace_record = [](int index, const Bytes& record) {
        return [index, record](SaveSet& set) {
            Bytes& file = set["coin_position.dat"];
            std::copy(record.begin(), record.end(), file.begin() + 4 + 56 * index);
        };
    };
    auto kinds_are = [](std::vector<int> expected) { return [expected] { EXPECT_EQ(coin_kinds(), expected); }; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Damage cases[] = {
        {"own_coin file cut short", [](SaveSet& s) { s["own_coin.dat"].resize(2); }, "own_coin.dat",
         [] {
             EXPECT_EQ(game.saved.own_coin, 10000);
             EXPECT_EQ(coin_kinds().size(), 3u);
             EXPECT_EQ(game.saved.counts.inserted_count, 1);
         }},
        {"own_coin file too long", [](SaveSet& s) { s["own_coin.dat"].push_back(9); }, "own_coin.dat",
         [] { EXPECT_EQ(game.saved.own_coin, 4321); }},
        {"coin file without a count", [](SaveSet& s) { s["coin_position.dat"].resize(3); }, "coin_position.dat",
         [] {
             EXPECT_TRUE(coin_kinds().empty());
             EXPECT_EQ(game.saved.own_coin, 4321);
             EXPECT_EQ(game.saved.shower_special_pool, 2000);
         }},
        {"coin file cut inside its last record", [](SaveSet& s) { s["coin_position.dat"].resize(4 + 56 * 2 + 30); },
         "coin_position.dat", kinds_are({7, 12})},
        {"a count far beyond the records",
         [](SaveSet& s) {
             s["coin_position.dat"] = coin_file(0x7FFFFFFF, {LYING_COIN, FALLING_COIN});
         },
         "coin_position.dat", kinds_are({7, 12})},
        {"more coins than a field holds, whole records of them",
         [](SaveSet& s) {
             s["coin_position.dat"] = coin_file(SAVED_COINS_MAX + 1, {LYING_COIN, FALLING_COIN});
         },
         "more than the 2000 a field holds", kinds_are({7, 12})},
        {"a thousand coins in one spot",
         [](SaveSet& s) { s["coin_position.dat"] = coin_file(1000, std::vector<Bytes>(1000, LYING_COIN)); },
         "packed tighter than coins can lie", [] { EXPECT_EQ(coin_kinds().size(), 32u); }},
        {"records beyond the count",
         [](SaveSet& s) {
             s["coin_position.dat"] = coin_file(1, {LYING_COIN, FALLING_COIN});
         },
         "coin_position.dat", kinds_are({7})},
        {"a kind above 13", replace_record(1, coin_record(14, {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
         "coin_position.dat", kinds_are({7, 2})},
        {"a negative kind", replace_record(0, coin_record(-1, {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
         "coin_position.dat", kinds_are({12, 2})},
        {"a position that is not a number",
         replace_record(2, coin_record(2, {nan, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})), "coin_position.dat",
         kinds_are({7, 12})},
        {"an infinite velocity", replace_record(0, coin_record(7, {1, 1, 1, 1, 0, 0, 0, 0, inf, 0, 0, 0, 0})),
         "coin_position.dat", kinds_are({12, 2})},
        {"a zeroed record", replace_record(1, Bytes(56, 0)), "coin_position.dat", kinds_are({7, 2})},
        {"the shower file cut short", [](SaveSet& s) { s["shower.dat"].resize(8); }, "shower.dat",
         [] {
             EXPECT_EQ(game.saved.shower_pool, 0);
             EXPECT_EQ(game.saved.shower_special_pool, 0);
             EXPECT_EQ(game.saved.wall_left, 1200);
         }},
        {"a wall above the field",
         [](SaveSet& s) {
             s["wall.dat"] = ints({1200, 5});
         },
         "wall.dat",
         [] {
             EXPECT_EQ(game.saved.wall_height, 0.0);
             EXPECT_EQ(game.saved.wall_left, 1200);
         }},
        {"a wall below its lowest",
         [](SaveSet& s) {
             s["wall.dat"] = ints({0, -2000000000});
         },
         "wall.dat", [] { EXPECT_EQ(game.saved.wall_height, -10.0); }},
        {"a pusher phase that is not a number", [&](SaveSet& s) { s["pusher.dat"] = floats({nan}); }, "pusher.dat",
         [] { EXPECT_EQ(game.saved.pusher_phase, 0.0f); }},
        {"a pusher phase past a full turn", [](SaveSet& s) { s["pusher.dat"] = floats({400.0f}); }, "pusher.dat",
         [] { EXPECT_EQ(game.saved.pusher_phase, 0.0f); }},
        {"a slot state out of range",
         [](SaveSet& s) {
             s["slot.dat"] = ints({12, 3, 4, 2, 5, 7});
         },
         "slot.dat",
         [] {
             EXPECT_EQ(game.saved.spin_left, 12);
             EXPECT_EQ(game.saved.slot_state, Idle);
             EXPECT_EQ(game.saved.slot_timer, 0);
         }},
        {"a reel symbol out of range",
         [](SaveSet& s) {
             s["slot.dat"] = ints({12, Won, 4, 8, 8, 8});
         },
         "slot.dat",
         [] {
             EXPECT_EQ(game.saved.spin_left, 12);
             EXPECT_EQ(game.saved.slot_state, Idle);
             for (int reel : game.saved.reels) EXPECT_TRUE(reel >= 0 && reel < 8) << reel;
         }},
        {"a negative slot timer",
         [](SaveSet& s) {
             s["slot.dat"] = ints({12, Spinning, -5, 2, 5, 7});
         },
         "slot.dat",
         [] {
             EXPECT_EQ(game.saved.slot_state, Spinning);
             EXPECT_EQ(game.saved.slot_timer, 0);
             EXPECT_EQ(game.saved.reels[2], 7);
         }},
        {"the counters too long", [](SaveSet& s) { s["count.dat"].resize(60, 0xFF); }, "count.dat",
         [] { EXPECT_EQ(game.saved.counts.symbol_hits[7], 12); }},
        {"the counters unreadable",
         [](SaveSet& s) {
             s.erase("count.dat");
             fs::create_directories("savedata/count.dat");
         },
         "count.dat",
         [] {
             EXPECT_EQ(game.saved.own_coin, 10000);
             EXPECT_EQ(game.saved.spin_left, 12);
         }},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder(false);
        SaveSet set = sample_set();
        c.damage(set);
        write_set(set);
        std::string report = start_and_capture();
        c.check();
        EXPECT_EQ(line_count(report), 1u) << report;
        EXPECT_NE(report.find(c.report_names), std::string::npos) << report;
        std::vector<fs::path> copies = damaged_copies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_NE(report.find(copies[0].string() + "/"), std::string::npos) << report;
        EXPECT_EQ(read_set(copies[0]), set);
        if (fs::is_directory("savedata/count.dat")) fs::remove("savedata/count.dat");
        stop_headless_game();
        // What the game wrote over it loads without a word.
        EXPECT_EQ(start_and_capture(), "");
        stop_headless_game();
        EXPECT_EQ(damaged_copies().size(), 1u);
    }
}

namespace {
// A set to save over, and the one it replaced, both whole.
SaveSet older_set() {
    SaveSet set = sample_set();
    set["own_coin.dat"] = ints({1111});
    return set;
}

// A game started from what is on disk, changed in what every one of the
// seven files holds, and saved: at exit, or by an autosave on its thread.
enum class SaveWay { AtExit, Autosave };

void change_and_save(SaveWay way) {
    start_headless_game();
    game.saved.own_coin = 777;
    add_coin(gold_deka, {0.0f, 12.0f, -8.0f}, {0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0});
    game.saved.shower_cooldown = 90;
    game.saved.wall_left = 600;
    game.saved.pusher_phase = 45.0f;
    game.saved.spin_left = 40;
    game.saved.counts.side_total = 99;
    if (way == SaveWay::AtExit) {
        stop_headless_game();
        return;
    }
    game.session.autosave_seconds = 1;
    for (int frame = 0; frame < 30; ++frame) run_frame();
    finish_autosave();
}

// Runs change_and_save in a child process, killed before that step of the
// save (0: not at all). The child's stderr goes to log. True when the
// kill came; false when the save was over first.
bool save_in_child(SaveWay way, int kill_at, const fs::path& log) {
    pid_t child = fork();
    if (child == 0) {
        freopen(log.c_str(), "w", stderr);
        if (kill_at > 0) setenv("BRASSHOLD_SAVE_KILL_STEP", std::to_string(kill_at).c_str(), 1);
        change_and_save(way);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return false;
}

// A start in a child process, killed before that step of its recovery.
// True when the kill came.
bool start_in_child(int kill_at, const fs::path& log) {
    pid_t child = fork();
    if (child == 0) {
        freopen(log.c_str(), "w", stderr);
        setenv("BRASSHOLD_SAVE_KILL_STEP", std::to_string(kill_at).c_str(), 1);
        start_headless_game();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::string file_text(const fs::path& path) {
    Bytes bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

void copy_folder(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

// What the next start must find: the old set with its backup, or the new
// set with the old one as its backup; nothing said about damage; nothing
// of the save left over.
void expect_one_whole_set(const SaveSet& before, const SaveSet& after, const std::string& report) {
    EXPECT_EQ(report, "");
    SaveSet now = read_set();
    bool saved = now == after;
    EXPECT_TRUE(saved || now == before) << "a mix of the two sets";
    EXPECT_EQ(read_set("savedata/backup"), saved ? before : older_set());
    EXPECT_EQ(game.saved.own_coin, int_at(now["own_coin.dat"], 0));
    EXPECT_EQ(folder_entries("savedata/backup"), committed_names());
    std::vector<std::string> names = committed_names({"backup"});
    EXPECT_EQ(folder_entries(), names);
}
}  // namespace

// Each step of a save (every write, flush, link, rename and removal) in
// turn is the last the process takes: the next start loads the old set or
// the new one, whole and silently. Where the process died with the save
// committed, the new one. Where it died first thing after the commit, with
// everything still to do, the start that finishes the save is killed in
// turn at each of its own steps: the start after it still does.
TEST(SaveFiles, EveryStepOfASaveCanBeTheLast) {
#ifndef BRASSHOLD_TEST_HOOKS
    GTEST_SKIP() << "built without BRASSHOLD_TEST_HOOKS: no save step can be made the last";
#endif
    for (SaveWay way : {SaveWay::AtExit, SaveWay::Autosave}) {
        SCOPED_TRACE(way == SaveWay::AtExit ? "at exit" : "autosave");
        GameFolder folder(false, true);
        const fs::path log = fs::path(folder.path()) / "child.log";
        const fs::path killed = fs::path(folder.path()) / "killed";
        const SaveSet before = sample_set();
        auto lay_out = [&] {
            fs::remove_all("savedata");
            write_set(before);
            write_set(older_set(), "savedata/backup");
        };
        lay_out();
        ASSERT_FALSE(save_in_child(way, 0, log));
        const SaveSet after = read_set();
        for (const auto& [name, bytes] : before) ASSERT_NE(after.at(name), bytes) << name << " is the same in both";

        int last_step = 0;
        bool recovery_killed = false;
        for (int step = 1; save_in_child(way, step, log); ++step) {
            last_step = step;
            SCOPED_TRACE(file_text(log));
            bool committed = fs::exists("savedata/journal");
            if (committed && !recovery_killed) {
                recovery_killed = true;
                copy_folder("savedata", killed);
                for (int recovery_step = 1;; ++recovery_step) {
                    copy_folder(killed, "savedata");
                    if (!start_in_child(recovery_step, log)) break;
                    SCOPED_TRACE(file_text(log));
                    std::string report = start_and_capture();
                    expect_one_whole_set(before, after, report);
                    EXPECT_EQ(read_set(), after) << "a committed save was not finished";
                    stop_headless_game();
                }
                copy_folder(killed, "savedata");
            }
            std::string report = start_and_capture();
            expect_one_whole_set(before, after, report);
            if (committed) {
                EXPECT_EQ(read_set(), after) << "a committed save was not finished";
            }
            stop_headless_game();
            lay_out();
        }
        // The hook did stop the saves: seven files written and flushed, the
        // journal, the backup and the renames are well over thirty steps.
        EXPECT_GT(last_step, 30);
        EXPECT_TRUE(recovery_killed);
    }
}

TEST(SaveFiles, ASaveThatCannotBeWrittenLosesNothingOnDisk) {
    GameFolder folder(false);
    write_set(sample_set());
    // The last temporary cannot be made: nothing may be renamed.
    fs::create_directories("savedata/count.dat.tmp");
    start_headless_game();
    game.saved.own_coin = 5;
    std::string report = stop_and_capture();
    EXPECT_EQ(line_count(report), 1u) << report;
    EXPECT_NE(report.find("count.dat.tmp"), std::string::npos) << report;
    EXPECT_EQ(read_set(), sample_set());
    EXPECT_EQ(folder_entries(), committed_names({"count.dat.tmp"}));
}

TEST(SaveFiles, AFileWhereTheFolderShouldBeIsLeftAlone) {
    GameFolder folder(false);
    write_file("savedata", {'k', 'e', 'e', 'p'});
    // As good as no save at all, and said at once.
    std::string report = start_and_capture();
    EXPECT_EQ(line_count(report), 1u) << report;
    EXPECT_NE(report.find("savedata: Not a directory"), std::string::npos) << report;
    EXPECT_EQ(game.saved.own_coin, 10000);
    report = stop_and_capture();
    EXPECT_EQ(line_count(report), 1u) << report;
    EXPECT_NE(report.find("savedata"), std::string::npos) << report;
    EXPECT_EQ(read_file("savedata"), (Bytes{'k', 'e', 'e', 'p'}));
}

// A damaged set gives way to the set it replaced, when that one is whole:
// one line on stderr and a notice in the game say so. When the backup is
// no better, the current set is repaired or a new game starts, as with no
// backup at all. Every damaged set is copied aside first; a backup that
// was loaded is kept as it is until a save has replaced the damaged set.
TEST(SaveFiles, ADamagedSetGivesWayToItsBackup) {
    enum Outcome { Current, FromBackup, NewGame };
    struct Case {
        const char* name;
        std::function<void(SaveSet&)> current, backup;  // how each differs from a whole set
        Outcome outcome;
        size_t copies_aside;
        bool backup_replaced;  // by the set loaded, at the next save
    };
    auto whole = [](SaveSet&) {};
    auto own_coin_cut = [](SaveSet& set) { set["own_coin.dat"].resize(2); };
    auto counters_missing = [](SaveSet& set) { set.erase("count.dat"); };
    auto nothing = [](SaveSet& set) { set.clear(); };
    const Case cases[] = {
        {"a damaged file, a whole backup", own_coin_cut, whole, FromBackup, 1, false},
        {"a missing file, a whole backup", counters_missing, whole, FromBackup, 1, false},
        {"both damaged: the current set is repaired", own_coin_cut, own_coin_cut, Current, 2, false},
        {"both with a file missing: a new game", counters_missing, counters_missing, NewGame, 2, false},
        {"a whole set, a damaged backup", whole, own_coin_cut, Current, 0, true},
        {"no set, a whole backup: the player started over", nothing, whole, NewGame, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder(false);
        SaveSet current = sample_set(), backup = older_set();
        c.current(current);
        c.backup(backup);
        write_set(current);
        write_set(backup, "savedata/backup");
        std::string report = start_and_capture();
        switch (c.outcome) {
        case Current: EXPECT_EQ(coin_kinds().size(), 3u); break;
        case FromBackup: EXPECT_EQ(game.saved.own_coin, 1111); break;
        case NewGame: EXPECT_EQ(coin_kinds().size(), 30u); break;
        }
        EXPECT_STREQ(game.play.announce_text,
                     text(c.outcome == FromBackup ? TextId::PreviousSaveRestored : TextId::Welcome));
        std::vector<fs::path> copies = damaged_copies();
        EXPECT_EQ(copies.size(), c.copies_aside);
        EXPECT_EQ(line_count(report), c.copies_aside ? 1u : 0u) << report;
        for (const fs::path& copy : copies) EXPECT_NE(report.find(copy.string() + "/"), std::string::npos) << report;
        if (c.outcome == FromBackup) {
            EXPECT_NE(report.find("savedata/backup/"), std::string::npos) << report;
        }
        int32_t own_coin = game.saved.own_coin;
        stop_headless_game();
        EXPECT_EQ(read_set("savedata/backup"), c.backup_replaced ? current : backup);
        EXPECT_EQ(int_at(read_set()["own_coin.dat"], 0), own_coin);
    }
}

TEST(SaveFiles, EachSaveKeepsTheSetItReplaced) {
    GameFolder folder(false);
    write_set(sample_set());
    start_headless_game();
    game.saved.own_coin = 5;
    stop_headless_game();
    EXPECT_EQ(read_set("savedata/backup"), sample_set());
    SaveSet first = read_set();
    start_headless_game();
    game.saved.own_coin = 6;
    stop_headless_game();
    EXPECT_EQ(read_set("savedata/backup"), first);
    EXPECT_EQ(read_set()["own_coin.dat"], ints({6}));
}

// A journal left by a save that does not match the files it names cannot
// come from a save that died: the disk lost what it said was written, or a
// hand changed the folder. The set may be a mix of two, so it is treated
// as damaged.
TEST(SaveFiles, AJournalThatDoesNotMatchTheDiskCountsAsDamage) {
    GameFolder folder(false);
    write_set(sample_set());
    write_set(older_set(), "savedata/backup");
    Journal journal;
    journal.keep_backup = true;
    for (const char* name : SAVE_NAMES) journal.entries.push_back({name, 4, 0x0123456789abcdefull});
    write_file("savedata/journal", encode_journal(journal));
    write_file("savedata/own_coin.dat.tmp", ints({9}));
    std::string report = start_and_capture();
    EXPECT_EQ(game.saved.own_coin, 1111);
    EXPECT_EQ(line_count(report), 1u) << report;
    EXPECT_NE(report.find("journal"), std::string::npos) << report;
    EXPECT_FALSE(fs::exists("savedata/journal"));
    EXPECT_FALSE(fs::exists("savedata/own_coin.dat.tmp"));
    ASSERT_EQ(damaged_copies().size(), 1u);
    EXPECT_EQ(read_set(damaged_copies()[0]), sample_set());
    stop_headless_game();
}

// A journal names the files of the commit it finishes. One left by a
// build whose set was smaller (the seven files without the statistics) is
// finished all the same; one naming a file outside the set is not trusted,
// and the file is not made.
TEST(SaveFiles, AJournalIsFinishedOnlyForTheSetsOwnFiles) {
    struct Case {
        const char* name;
        const char* extra;
        bool finished;
    };
    const Case cases[] = {
        {"the seven files alone", nullptr, true},
        {"the seven and the statistics", "stats.dat", true},
        {"a file outside the set", "../elsewhere.dat", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder(false);
        write_set(sample_set());
        write_set(older_set(), "savedata/backup");
        SaveSet next = sample_set();
        next["own_coin.dat"] = ints({77});
        if (c.extra) next[c.extra] = stats_file_bytes(PlayStats());
        Journal journal;
        journal.keep_backup = true;
        for (const auto& [name, bytes] : next) {
            journal.entries.push_back({name, bytes.size(), file_digest(bytes)});
            write_file("savedata/" + name + ".tmp", bytes);
        }
        write_file("savedata/journal", encode_journal(journal));
        std::string report = start_and_capture();
        EXPECT_FALSE(fs::exists("savedata/journal"));
        EXPECT_FALSE(fs::exists("savedata/own_coin.dat.tmp"));
        EXPECT_FALSE(fs::exists("elsewhere.dat"));
        if (c.finished) {
            EXPECT_EQ(report, "");
            EXPECT_EQ(game.saved.own_coin, 77);
            EXPECT_EQ(read_set("savedata/backup"), sample_set());
            EXPECT_TRUE(damaged_copies().empty());
        } else {
            EXPECT_EQ(line_count(report), 1u) << report;
            EXPECT_NE(report.find("journal"), std::string::npos) << report;
            EXPECT_EQ(game.saved.own_coin, 1111);
        }
        stop_headless_game();
    }
}

// A second game on a folder one already runs on is turned away before it
// reads or writes a save file, with a message box; a lock left by a
// process that died keeps nobody out.
TEST(SaveFiles, OneGameAtATimeOnASaveFolder) {
    GameFolder folder(false);
    write_set(sample_set());
    int held = open("savedata/lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_headless(3), -1);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(line_count(report), 1u) << report;
    EXPECT_NE(report.find("another game is running on this save folder"), std::string::npos) << report;
    ASSERT_EQ(headless().message_boxes.size(), 1u);
    EXPECT_EQ(headless().message_boxes[0].text.rfind(text_before_argument(TextId::SaveFolderInUse), 0), 0u);
    EXPECT_EQ(headless().frames_presented, 0u);
    EXPECT_EQ(read_set(), sample_set());
    EXPECT_EQ(folder_entries(), committed_names({"lock"}));
    close(held);

    pid_t child = fork();
    if (child == 0) {
        int lock = open("savedata/lock", O_RDWR);
        flock(lock, LOCK_EX);
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(run_headless(3), 0);
    for (const HeadlessMessageBox& box : headless().message_boxes)
        EXPECT_EQ(box.text.find("Another game"), std::string::npos);
}

// A save folder the game cannot write in (here a file where it should be)
// is found at start, not at the first autosave a minute in: one line on
// stderr names it, the game announces it in the player's language and
// plays on, and the save at exit fails with its own one line and its box.
TEST(SaveFiles, ASaveFolderThatCannotBeUsedIsToldAtStart) {
    for (int language : {Japanese, English}) {
        SCOPED_TRACE(language == English ? "English" : "Japanese");
        GameFolder folder;
        std::ofstream("savedata") << "not a folder";
        testing::internal::CaptureStderr();
        boot_headless();
        game.session.language = language;
        initialise_game();
        std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(line_count(report), 1u) << report;
        EXPECT_EQ(report.rfind("brasshold: the save folder savedata cannot be used (savedata: Not a directory)", 0), 0u)
            << report;
        EXPECT_STREQ(game.play.announce_text, text_in(TextId::SaveFolderUnusable, language));
        for (int frame = 0; frame < 60 * 10; ++frame) run_frame();
        EXPECT_STREQ(game.play.announce_text, text_in(TextId::SaveFolderUnusable, language)) << "still shown";
        EXPECT_GT(game.play.announce_frames, 0);
        report = stop_and_capture();
        EXPECT_EQ(line_count(report), 1u) << report;
        EXPECT_NE(report.find("the game could not be saved"), std::string::npos) << report;
        ASSERT_EQ(headless().message_boxes.size(), 1u);
        EXPECT_EQ(headless().message_boxes[0].text.rfind(text_before_argument(TextId::SaveFailed), 0), 0u);
    }
}

// Ended by a signal, the game does not wait on a box nobody is there to
// close: a save that fails then says so in its one line on stderr alone.
TEST(SaveFiles, ASignalEndsTheGameWithoutWaitingOnABox) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        GameFolder folder;
        std::ofstream("savedata") << "not a folder";
        testing::internal::CaptureStderr();
        EXPECT_EQ(run_headless(100,
                               [&](uint64_t presented) {
                                   if (presented == 3) raise(signal_number);
                               }),
                  0);
        std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(headless().frames_presented, 3u);
        size_t failed = 0;
        for (size_t at = 0; (at = report.find("could not be saved", at)) != std::string::npos; ++at) ++failed;
        EXPECT_EQ(failed, 1u) << report;
        EXPECT_TRUE(headless().message_boxes.empty());
    }
}

// The folder the game writes in is chosen at start (core/folders): an
// installed game's or BRASSHOLD_HOME's is no savedata/ in the current
// folder. The set, its backup, a damaged copy, the lock and what a save
// left behind are all in the folder chosen, and nothing is written beside
// it.
TEST(SaveFiles, EverythingGoesInTheChosenSaveFolder) {
    GameFolder folder(false);
    const fs::path chosen = "home/brasshold/savedata";
    SaveSet damaged = sample_set();
    damaged["own_coin.dat"].resize(2);
    write_set(damaged, chosen);
    write_set(older_set(), chosen / "backup");
    write_file(chosen / "count.dat.tmp", ints({9}));
    testing::internal::CaptureStderr();
    boot_headless();
    game.session.save_folder = chosen.string();
    ASSERT_EQ(lock_save_folder(), FolderLock::Held);
    initialise_game();
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.saved.own_coin, 1111);
    EXPECT_NE(report.find((chosen / "backup").string() + "/"), std::string::npos) << report;
    EXPECT_FALSE(fs::exists(chosen / "count.dat.tmp"));

    game.saved.own_coin = 7;
    game.session.autosave_ticks = game.session.autosave_seconds * 60;
    autosave_when_due();
    finish_autosave();
    game.saved.own_coin = 8;
    stop_headless_game();
    unlock_save_folder();
    EXPECT_EQ(int_at(read_set(chosen)["own_coin.dat"], 0), 8);
    EXPECT_EQ(int_at(read_set(chosen / "backup")["own_coin.dat"], 0), 7);
    std::vector<std::string> entries = folder_entries(chosen), expected = committed_names({"backup", "lock"});
    auto copy = std::find_if(entries.begin(), entries.end(),
                             [](const std::string& name) { return name.rfind("damaged-", 0) == 0; });
    ASSERT_NE(copy, entries.end());
    EXPECT_EQ(read_set(chosen / *copy), damaged);
    expected.push_back(*copy);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"home"});
    EXPECT_EQ(folder_entries("home/brasshold"), std::vector<std::string>{"savedata"});
}
