#include "save/save_files.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "bonus/slot.h"
#include "coins/layout.h"
#include "coins/registry.h"
#include "physics/bodies.h"
#include "save/save_store.h"

namespace {
// The seven files in the order they are read and written.
enum SaveFile { OWN_COIN_FILE, COIN_FILE, SHOWER_FILE, WALL_FILE, PUSHER_FILE, SLOT_FILE, COUNT_FILE, SAVE_FILE_COUNT };

struct SaveFileLayout {
    const char* name;
    size_t size;  // the coin file: its count, the records follow
};

const SaveFileLayout SAVE_FILES[SAVE_FILE_COUNT] = {
    {"own_coin.dat", 4}, {"coin_position.dat", 4}, {"shower.dat", 12}, {"wall.dat", 8},
    {"pusher.dat", 4},   {"slot.dat", 24},          {"count.dat", 48},
};

constexpr size_t COIN_RECORD_SIZE = 56;

// Nothing on the cabinet lies or moves anywhere near this far; a coin value
// beyond it is noise, and the physics would overflow to infinity with it.
constexpr float FARTHEST_PLAUSIBLE = 1.0e6f;

std::string save_path(int file) { return game.save_folder + "/" + SAVE_FILES[file].name; }

// ---------------------------------------------------------------------------
// Little-endian values, whatever the machine's own byte order.

uint32_t read_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int32_t read_i32(const uint8_t* p) {
    uint32_t bits = read_u32(p);
    int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float read_f32(const uint8_t* p) {
    uint32_t bits = read_u32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void put_u32(std::vector<uint8_t>& out, uint32_t bits) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}

void put_i32(std::vector<uint8_t>& out, int32_t value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_u32(out, bits);
}

void put_f32(std::vector<uint8_t>& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_u32(out, bits);
}

// ---------------------------------------------------------------------------
// Loading. Every fault found is noted in one sentence for the player's
// report; the values that can be trusted are still taken.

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
    const SaveFileLayout& layout = SAVE_FILES[file];
    if (bytes.size() < layout.size) {
        faults.push_back(describe("%s is %zu bytes, shorter than its %zu", layout.name, bytes.size(), layout.size));
        return nullptr;
    }
    if (bytes.size() > layout.size)
        faults.push_back(describe("%s is %zu bytes, longer than its %zu", layout.name, bytes.size(), layout.size));
    return bytes.data();
}

// Each load_ function below takes one file. A file too short for its layout
// leaves its values as start-up set them, which are a new game's values:
// the rest of the save is still the player's, and worth more than a new game.

void load_own_coin(const std::vector<uint8_t>& bytes, Faults& faults) {
    const uint8_t* p = fixed_layout(OWN_COIN_FILE, bytes, faults);
    // Start-up sets no stock; with the saved one lost the player goes on
    // with a new game's, keeping the field and everything else.
    game.own_coin = p ? read_i32(p) : STARTING_STOCK;
}

bool plausible(float value) { return std::isfinite(value) && std::fabs(value) <= FARTHEST_PLAUSIBLE; }

void load_coins(const std::vector<uint8_t>& bytes, Faults& faults) {
    const char* name = SAVE_FILES[COIN_FILE].name;
    if (bytes.size() < 4) {
        faults.push_back(describe("%s is %zu bytes, too short for its coin count; the field starts empty", name,
                                  bytes.size()));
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
    size_t restored = counted < whole_records ? counted : whole_records;
    if (counted > whole_records)
        faults.push_back(describe("%s counts %d coins but holds %zu whole records, which were restored", name,
                                  count, whole_records));
    else if (bytes.size() != 4 + counted * COIN_RECORD_SIZE)
        faults.push_back(describe("%s is %zu bytes, longer than its %d coin records", name, bytes.size(), count));

    int bad_kinds = 0;
    int bad_numbers = 0;
    for (size_t i = 0; i < restored; ++i) {
        const uint8_t* record = bytes.data() + 4 + i * COIN_RECORD_SIZE;
        int32_t kind = read_i32(record);
        float v[13];
        for (int k = 0; k < 13; ++k) v[k] = read_f32(record + 4 + 4 * k);
        CoinVector position = {v[0], v[1], v[2]};
        CoinRotation rotation = {v[4], v[5], v[6], v[3]};  // stored w first
        CoinVector linear = {v[7], v[8], v[9]};
        CoinVector angular = {v[10], v[11], v[12]};
        // One bad record costs one coin, not the field: it is skipped.
        if (kind < 0 || kind >= KIND_COUNT) {
            ++bad_kinds;
            continue;
        }
        bool numbers_ok = true;
        for (int k = 0; k < 13; ++k) numbers_ok = numbers_ok && plausible(v[k]);
        // The writer stores unit quaternions; a far-off length (a zeroed
        // record above all) would give the body no rotation at all.
        float length2 = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                        rotation.w * rotation.w;
        if (!numbers_ok || !(std::fabs(length2 - 1.0f) <= 0.01f)) {
            ++bad_numbers;
            continue;
        }
        restore_coin(kind, position, rotation, linear, angular);
    }
    if (bad_kinds > 0)
        faults.push_back(describe("%s: skipped %d coin record(s) with a kind outside 0-13", name, bad_kinds));
    if (bad_numbers > 0)
        faults.push_back(describe("%s: skipped %d coin record(s) with impossible numbers", name, bad_numbers));
}

void load_shower(const std::vector<uint8_t>& bytes, Faults& faults) {
    const uint8_t* p = fixed_layout(SHOWER_FILE, bytes, faults);
    if (!p) return;
    game.shower_cooldown = read_i32(p);
    game.shower_pool += read_i32(p + 4);
    game.shower_special_pool += read_i32(p + 8);
}

void load_wall(const std::vector<uint8_t>& bytes, Faults& faults) {
    const uint8_t* p = fixed_layout(WALL_FILE, bytes, faults);
    if (!p) return;
    game.wall_left += read_i32(p);
    int32_t height = read_i32(p + 4);
    // The wall only ever stands between down (-10) and up (0); the time
    // left, which is what the player won, is kept either way.
    if (height < -10 || height > 0) {
        faults.push_back(describe("%s: wall height %d is outside -10..0", SAVE_FILES[WALL_FILE].name, height));
        height = height < -10 ? -10 : 0;
    }
    game.wall_height = height;
}

void load_pusher(const std::vector<uint8_t>& bytes, Faults& faults) {
    const uint8_t* p = fixed_layout(PUSHER_FILE, bytes, faults);
    if (!p) return;
    float phase = read_f32(p);
    // A phase that is no angle of the stroke would stop the pusher or make
    // its body's position meaningless; the stroke starts over instead.
    if (!(phase >= 0.0f && phase < 360.0f)) {
        faults.push_back(describe("%s: pusher phase %g is outside 0..360", SAVE_FILES[PUSHER_FILE].name, phase));
        phase = 0.0f;
    }
    game.pusher_phase = phase;
}

void load_slot(const std::vector<uint8_t>& bytes, Faults& faults) {
    const char* name = SAVE_FILES[SLOT_FILE].name;
    const uint8_t* p = fixed_layout(SLOT_FILE, bytes, faults);
    if (!p) return;
    game.spin_left = read_i32(p);
    int32_t state = read_i32(p + 4);
    int32_t timer = read_i32(p + 8);
    int32_t reels[3] = {read_i32(p + 12), read_i32(p + 16), read_i32(p + 20)};
    bool symbols_ok = true;
    for (int32_t reel : reels) symbols_ok = symbols_ok && reel >= 0 && reel < SYMBOL_COUNT;
    // A state or a symbol out of range leaves nothing of the spin to go on
    // with: the machine stays idle as start-up reset it, and the spins
    // still owed, which are the player's, are kept.
    if (state < Idle || state > Won || !symbols_ok) {
        faults.push_back(describe("%s: slot state %d with reels %d %d %d is out of range; the slot starts idle",
                                  name, state, reels[0], reels[1], reels[2]));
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
    game.slot_state = state;
    game.slot_timer = timer;
    for (int i = 0; i < 3; ++i) game.reels[i] = reels[i];
}

void load_counts(const std::vector<uint8_t>& bytes, Faults& faults) {
    const uint8_t* p = fixed_layout(COUNT_FILE, bytes, faults);
    if (!p) return;
    CountBlock& c = game.counts;
    c.inserted_count = read_i32(p);
    c.side_total = read_i32(p + 4);
    c.won_total = read_i32(p + 8);
    c.spin_count = read_i32(p + 12);
    for (int i = 0; i < SYMBOL_COUNT; ++i) c.symbol_hits[i] = read_i32(p + 16 + 4 * i);
}

void (*const FILE_LOADERS[SAVE_FILE_COUNT])(const std::vector<uint8_t>&, Faults&) = {
    load_own_coin, load_coins, load_shower, load_wall, load_pusher, load_slot, load_counts,
};

struct FoundFile {
    FileRead state;
    std::vector<uint8_t> bytes;
    std::string error;
};

std::string utc_stamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc;
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// The next save replaces the damaged set; a copy of it as found is kept
// beside it first, so that nothing the player had is gone for good.
void keep_damaged_set(const FoundFile (&found)[SAVE_FILE_COUNT], const Faults& faults) {
    std::string what;
    for (const std::string& fault : faults) what += (what.empty() ? "" : "; ") + fault;
    std::vector<FileImage> copies;
    for (int i = 0; i < SAVE_FILE_COUNT; ++i)
        if (found[i].state == FileRead::Read) copies.push_back({SAVE_FILES[i].name, found[i].bytes});
    std::string folder;
    std::string error;
    if (write_new_folder(game.save_folder + "/damaged-" + utc_stamp(), copies, folder, error))
        std::fprintf(stderr, "brasshold: the saved game was damaged (%s); the files as found are kept in %s/\n",
                     what.c_str(), folder.c_str());
    else
        std::fprintf(stderr, "brasshold: the saved game was damaged (%s); copying it aside failed: %s\n",
                     what.c_str(), error.c_str());
}

// ---------------------------------------------------------------------------
// Saving.

std::vector<uint8_t> coin_file_bytes() {
    int32_t count = coin_count();
    std::vector<uint8_t> out;
    out.reserve(4 + COIN_RECORD_SIZE * static_cast<size_t>(count));
    put_i32(out, count);
    int32_t written = 0;
    for (Coin* coin = game.coin_first; coin && written < count; coin = coin->next, ++written) {
        btTransform pose = body_pose(coin->body);
        btQuaternion rotation;
        pose.getBasis().getRotation(rotation);
        const btVector3& origin = pose.getOrigin();
        const btVector3& linear = coin->body->getLinearVelocity();
        const btVector3& angular = coin->body->getAngularVelocity();
        put_i32(out, coin->kind);
        for (float value : {origin.x(), origin.y(), origin.z(), rotation.w(), rotation.x(), rotation.y(),
                            rotation.z(), linear.x(), linear.y(), linear.z(), angular.x(), angular.y(), angular.z()})
            put_f32(out, value);
    }
    return out;
}

std::vector<uint8_t> values_bytes(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> out;
    for (int32_t value : values) put_i32(out, value);
    return out;
}

std::vector<FileImage> save_set() {
    const CountBlock& c = game.counts;
    std::vector<uint8_t> pusher;
    put_f32(pusher, game.pusher_phase);
    std::vector<uint8_t> files[SAVE_FILE_COUNT] = {
        values_bytes({game.own_coin}),
        coin_file_bytes(),
        values_bytes({game.shower_cooldown, game.shower_pool, game.shower_special_pool}),
        values_bytes({game.wall_left, static_cast<int32_t>(game.wall_height)}),
        pusher,
        values_bytes({game.spin_left, game.slot_state, game.slot_timer, game.reels[0], game.reels[1], game.reels[2]}),
        values_bytes({c.inserted_count, c.side_total, c.won_total, c.spin_count, c.symbol_hits[0], c.symbol_hits[1],
                      c.symbol_hits[2], c.symbol_hits[3], c.symbol_hits[4], c.symbol_hits[5], c.symbol_hits[6],
                      c.symbol_hits[7]}),
    };
    std::vector<FileImage> set;
    for (int i = 0; i < SAVE_FILE_COUNT; ++i) set.push_back({save_path(i), std::move(files[i])});
    return set;
}
}  // namespace

bool load_game() {
    FoundFile found[SAVE_FILE_COUNT];
    bool any_present = false;
    for (int i = 0; i < SAVE_FILE_COUNT; ++i) {
        found[i].state = read_whole_file(save_path(i), found[i].bytes, found[i].error);
        any_present = any_present || found[i].state != FileRead::Missing;
    }
    Faults faults;
    int file = 0;
    for (; file < SAVE_FILE_COUNT && found[file].state == FileRead::Read; ++file)
        FILE_LOADERS[file](found[file].bytes, faults);
    if (file < SAVE_FILE_COUNT) {
        // A missing file has always meant a new game, and deleting one is
        // how a player starts over; with nothing there at all it is simply
        // the first run. When other files of the set are there, though,
        // the player may not have meant it, so the set is kept aside.
        if (any_present) {
            if (found[file].state == FileRead::Missing)
                faults.push_back(describe("%s is missing; a new game was started", SAVE_FILES[file].name));
            else
                faults.push_back(describe("%s cannot be read (%s); a new game was started", SAVE_FILES[file].name,
                                          found[file].error.c_str()));
        }
    }
    if (!faults.empty()) keep_damaged_set(found, faults);
    return file == SAVE_FILE_COUNT;
}

void save_game() {
    std::vector<FileImage> set = save_set();
    std::string error;
    if (!make_folder(game.save_folder, error) || !replace_files(game.save_folder, set, error))
        std::fprintf(stderr, "brasshold: the game could not be saved: %s\n", error.c_str());
}
