#!/usr/bin/env bash
# The whole report (all 27 sections) over a site of 1,000,000 hits spread over 60 days
# (REPORT_ROWS, REPORT_DAYS to change): wall seconds in all and per section, peak memory.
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
