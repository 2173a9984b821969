// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clip_record.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Keeps the latest presented frames, and the sounds played among them, in a ring, and turns that
// ring into the bytes of a source file and back. Frames go by a running number: a frame's slot is
// its number modulo the capacity, and plays carry the same numbers, so both can be aged out
// together. clip_ring_start has to run before frames are added, since a ring with no slots would
// mean a modulo by zero. Writer and reader walk the same fields in the same order, so a field
// changed in one must be changed in the other.
constexpr char MAGIC[4] = {'B', 'H', 'C', 'L'};

int capacity_of(const ClipRing& ring) { return static_cast<int>(ring.frames.size()); }

// With room for 300 frames and 1000 presented this is 700; while the ring is still filling it is
// 0.
int64_t oldest_frame(const ClipRing& ring) { return ring.presented - clip_ring_count(ring); }

// Plain values and runs of them, as they lie in memory.
struct Writer {
    std::string bytes;
    template <typename T>
    void value(const T& value) {
        // A type holding a string or a vector would go out as pointers, which mean nothing to the
        // process that reads them.
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void text(const std::string& text) {
        // The length goes first and no terminator follows, so a text may hold any byte.
        value(static_cast<uint32_t>(text.size()));
        bytes += text;
    }
};

// A cursor over bytes it doesn't own. It never passes the end, so size minus at can't wrap around.
// Once whole turns false it stays false and each later read gives zero or an empty text, which
// lets a caller read on and check at the end.
struct Reader {
    const std::string& bytes;
    size_t at = 0;
    bool whole = true;
    template <typename T>
    T value() {
        T read{};
        if (bytes.size() - at < sizeof read) whole = false;
        // Tests whole, not just this read's size: after a longer read has failed, a shorter one
        // might still fit and would return bytes of the wrong field.
        if (!whole) return read;
        std::memcpy(&read, bytes.data() + at, sizeof read);
        at += sizeof read;
        return read;
    }
    std::string text() {
        const uint32_t size = value<uint32_t>();
        if (bytes.size() - at < size) whole = false;
        if (!whole) return {};
        at += size;
        return bytes.substr(at - size, size);
    }
    // A count of things at least minimum bytes each, which the bytes left
    // could hold: a damaged count never asks for gigabytes.
    uint32_t count(size_t minimum) {
        // Dividing avoids the overflow that count times minimum could bring. With 100 bytes left
        // and a minimum of 13, a count of 7 passes and 8 fails.
        const uint32_t read = value<uint32_t>();
        if (whole && read > (bytes.size() - at) / minimum) whole = false;
        return whole ? read : 0;
    }
};

}  // namespace

void clip_ring_start(ClipRing* ring, int capacity) {
    *ring = ClipRing{};
    // At least one slot, so the modulo by the capacity is defined for a capacity of zero or less
    // too.
    ring->frames.resize(capacity > 0 ? capacity : 1);
    ring->views.resize(ring->frames.size());
}

void clip_ring_add_frame(ClipRing* ring, const KitFrame& frame, const KitView& view) {
    // With three slots, frame 4 lands in slot 1 and overwrites frame 1.
    const size_t slot = static_cast<size_t>(ring->presented % capacity_of(*ring));
    ring->frames[slot] = frame;
    ring->views[slot] = view;
    // Has to come before the trimming, which works out the oldest frame from the new count. Plays
    // are added in frame order, so looking at the front is enough.
    ++ring->presented;
    while (!ring->plays.empty() && ring->plays.front().frame < oldest_frame(*ring)) ring->plays.pop_front();
}

void clip_ring_add_play(ClipRing* ring, int sound, int volume, int master) {
    // Takes the number of the frame still to come: after five frames (0 to 4) a play gets 5.
    ring->plays.push_back(ClipPlay{ring->presented, sound, volume, master});
}

int clip_ring_count(const ClipRing& ring) {
    return ring.presented < capacity_of(ring) ? static_cast<int>(ring.presented) : capacity_of(ring);
}

size_t clip_ring_bytes(const ClipRing& ring) {
    size_t bytes = ring.frames.capacity() * sizeof(KitFrame) + ring.views.capacity() * sizeof(KitView) +
                   ring.plays.size() * sizeof(ClipPlay);
    for (const KitFrame& frame : ring.frames)
        bytes += frame.items.capacity() * sizeof(KitDrawItem) + frame.text.capacity();
    return bytes;
}

