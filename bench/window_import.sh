#!/usr/bin/env bash
# The window's Import Only against the command line's import of the same log, in one run:
# each into a fresh workspace with one site, one after the other. The window's import is
# to take at most 1.2 times the command line's (wall time; processor time beside it).
#   BENCH_LINES   lines of the Combined log (default 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUILL_BUILD_DIR:-build-bench}
quill=$build/bin/quillorbit
loggen=$build/bin/quill_loggen
lines=${BENCH_LINES:-1000000}
cmake --build "$build" --target desktop_bench quillorbit quill_loggen >/dev/null
bench=$(find "$build" -name desktop_bench -type f -perm -u+x | head -n1)
work=$(mktemp -d /tmp/quill-bench-window-import.XXXXXX)
trap 'rm -rf "$work"' EXIT
source bench/measure.sh

log=$work/access.log
"$loggen" --format combined --lines "$lines" --seed 1 -o "$log"
echo "file: $lines lines, $(($(stat -c %s "$log") / 1048576)) MB (Combined)"
for side in cli window; do
  "$quill" --workspace "$work/$side" sites add bench --http www.site.example \
    --ftp ftp.site.example --user u >/dev/null 2>&1
done

measure "$quill" --workspace "$work/cli" import --site bench "$log"
cliWall=$wall
echo "command: $quill --workspace WS import --site bench $log"
echo "command line import             $cliWall s wall, $cpu s processor"

echo "command: QT_QPA_PLATFORM=offscreen $bench import WS $log"
QT_QPA_PLATFORM=offscreen "$bench" import "$work/window" "$log" 2>/dev/null | tee "$work/window.out"
winWall=$(awk '/^window import/ { print $3 }' "$work/window.out")
awk -v w="$winWall" -v c="$cliWall" 'BEGIN {
  r = (c > 0 ? w / c : 0);
  printf "window / command line            %.2f (target at most 1.20: %s)\n", r, (r <= 1.2 ? "met" : "missed") }'
