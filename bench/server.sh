#!/usr/bin/env bash
# Download benchmark (not a test). Run through scripts/bench.sh server, or directly with
# QUILL_BUILD_DIR pointing at a build that has quillorbit and quill_loggen.
#   BENCH_MB   size of the log on the server in MB (default 200)
# Serves a Combined log from pyftpdlib on loopback and prints: the wall time of the curl
# program fetching it and of `quillorbit ftp get` (binary, the site's mode), their throughput
# ratio; then `ftp get --import` against the download and the import run one after the other.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUILL_BUILD_DIR:-build-bench}
quill=$build/bin/quillorbit
loggen=$build/bin/quill_loggen
mb=${BENCH_MB:-200}
work=$(mktemp -d /tmp/quill-bench-server.XXXXXX)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
for tool in curl /usr/bin/python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/deps.sh bench installs it)" >&2; exit 1; }
done

wall_of() {
  /usr/bin/time -f "%e" -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1 || { cat "$work/out.txt" >&2; return 1; }
  cat "$work/time.txt"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

mkdir -p "$work/served/logs"
log=$work/served/logs/access.log
# About 200 bytes a line.
"$loggen" --format combined --lines $((mb * 1048576 / 200)) --seed 7 -o "$log"
size=$(stat -c %s "$log")
echo "file: $((size / 1048576)) MB on a pyftpdlib server on 127.0.0.1"

/usr/bin/python3 tests/server/ftp_server.py --root "$work/served" --user bench --password bench-pw \
  >"$work/port.txt" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port.txt" ] && break; sleep 0.1; done
port=$(awk '{print $2}' "$work/port.txt")

ws=$work/ws
echo bench-pw | "$quill" --workspace "$ws" sites add bench --http www.site.example \
  --ftp "127.0.0.1:$port" --user bench --transfer binary --password-stdin >/dev/null 2>&1

# Best of five for each downloader; the file is in the page cache after the first read.
# Two figures: the whole command (process start-up included: the curl program is one small
# library, quillorbit loads Qt) and the transfer alone (curl's speed_download against the
# rate `ftp get` prints).
best() { sort -n | head -1; }
curl_s=$(for _ in 1 2 3 4 5; do wall_of curl -s -u bench:bench-pw -o "$work/curl.log" "ftp://127.0.0.1:$port/logs/access.log"; done | best)
curl_rate=$(for _ in 1 2 3 4 5; do curl -s -u bench:bench-pw -o "$work/curl.log" -w '%{speed_download}\n' \
  "ftp://127.0.0.1:$port/logs/access.log" | awk '{ printf "%.1f\n", $1 / 1048576 }'; done | sort -n | tail -1)
quill_rate_file=$work/quill_rates.txt
: >"$quill_rate_file"
quill_s=$(for _ in 1 2 3 4 5; do
  wall_of "$quill" --workspace "$ws" ftp --site bench get logs/access.log
  sed -n 's/.*, \([0-9.]*\) MB\/s)$/\1/p' "$work/out.txt" >>"$quill_rate_file"
done | best)
quill_rate=$(sort -n "$quill_rate_file" | tail -1)
cmp -s "$log" "$ws/Logs/bench/access.log" || { echo "bench: the download differs from the served file" >&2; exit 1; }
mbps() { awk -v b="$size" -v s="$1" 'BEGIN { printf "%.0f", (s > 0 ? b / 1048576 / s : 0) }'; }
echo "curl:               ${curl_s} s  ($(mbps "$curl_s") MB/s)   transfer ${curl_rate} MB/s"
echo "quillorbit ftp get: ${quill_s} s  ($(mbps "$quill_s") MB/s)   transfer ${quill_rate} MB/s"
echo "whole command quillorbit / curl: $(ratio "$curl_s" "$quill_s")"
echo "transfer throughput quillorbit / curl: $(ratio "$quill_rate" "$curl_rate")  (target >= 0.80)"

# Download and Import of the file against the download and an import one after the other,
# each on a fresh site.
fresh() {
  "$quill" --workspace "$ws" sites delete bench --yes >/dev/null 2>&1 || true
  echo bench-pw | "$quill" --workspace "$ws" sites add bench --http www.site.example \
    --ftp "127.0.0.1:$port" --user bench --transfer binary --password-stdin >/dev/null 2>&1
}
fresh
get_s=$(wall_of "$quill" --workspace "$ws" ftp --site bench get logs/access.log)
import_s=$(wall_of "$quill" --workspace "$ws" import --site bench --no-resolve "$ws/Logs/bench/access.log")
fresh
both_s=$(wall_of "$quill" --workspace "$ws" ftp --site bench get logs/access.log --import)
echo "download ${get_s} s + import ${import_s} s = $(awk -v a="$get_s" -v b="$import_s" 'BEGIN { print a + b }') s"
echo "ftp get --import:   ${both_s} s"
