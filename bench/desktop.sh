#!/usr/bin/env bash
# The desktop program's window under load. On the Queries page, over a LOG of 1,000,000 hits
# (DESKTOP_ROWS to change): a join whose first row needs all of LOG, and every hit sorted
# without an index (a million rows streamed into the grid); for each, the longest time the
# user-interface thread did not serve its event loop, and a click on a heading. The Raw Log
# page on a 1 GB log (DESKTOP_LOG_MB to change): time to the first lines, the line count,
# private memory. Then Save Grid of 1,000,000 hits sorted by Time against table order (the
# log view benchmark's figure, LOGVIEW_SAVE_ROWS to change). The workspace, the log and the
# table are built once and kept in the build folder. On a machine shared with other work a
# stall can be the scheduler's: "thread CPU" is what the program itself spent in it.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUILL_BUILD_DIR:-build-bench}
rows=${DESKTOP_ROWS:-1000000}
mb=${DESKTOP_LOG_MB:-1024}
cmake --build "$dir" --target desktop_bench >/dev/null
bin=$(find "$dir" -name desktop_bench -type f -perm -u+x | head -n1)
data="$dir/bench-data/desktop"
mkdir -p "$data"
log="$data/access-${mb}mb.log"
if [ ! -f "$log" ]; then
  echo "writing a ${mb} MB log in $log (once)..."
  /usr/bin/python3 - "$log" "$mb" <<'PY'
import sys
target = int(sys.argv[2]) * 1024 * 1024
line = ('198.51.100.%d - - [02/Mar/2026:%02d:%02d:%02d +0000] "GET /catalogue/item%07d.html '
        'HTTP/1.1" 200 %d "http://www.example.org/search?q=item" "Mozilla/5.0 (X11; Linux)"\n')
with open(sys.argv[1] + ".part", "w") as out:
    written, i = 0, 0
    while written < target:
        chunk = "".join(line % (j % 250, j // 3600 % 24, j // 60 % 60, j % 60, j, 1000 + j % 9000)
                        for j in range(i, i + 10000))
        out.write(chunk)
        written += len(chunk)
        i += 10000
PY
  mv "$log.part" "$log"
fi
echo "command: $bin query $data/workspace $rows"
QT_QPA_PLATFORM=offscreen "$bin" query "$data/workspace" "$rows"
echo "command: $bin rawlog $log"
QT_QPA_PLATFORM=offscreen "$bin" rawlog "$log"

# Save Grid: the log view benchmark's table of $LOGVIEW_SAVE_ROWS hits.
saveRows=${LOGVIEW_SAVE_ROWS:-1000000}
cmake --build "$dir" --target logview_bench >/dev/null
lvbin=$(find "$dir" -name logview_bench -type f -perm -u+x | head -n1)
saveData="$dir/bench-data/logview-$saveRows"
if [ ! -f "$saveData/.complete" ]; then
  echo "building a LOG of $saveRows hits in $saveData (once)..."
  rm -rf "$saveData"
  "$lvbin" make "$saveData" "$saveRows"
  touch "$saveData/.complete"
fi
echo "command: $lvbin savegrid $saveData"
"$lvbin" savegrid "$saveData"
