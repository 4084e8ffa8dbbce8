#!/usr/bin/env python3
"""Writes the icon files that the test executables carry and that the icon tests read.

Each image is a device-independent bitmap with its AND mask, filled with one colour so that a test
can check a pixel: the top-left corner square is transparent, everything else is drawn.

  app.ico   32x32 at 32 bits (alpha), 16x16 at 4 bits (palette), 48x48 at 8 bits (palette)
  doc.ico   32x32 at 24 bits only
  mono.ico  32x32 at 1 bit only
"""
import struct


def bitmap_image(size, bits, corner):
    """One icon image: header, palette, colour rows and mask rows, bottom row first."""
    palette = b""
    if bits <= 8:
        # Entry 0 black, entry 1 the image's colour (blue 0x00, green 0x00, red 0x80).
        entries = [(0, 0, 0), (0x00, 0x00, 0x80)] + [(0, 0, 0)] * ((1 << bits) - 2)
        palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for b, g, r in entries)
    stride = (size * bits + 31) // 32 * 4
    mask_stride = (size + 31) // 32 * 4
    colour = bytearray()
    mask = bytearray()
    for row in range(size - 1, -1, -1):  # bottom-up
        line = bytearray(stride)
        mask_line = bytearray(mask_stride)
        for x in range(size):
            transparent = row < corner and x < corner
            if transparent:
                mask_line[x // 8] |= 0x80 >> (x % 8)
            if bits == 32:
                line[x * 4:x * 4 + 4] = bytes((0, 0, 0, 0)) if transparent else bytes((0x10, 0x20, 0x30, 0xFF))
            elif bits == 24:
                line[x * 3:x * 3 + 3] = bytes((0x40, 0x50, 0x60))
            else:
                index = 0 if transparent else 1
                per_byte = 8 // bits
                shift = (per_byte - 1 - x % per_byte) * bits
                line[x // per_byte] |= index << shift
        colour += line
        mask += mask_line
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(colour) + len(mask), 0, 0,
                         (1 << bits) if bits <= 8 else 0, 0)
    return header + palette + bytes(colour) + bytes(mask)


def icon_file(images):
    """ICONDIR, one ICONDIRENTRY per image, then the images."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for size, bits, corner in images:
        blob = bitmap_image(size, bits, corner)
        colours = (1 << bits) if bits < 8 else 0
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    return out + b"".join(blobs)


def main():
    with open("app.ico", "wb") as f:
        f.write(icon_file([(32, 32, 4), (16, 4, 2), (48, 8, 6)]))
    with open("doc.ico", "wb") as f:
        f.write(icon_file([(32, 24, 8)]))
    with open("mono.ico", "wb") as f:
        f.write(icon_file([(32, 1, 16)]))


if __name__ == "__main__":
    main()
