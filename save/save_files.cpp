// SPDX-License-Identifier: GPL-3.0-or-later
// Index:
//   [SECTION] Decoding
//   [SECTION] Encoding
//   [SECTION] The game and a saved game
//   [SECTION] Loading
//   [SECTION] Saving
#include "save/save_files.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <ctime>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "bonus/slot.h"
#include "coins/layout.h"
#include "core/game_state.h"
#include "core/play_stats.h"
#include "physics/bodies.h"
#include "save/bytes.h"
#include "save/stats_file.h"

const char* const SAVE_FILE_NAMES[SAVE_FILE_COUNT] = {
    "own_coin.dat", "coin_position.dat", "shower.dat", "wall.dat", "pusher.dat", "slot.dat", "count.dat",
};

namespace {
enum SaveFile { OWN_COIN_FILE, COIN_FILE, SHOWER_FILE, WALL_FILE, PUSHER_FILE, SLOT_FILE, COUNT_FILE };

// Bytes of each fixed layout; the coin file's count, the records follow.
const size_t LAYOUT_SIZES[SAVE_FILE_COUNT] = {4, 4, 12, 8, 4, 24, 48};

// Nothing on the cabinet lies or moves anywhere near this far; a coin value
// beyond it is noise, and the physics would overflow to infinity with it.
constexpr float FARTHEST_PLAUSIBLE = 1.0e6f;

// ---------------------------------------------------------------------------
// [SECTION] Decoding
// Every fault found is noted in one sentence for the player's report; the
// values that can be trusted are still taken.

using Faults = std::vector<std::string>;

std::string describe(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string describe(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The bytes of a fixed layout, or null when the file is too short to hold
// it. A longer file is used for its first bytes, which is all the game has
// ever read of it; the rest is kept in the copy set aside.
const uint8_t* fixed_layout(int file, const std::vector<uint8_t>& bytes, Faults& faults) {
    const char* name = SAVE_FILE_NAMES[file];
    size_t size = LAYOUT_SIZES[file];
    if (bytes.size() < size) {
        faults.push_back(describe("%s is %zu bytes, shorter than its %zu", name, bytes.size(), size));
        return nullptr;
    }
    if (bytes.size() > size)
        faults.push_back(describe("%s is %zu bytes, longer than its %zu", name, bytes.size(), size));
    return bytes.data();
}

// Each decode_ function below takes one file. A file too short for its
// layout leaves its values as they were, which at start-up are a new
// game's: the rest of the save is still the player's, and worth more than
// a new game.

void decode_own_coin(const std::vector<uint8_t>& bytes, SavedGame& saved, Faults& faults) {
    const uint8_t* p = fixed_layout(OWN_COIN_FILE, bytes, faults);
    // With the saved own_coin lost the player goes on with a new game's,
    // keeping the field and everything else.
    saved.state.own_coin = p ? read_i32(p) : STARTING_OWN_COIN;
}

bool plausible(float value) { return std::isfinite(value) && std::fabs(value) <= FARTHEST_PLAUSIBLE; }

// Coins are solid: on the fullest field measured (the help wall up through
// a shower) no coin had more than 17 others within a coin's width of its
// centre. Packed tighter than NEIGHBOURS_MAX, a field is no field the game
// played, and the physics would keep a contact for every pair: a thousand
// coins laid in one spot cost 800 MB and a second and a half a frame.
constexpr float NEIGHBOUR_REACH = 2.0f;
constexpr int NEIGHBOURS_MAX = 32;

// The coins kept so far, by cubes of NEIGHBOUR_REACH.
struct CoinCells {
    std::unordered_map<uint64_t, std::vector<CoinVector>> cells;

    static int64_t cell_of(float v) { return static_cast<int64_t>(std::floor(v / NEIGHBOUR_REACH)); }
    static uint64_t key(int64_t x, int64_t y, int64_t z) {
        // Positions are plausible(): each cell index fits 21 bits.
        const auto bits = [](int64_t v) { return static_cast<uint64_t>(v + (1 << 20)) & 0x1FFFFF; };
        return bits(x) << 42 | bits(y) << 21 | bits(z);
    }
    // True, and the coin kept, when fewer than NEIGHBOURS_MAX lie within reach.
    bool keep(const CoinVector& at) {
        const int64_t cx = cell_of(at.x), cy = cell_of(at.y), cz = cell_of(at.z);
        int near = 0;
        for (int64_t x = cx - 1; x <= cx + 1; ++x)
            for (int64_t y = cy - 1; y <= cy + 1; ++y)
                for (int64_t z = cz - 1; z <= cz + 1; ++z) {
                    const auto found = cells.find(key(x, y, z));
                    if (found == cells.end()) continue;
                    for (const CoinVector& other : found->second) {
                        const float dx = other.x - at.x, dy = other.y - at.y, dz = other.z - at.z;
                        if (dx * dx + dy * dy + dz * dz < NEIGHBOUR_REACH * NEIGHBOUR_REACH && ++near >= NEIGHBOURS_MAX)
                            return false;
                    }
                }
        cells[key(cx, cy, cz)].push_back(at);
        return true;
    }
};

void decode_coins(const std::vector<uint8_t>& bytes, SavedGame& saved, Faults& faults) {
    const char* name = SAVE_FILE_NAMES[COIN_FILE];
    saved.coins.clear();
    if (bytes.size() < 4) {
        faults.push_back(
            describe("%s is %zu bytes, too short for its coin count; the field starts empty", name, bytes.size()));
        return;
    }
    int32_t count = read_i32(bytes.data());
    size_t whole_records = (bytes.size() - 4) / COIN_RECORD_SIZE;
    if (count < 0) {
        // The game never writes a negative count; the records after one
        // cannot be told from noise, so the field starts empty.
        faults.push_back(describe("%s counts %d coins; the field starts empty", name, count));
        return;
    }
    size_t counted = static_cast<size_t>(count);
    // A file cut short still holds whole records of coins the player had:
    // they are restored and only the coins cut off are lost. Records past
    // the count are not restored: nothing says they were on the field.
    // Never more than a field holds: the file is read no further.
    size_t restored = std::min({counted, whole_records, static_cast<size_t>(SAVED_COINS_MAX)});
    if (count > SAVED_COINS_MAX)
        faults.push_back(describe("%s counts %d coins, more than the %d a field holds; its first %zu were restored",
                                  name, count, SAVED_COINS_MAX, restored));
    else if (counted > whole_records)
        faults.push_back(describe("%s counts %d coins but holds %zu whole records, which were restored", name, count,
                                  whole_records));
    else if (bytes.size() != 4 + counted * COIN_RECORD_SIZE)
        faults.push_back(describe("%s is %zu bytes, longer than its %d coin records", name, bytes.size(), count));

    int bad_kinds = 0;
    int bad_numbers = 0;
    int packed = 0;
    CoinCells kept;
    saved.coins.reserve(restored);
    for (size_t i = 0; i < restored; ++i) {
        const uint8_t* record = bytes.data() + 4 + i * COIN_RECORD_SIZE;
        SavedCoin coin;
        coin.kind = read_i32(record);
        float v[13];
        for (size_t k = 0; k < 13; ++k) v[k] = read_f32(record + 4 + 4 * k);
        coin.position = {v[0], v[1], v[2]};
        coin.rotation = {v[4], v[5], v[6], v[3]};  // stored w first
        coin.linear = {v[7], v[8], v[9]};
        coin.angular = {v[10], v[11], v[12]};
        // One bad record costs one coin, not the field: it is skipped.
        if (coin.kind < 0 || coin.kind >= KIND_COUNT) {
            ++bad_kinds;
            continue;
        }
        bool numbers_ok = true;
        for (int k = 0; k < 13; ++k) numbers_ok = numbers_ok && plausible(v[k]);
        // The writer stores unit quaternions; a far-off length (a zeroed
        // record above all) would give the body no rotation at all.
        const CoinRotation& r = coin.rotation;
        float length2 = r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w;
        if (!numbers_ok || !(std::fabs(length2 - 1.0f) <= 0.01f)) {
            ++bad_numbers;
            continue;
        }
        if (!kept.keep(coin.position)) {
            ++packed;
            continue;
        }
        saved.coins.push_back(coin);
    }
    if (bad_kinds > 0)
        faults.push_back(describe("%s: skipped %d coin record(s) with a kind outside 0-13", name, bad_kinds));
    if (bad_numbers > 0)
        faults.push_back(describe("%s: skipped %d coin record(s) with impossible numbers", name, bad_numbers));
    if (packed > 0)
        faults.push_back(describe("%s: skipped %d coin record(s) packed tighter than coins can lie", name, packed));
}

void decode_shower(const std::vector<uint8_t>& bytes, SavedGame& saved, Faults& faults) {
    const uint8_t* p = fixed_layout(SHOWER_FILE, bytes, faults);
    if (!p) return;
    saved.state.shower_cooldown = read_i32(p);
    saved.state.shower_pool = read_i32(p + 4);
    saved.state.shower_special_pool = read_i32(p + 8);
}

void decode_wall(const std::vector<uint8_t>& bytes, SavedGame& saved, Faults& faults) {
    const uint8_t* p = fixed_layout(WALL_FILE, bytes, faults);
    if (!p) return;
    saved.state.wall_left = read_i32(p);
    int32_t height = read_i32(p + 4);
    // The wall only ever stands between down (-10) and up (0); the time
    // left, which is what the player won, is kept either way.
    if (height < -10 || height > 0) {
        faults.push_back(describe("%s: wall height %d is outside -10..0", SAVE_FILE_NAMES[WALL_FILE], height));
        height = height < -10 ? -10 : 0;
    }
    saved.state.wall_height = height;
}

void decode_pusher(const std::vector<uint8_t>& bytes, SavedGame& saved, Faults& faults) {
    const uint8_t* p = fixed_layout(PUSHER_FILE, bytes, faults);
    if (!p) return;
    float phase = read_f32(p);
    // A phase that is no angle of the stroke would stop the pusher or make
    // its body's position meaningless; the stroke starts over instead.
    if (!(phase >= 0.0f && phase < 360.0f)) {
        faults.push_back(describe("%s: pusher phase %g is outside 0..360", SAVE_FILE_NAMES[PUSHER_FILE], phase));
        phase = 0.0f;
    }
    saved.state.pusher_phase = phase;
}

void decode_slot(const std::vector<uint8_t>& bytes, SavedGame& saved, Faults& faults) {
    const char* name = SAVE_FILE_NAMES[SLOT_FILE];
    const uint8_t* p = fixed_layout(SLOT_FILE, bytes, faults);
    if (!p) return;
    saved.state.spin_left = read_i32(p);
    int32_t state = read_i32(p + 4);
    int32_t timer = read_i32(p + 8);
    int32_t reels[3] = {read_i32(p + 12), read_i32(p + 16), read_i32(p + 20)};
    bool symbols_ok = true;
    for (int32_t reel : reels) symbols_ok = symbols_ok && reel >= 0 && reel < SYMBOL_COUNT;
    // A state or a symbol out of range leaves nothing of the spin to go on
    // with: the machine stays idle as start-up reset it, and the spins
    // still owed, which are the player's, are kept.
    if (state < Idle || state > Won || !symbols_ok) {
        faults.push_back(describe("%s: slot state %d with reels %d %d %d is out of range; the slot starts idle", name,
                                  state, reels[0], reels[1], reels[2]));
        return;
    }
    // No step of the machine lasts longer than the longest payout wait. A
    // timer beyond it (or below zero, which would hold the machine for as
    // many frames) restarts the current step: the spin or payout is kept.
    int32_t longest = payout_delay(HighSpec, BlackSeven);
    if (timer < 0 || timer > longest) {
        faults.push_back(describe("%s: slot timer %d is outside 0..%d", name, timer, longest));
        timer = 0;
    }
    saved.state.slot_state = state;
    saved.state.slot_timer = timer;
    for (int i = 0; i < 3; ++i) saved.state.reels[i] = reels[i];
}

void decode_counts(const std::vector<uint8_t>& bytes, SavedGame& saved, Faults& faults) {
    const uint8_t* p = fixed_layout(COUNT_FILE, bytes, faults);
    if (!p) return;
    CountBlock& c = saved.state.counts;
    c.inserted_count = read_i32(p);
    c.side_total = read_i32(p + 4);
    c.won_total = read_i32(p + 8);
    c.spin_count = read_i32(p + 12);
    for (size_t i = 0; i < SYMBOL_COUNT; ++i) c.symbol_hits[i] = read_i32(p + 16 + 4 * i);
}

void (*const FILE_DECODERS[SAVE_FILE_COUNT])(const std::vector<uint8_t>&, SavedGame&, Faults&) = {
    decode_own_coin, decode_coins, decode_shower, decode_wall, decode_pusher, decode_slot, decode_counts,
};
}  // namespace

void decode_save_file(int file, const std::vector<uint8_t>& bytes, SavedGame& saved, Faults& faults) {
    if (file >= 0 && file < SAVE_FILE_COUNT) FILE_DECODERS[file](bytes, saved, faults);
}

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Encoding

std::vector<uint8_t> coin_file_bytes(const std::vector<SavedCoin>& coins) {
    std::vector<uint8_t> out;
    out.reserve(4 + COIN_RECORD_SIZE * coins.size());
    put_i32(out, static_cast<int32_t>(coins.size()));
    for (const SavedCoin& coin : coins) {
        put_i32(out, coin.kind);
        const CoinVector &p = coin.position, &l = coin.linear, &a = coin.angular;
        const CoinRotation& r = coin.rotation;
        for (float value : {p.x, p.y, p.z, r.w, r.x, r.y, r.z, l.x, l.y, l.z, a.x, a.y, a.z}) put_f32(out, value);
    }
    return out;
}

std::vector<uint8_t> values_bytes(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> out;
    for (int32_t value : values) put_i32(out, value);
    return out;
}
}  // namespace

std::vector<FileImage> encode_save_set(const SavedGame& saved) {
    const SavedState& s = saved.state;
    std::vector<uint8_t> pusher;
    put_f32(pusher, s.pusher_phase);
    const CountBlock& c = s.counts;
    std::vector<uint8_t> files[SAVE_FILE_COUNT] = {
        values_bytes({s.own_coin}),
        coin_file_bytes(saved.coins),
        values_bytes({s.shower_cooldown, s.shower_pool, s.shower_special_pool}),
        values_bytes({s.wall_left, static_cast<int32_t>(s.wall_height)}),
        pusher,
        values_bytes({s.spin_left, s.slot_state, s.slot_timer, s.reels[0], s.reels[1], s.reels[2]}),
        values_bytes({c.inserted_count, c.side_total, c.won_total, c.spin_count, c.symbol_hits[0], c.symbol_hits[1],
                      c.symbol_hits[2], c.symbol_hits[3], c.symbol_hits[4], c.symbol_hits[5], c.symbol_hits[6],
                      c.symbol_hits[7]}),
    };
    std::vector<FileImage> set;
    set.reserve(SAVE_FILE_COUNT);
    for (int i = 0; i < SAVE_FILE_COUNT; ++i) set.push_back({SAVE_FILE_NAMES[i], std::move(files[i])});
    return set;
}

namespace {

// ---------------------------------------------------------------------------
// [SECTION] The game and a saved game

void restore_saved_game(const SavedGame& saved) {
    game.saved = saved.state;
    for (const SavedCoin& coin : saved.coins)
        restore_coin(coin.kind, coin.position, coin.rotation, coin.linear, coin.angular);
}
}  // namespace

SavedGame snapshot_game() {
    SavedGame saved;
    saved.state = game.saved;
    saved.all_time = all_time_stats();
    for (const Coin* coin = game.coins.coin_first; coin; coin = coin->next) {
        btTransform pose = body_pose(coin->body);
        btQuaternion rotation;
        pose.getBasis().getRotation(rotation);
        const btVector3& origin = pose.getOrigin();
        const btVector3& linear = coin->body->getLinearVelocity();
        const btVector3& angular = coin->body->getAngularVelocity();
        SavedCoin& saved_coin = saved.coins.emplace_back();
        saved_coin.kind = coin->kind;
        saved_coin.position = {origin.x(), origin.y(), origin.z()};
        saved_coin.rotation = {rotation.x(), rotation.y(), rotation.z(), rotation.w()};
        saved_coin.linear = {linear.x(), linear.y(), linear.z()};
        saved_coin.angular = {angular.x(), angular.y(), angular.z()};
    }
    return saved;
}

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Loading

struct FoundFile {
    FileRead state = FileRead::Missing;
    std::string path;
    std::vector<uint8_t> bytes;  // no more than SAVE_FILE_READ_MAX of it
    std::string error;
};

struct FoundSet {
    FoundFile files[SAVE_FILE_COUNT];
    bool any_present = false;
};

FoundSet read_set(const std::string& folder) {
    FoundSet found;
    for (int i = 0; i < SAVE_FILE_COUNT; ++i) {
        FoundFile& file = found.files[i];
        file.path = folder + "/" + SAVE_FILE_NAMES[i];
        file.state = read_whole_file(file.path, file.bytes, file.error, SAVE_FILE_READ_MAX);
        found.any_present = found.any_present || file.state != FileRead::Missing;
    }
    return found;
}

struct DecodedSet {
    SavedGame saved;
    Faults faults;
    int files_read = 0;  // in order, up to the first missing or unreadable one
    bool whole() const { return files_read == SAVE_FILE_COUNT && faults.empty(); }
};

// Files are taken in order up to the first that is missing or unreadable.
// A missing file has always meant a new game, and deleting one is how a
// player starts over; with nothing there at all it is simply the first
// run. When other files of the set are there, though, the player may not
// have meant it: that is a fault.
DecodedSet decode_set(const FoundSet& found, const SavedGame& base) {
    DecodedSet set;
    set.saved = base;
    for (; set.files_read < SAVE_FILE_COUNT && found.files[set.files_read].state == FileRead::Read; ++set.files_read)
        decode_save_file(set.files_read, found.files[set.files_read].bytes, set.saved, set.faults);
    if (set.files_read < SAVE_FILE_COUNT && found.any_present) {
        const FoundFile& stop = found.files[set.files_read];
        const char* name = SAVE_FILE_NAMES[set.files_read];
        if (stop.state == FileRead::Missing) set.faults.push_back(describe("%s is missing", name));
        else set.faults.push_back(describe("%s cannot be read (%s)", name, stop.error.c_str()));
    }
    return set;
}

std::string joined(const Faults& faults) {
    std::string text;
    for (const std::string& fault : faults) text += (text.empty() ? "" : "; ") + fault;
    return text;
}

// A damaged set is replaced by the next save, or is no longer looked at;
// a copy of it as found is kept first, so that nothing the player had is
// gone for good. Says where, for the report.
std::string set_aside(const FoundSet& found, const std::string& prefix) {
    std::vector<FileImage> copies;
    for (int i = 0; i < SAVE_FILE_COUNT; ++i)
        if (found.files[i].state == FileRead::Read && found.files[i].bytes.size() < SAVE_FILE_READ_MAX)
            copies.push_back({SAVE_FILE_NAMES[i], found.files[i].bytes});
    std::string folder;
    std::string error;
    if (!write_new_folder(prefix, copies, folder, error)) return "copying it aside failed: " + error;
    // A file too long to have been read whole is copied from the disk, whole.
    for (int i = 0; i < SAVE_FILE_COUNT; ++i) {
        const FoundFile& file = found.files[i];
        std::error_code copy_error;
        if (file.state == FileRead::Read && file.bytes.size() >= SAVE_FILE_READ_MAX &&
            !std::filesystem::copy_file(file.path, folder + "/" + SAVE_FILE_NAMES[i], copy_error))
            return "copying " + file.path + " aside failed: " + copy_error.message();
    }
    return "the files as found are kept in " + folder + "/";
}
}  // namespace

