#!/usr/bin/env bash
# Configures and builds into build/ (or $QUILL_BUILD_DIR). Extra arguments go to cmake --build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUILL_BUILD_DIR:-build}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QUILL_CMAKE_ARGS:-} >/dev/null
fi
cmake --build "$dir" "$@"
