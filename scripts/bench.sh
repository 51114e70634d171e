#!/usr/bin/env bash
# Benchmarks (not tests): scripts/bench.sh NAME … runs bench/NAME.sh; no name runs them all
# but the cost curve (scale: sites up to 20 million hits, about half an hour), which runs
# only when named.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh bench
QUILL_CMAKE_ARGS="-DQUILL_BUILD_BENCH=ON" QUILL_BUILD_DIR=build-bench bash scripts/build.sh
export QUILL_BUILD_DIR=build-bench
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in bench/*.sh; do
    n=$(basename "$f" .sh)
    [ "$n" = scale ] || [ "$n" = bench_site ] || [ "$n" = measure ] || names+=("$n")
  done
fi
for n in "${names[@]}"; do
  [ -f "bench/$n.sh" ] || { echo "bench: no benchmark named $n" >&2; exit 2; }
  echo "== $n"
  bash "bench/$n.sh"
done
