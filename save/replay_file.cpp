// SPDX-License-Identifier: GPL-3.0-or-later
// Index of this file:
// [SECTION] Bytes
// [SECTION] Writing
// [SECTION] Reading
// [SECTION] The save set's digest
#include "save/replay_file.h"

#include <zlib.h>

#include <cstring>

#include "save/bytes.h"
#include "save/save_files.h"
#include "save/stats_file.h"

namespace {

// Packs a game's input, frame by frame, into a replay and reads it back. A replay is a header with
// the save set, then blocks of zlib-packed records, then an end. A record holds only what changed
// since the frame before, so writer and reader must start from the same input and take records in
// order, across blocks too. decode_replay checks the whole replay and joins its unpacked records
// into one run; read_replay_step then plays that run through read_record, the function that also
// checked it.
constexpr char MAGIC[8] = {'B', 'H', 'R', 'E', 'P', 'L', 'A', 'Y'};

// Bits of a record's first byte, one for each field that follows. The fields come in this order,
// so 3 means a cursor x change and then a y change.
constexpr uint8_t CURSOR_X = 1, CURSOR_Y = 2, BUTTONS = 4, KEYS = 8, PAD_BUTTONS = 16, PAD_STICK = 32;
// First bytes outside the field bits: 0x40 is a pause with its length after it, and 0x81 to 0xFF
// are 1 to 127 frames like the last.
constexpr uint8_t PAUSED = 0x40, UNCHANGED = 0x80;
// The longest run one byte can hold: 0x80 + 0x7F is 0xFF.
constexpr uint32_t MAX_UNCHANGED_RUN = 0x7F;

// ---------------------------------------------------------------------------
// [SECTION] Bytes

uint32_t crc_of(const uint8_t* p, size_t size) {
    // The inner call gives zlib's starting value. zlib takes the length as a uInt, so size must
    // fit in one.
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), p, static_cast<uInt>(size)));
}

// Seven bits to a byte, lowest first, the top bit set while more follow: 300 becomes 0xAC 0x02.
void put_varint(std::vector<uint8_t>& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// The change of a 32-bit value, wrapping, folded so small ones of either
// sign take one byte.
void put_change(std::vector<uint8_t>& out, int32_t from, int32_t to) {
    // Subtracts as unsigned, where wrapping is defined; the signed difference of two far-apart
    // values could overflow.
    const uint32_t change = static_cast<uint32_t>(to) - static_cast<uint32_t>(from);
    const int32_t signed_change = static_cast<int32_t>(change);
    // The sign moves to the lowest bit: from 100 to 97 is -3 and is stored as 5, while +3 is
    // stored as 6. Changes from -64 to 63 fit in one byte.
    put_varint(out, (change << 1) ^ static_cast<uint32_t>(signed_change >> 31));
}

// A cursor over bytes that never reads past their end.
struct Cursor {
    const uint8_t* p;
    size_t size;
    size_t at = 0;
    // Once false it stays false and later reads give 0, so a caller may read several fields and
    // test it once.
    bool ok = true;

    bool has(size_t n) {
        // Compares n with what is left instead of adding it to at, so a huge n from the file
        // cannot wrap. Testing at <= size first keeps the subtraction from wrapping.
        ok = ok && at <= size && size - at >= n;
        return ok;
    }
    uint64_t le(int bytes) {
        if (!has(static_cast<size_t>(bytes))) return 0;
        uint64_t value = read_le(p + at, bytes);
        at += static_cast<size_t>(bytes);
        return value;
    }
    uint64_t varint() {
        uint64_t value = 0;
        // Ten bytes are enough for 64 bits; if the tenth still says that more follow, the read
        // fails.
        for (int shift = 0; shift < 64; shift += 7) {
            if (!has(1)) return 0;
            const uint8_t byte = p[at++];
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return value;
        }
        ok = false;
        return 0;
    }
    int32_t changed(int32_t from) {
        const uint64_t folded = varint();
        // put_change folds into 32 bits, so a larger number did not come from it.
        if (folded > 0xFFFFFFFFu) ok = false;
        const uint32_t value = static_cast<uint32_t>(folded);
        // Undoes put_change: 5 has its low bit set, so 2 is inverted to -3, and 100 becomes 97
        // again.
        const uint32_t change = (value >> 1) ^ (0u - (value & 1));
        return static_cast<int32_t>(static_cast<uint32_t>(from) + change);
    }
};

// One record into *input (the frame's) or *paused (a count), from the last
// frame's input. False for a record the encoder never writes.
bool read_record(Cursor& in, ReplayInput& input, uint64_t* paused, uint32_t* unchanged) {
    *paused = 0;
    *unchanged = 0;
    if (!in.has(1)) return false;
    const uint8_t kind = in.p[in.at++];
    // A pause leaves input alone, so the next change is counted from the frame before the pause,
    // as in the encoder.
    if (kind == PAUSED) {
        *paused = in.varint();
        // A pause of zero is refused because callers take zero in both counts to mean a changed
        // frame.
        return in.ok && *paused > 0;
    }
    // 0x83 stands for three frames with the input as it was.
    if (kind > UNCHANGED) {
        *unchanged = kind - UNCHANGED;
        return true;
    }
    // A frame without changes belongs in a run, so an empty set of bits is refused, as are 0x41 to
    // 0x80, which have no meaning.
    if (kind == 0 || kind > 0x3F) return false;
    if (kind & CURSOR_X) input.mouse_x = in.changed(input.mouse_x);
    if (kind & CURSOR_Y) input.mouse_y = in.changed(input.mouse_y);
    if (kind & BUTTONS) input.mouse_buttons = static_cast<int32_t>(in.le(1));
    if (kind & KEYS) {
        const uint64_t count = in.le(1) + 1;
        for (uint64_t i = 0; i < count && in.ok; ++i) {
            const uint64_t code = in.le(1);
            // The record lists keys that changed, not their states, so each code flips its key. A
            // code is one byte and cannot pass 255.
            input.keys[code] = input.keys[code] ? 0 : 1;
        }
    }
    if (kind & PAD_BUTTONS) {
        const uint64_t buttons = in.varint();
        // Refused rather than cut down to 32 bits, which would play buttons that were not
        // recorded.
        if (buttons > 0xFFFFFFFFu) return false;
        input.pad_buttons = static_cast<uint32_t>(buttons);
    }
    if (kind & PAD_STICK) input.pad_stick_x = in.changed(input.pad_stick_x);
    return in.ok;
}

}  // namespace

