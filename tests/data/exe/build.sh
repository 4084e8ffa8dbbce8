#!/bin/sh
# Builds the test executables from start.c, the .rc files and the icons of make_icons.py, with
# clang, llvm-rc and lld-link (no libraries, no download). The results are committed beside this
# script; run it again only to change them.
#
#   app32.exe   x86, subsystem 4.0, version (US English, 1252), group icons 1 (app.ico) and 2 (doc.ico)
#   app64.exe   x86-64, subsystem 6.0, version (German, Unicode) with a non-ASCII description, icon doc.ico
#   intl.exe    x86-64, subsystem 6.0, version resources in Arabic, German, US English and French
#   arm64.exe   ARM64, subsystem 6.2, version resources in Arabic and language neutral (0x0800)
#   tool310.exe x86, subsystem 3.10, no resources
#   tool351.exe x86, subsystem 3.51, version whose product name is empty
#   named.dll   x86 DLL, icons ZAPP (mono.ico) and 5 (app.ico), strings not under the listed translation
#   win16.exe   16-bit program built byte by byte (make_ne.py): version in the 16-bit form, group icon 1
set -eu
cd "$(dirname "$0")"
python3 make_icons.py
python3 make_ne.py
clang --target=i686-pc-windows-msvc -ffreestanding -fno-builtin -O1 -c start.c -o start32.obj
clang --target=x86_64-pc-windows-msvc -ffreestanding -fno-builtin -O1 -c start.c -o start64.obj
clang --target=aarch64-pc-windows-msvc -ffreestanding -fno-builtin -O1 -c start.c -o startarm64.obj
for rc in app32 app64 tool351 named intl arm64; do llvm-rc /C 65001 /FO $rc.res $rc.rc; done
link() { lld-link /nodefaultlib /Brepro "$@"; }
link /machine:x86 /entry:start /subsystem:windows,4.0 /out:app32.exe start32.obj app32.res
link /machine:x64 /entry:start /subsystem:windows,6.0 /out:app64.exe start64.obj app64.res
link /machine:x64 /entry:start /subsystem:windows,6.0 /out:intl.exe start64.obj intl.res
link /machine:arm64 /entry:start /subsystem:windows,6.2 /out:arm64.exe startarm64.obj arm64.res
link /machine:x86 /entry:start /subsystem:windows,3.10 /out:tool310.exe start32.obj
link /machine:x86 /entry:start /subsystem:console,3.51 /out:tool351.exe start32.obj tool351.res
link /machine:x86 /dll /noentry /out:named.dll start32.obj named.res
rm -f start32.obj start64.obj startarm64.obj ./*.res named.lib
