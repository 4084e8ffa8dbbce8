#!/usr/bin/env python3
"""Writes the shortcut (.lnk) and program information (.pif) files that the shell-link tests read.

Shortcuts follow the public shell-link binary format: a 76-byte header, the target's item list,
the link information, the counted texts and the extra data blocks.

  local.lnk    wide texts; item list, local path C:\\Tools\\viewer.exe, every text, hot key, maximised
  network.lnk  8-bit texts; local X:\\ + calc\\calc.exe and network \\\\SERVER\\APPS + calc\\calc.exe
  envonly.lnk  no link information: the target is %TAVOBJ_LINK_HOME%\\bin\\tool.exe in an environment block
  idlist.lnk   only the item list: C:\\Games\\cards.exe
  payroll.pif  a DOS program: C:\\PAYROLL\\PAY.EXE /month in C:\\PAYROLL, titled Payroll
"""
import struct

LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")
MY_COMPUTER = bytes.fromhex("e04fd020ea3a6910a2d808002b30309d")

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80


def header(flags, attributes=0x20, size=0, icon_index=0, show=1, hot_key=0):
    times = struct.pack("<QQQ", 0x01D0000000000000, 0x01D0000000000001, 0x01D0000000000002)
    return (struct.pack("<I", 0x4C) + LINK_CLSID + struct.pack("<II", flags, attributes) + times +
            struct.pack("<IiIHHII", size, icon_index, show, hot_key, 0, 0, 0))


def item(data):
    return struct.pack("<H", len(data) + 2) + data


def id_list(volume, names):
    items = item(b"\x1f\x50" + MY_COMPUTER)
    items += item(b"\x2f" + volume.encode("ascii") + b"\0" * (22 - len(volume)))  # 25 bytes in all
    for name in names:
        # file entry: type, unknown byte, size, FAT date and time, attributes, 8-bit name
        body = b"\x32\x00" + struct.pack("<IIH", 0, 0, 0x20) + name.encode("ascii") + b"\0"
        if len(body) % 2:
            body += b"\0"
        items += item(body)
    items += b"\0\0"
    return struct.pack("<H", len(items)) + items


def link_info(local=None, suffix="", net=None, device=None):
    flags = (1 if local is not None else 0) | (2 if net is not None else 0)
    header_size = 0x1C
    parts = b""
    offsets = {}
    at = header_size
    if local is not None:
        volume = struct.pack("<IIII", 0x11, 3, 0x12345678, 0x10) + b"\0"
        offsets["volume"] = at
        parts += volume
        at += len(volume)
        offsets["local"] = at
        parts += local.encode("cp1252") + b"\0"
        at += len(local) + 1
    if net is not None:
        net_flags = 1 if device else 0
        name_at = 0x14
        device_at = name_at + len(net) + 1
        body = net.encode("cp1252") + b"\0" + ((device.encode("cp1252") + b"\0") if device else b"")
        cnrl = struct.pack("<IIIII", 0x14 + len(body), net_flags | 2, name_at, device_at if device else 0,
                           0x00020000) + body
        offsets["net"] = at
        parts += cnrl
        at += len(cnrl)
    offsets["suffix"] = at
    parts += suffix.encode("cp1252") + b"\0"
    at += len(suffix) + 1
    head = struct.pack("<IIIIIII", at, header_size, flags, offsets.get("volume", 0), offsets.get("local", 0),
                       offsets.get("net", 0), offsets["suffix"])
    return head + parts


def text(value, unicode):
    if unicode:
        data = value.encode("utf-16-le")
        return struct.pack("<H", len(data) // 2) + data
    data = value.encode("cp1252")
    return struct.pack("<H", len(data)) + data


def environment_block(target):
    ansi = target.encode("cp1252").ljust(260, b"\0")
    wide = target.encode("utf-16-le").ljust(520, b"\0")
    return struct.pack("<II", 0x314, 0xA0000001) + ansi + wide


TERMINAL = b"\0\0\0\0"


def main():
    flags = (HAS_ID_LIST | HAS_LINK_INFO | HAS_NAME | HAS_RELATIVE_PATH | HAS_WORKING_DIR | HAS_ARGUMENTS |
             HAS_ICON_LOCATION | IS_UNICODE)
    local = (header(flags, size=14848, icon_index=2, show=3, hot_key=0x0654) +
             id_list("C:\\", ["Tools", "viewer.exe"]) + link_info(local="C:\\Tools\\viewer.exe") +
             text("Inventory viewer \u2013 caf\u00e9", True) + text("..\\Tools\\viewer.exe", True) +
             text("C:\\Tools", True) + text("/open inventory.tav", True) + text("C:\\Tools\\viewer.exe", True) +
             TERMINAL)
    with open("local.lnk", "wb") as f:
        f.write(local)

    flags = HAS_LINK_INFO | HAS_NAME | HAS_WORKING_DIR
    network = (header(flags, show=7) + link_info(local="X:\\", suffix="calc\\calc.exe", net="\\\\SERVER\\APPS",
                                                 device="X:") +
               text("Calculator", False) + text("X:\\calc", False) + TERMINAL)
    with open("network.lnk", "wb") as f:
        f.write(network)

    flags = HAS_ARGUMENTS | IS_UNICODE
    env = (header(flags, show=2) + text("--quiet", True) + environment_block("%TAVOBJ_LINK_HOME%\\bin\\tool.exe") +
           TERMINAL)
    with open("envonly.lnk", "wb") as f:
        f.write(env)

    flags = HAS_ID_LIST | HAS_NAME
    idl = header(flags) + id_list("C:\\", ["Games", "cards.exe"]) + text("Cards", False) + TERMINAL
    with open("idlist.lnk", "wb") as f:
        f.write(idl)

    pif = bytearray(0x171)
    pif[0x02:0x02 + 30] = b"Payroll".ljust(30, b" ")
    pif[0x24:0x24 + 18] = b"C:\\PAYROLL\\PAY.EXE"
    pif[0x65:0x65 + 10] = b"C:\\PAYROLL"
    pif[0xA5:0xA5 + 6] = b"/month"
    pif += b"MICROSOFT PIFEX\0" + struct.pack("<HHH", 0xFFFF, 0x0187, 0x0171)
    with open("payroll.pif", "wb") as f:
        f.write(bytes(pif))


if __name__ == "__main__":
    main()
