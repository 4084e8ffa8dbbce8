#!/usr/bin/python3
# Loads a menu file with GNOME's menu library and prints what a desktop would show, one line per
# submenu ("menu NAME") or entry ("entry DESKTOP-FILE-ID NAME"), indented two spaces a level, in the
# order the desktop shows them. Run by Debian's own /usr/bin/python3 (python3-gi, gir1.2-gmenu-3.0).
#   menu_reader.py MENU-FILE
import sys

import gi

gi.require_version("GMenu", "3.0")
from gi.repository import GMenu  # noqa: E402


def show(directory, depth):
    it = directory.iter()
    while True:
        kind = it.next()
        if kind == GMenu.TreeItemType.INVALID:
            return
        if kind == GMenu.TreeItemType.DIRECTORY:
            sub = it.get_directory()
            print("  " * depth + "menu " + sub.get_name())
            show(sub, depth + 1)
        elif kind == GMenu.TreeItemType.ENTRY:
            entry = it.get_entry()
            print("  " * depth + "entry " + entry.get_desktop_file_id() + " " + entry.get_app_info().get_name())


def main():
    tree = GMenu.Tree.new_for_path(sys.argv[1], GMenu.TreeFlags.NONE)
    if not tree.load_sync():
        print("cannot load " + sys.argv[1])
        return 1
    show(tree.get_root_directory(), 0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
