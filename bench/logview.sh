#!/usr/bin/env bash
# The Log Data page on a site of 5,000,000 hits (LOGVIEW_ROWS to change): time to the first
# rows shown, to each order of the list, to a one-week date filter, scrolling, peak memory.
# The table is built once and kept in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUILL_BUILD_DIR:-build-bench}
rows=${LOGVIEW_ROWS:-5000000}
cmake --build "$dir" --target logview_bench >/dev/null
bin=$(find "$dir" -name logview_bench -type f -perm -u+x | head -n1)
data="$dir/bench-data/logview-$rows"
if [ ! -f "$data/log.dat" ] || [ ! -f "$data/.complete" ]; then
  echo "building a LOG of $rows hits in $data (once)..."
  rm -rf "$data"
  "$bin" make "$data" "$rows"
  touch "$data/.complete"
fi
echo "command: $bin run $data"
QT_QPA_PLATFORM=offscreen "$bin" run "$data"
