#!/usr/bin/env bash
# The cost curve (a benchmark, not a test): sites of 1, 5 and 20 million hits (SCALE_SIZES),
# generated Combined logs over 60 days, and at each size
#   - the first import (lines per second, peak memory),
#   - the nightly import: one day's log of 30,000 lines (SCALE_DAILY), then the next day's,
#   - the full report with its images,
#   - the log grid's first rows and its slowest re-order (bench/logview),
#   - a heavy query-book statement ("Hits by Country" over the whole 60 days),
#   - the peak memory of all of these and the site's size on disk.
# Writes bench/results/scale.md (the table), scale.csv and scale.png (the plot, gnuplot).
# Needs about 9 GB of free disk at 20 million hits; SCALE_WORK picks the folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUILL_BUILD_DIR:-build-bench}
sizes=${SCALE_SIZES:-"1000000 5000000 20000000"}
daily=${SCALE_DAILY:-30000}
results=bench/results
quill=$build/bin/quillorbit
loggen=$build/bin/quill_loggen
cmake --build "$build" --target quillorbit quill_loggen logview_bench >/dev/null
logview=$(find "$build" -name logview_bench -type f -perm -u+x | head -n1)
for tool in gnuplot /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/deps.sh bench installs it)" >&2; exit 1; }
done
work=$(mktemp -d "${SCALE_WORK:-/tmp}/quill-bench-scale.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$results"

source bench/measure.sh
max() { echo $(($1 > $2 ? $1 : $2)); }

csv=$results/scale.csv
echo "hits,import_s,import_lines_per_s,import_peak_mb,nightly_s,next_night_s,report_s,grid_first_ms,grid_reorder_max_ms,query_s,peak_mb,disk_mb" >"$csv"
{
  echo "# Cost curve: $(date -u +%Y-%m-%d), $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo), commit $(git rev-parse --short HEAD)"
  echo
  echo "Command: \`scripts/bench.sh scale\` (sizes: $sizes; nightly log $daily lines)."
  echo
  echo "| hits | first import | lines/s | nightly import | next night | full report | grid first rows | slowest re-order | heavy query | peak memory | size on disk |"
  echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
} >"$results/scale.md"

for n in $sizes; do
  echo "== $n hits"
  ws=$work/ws-$n
  "$quill" --workspace "$ws" sites add Scale --http www.site.example --ftp ftp.site.example --user u >/dev/null 2>&1
  log=$work/access.log
  "$loggen" --format combined --lines "$n" --seed 2 --start 2024-01-01 --days 60 -o "$log"
  measure "$quill" --workspace "$ws" import --site Scale "$log"
  import_s=$wall import_rss=$rss peak=$rss
  rate=$(awk -v n="$n" -v s="$wall" 'BEGIN { printf "%d", (s > 0 ? n / s : 0) }')
  echo "first import: $wall s (cpu $cpu s), $rate lines/s, peak $rss MB"
  rm -f "$log"

  "$loggen" --format combined --lines "$daily" --seed 3 --start 2024-03-01 --days 1 -o "$log"
  measure "$quill" --workspace "$ws" import --site Scale "$log"
  nightly=$wall peak=$(max "$peak" "$rss")
  echo "nightly import: $daily lines in $wall s (cpu $cpu s), peak $rss MB"
  "$loggen" --format combined --lines "$daily" --seed 4 --start 2024-03-02 --days 1 -o "$log"
  measure "$quill" --workspace "$ws" import --site Scale "$log"
  next=$wall peak=$(max "$peak" "$rss")
  echo "next night: $daily lines in $wall s (cpu $cpu s), peak $rss MB"
  rm -f "$log"

  measure "$quill" --workspace "$ws" report --site Scale --sections all
  report=$wall peak=$(max "$peak" "$rss")
  echo "full report with images: $wall s (cpu $cpu s), peak $rss MB"

  measure env QT_QPA_PLATFORM=offscreen "$logview" run "$ws/Data/Scale"
  peak=$(max "$peak" "$rss")
  first=$(awk '/^first rows shown:/ { print $4 }' "$work/out.txt")
  reorder=$(awk '/^order / { for (i = 1; i <= NF; ++i) if ($(i + 1) == "ms") { if ($i > m) m = $i } } END { print m + 0 }' "$work/out.txt")
  echo "log grid: first rows $first ms, slowest re-order $reorder ms"

  measure "$quill" --workspace "$ws" query --site Scale --book "Hits by Country" \
    --range 2024-01-01..2024-03-02 --format csv --out "$work/query.csv"
  query=$wall peak=$(max "$peak" "$rss")
  echo "heavy query (Hits by Country, 62 days): $wall s, peak $rss MB"

  disk=$(du -sm "$ws/Data/Scale" | cut -f1)
  echo "size on disk: $disk MB; peak memory $peak MB"
  echo "$n,$import_s,$rate,$import_rss,$nightly,$next,$report,$first,$reorder,$query,$peak,$disk" >>"$csv"
  printf '| %s | %s s | %s | %s s | %s s | %s s | %s ms | %s ms | %s s | %s MB | %s MB |\n' \
    "$(printf "%'d" "$n")" "$import_s" "$(printf "%'d" "$rate")" "$nightly" "$next" "$report" \
    "$first" "$reorder" "$query" "$peak" "$disk" >>"$results/scale.md"
  rm -rf "$ws"
done

gnuplot <<EOF
set terminal pngcairo size 1100,650 font ",11"
set output "$results/scale.png"
set datafile separator ","
set key top left
set logscale xy
set xlabel "hits in the site (millions)"
set ylabel "seconds"
set format y "%g"
set xtics ("0.1" 0.1, "0.3" 0.3, "1" 1, "2" 2, "5" 5, "10" 10, "20" 20)
set offsets graph 0.05, graph 0.05, 0, 0
set grid
set title "Quillorbit cost curve (one SQLite file per site)"
plot "$csv" every ::1 using (\$1/1e6):2 with linespoints lw 2 title "first import", \
     "" every ::1 using (\$1/1e6):5 with linespoints lw 2 title "nightly import (30,000 lines)", \
     "" every ::1 using (\$1/1e6):6 with linespoints lw 2 title "next night", \
     "" every ::1 using (\$1/1e6):7 with linespoints lw 2 title "full report with images", \
     "" every ::1 using (\$1/1e6):(\$8/1000) with linespoints lw 2 title "log grid first rows", \
     "" every ::1 using (\$1/1e6):(\$9/1000) with linespoints lw 2 title "log grid slowest re-order", \
     "" every ::1 using (\$1/1e6):10 with linespoints lw 2 title "heavy query"
EOF
echo "wrote $results/scale.md, $results/scale.csv and $results/scale.png"
