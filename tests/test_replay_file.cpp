// SPDX-License-Identifier: GPL-3.0-or-later
// Replay files: every frame written comes back as it went in, whatever
// the input did (pauses, long still stretches, every key at once, values
// at their ends), and a damaged or foreign file is refused with a reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/frame_modes.h"
#include "core/random.h"
#include "save/bytes.h"
#include "save/replay_file.h"

namespace {

ReplayStep stepped(int32_t x, int32_t y, int32_t buttons = 0) {
    ReplayStep step;
    step.input.mouse_x = x;
    step.input.mouse_y = y;
    step.input.mouse_buttons = buttons;
    return step;
}

// The input stays at its defaults. expect_same_frames does not compare it, since a pause should
// read back with the input before it.
ReplayStep paused_step() {
    ReplayStep step;
    step.paused = true;
    return step;
}

// Tests find the first block at encode_replay_header(a_header()).size(), so these values must give
// the same bytes on each call. The coin file's bytes are 10000, lowest byte first (0x2710).
ReplayHeader a_header() {
    ReplayHeader header;
    header.frame_mode = HighSpec;
    header.small_window = 1;
    header.seed = 0xDEADBEEF;
    header.started = 1797580800;
    header.save_set = {{"own_coin.dat", {0x10, 0x27, 0, 0}}, {"stats.dat", std::vector<uint8_t>(156, 7)}};
    return header;
}

// The file a session of these steps writes: a block every block_frames.
std::vector<uint8_t> file_of(const std::vector<ReplayStep>& steps, size_t block_frames, bool with_end,
                             const ReplayHeader& header = a_header()) {
    std::vector<uint8_t> bytes = encode_replay_header(header);
    ReplayEncoder encoder;
    for (const ReplayStep& step : steps) {
        encode_replay_step(encoder, step);
        if (encoder.frames >= block_frames) {
            std::vector<uint8_t> block = take_replay_block(encoder);
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
    }
    // Takes the steps left since the last full block: with 20 steps in blocks of 6, the last two.
    // When the steps fill their blocks exactly, or there are none, nothing is left to take and the
    // file must still decode.
    std::vector<uint8_t> block = take_replay_block(encoder);
    bytes.insert(bytes.end(), block.begin(), block.end());
    if (with_end) {
        ReplayEnd end;
        end.saved = true;
        end.digest = 0x0123456789ABCDEFull;
        // The session's total, not encoder.frames, which the loop weighs against the size of one
        // block.
        end.frames = encoder.total_frames;
        std::vector<uint8_t> tail = encode_replay_end(end);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
    }
    return bytes;
}

// Flattens what the reader gives into one entry a frame, so that index i here matches index i of
// the steps given to file_of. A pause with frames = 3 is pushed three times.
std::vector<ReplayStep> played_back(const Replay& replay) {
    std::vector<ReplayStep> steps;
    ReplayReader reader;
    ReplayStep step;
    // A pause comes whole: a paused frame for each of its frames.
    while (read_replay_step(replay, reader, step))
        for (uint64_t frame = 0; frame < step.frames; ++frame) steps.push_back(step);
    return steps;
}

// A session's worth of input as a player makes it: the cursor wandering,
// buttons and keys held for a while, the controller now and then, pauses.
std::vector<ReplayStep> a_session(int frames) {
    // Seeding on each call gives the same steps whichever tests ran before.
    // DamagedOrForeignFilesAreRefused needs that, as it changes bytes at fixed offsets of a file
    // made from them.
    seed_random(42);
    std::vector<ReplayStep> steps;
    // Kept outside the loop, so input builds up from frame to frame. A pause leaves it alone, and
    // the next played frame goes on from there.
    ReplayInput input;
    for (int frame = 0; frame < frames; ++frame) {
        // One roll decides the pause and each change, by remainders that can coincide: 77 moves
        // the cursor on both axes (7 * 11) and touches nothing else, while 102 leaves 2 of 100 and
        // makes a pause.
        const uint32_t roll = random_u32();
        if (roll % 100 < 3) {
            steps.push_back(paused_step());
            continue;
        }
        // The remainder is 0 to 40, so the cursor moves by -20 to 20. The cast comes before the
        // subtraction because 5 - 20 would wrap in unsigned arithmetic.
        if (roll % 7 == 0) input.mouse_x += static_cast<int32_t>(random_u32() % 41) - 20;
        if (roll % 11 == 0) input.mouse_y += static_cast<int32_t>(random_u32() % 41) - 20;
        if (roll % 53 == 0) input.mouse_buttons ^= 1 << (random_u32() % 3);
        if (roll % 29 == 0) input.keys[random_u32() % 256] ^= 1;
        if (roll % 97 == 0) input.pad_buttons ^= 1u << (random_u32() % 7);
        if (roll % 89 == 0) input.pad_stick_x = static_cast<int32_t>(random_u32() % 65536) - 32768;
        ReplayStep step;
        step.input = input;
        steps.push_back(step);
    }
    return steps;
}

// Sizes are compared first because the loop indexes read by written's length. A failed ASSERT
// leaves only this helper; the calling test goes on.
void expect_same_frames(const std::vector<ReplayStep>& written, const std::vector<ReplayStep>& read) {
    ASSERT_EQ(read.size(), written.size());
    // Starts at the defaults, which a pause before any played frame must give. For pause, (1, 2),
    // pause the expected inputs are the defaults, (1, 2), (1, 2).
    ReplayInput last;
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        ASSERT_EQ(read[i].paused, written[i].paused);
        if (!written[i].paused) last = written[i].input;
        // A paused frame gives the input the game last took.
        ASSERT_TRUE(read[i].input == last);
    }
}

}  // namespace