SaveLoaded load_game() {
    const std::string folder = game.session.save_folder;
    std::string unfinished;
    std::vector<std::string> names(SAVE_FILE_NAMES, SAVE_FILE_NAMES + SAVE_FILE_COUNT);
    names.push_back(STATS_FILE_NAME);
    Recovery recovery = finish_interrupted_commit(folder, names, unfinished);
    // Start-up has set every saved field to a new game's value and laid no
    // coin yet: what a file cannot be trusted for stays at that.
    const SavedGame start = snapshot_game();
    FoundSet current = read_set(folder);
    DecodedSet loaded = decode_set(current, start);
    // A save that could not be finished may have left a mix of two sets,
    // each file whole: nothing in the files themselves would show it.
    if (recovery == Recovery::Abandoned || recovery == Recovery::Stuck)
        loaded.faults.insert(loaded.faults.begin(), unfinished);
    if (loaded.faults.empty()) {
        game.session.save_set_whole = loaded.files_read == SAVE_FILE_COUNT;
        if (!game.session.save_set_whole) return SaveLoaded::NewGame;
        restore_saved_game(loaded.saved);
        return SaveLoaded::Saved;
    }

    game.session.save_set_whole = false;
    std::string stamp = utc_stamp(std::time(nullptr));
    std::string report = "the saved game was damaged (" + joined(loaded.faults) + "); " +
                         set_aside(current, folder + "/damaged-" + stamp);
    std::string backup_folder = folder + "/" + BACKUP_FOLDER;
    FoundSet backup = read_set(backup_folder);
    DecodedSet previous = decode_set(backup, start);
    if (previous.whole()) {
        std::fprintf(stderr, "brasshold: %s; the previous save, kept in %s/, was loaded instead\n", report.c_str(),
                     backup_folder.c_str());
        restore_saved_game(previous.saved);
        return SaveLoaded::Backup;
    }
    if (backup.any_present)
        report += "; its backup was damaged too (" + joined(previous.faults) + "); " +
                  set_aside(backup, folder + "/damaged-backup-" + stamp);
    if (loaded.files_read < SAVE_FILE_COUNT) {
        std::fprintf(stderr, "brasshold: %s; a new game was started\n", report.c_str());
        // Spins read from the slot file before the file that stopped the
        // load are the player's, and a new game keeps them.
        game.saved.spin_left = loaded.saved.state.spin_left;
        return SaveLoaded::NewGame;
    }
    std::fprintf(stderr, "brasshold: %s\n", report.c_str());
    restore_saved_game(loaded.saved);
    return SaveLoaded::Saved;
}

// ---------------------------------------------------------------------------
// [SECTION] Saving

std::vector<FileImage> save_set_files(const SavedGame& saved) {
    std::vector<FileImage> files = encode_save_set(saved);
    files.push_back({STATS_FILE_NAME, stats_file_bytes(saved.all_time)});
    return files;
}

bool write_save_set(const SavedGame& saved, const std::string& folder, bool keep_backup, std::string& error) {
    return make_folder(folder, error) && commit_files(folder, save_set_files(saved), keep_backup, error);
}

bool save_game(std::string& error) {
    if (!write_save_set(snapshot_game(), game.session.save_folder, game.session.save_set_whole, error)) {
        std::fprintf(stderr, "brasshold: the game could not be saved: %s\n", error.c_str());
        return false;
    }
    game.session.save_set_whole = true;
    return true;
}
