#!/usr/bin/env bash
# Fuzzes the log line parsers with libFuzzer (clang): scripts/fuzz.sh [SECONDS] [NAME…]
# Each target runs for SECONDS (default 60) starting from the committed corpus in
# fuzz/corpus/NAME; new inputs go to build-fuzz/corpus/NAME, crashes to build-fuzz/artifacts/.
# Names: the formats' command-line names in src/store/log_formats.h (all when none is given).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  mapfile -t names < <(sed -n 's/.*{LogFormat::\([A-Za-z0-9]*\), "\([a-z0-9]*\)".*/\1 \2/p' \
    src/store/log_formats.h | awk '$1 != "Prompt" {print $2}')
fi
dir=${QUILL_FUZZ_BUILD_DIR:-build-fuzz}
bash scripts/deps.sh fuzz
if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILL_BUILD_FUZZ=ON -DQUILL_BUILD_TESTS=OFF >/dev/null
fi
targets=()
for n in "${names[@]}"; do targets+=("fuzz_${n}_line"); done
cmake --build "$dir" --target "${targets[@]}" -- -j2
mkdir -p "$dir/artifacts"
status=0
for n in "${names[@]}"; do
  mkdir -p "$dir/corpus/$n"
  echo "== fuzz_${n}_line for ${seconds}s"
  "$dir/fuzz/fuzz_${n}_line" -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$dir/artifacts/${n}-" "$dir/corpus/$n" "fuzz/corpus/$n" || status=1
done
exit $status
