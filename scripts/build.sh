#!/usr/bin/env bash
# Configures and builds into build/ (or $QUILL_BUILD_DIR). Extra arguments go to cmake --build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUILL_BUILD_DIR:-build}
if [ ! -f "$dir/build.ninja" ]; then
  # A compiler cache, where there is one, makes a rebuild of unchanged sources cheap.
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" ${QUILL_CMAKE_ARGS:-} >/dev/null
fi
cmake --build "$dir" "$@"
