// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/picture.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>

#include "platform/kit.h"
#include "platform/window/window_backend.h"

namespace {

// Most significant byte first, the order PNG wants: 512 becomes 00 00 02 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers type and data but not the length,
// hence start is taken after it. type must hold four characters.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

bool start_off_screen(const char* game_dir, std::string* out_dir, int width, int height) {
    if (out_dir->empty() || (*out_dir)[0] != '/') {
        char here[4096];
        // Must come before chdir, after which a relative path would be looked up under game_dir.
        if (getcwd(here, sizeof here)) *out_dir = std::string(here) + "/" + *out_dir;
    }
    if (chdir(game_dir) != 0) {
        std::perror(game_dir);
        return false;
    }
    kit_use_backend(offscreen_backend());
    kit_set_graphics_mode(width, height);
    if (kit_init() != 0) return false;
    return true;
}

Picture grab_frame() {
    std::vector<uint8_t> rgba;
    Picture picture;
    if (!window_read_pixels(&rgba, &picture.width, &picture.height)) return picture;
    picture.bytes.reserve(rgba.size() / 4 * 3);
    // Keeps three bytes of every four, dropping the alpha.
    for (size_t i = 0; i < rgba.size(); i += 4) picture.bytes.insert(picture.bytes.end(), &rgba[i], &rgba[i] + 3);
    return picture;
}

// Every row unfiltered, compressed at zlib's best: the same picture gives
// the same file.
bool write_png(const std::string& path, const Picture& picture) {
    // picture.bytes must hold height rows of this many bytes; the copy below does not check.
    const size_t row = static_cast<size_t>(picture.width) * picture.channels;
    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        // Each row opens with its filter type, 0 for none, hence row + 1 above: a 16x16 RGBA icon
        // makes 16 * 65 = 1040 bytes.
        raw.push_back(0);
        raw.insert(raw.end(), picture.bytes.begin() + y * row, picture.bytes.begin() + (y + 1) * row);
    }
    // The bound is the worst case; compress2 replaces it with the size really used, to which the
    // buffer is then cut.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
    packed.resize(packed_size);
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(picture.width));
    put32(header, static_cast<uint32_t>(picture.height));
    // Eight bits a channel, then colour type 6 for RGBA or 2 for RGB; the zeros are the standard
    // compression and filter methods and no interlacing.
    header.insert(header.end(), {8, static_cast<uint8_t>(picture.channels == 4 ? 6 : 2), 0, 0, 0});
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose comes first so that the file is closed even after a short write; it can also report a
    // failure in flushing buffered bytes.
    return std::fclose(f) == 0 && ok;
}
