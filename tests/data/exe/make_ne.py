#!/usr/bin/env python3
"""Writes win16.exe: a 16-bit program (NE format) with a version resource and one group icon.

No code: the segment table is empty. The resource table (alignment shift 4) holds, in this order,
an icon image (the 32x32 1-bit image of mono.ico), the group icon 1 naming it, and the version
resource 1 in the 16-bit form (8-bit keys and texts): US English, code page 1252.
"""
import struct

SHIFT = 4


def version_node(key, value, children):
    node = bytearray(4) + key.encode("cp1252") + b"\0"
    while len(node) % 4:
        node += b"\0"
    node += value
    while len(node) % 4:
        node += b"\0"
    node += children
    struct.pack_into("<HH", node, 0, len(node), len(value))
    return bytes(node)


def text(value):
    return value.encode("cp1252") + b"\0"


def version_resource():
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x00010000, 0x00030000, 0x000A0000, 0x00030000, 0x000A0000, 0x3F, 0,
                        0x00010001, 1, 0, 0, 0)
    strings = b"".join(version_node(k, text(v), b"") for k, v in [
        ("CompanyName", "Example Tools"),
        ("FileDescription", "Payroll for Windows"),
        ("FileVersion", "3.10"),
        ("InternalName", "PAYWIN"),
        ("ProductName", "Payroll"),
    ])
    string_info = version_node("StringFileInfo", b"", version_node("040904E4", b"", strings))
    var_info = version_node("VarFileInfo", b"", version_node("Translation", struct.pack("<HH", 0x409, 1252), b""))
    return version_node("VS_VERSION_INFO", fixed, string_info + var_info)


def icon_image():
    ico = open("mono.ico", "rb").read()
    size, offset = struct.unpack_from("<II", ico, 6 + 8)
    return ico[offset:offset + size]


def group_icon(image):
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHIH", 32, 32, 2, 0, 1, 1, len(image), 1)


def main():
    image = icon_image()
    resources = [(0x8003, 0x8001, image), (0x800E, 0x8001, group_icon(image)), (0x8010, 0x8001, version_resource())]

    ne_at = 0x40
    table_at = 0x40  # relative to the new header: right after it
    table = bytearray(struct.pack("<H", SHIFT))
    table_size = 2 + len(resources) * (8 + 12) + 2
    names_at = table_at + table_size  # resident names follow the resource table
    resident = b"\x06PAYWIN\0\0" + b"\0"
    data_start = (ne_at + names_at + len(resident) + 15) // 16 * 16
    blobs = bytearray()
    for type_id, name_id, blob in resources:
        offset = data_start + len(blobs)
        units = (len(blob) + 15) // 16
        table += struct.pack("<HHI", type_id, 1, 0)
        table += struct.pack("<HHHHI", offset >> SHIFT, units, 0x0C30, name_id, 0)
        blobs += blob + b"\0" * (units * 16 - len(blob))
    table += struct.pack("<H", 0)
    assert len(table) == table_size

    after = names_at + len(resident)
    header = bytearray(0x40)
    struct.pack_into("<2sBBHH", header, 0, b"NE", 5, 10, after, 0)  # entry table: empty, at the end
    struct.pack_into("<H", header, 0x0C, 0x0302)  # flags: multiple data, protected mode
    struct.pack_into("<HHHH", header, 0x22, table_at, table_at, names_at, after)  # segments, resources, names, module refs
    struct.pack_into("<HI", header, 0x2A, after, 0)  # imported names, non-resident names
    struct.pack_into("<H", header, 0x32, SHIFT)  # segment alignment shift
    struct.pack_into("<B", header, 0x36, 2)  # target: Windows
    struct.pack_into("<H", header, 0x3E, 0x030A)  # expected Windows version 3.10

    old = bytearray(0x40)
    old[0:2] = b"MZ"
    struct.pack_into("<HH", old, 2, 0x40, 1)
    struct.pack_into("<I", old, 0x3C, ne_at)
    image_bytes = bytes(old) + bytes(header) + bytes(table) + resident
    image_bytes += b"\0" * (data_start - len(image_bytes)) + bytes(blobs)
    with open("win16.exe", "wb") as f:
        f.write(image_bytes)


if __name__ == "__main__":
    main()
