#!/usr/bin/env bash
# The whole report (every section) over a site of 1,000,000 hits spread over 60 days
# (REPORT_ROWS, REPORT_DAYS to change): wall seconds in all and per section, peak memory;
# then the modern page of the same site: its time beside the classic report's and its size.
# The workspace is built once and kept in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUILL_BUILD_DIR:-build-bench}
rows=${REPORT_ROWS:-1000000}
days=${REPORT_DAYS:-60}
source bench/bench_site.sh
echo "command: $q --workspace $ws report --site Bench --sections all --timings"
/usr/bin/time -f "wall %e s, cpu %U s user + %S s system, peak memory %M KB" \
  "$q" --workspace "$ws" report --site Bench --sections all --timings 2>&1 >/dev/null |
  grep -v '^\[' || true
echo "command: $q --workspace $ws report --site Bench --sections all --theme modern --out DIR"
out=$(mktemp -d /tmp/quill-bench-modern.XXXXXX)
trap 'rm -rf "$out"' EXIT
/usr/bin/time -f "wall %e s, cpu %U s user + %S s system, peak memory %M KB" \
  "$q" --workspace "$ws" report --site Bench --sections all --theme modern --out "$out/modern" \
  2>&1 >/dev/null | grep -v '^\[' || true
echo "modern page: $(du -k "$out/modern/index.html" | cut -f1) KB (target < 1.5 MB)"
