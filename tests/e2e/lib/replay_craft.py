# SPDX-License-Identifier: GPL-3.0-or-later
"""Crafts replay files and save files as a stranger could: valid checksums
and valid zlib around whatever sizes and counts they choose, laid out as
save/replay_file.h describes.

usage: replay_craft.py CASE OUT      one of the cases below into OUT
       replay_craft.py --cases       the cases' names, one a line
       replay_craft.py coins N OUT [X Y Z]
                                     a coin file of N lying coins, all at
                                     (X, Y, Z) or spread over the field
"""
import struct
import sys
import zlib

# The limits as save/replay_file.h and save/save_files.h set them.
BLOCK_FRAMES_MAX = 3600
RECORD_BYTES_MAX = 279
FRAMES_MAX = 7 * 24 * 60 * 60 * 60
RECORDS_BYTES_MAX = 32 << 20
SAVED_COINS_MAX = 2000
SAVE_FILE_READ_MAX = 4 + 56 * SAVED_COINS_MAX + 1


def le32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def varint(v):
    out = bytearray()
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)


def header(save_set=(), mode=0, seed=1):
    body = struct.pack('<iiIqI', mode, 0, seed, 0, len(save_set))
    for name, data in save_set:
        body += bytes([len(name)]) + name.encode() + le32(len(data)) + data
    return b'BHREPLAY' + le32(1) + le32(len(body)) + body + le32(zlib.crc32(body))


def block(frames, records, packed=None):
    packed = zlib.compress(records, 9) if packed is None else packed
    return b'F' + le32(frames) + le32(len(records)) + le32(len(packed)) + le32(zlib.crc32(packed)) + packed


def end(frames, digest=0):
    tail = bytes([1]) + struct.pack('<QQ', digest, frames)
    return b'E' + tail + le32(zlib.crc32(tail))


def paused(n):
    return b'\x40' + varint(n)


def unchanged(n):
    return bytes([0x80 + n])


def stick_change(change):
    # zigzag of a wrapping 32-bit change
    change &= 0xFFFFFFFF
    signed = change - (1 << 32) if change >= 1 << 31 else change
    return b'\x20' + varint(((change << 1) ^ (0xFFFFFFFF if signed < 0 else 0)) & 0xFFFFFFFF)


ALL_KEYS = b'\x08' + bytes([255]) + bytes(range(256))  # every key changes


def coin_file(count, records=None, at=None):
    """count, then records lying coins: at one point, or over the field."""
    records = count if records is None else records
    out = bytearray(struct.pack('<i', count))
    for i in range(records):
        x, y, z = at if at else (-9 + (i % 10) * 2.05, 1.6 + 0.41 * (i // 100), -4 + ((i // 10) % 10) * 2.05)
        out += struct.pack('<i13f', 7, x, y, z, 0.7071, 0.7071, 0, 0, 0, 0, 0, 0, 0, 0)
    return bytes(out)


def save_set(coins):
    """The seven files of a game with these coins on its field."""
    return [('own_coin.dat', struct.pack('<i', 10000)), ('coin_position.dat', coins),
            ('shower.dat', bytes(12)), ('wall.dat', struct.pack('<ii', 0, -10)),
            ('pusher.dat', bytes(4)), ('slot.dat', bytes(24)), ('count.dat', bytes(48))]


def paused_blocks(count, frames=BLOCK_FRAMES_MAX):
    return b''.join(block(frames, paused(frames)) for _ in range(count))


def keys_block(frames):
    return block(frames, ALL_KEYS * frames)


def case_bytes(name):
    h = header()
    cases = {
        # A save set carried by the replay
        'coins-30000': lambda: header([('coin_position.dat', coin_file(30000))]),
        'coins-count-over': lambda: header([('coin_position.dat', coin_file(SAVED_COINS_MAX + 1, 10))]) +
        block(1, b'\x01\x02'),
        'coins-file-over': lambda: header([('own_coin.dat', bytes(SAVE_FILE_READ_MAX + 1))]),
        # As many coins as a field may hold, all in one spot, then a second's play
        'coins-stacked': lambda: header(save_set(coin_file(SAVED_COINS_MAX, at=(0, 1.6, 3)))) +
        block(30, b'\x01\x02' + unchanged(29)),
        # Pauses
        'pause-wraps': lambda: h + block(1, paused(2**64 - 1) + paused(2)),
        'pause-2^32': lambda: h + block(1, paused(2**32 - 1)),
        'pause-over': lambda: h + block(BLOCK_FRAMES_MAX, paused(BLOCK_FRAMES_MAX + 1)),
        'pause-at-limit': lambda: h + block(BLOCK_FRAMES_MAX, paused(BLOCK_FRAMES_MAX)) + end(BLOCK_FRAMES_MAX),
        # A block's frames and bytes
        'block-frames-over': lambda: h + block(BLOCK_FRAMES_MAX + 1, paused(1800) + paused(1801)),
        'block-bytes-over': lambda: h + block(2, unchanged(1) + bytes(RECORD_BYTES_MAX * 2)),
        # The session's frames
        'frames-at-limit': lambda: h + paused_blocks(FRAMES_MAX // BLOCK_FRAMES_MAX) + end(FRAMES_MAX),
        'frames-over': lambda: h + paused_blocks(FRAMES_MAX // BLOCK_FRAMES_MAX) + block(1, paused(1)),
        # zlib's thousand to one: the records' total, unpacked
        'records-over': lambda: h + keys_block(BLOCK_FRAMES_MAX) * (RECORDS_BYTES_MAX // (258 * BLOCK_FRAMES_MAX) + 1),
        # The stick at the end of its range, then frames that read it
        'stick-int32-min': lambda: h + block(4, stick_change(-2**31) + unchanged(3)),
    }
    if name == '--cases':
        return '\n'.join(cases)
    return cases[name]()


def main():
    if sys.argv[1] == '--cases':
        print(case_bytes('--cases'))
        return
    if sys.argv[1] == 'coins':
        at = tuple(float(v) for v in sys.argv[4:7]) if len(sys.argv) >= 7 else None
        data = coin_file(int(sys.argv[2]), at=at)
        out = sys.argv[3]
    else:
        data = case_bytes(sys.argv[1])
        out = sys.argv[2]
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
