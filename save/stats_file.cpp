// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/stats_file.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/play_stats.h"
#include "save/bytes.h"
#include "save/save_files.h"
#include "save/save_store.h"

// Turns the statistics into a checksummed run of bytes and back. Writing and reading both go
// through the pointer table that figures_of builds, so they share one order. Loading zeroes the
// session's earlier figures first, reads the file up to a size cap, and lets the decoded figures
// replace the zeros only once the bytes have passed their checks.
const char* const STATS_FILE_NAME = "stats.dat";

namespace {
const char MAGIC[4] = {'B', 'H', 'S', 'T'};
constexpr size_t FIGURE_COUNT = 10 + SYMBOL_COUNT;
// 18 figures of 8 bytes make 144: a field added to PlayStats without a place in figures_of stops
// the build here. Swapped fields would not.
static_assert(sizeof(PlayStats) == 8 * FIGURE_COUNT, "a new figure needs its place in the file and a new version");
constexpr size_t CHECKED_SIZE = 8 + 8 * FIGURE_COUNT;
constexpr size_t FILE_SIZE = CHECKED_SIZE + 4;

std::string stats_path() { return game.session.save_folder + "/" + STATS_FILE_NAME; }

// One file of the set is enough for false. The error_code overload reports a failed lookup without
// throwing.
bool nothing_saved() {
    std::error_code unlisted;
    for (const char* name : SAVE_FILE_NAMES)
        if (std::filesystem::exists(game.session.save_folder + "/" + name, unlisted)) return false;
    return true;
}

// The figures in the file's order.
std::array<uint64_t*, FIGURE_COUNT> figures_of(PlayStats& stats) {
    // Pointers into the caller's stats, valid as long as that object; 6 + 8 + 4 fill the 18 slots.
    // Another order here would change the meaning of files already saved.
    std::array<uint64_t*, FIGURE_COUNT> figures{};
    size_t next = 0;
    for (uint64_t* figure : {&stats.inserted_count, &stats.won_coins, &stats.won_value, &stats.lost_coins,
                             &stats.side_total, &stats.spins})
        figures[next++] = figure;
    for (uint64_t& hits : stats.hits) figures[next++] = &hits;
    for (uint64_t* figure : {&stats.showers, &stats.shower_coins, &stats.biggest_award, &stats.ticks})
        figures[next++] = figure;
    return figures;
}
}  // namespace

std::vector<uint8_t> stats_file_bytes(const PlayStats& stats) {
    // figures_of hands out writable pointers, so it needs an object that is not const.
    PlayStats copy = stats;
    std::vector<uint8_t> out(MAGIC, MAGIC + 4);
    put_le(out, STATS_FILE_VERSION, 4);
    for (uint64_t* figure : figures_of(copy)) put_le(out, *figure, 8);
    // The sum is taken before put_le appends it, so it covers the 152 bytes so far and not itself.
    put_le(out, fnv1a_32(out.data(), out.size()), 4);
    return out;
}

bool read_stats_bytes(const std::vector<uint8_t>& bytes, PlayStats& stats, std::string& error) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), MAGIC, 4) != 0) {
        error = "it is no statistics file";
        return false;
    }
    // Checked before the length, so that a file of another version and size is refused for its
    // version.
    uint64_t version = read_le(bytes.data() + 4, 4);
    if (version != STATS_FILE_VERSION) {
        error = "it is of version " + std::to_string(version) + ", this game reads version " +
                std::to_string(STATS_FILE_VERSION);
        return false;
    }
    // The exact length keeps the reads below inside the buffer.
    if (bytes.size() != FILE_SIZE) {
        error = "it is " + std::to_string(bytes.size()) + " bytes, not " + std::to_string(FILE_SIZE);
        return false;
    }
    if (!checksum_matches(read_le(bytes.data() + CHECKED_SIZE, 4), fnv1a_32(bytes.data(), CHECKED_SIZE))) {
        error = "its checksum does not match";
        return false;
    }
    PlayStats read;
    std::array<uint64_t*, FIGURE_COUNT> figures = figures_of(read);
    // The last figure, i = 17, starts at 144 and ends at 152, where the checksum begins.
    for (size_t i = 0; i < FIGURE_COUNT; ++i) *figures[i] = read_le(bytes.data() + 8 + 8 * i, 8);
    stats = read;
    return true;
}

void load_stats() {
    game.session.earlier_stats = PlayStats();
    std::vector<uint8_t> bytes;
    std::string error;
    const std::string path = stats_path();
    FileRead found = read_whole_file(path, bytes, error, SAVE_FILE_READ_MAX);
    // Nothing saved yet, the first run, is no fault: no file of the save
    // set beside it (the folder may exist, made by an installed game's
    // start, and hold the lock).
    if (found == FileRead::Missing && nothing_saved()) return;
    // Missing here means other save files do exist. An unreadable file passes both branches with
    // the reason read_whole_file gave.
    if (found == FileRead::Missing) error = "it is missing";
    else if (found == FileRead::Read && read_stats_bytes(bytes, game.session.earlier_stats, error)) return;
    std::fprintf(stderr, "brasshold: %s cannot be used (%s); the all-time statistics start from zero\n", path.c_str(),
                 error.c_str());
}
