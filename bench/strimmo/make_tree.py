#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a tree of MP3 files for the tag remover's benchmark.

Each file is a run of valid MPEG-1 Layer III frame headers with filler, an
ID3v2.3 tag in front (title, artist, album, comment and a picture, as real
rippers write them) and an ID3v1 tag at the end, so that every contender
parses it as a real MP3. Files go into sub-folders of 100.

usage: make_tree.py DIR COUNT SIZE_BYTES [--v1-only]
"""
import os
import random
import struct
import sys


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def text_frame(frame_id, text):
    body = b"\x00" + text.encode("latin-1")
    return frame_id.encode() + struct.pack(">I", len(body)) + b"\x00\x00" + body


def id3v2(index, rng):
    frames = text_frame("TIT2", "Track %d" % index)
    frames += text_frame("TPE1", "Benchmark Artist")
    frames += text_frame("TALB", "Generated Album")
    frames += text_frame("TRCK", str(index % 20 + 1))
    comment = b"\x00eng\x00" + b"generated for the tag remover benchmark"
    frames += b"COMM" + struct.pack(">I", len(comment)) + b"\x00\x00" + comment
    picture = b"\x00image/jpeg\x00\x03\x00" + rng.randbytes(8000)
    frames += b"APIC" + struct.pack(">I", len(picture)) + b"\x00\x00" + picture
    padding = b"\x00" * 1024
    return b"ID3\x03\x00\x00" + syncsafe(len(frames) + len(padding)) + frames + padding


def id3v1(index):
    tag = b"TAG" + ("Track %d" % index).encode().ljust(30, b"\x00")
    tag += b"Benchmark Artist".ljust(30, b"\x00") + b"Generated Album".ljust(30, b"\x00")
    tag += b"2024" + b"".ljust(30, b"\x00") + b"\x0c"
    return tag


def audio(size, rng):
    # 128 kbit/s, 44.1 kHz frames of 417 bytes: header plus filler.
    frame = b"\xff\xfb\x90\x64" + bytes(413)
    body = bytearray(frame * (size // len(frame) + 1))
    # Some variation so that no file system can deduplicate the copies.
    for offset in range(100, len(body), 4096):
        body[offset] = rng.randrange(256)
    return bytes(body[:size])


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    root, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    v1_only = "--v1-only" in sys.argv[4:]
    rng = random.Random(2024)
    for index in range(count):
        folder = os.path.join(root, "album%02d" % (index // 100))
        os.makedirs(folder, exist_ok=True)
        head = b"" if v1_only else id3v2(index, rng)
        data = head + audio(size - len(head) - 128, rng) + id3v1(index)
        with open(os.path.join(folder, "track%04d.mp3" % index), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