TEST(ReplayFile, EveryFrameComesBackAsWritten) {
    ReplayStep all_keys = stepped(-5, 70000);
    std::memset(all_keys.input.keys, 1, sizeof all_keys.input.keys);
    all_keys.input.pad_buttons = 0xFFFFFFFFu;
    all_keys.input.pad_stick_x = -32768;
    // Next to its mirror image in the cases below, each cursor axis jumps by 4294967295, more than
    // an int32_t can hold, once up and once down.
    ReplayStep extremes = stepped(INT32_MIN, INT32_MAX, 7);
    extremes.input.pad_stick_x = 32767;
    struct Case {
        const char* name;
        std::vector<ReplayStep> steps;
        size_t block_frames;
    };
    std::vector<Case> cases = {
        {"nothing played", {}, 150},
        {"a still stretch longer than one record holds", std::vector<ReplayStep>(1000, stepped(512, 384)), 150},
        {"pauses between and around frames",
         {paused_step(), stepped(1, 2), paused_step(), paused_step(), stepped(1, 2), stepped(3, 2), paused_step()},
         2},
        {"every key down at once, then up", {stepped(0, 0), all_keys, stepped(0, 0)}, 150},
        {"values at their ends, either way", {extremes, stepped(INT32_MAX, INT32_MIN), extremes}, 1},
        {"a session's worth, in blocks of five seconds", a_session(20000), 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replay replay;
        std::string error;
        ASSERT_TRUE(decode_replay(file_of(c.steps, c.block_frames, true), replay, error)) << error;
        EXPECT_TRUE(replay.ended);
        EXPECT_EQ(replay.frames, c.steps.size());
        EXPECT_EQ(replay.end.digest, 0x0123456789ABCDEFull);
        expect_same_frames(c.steps, played_back(replay));
    }
}

TEST(ReplayFile, HeaderComesBackAsWritten) {
    Replay replay;
    std::string error;
    ASSERT_TRUE(decode_replay(file_of({stepped(1, 1)}, 150, false), replay, error)) << error;
    const ReplayHeader expected = a_header();
    EXPECT_EQ(replay.header.frame_mode, expected.frame_mode);
    EXPECT_EQ(replay.header.small_window, expected.small_window);
    EXPECT_EQ(replay.header.seed, expected.seed);
    EXPECT_EQ(replay.header.started, expected.started);
    // Has to stop the test on a mismatch, as the loop below indexes the read set by the expected
    // length.
    ASSERT_EQ(replay.header.save_set.size(), expected.save_set.size());
    for (size_t i = 0; i < expected.save_set.size(); ++i) {
        EXPECT_EQ(replay.header.save_set[i].name, expected.save_set[i].name);
        EXPECT_EQ(replay.header.save_set[i].bytes, expected.save_set[i].bytes);
    }
    // A session that never ended (a crash) still plays every block it flushed.
    EXPECT_FALSE(replay.ended);
    EXPECT_EQ(played_back(replay).size(), 1u);
}

// Each frame a player leaves alone costs a fraction of a byte; an hour of
// wandering input stays well under the megabytes the folder keeps.
TEST(ReplayFile, StillFramesCostAlmostNothing) {
    const size_t header = encode_replay_header(a_header()).size();
    // 1800 frames make twelve blocks of 150, and the limit is 600 bytes. That must also cover each
    // block's own overhead and the end record; only the header, with its 160 bytes of save files,
    // is left out.
    const size_t still = file_of(std::vector<ReplayStep>(30 * 60, stepped(512, 384)), 150, true).size() - header;
    EXPECT_LT(still, 30u * 60 / 3) << "a still minute, a third of a byte a frame";
}

TEST(ReplayFile, DamagedOrForeignFilesAreRefused) {
    const std::vector<uint8_t> good = file_of(a_session(600), 150, true);
    const size_t header_end = encode_replay_header(a_header()).size();
    auto changed = [&good](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    auto cut = [&good](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    // The first block's sizes sit after its kind and frame count.
    std::vector<uint8_t> absurd_block = good;
    // One kind byte and four of frame count put the first size at offset 5. With 0xFF lowest and
    // 0x7F highest it is over two billion, far past the file's end as well. The reason expected is
    // the absurd size, not a cut block, so the limit has to be tested first.
    absurd_block[header_end + 5] = 0xFF;
    absurd_block[header_end + 8] = 0x7F;
    // This header and the next two go through encode_replay_header, so their checksums match and
    // decode_replay gets as far as judging the values themselves.
    ReplayHeader foreign_name = a_header();
    foreign_name.save_set.push_back({"../../.bashrc", {1}});
    ReplayHeader twice = a_header();
    twice.save_set.push_back(twice.save_set[0]);
    ReplayHeader odd_mode = a_header();
    odd_mode.frame_mode = 9;
    std::vector<uint8_t> after_end = good;
    after_end.push_back('F');
    std::vector<uint8_t> huge_header = good;
    // The header's size sits in bytes 12 to 15, after the version at 8. Here too the limit must be
    // tested before the check for a header cut short.
    huge_header[12] = 0xFF;
    huge_header[15] = 0x7F;

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "not a replay"},
        {"another kind of file", std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 26, '\n', 0, 0, 0, 0},
         "not a replay"},
        {"another version", changed(8, 2), "version 2"},
        {"cut in the header", cut(header_end - 3), "cut short in its header"},
        {"a header of absurd size", huge_header, "of the largest save set"},
        {"a header byte changed", changed(30, good[30] ^ 1), "header fails its checksum"},
        {"a save file outside the set", file_of({}, 150, false, foreign_name), "no save set has"},
        {"a save file twice", file_of({}, 150, false, twice), "twice"},
        {"a frame mode no game has", file_of({}, 150, false, odd_mode), "values no game writes"},
        {"cut in a block", cut(header_end + 30), "cut short in a block"},
        {"a block of absurd size", absurd_block, "more than their records can take"},
        {"a block's byte changed", changed(header_end + 25, good[header_end + 25] ^ 0x40), "fails its checksum"},
        {"a block of no known kind", changed(header_end, 'Q'), "no known kind"},
        {"cut in its end", cut(good.size() - 4), "cut short in its end"},
        {"its end changed", changed(good.size() - 6, good[good.size() - 6] ^ 1), "end fails its checksum"},
        {"more after its end", after_end, "after its end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replay replay;
        std::string error;
        EXPECT_FALSE(decode_replay(c.bytes, replay, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
}

// A pause is read back whole, so that passing over it costs one step
// however long it was.
TEST(ReplayFile, APauseComesBackAsOneStep) {
    std::vector<ReplayStep> steps{stepped(3, 4)};
    steps.insert(steps.end(), 500, paused_step());
    steps.push_back(stepped(5, 6));
    Replay replay;
    std::string error;
    // Blocks of 600 hold the 502 steps whole, so no block end falls inside the pause.
    ASSERT_TRUE(decode_replay(file_of(steps, 600, true), replay, error)) << error;
    ReplayReader reader;
    ReplayStep step;
    std::vector<std::pair<bool, uint64_t>> read;
    while (read_replay_step(replay, reader, step)) read.emplace_back(step.paused, step.frames);
    const std::vector<std::pair<bool, uint64_t>> expected{{false, 1}, {true, 500}, {false, 1}};
    EXPECT_EQ(read, expected);
    // The reader counts frames, not the three steps it gave: 1 + 500 + 1.
    EXPECT_EQ(reader.frames, 502u);
}

// zlib unpacks a thousand times what it reads: a file of a few hundred KB
// of the largest records is taken up to the records' limit, and refused
// one block past it, before that block is unpacked.
TEST(ReplayFile, RecordsAreTakenUpToTheirLimitUnpacked) {
    // Lives outside the loops, so each frame flips every key of the one before, across block ends
    // too. No frame repeats the last, so no still stretch shortens the records.
    ReplayStep every_key = stepped(0, 0);
    std::vector<uint8_t> bytes = encode_replay_header(a_header());
    ReplayEncoder encoder;
    size_t blocks = 0;
    uint64_t unpacked = 0;
    Replay replay;
    std::string error;
    ReplayRefusal refusal = ReplayRefusal::None;
    for (;;) {
        for (uint32_t frame = 0; frame < REPLAY_BLOCK_FRAMES_MAX; ++frame) {
            for (uint8_t& key : every_key.input.keys) key ^= 1;
            encode_replay_step(encoder, every_key);
        }
        const uint64_t block_records = encoder.records.size() + 2;  // and the last run's byte or so
        const std::vector<uint8_t> block = take_replay_block(encoder);
        bytes.insert(bytes.end(), block.begin(), block.end());
        ++blocks;
        // The block that crosses the limit is already in bytes, so the loop ends with a file one
        // block too long for the refusal below.
        if (unpacked + block_records > REPLAY_RECORDS_BYTES_MAX) break;
        unpacked += block_records;
        // Whole blocks without an end record are a valid file, as after a crash, so each length on
        // the way up must decode.
        ASSERT_TRUE(decode_replay(bytes, replay, error)) << "block " << blocks << ": " << error;
    }
    EXPECT_GT(blocks, 30u);
    EXPECT_LT(bytes.size(), REPLAY_RECORDS_BYTES_MAX / 100) << "the file itself is small";
    EXPECT_FALSE(decode_replay(bytes, replay, error, &refusal));
    EXPECT_EQ(refusal, ReplayRefusal::OverLimit);
    EXPECT_NE(error.find("unpack to more than 32 MiB"), std::string::npos) << error;
}

TEST(ReplayFile, SaveSetDigestSeesEveryNameAndByte) {
    const std::vector<FileImage> set = {{"own_coin.dat", {1, 2, 3, 4}}, {"stats.dat", {5}}};
    std::vector<FileImage> byte = set, name = set, moved = set;
    byte[0].bytes[3] = 5;
    name[1].name = "count.dat";
    // The same bytes, one file's end now the next's start.
    moved[0].bytes.pop_back();
    // Now {1, 2, 3} and {4, 5}: run together the bytes are still 1 2 3 4 5, so the digest must
    // take in where each file ends.
    moved[1].bytes.insert(moved[1].bytes.begin(), 4);
    for (const auto& other : {byte, name, moved}) EXPECT_NE(save_set_digest(other), save_set_digest(set));
    EXPECT_EQ(save_set_digest(set), save_set_digest(std::vector<FileImage>(set)));
}
