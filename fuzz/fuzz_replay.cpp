// SPDX-License-Identifier: GPL-3.0-or-later
// A replay file's bytes decoded in memory, then played to the end: whatever
// the bytes, the decoder reads nothing past them, and a file it takes
// plays exactly the frames it counted, naming only the save set's files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "save/replay_file.h"

namespace {
void require(bool holds) {
    if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    Replay replay;
    std::string error;
    if (!decode_replay(bytes, replay, error)) {
        require(!error.empty() && error.find('\n') == std::string::npos);
        return 0;
    }
    for (const FileImage& file : replay.header.save_set) require(is_save_set_file(file.name));
    ReplayReader reader;
    ReplayStep step;
    uint64_t frames = 0;
    while (read_replay_step(replay, reader, step)) {
        require(step.input.mouse_buttons >= 0 && step.input.mouse_buttons <= 0xFF);
        ++frames;
    }
    require(frames == replay.frames);
    require(!replay.ended || replay.end.frames == frames);
    return 0;
}