std::string clip_source_bytes(const ClipRing& ring, const std::vector<ClipLoad>& loads, int width, int height,
                              int frames_per_second) {
    Writer out;
    out.bytes.append(MAGIC, sizeof MAGIC);
    out.value(static_cast<int32_t>(width));
    out.value(static_cast<int32_t>(height));
    out.value(static_cast<int32_t>(frames_per_second));
    out.value(static_cast<uint32_t>(loads.size()));
    for (const ClipLoad& load : loads) {
        out.value(load.kind);
        out.text(load.path);
        out.value(static_cast<int32_t>(load.buffers));
        out.value(static_cast<int32_t>(load.id));
        // The reader makes the same test, so the font fields exist for this kind and no other. The
        // face isn't among them: the path already carries it.
        if (load.kind != ClipLoad::Font) continue;
        const KitFontSpec& font = load.font;
        for (int field : {font.size, font.thickness, font.glyph_type, font.char_set, font.edge_size})
            out.value(static_cast<int32_t>(field));
        out.value(static_cast<uint8_t>(font.italic));
    }
    const int count = clip_ring_count(ring);
    const int64_t first = oldest_frame(ring);
    out.value(static_cast<uint32_t>(count));
    // Goes by frame number, not by slot, to write oldest first: three slots and five frames
    // presented give frames 2, 3, 4 from slots 2, 0, 1.
    for (int64_t number = first; number < ring.presented; ++number) {
        const size_t slot = static_cast<size_t>(number % capacity_of(ring));
        const KitFrame& frame = ring.frames[slot];
        out.value(ring.views[slot]);
        out.value(static_cast<uint8_t>(frame.cleared));
        out.value(static_cast<uint32_t>(frame.items.size()));
        out.bytes.append(reinterpret_cast<const char*>(frame.items.data()), frame.items.size() * sizeof(KitDrawItem));
        out.text(frame.text);
    }
    // Those after the last frame came too late for it.
    const auto plays = static_cast<uint32_t>(std::count_if(
        ring.plays.begin(), ring.plays.end(), [&](const ClipPlay& play) { return play.frame < ring.presented; }));
    out.value(plays);
    // Plays lie in frame order, so the ones counted above are exactly the first ones.
    for (uint32_t i = 0; i < plays; ++i) {
        ClipPlay play = ring.plays[i];
        // Renumbered from the first frame written: with 700 as the oldest, a play at 703 becomes
        // 3.
        play.frame -= first;
        out.value(play);
    }
    return out.bytes;
}

bool clip_source_read(const std::string& bytes, ClipSource* source) {
    *source = ClipSource{};
    if (bytes.size() < sizeof MAGIC || bytes.compare(0, sizeof MAGIC, MAGIC, sizeof MAGIC) != 0) return false;
    Reader in{bytes, sizeof MAGIC};
    source->width = in.value<int32_t>();
    source->height = in.value<int32_t>();
    source->frames_per_second = in.value<int32_t>();
    if (source->width <= 0 || source->height <= 0 || source->frames_per_second <= 0) return false;
    // The smallest load: one byte of kind, an empty path's length, buffers and id.
    const uint32_t loads = in.count(1 + 4 + 4 + 4);
    for (uint32_t i = 0; i < loads && in.whole; ++i) {
        ClipLoad load;
        load.kind = in.value<ClipLoad::Kind>();
        if (load.kind > ClipLoad::Sound) return false;
        load.path = in.text();
        load.buffers = in.value<int32_t>();
        load.id = in.value<int32_t>();
        if (load.kind == ClipLoad::Font) {
            load.font.face = load.path;
            for (int* field : {&load.font.size, &load.font.thickness, &load.font.glyph_type, &load.font.char_set,
                               &load.font.edge_size})
                *field = in.value<int32_t>();
            load.font.italic = in.value<uint8_t>() != 0;
        }
        source->loads.push_back(load);
    }
    const uint32_t frames = in.count(sizeof(KitView) + 1 + 4 + 4);
    source->frames.resize(frames);
    source->views.resize(frames);
    for (uint32_t i = 0; i < frames && in.whole; ++i) {
        KitFrame& frame = source->frames[i];
        source->views[i] = in.value<KitView>();
        frame.cleared = in.value<uint8_t>() != 0;
        frame.items.resize(in.count(sizeof(KitDrawItem)));
        // The count has already proved that this many items fit in the bytes left, so the copy
        // stays inside them.
        if (!frame.items.empty()) {
            const size_t size = frame.items.size() * sizeof(KitDrawItem);
            std::memcpy(static_cast<void*>(frame.items.data()), bytes.data() + in.at, size);
            in.at += size;
        }
        frame.text = in.text();
        // Each text item must lie within its frame's text. Subtracting avoids an overflowing sum:
        // with 10 bytes of text, offset 8 and length 3 fail because 3 is more than 2.
        for (const KitDrawItem& item : frame.items)
            if (item.kind == KitDrawKind::Text &&
                (item.text_offset > frame.text.size() || item.text_length > frame.text.size() - item.text_offset))
                return false;
    }
    const uint32_t plays = in.count(sizeof(ClipPlay));
    for (uint32_t i = 0; i < plays && in.whole; ++i) source->plays.push_back(in.value<ClipPlay>());
    // Bytes left over fail as well as bytes cut short. On false the source may be partly filled.
    return in.whole && in.at == bytes.size();
}
