// SPDX-License-Identifier: GPL-3.0-or-later
// What a clip is drawn from: the last frames presented, kept in a ring as
// the kit handed them over (draw lists, not pictures: a few kilobytes a
// frame instead of three megabytes), the sounds played meanwhile, and
// the loads that gave the frames' meshes, images, fonts and sounds their
// ids. A clip's maker reads them from a file in a process of its own and
// loads the same files in the same order, so the ids match.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/kit_backend.h"

struct ClipLoad {
    enum Kind : uint8_t { Mesh, Image, Font, PrivateFont, Sound };
    Kind kind = Mesh;
    std::string path;  // the file; for a font, its face
    KitFontSpec font;  // Font
    int buffers = 1;   // Sound
    int id = -1;       // what the backend answered
};

// A sound played, before the frame numbered frame was presented, at its
// own volume (0..255) and the master volume (0..100) of that moment.
struct ClipPlay {
    int64_t frame;
    int32_t sound;
    int32_t volume;
    int32_t master;
};

struct ClipRing {
    std::vector<KitFrame> frames;  // slot frame % capacity; reused, so a full ring allocates no more
    std::vector<KitView> views;
    int64_t presented = 0;  // frames added: the number of the next one
    std::deque<ClipPlay> plays;
};

// Empty, for capacity frames.
void clip_ring_start(ClipRing* ring, int capacity);
// The frame as presented with the view it was drawn in; the oldest goes
// when the ring is full, and the sounds played before it with it.
void clip_ring_add_frame(ClipRing* ring, const KitFrame& frame, const KitView& view);
void clip_ring_add_play(ClipRing* ring, int sound, int volume, int master);
// How many frames it holds: those presented, at most its capacity.
int clip_ring_count(const ClipRing& ring);
// The memory it takes, in bytes.
size_t clip_ring_bytes(const ClipRing& ring);

// A clip as its maker reads it: the picture's size, the rate, the loads,
// the frames oldest first with their views, and the plays numbered from
// the first frame.
struct ClipSource {
    int width = 0, height = 0, frames_per_second = 0;
    std::vector<ClipLoad> loads;
    std::vector<KitFrame> frames;
    std::vector<KitView> views;
    std::vector<ClipPlay> plays;
};

// The ring and the loads as the bytes of a clip's source file. The file
// is read by the same program that wrote it, so the draw items go as
// they lie in memory.
std::string clip_source_bytes(const ClipRing& ring, const std::vector<ClipLoad>& loads, int width, int height,
                              int frames_per_second);
// False for bytes that are not a whole source file.
bool clip_source_read(const std::string& bytes, ClipSource* source);
