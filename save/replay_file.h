// SPDX-License-Identifier: GPL-3.0-or-later
// A replay file: everything a session of the game depends on, so that the
// game plays it again exactly. The game is deterministic from its save
// set, its random seed, its frame mode and the player's input, so those
// are what it holds: the set as it was loaded, then every stepped frame's
// input as a change from the frame before, and at the end the digest of the
// set saved at exit, which a replay played again must reach.
//
// Layout, little-endian; the same bytes on every platform:
//   "BHREPLAY", uint32 version (1)
//   uint32 header size, the header, uint32 CRC-32 of the header:
//     int32 frame mode, int32 small window, uint32 seed, int64 start
//     (seconds since 1970, UTC), uint32 files, each a uint8 name size,
//     the name (one of the save set's), uint32 size and the bytes
//   then blocks, each flushed whole, of which the last may be the end:
//     'F', uint32 frames, uint32 raw size, uint32 packed size, uint32
//     CRC-32 of the packed bytes, the frames' records zlib-compressed
//     'E', uint8 saved at exit, uint64 digest of the set then, uint64
//     frames in all, uint32 CRC-32 of the 17 bytes before it
// A frame record starts with one byte:
//   0x01..0x3F  one frame whose input changed: bit 0 the cursor's x and
//               bit 1 its y (each a zigzag varint of the change), bit 2
//               the mouse buttons (a byte), bit 3 keys (a byte n, then the
//               n scan codes that changed), bit 4 the controller's
//               buttons (varint), bit 5 its stick (zigzag varint change)
//   0x40        paused frames, a varint count of them: the game stood still
//   0x81..0xFF  (byte - 0x80) frames whose input did not change
// A file without its end is a session that did not end (a crash, or one
// still being played): every whole block of it still plays.
//
// Limits. Replays are shared, so a file is hostile until checked: every
// size and count it claims is held to what the game itself writes, with
// room to spare, before it is believed. A file past one is refused in one
// line naming the limit.
//   - a block: the recorder writes one every five seconds of play, paused
//     frames included (300 frames at 60 a second); a pause record never
//     spans more than its block. At most REPLAY_BLOCK_FRAMES_MAX frames,
//     and records of at most REPLAY_RECORD_BYTES_MAX bytes a frame.
//   - a session: at most REPLAY_FRAMES_MAX frames in all, a week at 60 a
//     second, counted with no wrap.
//   - the records of all blocks unpacked: an hour of a busy player comes
//     to about 66 KB; REPLAY_RECORDS_BYTES_MAX holds a day of the cursor
//     moved on every frame at 60 a second. zlib may unpack a thousand
//     times what it reads: the total is checked before a block is unpacked.
//   - the save set: the files a save set has, each no more than the game
//     reads of one (the coin file of a field of SAVED_COINS_MAX coins, and
//     a byte), and the coin file's count checked too.
//   - the file: REPLAY_FILE_BYTES_MAX, checked before it is read, and read
//     no further than that.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "save/save_files.h"
#include "save/save_store.h"

constexpr uint32_t REPLAY_VERSION = 1;
constexpr const char* REPLAY_EXTENSION = ".bhreplay";

constexpr uint32_t REPLAY_BLOCK_FRAMES_MAX = 60 * 60;
// The largest record: its kind, two cursor changes, the buttons, all 256
// keys, the controller's buttons and its stick.
constexpr uint32_t REPLAY_RECORD_BYTES_MAX = 1 + 5 + 5 + 1 + 1 + 256 + 5 + 5;
constexpr uint32_t REPLAY_BLOCK_BYTES_MAX = REPLAY_BLOCK_FRAMES_MAX * REPLAY_RECORD_BYTES_MAX;
constexpr uint64_t REPLAY_FRAMES_MAX = 7ull * 24 * 60 * 60 * 60;
constexpr uint64_t REPLAY_RECORDS_BYTES_MAX = 32u << 20;
constexpr uint32_t REPLAY_SAVE_FILE_BYTES_MAX = SAVE_FILE_READ_MAX;  // as the game reads a set
constexpr uint32_t REPLAY_HEADER_BYTES_MAX = 28 + (SAVE_FILE_COUNT + 1) * (1 + 255 + 4 + REPLAY_SAVE_FILE_BYTES_MAX);
// The records, and room for the header and the blocks' own bytes.
constexpr uint64_t REPLAY_FILE_BYTES_MAX = REPLAY_RECORDS_BYTES_MAX + (2u << 20);
static_assert(REPLAY_FILE_BYTES_MAX > 16 + REPLAY_HEADER_BYTES_MAX + REPLAY_RECORDS_BYTES_MAX + (1u << 20));

