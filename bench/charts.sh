#!/usr/bin/env bash
# Every chart type over a site of 1,000,000 hits spread over 60 days (REPORT_ROWS,
# REPORT_DAYS to change), statement to image file, one process each: wall seconds per type.
# Then the whole report with all its images, with seconds per section. Uses the report
# benchmark's workspace.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUILL_BUILD_DIR:-build-bench}
rows=${REPORT_ROWS:-1000000}
days=${REPORT_DAYS:-60}
source bench/bench_site.sh
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "command: $q --workspace $ws chart --site Bench --type N [--multi] --out $out/chartN.png"
for type in 0 1 2 3 4 5 6 7 8 9 10 11 12; do
  for multi in "" --multi; do
    if [ -n "$multi" ] && [[ ! " 1 4 7 " =~ " $type " ]]; then continue; fi
    /usr/bin/time -f "type $type${multi:+ multi}: wall %e s, cpu %U s user + %S s system, peak memory %M KB" \
      "$q" --workspace "$ws" chart --site Bench --type "$type" $multi \
      --out "$out/chart$type.png" 2>&1 >/dev/null | grep -v '^\[' | tail -n 1
  done
done
# The whole report, which draws its thirteen chart images now.
bash bench/report.sh
