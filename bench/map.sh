#!/usr/bin/env bash
# The world map: full redraws of the shipped map at 1200 x 600 and polygon hit tests; the
# traffic map and the report's map images over a million hits.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUILL_BUILD_DIR:-build-bench}
cmake --build "$dir" --target map_bench mapdata >/dev/null
bin=$(find "$dir" -name map_bench -type f -perm -u+x | head -n1)
file="$dir/share/quillorbit/MapData/wrldcmpl.dat"
echo "command: $bin $file"
QT_QPA_PLATFORM=offscreen "$bin" "$file"

# The traffic map over 1,000,000 hits (MAP_ROWS to change); the table is built once.
rows=${MAP_ROWS:-1000000}
cmake --build "$dir" --target traffic_bench >/dev/null
tbin=$(find "$dir" -name traffic_bench -type f -perm -u+x | head -n1)
data="$dir/bench-data/traffic-$rows"
if [ ! -f "$data/.complete" ]; then
  echo "building a LOG of $rows hits in $data (once)..."
  rm -rf "$data"
  "$tbin" make "$data" "$rows" "$file"
  touch "$data/.complete"
fi
echo "command: $tbin run $data $file"
QT_QPA_PLATFORM=offscreen "$tbin" run "$data" "$file"
