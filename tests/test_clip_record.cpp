// SPDX-License-Identifier: GPL-3.0-or-later
// The ring a clip is drawn from: it keeps the last frames and no more,
// oldest first, with the sounds played since its oldest frame; its source
// file reads back as written, and a damaged one is refused.
#include <gtest/gtest.h>

#include "platform/clip_record.h"

namespace {

// A frame told apart by its number: one model item, and a text.
KitFrame numbered_frame(int number) {
    KitFrame frame;
    frame.cleared = true;
    KitDrawItem model{};
    model.kind = KitDrawKind::Model;
    model.resource = number;
    frame.items.push_back(model);
    KitDrawItem text{};
    text.kind = KitDrawKind::Text;
    frame.text = "frame " + std::to_string(number);
    text.text_length = static_cast<uint32_t>(frame.text.size());
    frame.items.push_back(text);
    return frame;
}

ClipSource written_and_read(const ClipRing& ring, const std::vector<ClipLoad>& loads = {}) {
    ClipSource source;
    EXPECT_TRUE(clip_source_read(clip_source_bytes(ring, loads, 1024, 768, 30), &source));
    return source;
}

TEST(ClipRecord, TheRingKeepsTheLastFramesOldestFirst) {
    struct Case {
        int capacity, presented;
        int first;  // the number of the oldest frame kept
    };
    for (const Case& c : {Case{5, 0, 0}, Case{5, 3, 0}, Case{5, 5, 0}, Case{5, 6, 1}, Case{5, 23, 18}, Case{1, 4, 3}}) {
        SCOPED_TRACE(testing::Message() << c.capacity << " frames, " << c.presented << " presented");
        ClipRing ring;
        clip_ring_start(&ring, c.capacity);
        for (int number = 0; number < c.presented; ++number) {
            KitView view;
            view.near_clip = static_cast<float>(number);
            clip_ring_add_frame(&ring, numbered_frame(number), view);
        }
        EXPECT_EQ(clip_ring_count(ring), c.presented - c.first);
        const ClipSource source = written_and_read(ring);
        ASSERT_EQ(static_cast<int>(source.frames.size()), c.presented - c.first);
        for (size_t i = 0; i < source.frames.size(); ++i) {
            const int number = c.first + static_cast<int>(i);
            EXPECT_EQ(source.frames[i].items[0].resource, number);
            EXPECT_EQ(source.frames[i].text_of(source.frames[i].items[1]), "frame " + std::to_string(number));
            EXPECT_EQ(source.views[i].near_clip, static_cast<float>(number));
        }
    }
}

// Once full, the ring reuses its frames' storage: the game's frames cost no
// allocation there.
TEST(ClipRecord, AFullRingGrowsNoMore) {
    ClipRing ring;
    clip_ring_start(&ring, 4);
    for (int number = 0; number < 4; ++number) clip_ring_add_frame(&ring, numbered_frame(number), KitView{});
    const size_t full = clip_ring_bytes(ring);
    EXPECT_GE(full, 4 * 2 * sizeof(KitDrawItem));
    for (int number = 4; number < 40; ++number) clip_ring_add_frame(&ring, numbered_frame(number), KitView{});
    EXPECT_EQ(clip_ring_bytes(ring), full);
}

// A sound goes with the frame presented after it; those before the oldest
// frame kept go with it.
TEST(ClipRecord, SoundsAreNumberedFromTheOldestFrameKept) {
    ClipRing ring;
    clip_ring_start(&ring, 3);
    for (int number = 0; number < 6; ++number) {
        clip_ring_add_play(&ring, number, 200 + number, 90);
        clip_ring_add_frame(&ring, numbered_frame(number), KitView{});
    }
    clip_ring_add_play(&ring, 9, 255, 100);  // before a frame not yet presented
    const ClipSource source = written_and_read(ring);
    ASSERT_EQ(source.plays.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(source.plays[i].frame, i);
        EXPECT_EQ(source.plays[i].sound, 3 + i);
        EXPECT_EQ(source.plays[i].volume, 203 + i);
        EXPECT_EQ(source.plays[i].master, 90);
    }
}

TEST(ClipRecord, LoadsReadBackAsWritten) {
    ClipRing ring;
    clip_ring_start(&ring, 2);
    std::vector<ClipLoad> loads(3);
    loads[0].kind = ClipLoad::Mesh;
    loads[0].path = "model/coin.mqo";
    loads[0].id = 4;
    loads[1].kind = ClipLoad::Font;
    loads[1].path = loads[1].font.face = "FAMania";
    loads[1].font.size = 18;
    loads[1].font.edge_size = 1;
    loads[1].font.italic = true;
    loads[1].id = 2;
    loads[2].kind = ClipLoad::Sound;
    loads[2].path = "sound/drop.ogg";
    loads[2].buffers = 8;
    loads[2].id = 0;
    const ClipSource source = written_and_read(ring, loads);
    EXPECT_EQ(source.width, 1024);
    EXPECT_EQ(source.frames_per_second, 30);
    ASSERT_EQ(source.loads.size(), 3u);
    EXPECT_EQ(source.loads[0].path, "model/coin.mqo");
    EXPECT_EQ(source.loads[0].id, 4);
    EXPECT_EQ(source.loads[1].font.face, "FAMania");
    EXPECT_EQ(source.loads[1].font.size, 18);
    EXPECT_EQ(source.loads[1].font.edge_size, 1);
    EXPECT_TRUE(source.loads[1].font.italic);
    EXPECT_EQ(source.loads[2].buffers, 8);
}

// Cut anywhere, a byte changed at the start or a text reaching past its
// frame: refused, never read past the end.
TEST(ClipRecord, ADamagedSourceIsRefused) {
    ClipRing ring;
    clip_ring_start(&ring, 4);
    for (int number = 0; number < 4; ++number) {
        clip_ring_add_play(&ring, 1, 255, 100);
        clip_ring_add_frame(&ring, numbered_frame(number), KitView{});
    }
    ClipLoad load;
    load.path = "model/cabinet.mqo";
    const std::string whole = clip_source_bytes(ring, {load}, 800, 600, 15);
    ClipSource source;
    ASSERT_TRUE(clip_source_read(whole, &source));
    for (size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(clip_source_read(whole.substr(0, size), &source)) << "cut to " << size << " bytes";
    EXPECT_FALSE(clip_source_read(whole + "x", &source));
    std::string renamed = whole;
    renamed[0] = 'X';
    EXPECT_FALSE(clip_source_read(renamed, &source));

    KitFrame long_text = numbered_frame(0);
    long_text.items[1].text_length = 1000;
    clip_ring_add_frame(&ring, long_text, KitView{});
    EXPECT_FALSE(clip_source_read(clip_source_bytes(ring, {}, 800, 600, 15), &source));
}

}  // namespace
