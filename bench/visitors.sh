#!/usr/bin/env bash
# Today's visitors (a benchmark, not a test): a million lines as servers log them today
# (quill_loggen --profile today: nine in ten visitors bare addresses, today's browsers and
# crawlers), imported with the country-by-address database and without it (the setting off
# gives the older rule), and, when BENCH_BEFORE names the quillorbit of a build without the
# visitor classification, with that build too, alternately (the rounds go through every
# order of the kinds), BENCH_ROUNDS times each.
# Prints the share of hits with a known country with the setting on and off, the robot
# share, the ten leading browsers and the import times.
#   BENCH_LINES   lines (default 1000000)
#   BENCH_ROUNDS  imports of each kind (default 2; 6 go through every order of three kinds);
#                 the medians are printed at the end
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUILL_BUILD_DIR:-build-bench}
quill=$build/bin/quillorbit
loggen=$build/bin/quill_loggen
lines=${BENCH_LINES:-1000000}
before=${BENCH_BEFORE:-}
rounds=${BENCH_ROUNDS:-2}
work=$(mktemp -d /tmp/quill-bench-visitors.XXXXXX)
trap 'rm -rf "$work"' EXIT
log=$work/today.log
"$loggen" --format combined --profile today --lines "$lines" --seed 7 -o "$log"
echo "file: $lines lines, $(($(stat -c %s "$log") / 1048576)) MB (Combined, --profile today)"

source bench/measure.sh
# import BIN WORKSPACE [SETTING=VALUE]: wall and cpu seconds into $wall and $cpu.
import() {
  local bin=$1 ws=$2
  rm -rf "$ws"
  "$bin" --workspace "$ws" sites add today --http www.site.example --ftp ftp.site.example \
    --user u >/dev/null 2>&1
  if [ $# -gt 2 ]; then "$bin" --workspace "$ws" settings set "${3%%=*}" "${3#*=}" >/dev/null; fi
  measure "$bin" --workspace "$ws" import --site today "$log"
}
query() { "$quill" --workspace "$1" query --site today --format csv "$2" 2>/dev/null; }
share() { query "$1" "$2" | tail -n 1; }

times=$work/times.txt
# One import of a kind: its times are printed and kept for the medians.
measure_kind() {
  case $1 in
    on) import "$quill" "$work/on"; what="import with countries by address" ;;
    off) import "$quill" "$work/off" CountryByAddress=0; what="import with the setting off" ;;
    before) import "$before" "$work/before"; what="import by $before" ;;
  esac
  echo "round $round: $what: $wall s (cpu $cpu s)"
  echo "$1 $wall $cpu" >>"$times"
}
kinds=(on off)
orders=("0 1" "1 0")
if [ -n "$before" ]; then
  kinds+=(before)
  orders=("0 1 2" "1 2 0" "2 0 1" "0 2 1" "2 1 0" "1 0 2")
fi
for round in $(seq "$rounds"); do
  # The rounds go through every order of the kinds: no kind always runs first or always
  # after the same other, whose writes may still slow the machine down.
  for k in ${orders[$(((round - 1) % ${#orders[@]}))]}; do measure_kind "${kinds[$k]}"; done
done
for kind in on off before; do
  grep -q "^$kind " "$times" || continue
  w=$(awk -v k="$kind" '$1 == k { print $2 }' "$times" | median)
  c=$(awk -v k="$kind" '$1 == k { print $3 }' "$times" | median)
  echo "median of $rounds, $kind: $w s (cpu $c s)"
done

known="SELECT printf('%.1f%%', 100.0 * SUM(COUNTRY_NAME <> '[Unknown]') / COUNT(*)) FROM LOG"
echo "hits with a known country, setting on:  $(share "$work/on" "$known")"
echo "hits with a known country, setting off: $(share "$work/off" "$known")"
[ -z "$before" ] || echo "hits with a known country, before:      $(share "$work/before" "$known")"
echo "robot share of the hits: $(share "$work/on" "SELECT printf('%.1f%%', 100.0 * SUM(IS_ROBOT) / COUNT(*)) FROM LOG")"
echo "the ten leading browsers (hits, share):"
query "$work/on" "SELECT BROWSER, COUNT(*) AS Hits, printf('%.1f%%', 100.0 * COUNT(*) / (SELECT COUNT(*) FROM LOG)) FROM LOG GROUP BY BROWSER ORDER BY Hits DESC LIMIT 10" |
  sed 's/^/  /'