// What the game read in one stepped frame, as the game takes it: mouse
// buttons within a byte, keys 0 or 1.
struct ReplayInput {
    int32_t mouse_x = 0;
    int32_t mouse_y = 0;
    int32_t mouse_buttons = 0;
    uint8_t keys[256] = {};
    uint32_t pad_buttons = 0;
    int32_t pad_stick_x = 0;
};
bool operator==(const ReplayInput& a, const ReplayInput& b);

struct ReplayHeader {
    int32_t frame_mode = 0;
    int32_t small_window = 0;
    uint32_t seed = 0;
    int64_t started = 0;
    std::vector<FileImage> save_set;  // as loaded; none for a new game
};

// One frame of the session, stepped with its input, or paused; read back,
// a pause comes whole as one step of its frames.
struct ReplayStep {
    bool paused = false;
    ReplayInput input;    // as the game last took it, when paused
    uint64_t frames = 1;  // read: the pause's frames; one when stepped
};

struct ReplayEnd {
    bool saved = false;  // the set was written at exit
    uint64_t digest = 0;
    uint64_t frames = 0;  // stepped and paused
};

// The bytes that start a file: its name, version and header.
std::vector<uint8_t> encode_replay_header(const ReplayHeader& header);

// Builds the frames' records a block at a time.
struct ReplayEncoder {
    ReplayInput last;
    std::vector<uint8_t> records;
    uint32_t frames = 0;     // in records
    uint32_t unchanged = 0;  // frames like the last not yet written
    uint32_t paused = 0;     // paused frames not yet written
    uint64_t total_frames = 0;
};
void encode_replay_step(ReplayEncoder& encoder, const ReplayStep& step);
// The records so far as one block, emptied from the encoder; nothing when
// there are none.
std::vector<uint8_t> take_replay_block(ReplayEncoder& encoder);
std::vector<uint8_t> encode_replay_end(const ReplayEnd& end);

// A file decoded: its frames stay as their records (a few bytes each
// rather than the whole input), read one at a time as they are played.
struct Replay {
    ReplayHeader header;
    std::vector<uint8_t> records;  // every block's, back to back, checked
    uint64_t frames = 0;
    bool ended = false;  // the file has its end
    ReplayEnd end;
};
enum class ReplayRefusal {
    None,
    Damaged,    // not a replay the game wrote: cut short, a bad checksum
    OverLimit,  // past one of the limits above
};
// A whole file's bytes decoded. False with one line in error for anything
// the encoder would not have written: another kind of file, another
// version, a bad checksum, a block cut short, or a size or count past a
// limit; *refusal (when given) tells which kind.
bool decode_replay(const std::vector<uint8_t>& bytes, Replay& replay, std::string& error,
                   ReplayRefusal* refusal = nullptr);

// Where a replay being played stands.
struct ReplayReader {
    size_t at = 0;  // in records
    ReplayInput last;
    uint32_t unchanged = 0;  // frames like the last still to give
    uint64_t frames = 0;     // given so far
};
// The next frame, or the next pause whole; false once every frame has been
// given.
bool read_replay_step(const Replay& replay, ReplayReader& reader, ReplayStep& step);

// The save set's own digest, over the names and bytes of its files in
// order: the set a replay loads and the one it ends by saving.
uint64_t save_set_digest(const std::vector<FileImage>& files);
// Whether name is a file of the save set (the seven and the statistics).
bool is_save_set_file(const std::string& name);