// Decides whether a frame joins the unchanged run. A field added to ReplayInput must be compared
// here too, or a change in it alone is never recorded.
bool operator==(const ReplayInput& a, const ReplayInput& b) {
    return a.mouse_x == b.mouse_x && a.mouse_y == b.mouse_y && a.mouse_buttons == b.mouse_buttons &&
           std::memcmp(a.keys, b.keys, sizeof a.keys) == 0 && a.pad_buttons == b.pad_buttons &&
           a.pad_stick_x == b.pad_stick_x;
}

// ---------------------------------------------------------------------------
// [SECTION] Writing

std::vector<uint8_t> encode_replay_header(const ReplayHeader& header) {
    // Built apart from the output because its size goes before it and its checksum after it. The
    // checksum covers the body alone, not the magic, version or size.
    std::vector<uint8_t> body;
    put_i32(body, header.frame_mode);
    put_i32(body, header.small_window);
    put_le(body, header.seed, 4);
    put_le(body, static_cast<uint64_t>(header.started), 8);
    put_le(body, header.save_set.size(), 4);
    for (const FileImage& file : header.save_set) {
        // The length has one byte, so a name may be at most 255 bytes long.
        body.push_back(static_cast<uint8_t>(file.name.size()));
        body.insert(body.end(), file.name.begin(), file.name.end());
        put_le(body, file.bytes.size(), 4);
        body.insert(body.end(), file.bytes.begin(), file.bytes.end());
    }
    std::vector<uint8_t> out(MAGIC, MAGIC + sizeof MAGIC);
    put_le(out, REPLAY_VERSION, 4);
    put_le(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
    put_le(out, crc_of(body.data(), body.size()), 4);
    return out;
}

namespace {
// Writes out the run being counted. encode_replay_step flushes one count before it begins the
// other, so at most one is above zero here and the records stay in frame order.
void write_pending(ReplayEncoder& encoder) {
    if (encoder.paused > 0) {
        encoder.records.push_back(PAUSED);
        put_varint(encoder.records, encoder.paused);
        encoder.paused = 0;
    }
    if (encoder.unchanged > 0) {
        encoder.records.push_back(static_cast<uint8_t>(UNCHANGED + encoder.unchanged));
        encoder.unchanged = 0;
    }
}
}  // namespace

// Adds one frame. Three frames like the last, then one with only the cursor 3 pixels further left,
// come out as 0x83, then 0x01 0x05.
void encode_replay_step(ReplayEncoder& encoder, const ReplayStep& step) {
    ++encoder.frames;
    ++encoder.total_frames;
    // Input during a pause is not kept and last stays as it was, so the first frame after it is
    // compared with the one before it.
    if (step.paused) {
        if (encoder.unchanged > 0) write_pending(encoder);
        ++encoder.paused;
        return;
    }
    const ReplayInput& last = encoder.last;
    const ReplayInput& now = step.input;
    if (now == last) {
        if (encoder.paused > 0) write_pending(encoder);
        // Flushed at the limit, so the count always fits in its byte; a longer run becomes several
        // records.
        if (++encoder.unchanged == MAX_UNCHANGED_RUN) write_pending(encoder);
        return;
    }
    // The frames counted so far came before this one, so their record must too.
    write_pending(encoder);
    uint8_t changed_keys[256];
    int key_count = 0;
    // Keys are compared as down or up, since a record can only flip them.
    for (int code = 0; code < 256; ++code)
        if ((now.keys[code] != 0) != (last.keys[code] != 0)) changed_keys[key_count++] = static_cast<uint8_t>(code);
    const uint8_t kind = static_cast<uint8_t>(
        (now.mouse_x != last.mouse_x ? CURSOR_X : 0) | (now.mouse_y != last.mouse_y ? CURSOR_Y : 0) |
        (now.mouse_buttons != last.mouse_buttons ? BUTTONS : 0) | (key_count > 0 ? KEYS : 0) |
        (now.pad_buttons != last.pad_buttons ? PAD_BUTTONS : 0) |
        (now.pad_stick_x != last.pad_stick_x ? PAD_STICK : 0));
    std::vector<uint8_t>& out = encoder.records;
    out.push_back(kind);
    // The fields must go out in the order read_record takes them, as nothing but the first byte
    // marks them.
    if (kind & CURSOR_X) put_change(out, last.mouse_x, now.mouse_x);
    if (kind & CURSOR_Y) put_change(out, last.mouse_y, now.mouse_y);
    if (kind & BUTTONS) out.push_back(static_cast<uint8_t>(now.mouse_buttons & 0xFF));
    if (kind & KEYS) {
        // At least one key changed here, so the count is stored less one and even all 256 keys fit
        // in a byte, as 255.
        out.push_back(static_cast<uint8_t>(key_count - 1));
        out.insert(out.end(), changed_keys, changed_keys + key_count);
    }
    if (kind & PAD_BUTTONS) put_varint(out, now.pad_buttons);
    if (kind & PAD_STICK) put_change(out, last.pad_stick_x, now.pad_stick_x);
    // Must stay last: the name last refers to encoder.last, and every difference above is taken
    // from it.
    encoder.last = now;
}

// Packs the records gathered since the last block and empties the encoder for the next, or returns
// nothing when there are none. encoder.last is kept, so a block can be read only after those
// before it.
std::vector<uint8_t> take_replay_block(ReplayEncoder& encoder) {
    write_pending(encoder);
    if (encoder.records.empty()) return {};
    // The most room zlib may need. compress2 then puts the true size in packed_size, and the
    // buffer is cut to that.
    uLongf packed_size = compressBound(static_cast<uLong>(encoder.records.size()));
    std::vector<uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, encoder.records.data(), static_cast<uLong>(encoder.records.size()), 6);
    packed.resize(packed_size);
    std::vector<uint8_t> out{'F'};
    put_le(out, encoder.frames, 4);
    put_le(out, encoder.records.size(), 4);
    put_le(out, packed.size(), 4);
    // Taken over the packed bytes, so the reader can find damage before it unpacks anything.
    put_le(out, crc_of(packed.data(), packed.size()), 4);
    out.insert(out.end(), packed.begin(), packed.end());
    encoder.records.clear();
    encoder.frames = 0;
    return out;
}

