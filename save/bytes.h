// SPDX-License-Identifier: GPL-3.0-or-later
// The byte layouts every file the game writes shares: values little-endian
// whatever the machine's own byte order, and FNV-1a checksums.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The low `bytes` bytes of value, lowest first.
void put_le(std::vector<uint8_t>& out, uint64_t value, int bytes);
uint64_t read_le(const uint8_t* p, int bytes);

void put_i32(std::vector<uint8_t>& out, int32_t value);
void put_f32(std::vector<uint8_t>& out, float value);
int32_t read_i32(const uint8_t* p);
float read_f32(const uint8_t* p);

uint32_t fnv1a_32(const uint8_t* p, size_t size);
uint64_t fnv1a_64(const uint8_t* p, size_t size);

// Whether a checksum read from a file is the one computed over its bytes.
// A fuzzing build takes any, so that changed bytes reach the fields behind
// the checksum rather than stop at it.
bool checksum_matches(uint64_t stored, uint64_t computed);
