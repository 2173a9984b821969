// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes straight to the decoding, in memory: no disk and no game started,
// so thousands of inputs a second. The first byte says what the rest is:
// one of the seven save files (its value modulo 9, 0-6, in file order), a
// commit's journal (7) or the statistics (8). Whatever the bytes, the
// decoding keeps no more coins than whole records and leaves every value
// in its range; bytes it takes without a fault encode back to the very
// same bytes (but for a checksum, which the fuzzing build does not check).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bonus/slot.h"
#include "save/save_files.h"
#include "save/save_store.h"
#include "save/stats_file.h"

namespace {
constexpr int JOURNAL = 7;
constexpr int STATISTICS = 8;
constexpr size_t COIN_RECORD_SIZE = 56;

void require(bool holds) {
    if (!holds) std::abort();
}

void check_ranges(const SavedGame& saved, size_t size) {
    require(saved.coins.size() <= (size >= 4 ? (size - 4) / COIN_RECORD_SIZE : 0));
    for (const SavedCoin& coin : saved.coins) {
        require(coin.kind >= 0 && coin.kind < KIND_COUNT);
        for (float value : {coin.position.x, coin.position.y, coin.position.z, coin.rotation.x, coin.rotation.y,
                            coin.rotation.z, coin.rotation.w, coin.linear.x, coin.linear.y, coin.linear.z,
                            coin.angular.x, coin.angular.y, coin.angular.z})
            require(std::isfinite(value));
    }
    require(saved.state.wall_height >= -10.0 && saved.state.wall_height <= 0.0);
    require(saved.state.pusher_phase >= 0.0f && saved.state.pusher_phase < 360.0f);
    require(saved.state.slot_state >= Idle && saved.state.slot_state <= Won);
    require(saved.state.slot_timer >= 0 && saved.state.slot_timer <= payout_delay(HighSpec, BlackSeven));
    for (int32_t reel : saved.state.reels) require(reel >= 0 && reel < SYMBOL_COUNT);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int what = data[0] % 9;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if (what == JOURNAL) {
        Journal journal;
        if (decode_journal(bytes, journal)) require(encode_journal(journal) == bytes);
        return 0;
    }
    if (what == STATISTICS) {
        PlayStats stats;
        std::string error;
        if (!read_stats_bytes(bytes, stats, error)) return 0;
        // All but the checksum, which this build takes whatever it is.
        const std::vector<uint8_t> again = stats_file_bytes(stats);
        require(again.size() == bytes.size() && std::equal(again.begin(), again.end() - 4, bytes.begin()));
        return 0;
    }
    SavedGame saved;
    std::vector<std::string> faults;
    decode_save_file(what, bytes, saved, faults);
    check_ranges(saved, bytes.size());
    if (faults.empty()) require(encode_save_set(saved)[static_cast<size_t>(what)].bytes == bytes);
    return 0;
}