std::vector<uint8_t> encode_replay_end(const ReplayEnd& end) {
    std::vector<uint8_t> out{'E', static_cast<uint8_t>(end.saved ? 1 : 0)};
    put_le(out, end.digest, 8);
    put_le(out, end.frames, 8);
    // Covers the 17 bytes after the kind: 1 for saved, 8 for the digest and 8 for the frames.
    put_le(out, crc_of(out.data() + 1, out.size() - 1), 4);
    return out;
}

// ---------------------------------------------------------------------------
// [SECTION] Reading

namespace {

// Lets a check store its reason and return false in one statement. Both members refer to the
// caller's variables, and kind may be null.
struct Refusal {
    std::string& error;
    ReplayRefusal* kind;

    bool damaged(const std::string& why) const { return refuse(ReplayRefusal::Damaged, why); }
    bool over_limit(const std::string& why) const { return refuse(ReplayRefusal::OverLimit, why); }
    bool refuse(ReplayRefusal refusal, const std::string& why) const {
        error = why;
        if (kind) *kind = refusal;
        return false;
    }
};

// Rounds down to whole MiB.
std::string mib(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The coin file's count, which says how many coins the set makes.
bool coins_within_limit(const FileImage& file) {
    // Other files pass, as does a coin file too short to hold a count.
    return file.name != SAVE_FILE_NAMES[1] || file.bytes.size() < 4 || read_i32(file.bytes.data()) <= SAVED_COINS_MAX;
}

bool read_header(Cursor& in, ReplayHeader& header, const Refusal& refuse) {
    if (!in.has(sizeof MAGIC) || std::memcmp(in.p, MAGIC, sizeof MAGIC) != 0)
        return refuse.damaged("not a replay of this game");
    in.at += sizeof MAGIC;
    const uint64_t version = in.le(4);
    if (!in.ok) return refuse.damaged("the replay is cut short in its header");
    // Tested before anything further is read, because the rest is laid out as this version defines
    // it.
    if (version != REPLAY_VERSION)
        return refuse.damaged("the replay is of version " + std::to_string(version) + "; this game plays version " +
                              std::to_string(REPLAY_VERSION));
    const uint64_t size = in.le(4);
    if (!in.ok) return refuse.damaged("the replay is cut short in its header");
    if (size > REPLAY_HEADER_BYTES_MAX)
        return refuse.over_limit("the replay's header claims " + std::to_string(size) + " bytes, more than the " +
                                 std::to_string(REPLAY_HEADER_BYTES_MAX) + " of the largest save set");
    // Asks for the body and its 4 checksum bytes together, so neither of the next two steps can
    // run past the end.
    if (!in.has(size + 4)) return refuse.damaged("the replay is cut short in its header");
    const uint8_t* body = in.p + in.at;
    in.at += size;
    if (!checksum_matches(in.le(4), crc_of(body, size)))
        return refuse.damaged("the replay's header fails its checksum");

    // A cursor over the body alone, so a wrong length inside it cannot reach into the checksum or
    // the blocks.
    Cursor fields{body, static_cast<size_t>(size)};
    header.frame_mode = static_cast<int32_t>(fields.le(4));
    header.small_window = static_cast<int32_t>(fields.le(4));
    header.seed = static_cast<uint32_t>(fields.le(4));
    header.started = static_cast<int64_t>(fields.le(8));
    const uint64_t files = fields.le(4);
    // One test of ok serves all five fields. The one file above SAVE_FILE_COUNT leaves room for
    // the statistics file, which is_save_set_file also takes.
    if (!fields.ok || header.frame_mode < Normal || header.frame_mode > HighSpec ||
        (header.small_window != 0 && header.small_window != 1) || files > SAVE_FILE_COUNT + 1)
        return refuse.damaged("the replay's header holds values no game writes");
    for (uint64_t i = 0; i < files; ++i) {
        FileImage file;
        const uint64_t name_size = fields.le(1);
        // Leaving the loop is enough, as ok is now false and the test after the loop refuses the
        // header.
        if (!fields.has(name_size)) break;
        file.name.assign(reinterpret_cast<const char*>(fields.p + fields.at), name_size);
        fields.at += name_size;
        // The names become paths when the set is put in a folder.
        if (!is_save_set_file(file.name)) return refuse.damaged("the replay's save set names a file no save set has");
        for (const FileImage& earlier : header.save_set)
            if (earlier.name == file.name) return refuse.damaged("the replay's save set names a file twice");
        const uint64_t bytes = fields.le(4);
        if (!fields.has(bytes)) break;
        if (bytes > REPLAY_SAVE_FILE_BYTES_MAX)
            return refuse.over_limit("the replay's " + file.name + " is " + std::to_string(bytes) +
                                     " bytes, more than the " + std::to_string(REPLAY_SAVE_FILE_BYTES_MAX) +
                                     " of a field of " + std::to_string(SAVED_COINS_MAX) + " coins");
        file.bytes.assign(fields.p + fields.at, fields.p + fields.at + bytes);
        fields.at += bytes;
        if (!coins_within_limit(file))
            return refuse.over_limit("the replay's save set counts " + std::to_string(read_i32(file.bytes.data())) +
                                     " coins, more than the " + std::to_string(SAVED_COINS_MAX) + " a field can hold");
        header.save_set.push_back(std::move(file));
    }
    // Bytes left over are refused too: the fields must use up the body exactly.
    if (!fields.ok || fields.at != size) return refuse.damaged("the replay's header holds values no game writes");
    return true;
}

// Every record of a block read through, so that playing never meets one
// it cannot read; its frames counted, never past the block's own count.
bool check_records(const uint8_t* records, size_t size, ReplayInput& last, uint64_t block_frames,
                   const Refusal& refuse) {
    Cursor in{records, size};
    // A run of 0x83 adds 3, a pause its length, and a changed frame 1.
    uint64_t frames = 0;
    while (in.at < size) {
        uint64_t paused = 0;
        uint32_t unchanged = 0;
        if (!read_record(in, last, &paused, &unchanged))
            return refuse.damaged("a block of the replay holds records no game writes");
        if (paused > REPLAY_BLOCK_FRAMES_MAX)
            return refuse.over_limit("the replay holds a pause of " + std::to_string(paused) +
                                     " frames, more than the " + std::to_string(REPLAY_BLOCK_FRAMES_MAX) +
                                     " a block holds");
        // Each term is at most REPLAY_BLOCK_FRAMES_MAX: no wrap.
        frames += paused + unchanged + (paused == 0 && unchanged == 0 ? 1 : 0);
        // Stopping at the first excess keeps the sum small, and the test below then refuses the
        // block.
        if (frames > block_frames) break;
    }
    if (frames != block_frames) return refuse.damaged("a block of the replay counts other frames than its records");
    return true;
}

}  // namespace

// Clears replay, then fills it as it goes, so after a refusal it may hold the parts read so far. A
// replay that stops after a whole block, with no end, is accepted and leaves ended false.
bool decode_replay(const std::vector<uint8_t>& bytes, Replay& replay, std::string& error, ReplayRefusal* refusal) {
    replay = Replay{};
    const Refusal refuse{error, refusal};
    if (refusal) *refusal = ReplayRefusal::None;
    if (bytes.size() > REPLAY_FILE_BYTES_MAX)
        return refuse.over_limit("the replay is larger than the " + mib(REPLAY_FILE_BYTES_MAX) + " any replay takes");
    Cursor in{bytes.data(), bytes.size()};
    if (!read_header(in, replay.header, refuse)) return false;
    // Lives across the blocks, as the encoder's last input does.
    ReplayInput last;
    while (in.at < bytes.size()) {
        const uint8_t kind = bytes[in.at++];
        if (replay.ended) return refuse.damaged("the replay goes on after its end");
        if (kind == 'E') {
            const size_t start = in.at;
            replay.end.saved = in.le(1) != 0;
            replay.end.digest = in.le(8);
            replay.end.frames = in.le(8);
            const uint64_t crc = in.le(4);
            if (!in.ok) return refuse.damaged("the replay is cut short in its end");
            if (!checksum_matches(crc, crc_of(bytes.data() + start, 17)))
                return refuse.damaged("the replay's end fails its checksum");
            // replay.frames is the sum over the blocks, and they are all in by now because nothing
            // may follow the end.
            if (replay.end.frames != replay.frames)
                return refuse.damaged("the replay's end counts other frames than its blocks hold");
            replay.ended = true;
            continue;
        }
        if (kind != 'F') return refuse.damaged("the replay holds a block of no known kind");
        // The order in which take_replay_block writes them.
        const uint64_t frames = in.le(4), raw = in.le(4), packed = in.le(4), crc = in.le(4);
        if (!in.ok) return refuse.damaged("the replay is cut short in a block");
        if (frames == 0 || raw == 0) return refuse.damaged("a block of the replay holds no frames");
        if (frames > REPLAY_BLOCK_FRAMES_MAX)
            return refuse.over_limit("a block of the replay claims " + std::to_string(frames) +
                                     " frames, more than the " + std::to_string(REPLAY_BLOCK_FRAMES_MAX) +
                                     " a block holds");
        // A record covers at least one frame, so the frame count limits the bytes. Tested before
        // the resize below, so that a few bytes in the file cannot claim memory at will.
        if (raw > REPLAY_BLOCK_BYTES_MAX || raw > frames * REPLAY_RECORD_BYTES_MAX)
            return refuse.over_limit("a block of the replay claims " + std::to_string(raw) + " bytes for " +
                                     std::to_string(frames) + " frames, more than their records can take");
        // Both terms are bounded: no wrap.
        if (replay.frames + frames > REPLAY_FRAMES_MAX)
            return refuse.over_limit("the replay holds more than the " + std::to_string(REPLAY_FRAMES_MAX) +
                                     " frames of a week's session");
        if (replay.records.size() + raw > REPLAY_RECORDS_BYTES_MAX)
            return refuse.over_limit("the replay's records unpack to more than " + mib(REPLAY_RECORDS_BYTES_MAX));
        if (!in.has(packed)) return refuse.damaged("the replay is cut short in a block");
        const uint8_t* data = bytes.data() + in.at;
        in.at += packed;
        if (!checksum_matches(crc, crc_of(data, packed)))
            return refuse.damaged("a block of the replay fails its checksum");
        const size_t before = replay.records.size();
        // Blocks are joined end to end, so read_replay_step never sees where one stops.
        replay.records.resize(before + raw);
        uLongf unpacked = static_cast<uLongf>(raw);
        // unpacked goes in as the room there is and comes back as the bytes written. More than raw
        // makes zlib fail, and fewer fails the comparison.
        if (uncompress(replay.records.data() + before, &unpacked, data, static_cast<uLong>(packed)) != Z_OK ||
            unpacked != raw)
            return refuse.damaged("a block of the replay does not unpack");
        if (!check_records(replay.records.data() + before, raw, last, frames, refuse)) return false;
        replay.frames += frames;
    }
    return true;
}

// Gives the next step and returns false when the records run out. A run of unchanged frames comes
// one frame a call, but a pause comes as one step with its whole length in frames.
bool read_replay_step(const Replay& replay, ReplayReader& reader, ReplayStep& step) {
    step.frames = 1;
    if (reader.unchanged == 0) {
        if (reader.at >= replay.records.size()) return false;
        Cursor in{replay.records.data(), replay.records.size(), reader.at};
        uint64_t paused = 0;
        if (!read_record(in, reader.last, &paused, &reader.unchanged)) return false;
        reader.at = in.at;
        if (paused > 0) {
            step.paused = true;
            step.frames = paused;
            step.input = reader.last;
            reader.frames += paused;
            return true;
        }
        // A changed frame is a frame of its own; a run like the last is given below.
        if (reader.unchanged == 0) reader.unchanged = 1;
    }
    // Counts the frames still to give, this one included: 0x83 sets 3, and three calls pass before
    // another record is read.
    --reader.unchanged;
    step.paused = false;
    step.input = reader.last;
    ++reader.frames;
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] The save set's digest

uint64_t save_set_digest(const std::vector<FileImage>& files) {
    // The zero byte and the size mark where a name and its contents end; without them name "ab"
    // with "c" and name "a" with "bc" would hash alike. The order of the files counts too.
    std::vector<uint8_t> all;
    for (const FileImage& file : files) {
        all.insert(all.end(), file.name.begin(), file.name.end());
        all.push_back(0);
        put_le(all, file.bytes.size(), 8);
        all.insert(all.end(), file.bytes.begin(), file.bytes.end());
    }
    return fnv1a_64(all.data(), all.size());
}

// Compares whole names, so a known one with a folder in front is refused.
bool is_save_set_file(const std::string& name) {
    for (const char* known : SAVE_FILE_NAMES)
        if (name == known) return true;
    return name == STATS_FILE_NAME;
}
