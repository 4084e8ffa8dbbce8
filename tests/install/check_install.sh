#!/usr/bin/env bash
# Installs the built project into a temporary prefix, runs the installed tavctl from there, then
# builds and runs a consumer project against it with find_package, as a caller outside the
# repository would. Nothing tells the dynamic linker where the prefix is: the installed programs
# and libraries must find their own libraries.
# usage: check_install.sh BUILD_DIR CONSUMER_SOURCE_DIR [EXTRA_LINKER_FLAGS]
set -euo pipefail
build_dir=$1
consumer_dir=$2
linker_flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null

tavctl="$work/prefix/bin/tavctl"
help=$("$tavctl" --help)
grep -q '^usage: tavctl COMMAND' <<<"$help"
mkdir "$work/root"
init=$(cd "$work" && TAVOBJ_ROOT="$work/root" "$tavctl" init)  # the default store: DESKTOPS.TAV in the root
grep -q 'a valid store of 9 tables' <<<"$init"
test -f "$work/root/DESKTOPS.TAV"

cmake -S "$consumer_dir" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" >/dev/null
cmake --build "$work/build" >/dev/null
"$work/build/consumer"
