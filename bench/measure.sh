# Sourced by the benchmarks. measure CMD… runs a command under /usr/bin/time and sets $wall
# (seconds), $cpu (user + system seconds) and $rss (peak MB); its output goes to
# $work/out.txt and is shown when it fails. Needs $work. On a loaded machine the processor
# time is the steadier figure.
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1 || { cat "$work/out.txt" >&2; return 1; }
  read -r wall user sys rss_kb <"$work/time.txt"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  rss=$((rss_kb / 1024))
}
# median: the median of the numbers on standard input, one per line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
