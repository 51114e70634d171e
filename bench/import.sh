#!/usr/bin/env bash
# Import benchmark (not a test). Run through scripts/bench.sh import, or directly with
# QUILL_BUILD_DIR pointing at a build that has quillorbit and quill_loggen.
#   BENCH_LINES   lines of the Combined log (default 1000000)
#   BENCH_BIG     hits of the large site for the daily-log case and the memory check
#                 (default 5000000; 0 skips both)
#   BENCH_DAILY   lines of the daily log (default 30000)
#   BENCH_BEFORE  the quillorbit of another build: every import below is measured with it
#                 too, right after ours, on workspaces of its own (before/after in one run)
#   BENCH_ROUNDS  rounds of the measurements (default 1); with more, the builds take turns
#                 at going first and the medians of each figure are printed at the end
# Prints lines per second and peak memory of our import, the wall times of goaccess and
# webalizer on the same file, and the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUILL_BUILD_DIR:-build-bench}
quill=$build/bin/quillorbit
loggen=$build/bin/quill_loggen
lines=${BENCH_LINES:-1000000}
big=${BENCH_BIG:-5000000}
daily=${BENCH_DAILY:-30000}
work=$(mktemp -d /tmp/quill-bench-import.XXXXXX)
trap 'rm -rf "$work"' EXIT
for tool in goaccess webalizer /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/deps.sh bench installs it)" >&2; exit 1; }
done

source bench/measure.sh
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%d", (s > 0 ? n / s : 0) }'; }
rounds=${BENCH_ROUNDS:-1}
figures=$work/figures.txt
# keep BUILD NAME VALUE: one figure of one round, for the medians.
keep() { echo "$1 $2 $3" >>"$figures"; }

log=$work/access.log
"$loggen" --format combined --lines "$lines" --seed 1 -o "$log"
echo "file: $lines lines, $(($(stat -c %s "$log") / 1048576)) MB (Combined)"
measure goaccess "$log" --log-format=COMBINED --no-global-config -o "$work/goaccess.html"
goaccess_s=$wall
goaccess_cpu=$cpu
echo "goaccess HTML report: ${goaccess_s} s (cpu ${cpu} s)"
mkdir -p "$work/webalizer"
measure webalizer -Q -F clf -o "$work/webalizer" "$log"
webalizer_s=$wall
echo "webalizer report:     ${webalizer_s} s (cpu ${cpu} s)"

# The measurements of one build: its first import, the same file again, and the large site.
run_build() {
  quill=$1
  echo "== $quill"
  ws=$work/ws
  rm -rf "$ws"
  "$quill" --workspace "$ws" sites add bench --http www.site.example --ftp ftp.site.example --user u >/dev/null 2>&1
  measure "$quill" --workspace "$ws" import --site bench "$log"
  first=$wall
  first_cpu=$cpu
  keep "$quill" "first-import-s" "$wall"; keep "$quill" "first-import-cpu-s" "$cpu"
  keep "$quill" "first-import-peak-MB" "$rss"
  echo "first import:  ${first} s (cpu ${cpu} s), $(rate "$lines" "$first") lines/s, peak ${rss} MB"
  grep -h "lines read" "$work/out.txt" | sed 's/^/  /'

  measure "$quill" --workspace "$ws" import --site bench "$log"
  again=$wall
  keep "$quill" "same-file-again-s" "$wall"; keep "$quill" "same-file-again-cpu-s" "$cpu"
  echo "same file again (all duplicates): ${again} s (cpu ${cpu} s), $(rate "$lines" "$again") lines/s, peak ${rss} MB"

  echo "ratio import/goaccess:  $(ratio "$first" "$goaccess_s")   (target <= 0.6)"
  echo "cpu ratio import/goaccess: $(ratio "$first_cpu" "$goaccess_cpu")   (target <= 1.0)"
  echo "ratio import/webalizer: $(ratio "$first" "$webalizer_s")"
  echo "ratio first/again:      $(ratio "$first" "$again")   (target >= 3.0)"

  if [ "$big" -gt 0 ]; then
    bigws=$work/bigws
    rm -rf "$bigws"
    "$quill" --workspace "$bigws" sites add big --http www.site.example --ftp ftp.site.example --user u >/dev/null 2>&1
    biglog=$work/big.log
    "$loggen" --format combined --lines "$big" --seed 2 --start 2024-01-01 --days 60 -o "$biglog"
    measure "$quill" --workspace "$bigws" import --site big "$biglog"
    echo "large import: $big lines in ${wall} s, $(rate "$big" "$wall") lines/s, peak ${rss} MB (target < 300 MB)"
    keep "$quill" "large-import-s" "$wall"; keep "$quill" "large-import-peak-MB" "$rss"
    rm -f "$biglog"
    dailylog=$work/daily.log
    "$loggen" --format combined --lines "$daily" --seed 3 --start 2024-03-01 --days 1 -o "$dailylog"
    measure "$quill" --workspace "$bigws" import --site big "$dailylog"
    echo "daily log: $daily lines into $big hits in ${wall} s (target < 1.0 s), peak ${rss} MB"
    keep "$quill" "daily-log-s" "$wall"
    grep -h "lines read" "$work/out.txt" | sed 's/^/  /'
    # The first daily log after a bulk import splits the index pages that the index builds
    # packed full; later days find room in them. The next day shows that steady state.
    "$loggen" --format combined --lines "$daily" --seed 4 --start 2024-03-02 --days 1 -o "$dailylog"
    measure "$quill" --workspace "$bigws" import --site big "$dailylog"
    echo "next day's log: $daily lines in ${wall} s, peak ${rss} MB"
    keep "$quill" "next-day-s" "$wall"
    rm -rf "$bigws"
  fi
}

builds=("$build/bin/quillorbit")
if [ -n "${BENCH_BEFORE:-}" ]; then builds+=("$BENCH_BEFORE"); fi
for round in $(seq "$rounds"); do
  [ "$rounds" -eq 1 ] || echo "-- round $round"
  # The builds take turns at going first: the one after a large import may meet the
  # machine still writing it out.
  if [ $((round % 2)) -eq 1 ]; then order=("${builds[@]}"); else order=($(printf '%s\n' "${builds[@]}" | tac)); fi
  for b in "${order[@]}"; do run_build "$b"; done
done
if [ "$rounds" -gt 1 ]; then
  echo "== medians of $rounds rounds"
  names=$(awk '{ print $2 }' "$figures" | awk '!seen[$0]++')
  for b in "${builds[@]}"; do
    echo "$b:"
    for name in $names; do
      printf '  %-22s %s\n' "$name" "$(awk -v b="$b" -v n="$name" '$1 == b && $2 == n { print $3 }' "$figures" | median)"
    done
  done
  if [ ${#builds[@]} -gt 1 ]; then
    # Each round measures both builds back to back: the ratio of a round is spared the
    # machine's slower and faster phases, which move the medians above.
    echo "medians of the ratios of a round, ours / ${builds[1]}:"
    for name in $names; do
      ratios=$(awk -v a="${builds[0]}" -v b="${builds[1]}" -v n="$name" '
        $2 != n { next }
        $1 == a { mine[++na] = $3 }
        $1 == b { theirs[++nb] = $3 }
        END { for (i = 1; i <= na && i <= nb; ++i) if (theirs[i] > 0) printf "%.4f\n", mine[i] / theirs[i] }' "$figures")
      [ -z "$ratios" ] || printf '  %-22s %.2f\n' "$name" "$(echo "$ratios" | median)"
    done
  fi
fi
