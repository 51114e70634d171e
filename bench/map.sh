#!/usr/bin/env bash
# The world map: full redraws of the shipped map at 1200 x 600 and polygon hit tests.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUILL_BUILD_DIR:-build-bench}
cmake --build "$dir" --target map_bench mapdata >/dev/null
bin=$(find "$dir" -name map_bench -type f -perm -u+x | head -n1)
file="$dir/share/quillorbit/MapData/wrldcmpl.dat"
echo "command: $bin $file"
QT_QPA_PLATFORM=offscreen "$bin" "$file"
