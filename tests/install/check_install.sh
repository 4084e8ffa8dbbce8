#!/usr/bin/env bash
# Installs the built library into a temporary prefix, then builds and runs a consumer project
# against it with find_package, as a caller outside the repository would.
# usage: check_install.sh BUILD_DIR CONSUMER_SOURCE_DIR [EXTRA_LINKER_FLAGS]
set -euo pipefail
build_dir=$1
consumer_dir=$2
linker_flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
cmake -S "$consumer_dir" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" >/dev/null
cmake --build "$work/build" >/dev/null
LD_LIBRARY_PATH="$work/prefix/lib:$work/prefix/lib64" "$work/build/consumer"
