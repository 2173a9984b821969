// SPDX-License-Identifier: GPL-3.0-or-later
#include "save/bytes.h"

#include <cstring>

// Builds and reads integers by shifting, so the machine's byte order never enters, passes signed
// and float values through the same two functions as raw bits, and hashes runs of bytes.
void put_le(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t read_le(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    // Starts at the highest byte: 34 12 gives 0x12, then 0x1234. The caller must have checked that
    // p holds that many bytes.
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

void put_i32(std::vector<uint8_t>& out, int32_t value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_le(out, bits, 4);
}

void put_f32(std::vector<uint8_t>& out, float value) {
    uint32_t bits;
    // Copies the bit pattern; a cast would convert the number and lose its fraction.
    std::memcpy(&bits, &value, sizeof bits);
    put_le(out, bits, 4);
}

int32_t read_i32(const uint8_t* p) {
    uint32_t bits = static_cast<uint32_t>(read_le(p, 4));
    int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float read_f32(const uint8_t* p) {
    uint32_t bits = static_cast<uint32_t>(read_le(p, 4));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t fnv1a_32(const uint8_t* p, size_t size) {
    uint32_t hash = 2166136261u;
    // The product wraps, and empty input returns the starting value.
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 16777619u;
    return hash;
}

uint64_t fnv1a_64(const uint8_t* p, size_t size) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
    return hash;
}

bool checksum_matches(uint64_t stored, uint64_t computed) {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    (void)stored;
    (void)computed;
    return true;
#else
    return stored == computed;
#endif
}
