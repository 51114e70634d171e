#!/usr/bin/env bash
# The Log Data page on a site of 5,000,000 hits (LOGVIEW_ROWS to change): time to the first
# rows shown, to each order of the list, to a one-week date filter, scrolling, the longest
# stall of the window while grouping by Time and by Referrer (target: under 50 ms), peak
# memory. Then Save Grid of 1,000,000 hits (LOGVIEW_SAVE_ROWS) sorted by Time against table
# order (target: within 1.5x). The tables are built once and kept in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUILL_BUILD_DIR:-build-bench}
rows=${LOGVIEW_ROWS:-5000000}
saveRows=${LOGVIEW_SAVE_ROWS:-1000000}
cmake --build "$dir" --target logview_bench >/dev/null
bin=$(find "$dir" -name logview_bench -type f -perm -u+x | head -n1)
table() {
  local data="$dir/bench-data/logview-$1"
  if [ ! -f "$data/log.dat" ] || [ ! -f "$data/.complete" ]; then
    echo "building a LOG of $1 hits in $data (once)..." >&2
    rm -rf "$data"
    "$bin" make "$data" "$1" >&2
    touch "$data/.complete"
  fi
  echo "$data"
}
data=$(table "$rows")
echo "command: $bin run $data"
QT_QPA_PLATFORM=offscreen "$bin" run "$data"
saveData=$(table "$saveRows")
echo "command: $bin savegrid $saveData"
"$bin" savegrid "$saveData"
