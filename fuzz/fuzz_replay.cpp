// SPDX-License-Identifier: GPL-3.0-or-later
// A replay file's bytes decoded in memory, then played to the end: whatever
// the bytes, the decoder reads nothing past them, and a file it takes
// plays exactly the frames it counted, naming only the save set's files.
//
// The frames' records are zlib-compressed: a changed byte of a block
// seldom unpacks at all, so the records would only ever be the seeds'.
// Half the mutations therefore take a file the decoder reads, change its
// records unpacked and write it again as the game would (blocks of at most
// a flush's frames, cut between records, counted, packed, with their
// checksums, and the end counting them all); the other half change the
// file's bytes as they are, which the fuzzing build's checksums let reach
// the header and the blocks' framing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "save/replay_file.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {
// Five seconds of the normal mode, as the game flushes its blocks.
constexpr uint64_t BLOCK_FRAMES = 150;
constexpr uint64_t MAX_MUTATOR_STEPS = 1u << 22;

void require(bool holds) {
    if (!holds) std::abort();
}

// Where a record ends in the records and the frames given once it has
// been played.
struct RecordEnd {
    size_t at;
    uint64_t frames;
};

// The records played through, one entry per record read (the last one's
// frames are all the frames played); false when max_steps steps did not
// reach their end.
bool play_records(const Replay& replay, uint64_t max_steps, std::vector<RecordEnd>& ends) {
    ReplayReader reader;
    ReplayStep step;
    uint64_t frames = 0;
    for (uint64_t steps = 0; steps < max_steps; ++steps) {
        if (!read_replay_step(replay, reader, step)) return true;
        require(step.input.mouse_buttons >= 0 && step.input.mouse_buttons <= 0xFF);
        frames += step.frames;
        if (ends.empty() || ends.back().at != reader.at) ends.push_back({reader.at, frames});
        else ends.back().frames = frames;
    }
    return false;
}

// The file the game would write for replay's header, records and end,
// the records cut into blocks between records. Records that do not play
// go whole into the last block, which the decoder then refuses.
std::vector<uint8_t> write_again(const Replay& replay, const std::vector<RecordEnd>& ends) {
    std::vector<uint8_t> out = encode_replay_header(replay.header);
    ReplayEncoder encoder;
    size_t start = 0;
    uint64_t before = 0;
    const auto put_block = [&](size_t end, uint64_t frames) {
        encoder.records.assign(replay.records.begin() + static_cast<std::ptrdiff_t>(start),
                               replay.records.begin() + static_cast<std::ptrdiff_t>(end));
        encoder.frames = static_cast<uint32_t>(frames - before);
        const std::vector<uint8_t> block = take_replay_block(encoder);
        out.insert(out.end(), block.begin(), block.end());
        start = end;
        before = frames;
    };
    for (const RecordEnd& end : ends)
        if (end.frames - before >= BLOCK_FRAMES) put_block(end.at, end.frames);
    const uint64_t frames = ends.empty() ? 0 : ends.back().frames;
    if (start < replay.records.size()) put_block(replay.records.size(), frames);
    if (replay.ended) {
        ReplayEnd end = replay.end;
        end.frames = frames;
        const std::vector<uint8_t> bytes = encode_replay_end(end);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}
}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    std::minstd_rand random(seed);
    Replay replay;
    std::string error;
    if (random() % 2 == 0 || !decode_replay(std::vector<uint8_t>(data, data + size), replay, error) ||
        replay.records.empty())
        return LLVMFuzzerMutate(data, size, max_size);
    std::vector<uint8_t>& records = replay.records;
    const size_t room = max_size > size ? max_size - size : 0;
    const size_t kept = records.size();
    records.resize(kept + room);
    records.resize(LLVMFuzzerMutate(records.data(), kept, kept + room));
    // Bounded: a changed count of paused frames may stand for years.
    std::vector<RecordEnd> ends;
    if (!play_records(replay, MAX_MUTATOR_STEPS, ends)) return LLVMFuzzerMutate(data, size, max_size);
    const std::vector<uint8_t> again = write_again(replay, ends);
    if (again.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
    std::memcpy(data, again.data(), again.size());
    return again.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    Replay replay;
    std::string error;
    if (!decode_replay(bytes, replay, error)) {
        require(!error.empty() && error.find('\n') == std::string::npos);
        return 0;
    }
    for (const FileImage& file : replay.header.save_set) require(is_save_set_file(file.name));
    std::vector<RecordEnd> ends;
    play_records(replay, UINT64_MAX, ends);
    const uint64_t frames = ends.empty() ? 0 : ends.back().frames;
    require((ends.empty() ? 0 : ends.back().at) == replay.records.size());
    require(frames == replay.frames);
    require(!replay.ended || replay.end.frames == frames);
    return 0;
}
