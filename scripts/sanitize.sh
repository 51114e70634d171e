#!/usr/bin/env bash
# AddressSanitizer + UndefinedBehaviorSanitizer: a build of its own (build-sanitize) that runs
# the tests of the import, queries, reports, FTP, mail and document names, with the tests that
# feed them hostile input (damaged and hostile logs, the fuzz corpus, hostile peers, escaping).
# Any report of either sanitizer fails the test it came from. Slow and CPU-heavy: not part of
# scripts/test.sh.
#   QUILL_SANITIZE_DIR   build folder (default build-sanitize)
#   QUILL_SANITIZE_JOBS  parallel compile and test jobs (default 2)
# Extra arguments go to ctest (e.g. -R Damaged).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUILL_SANITIZE_DIR:-build-sanitize}
jobs=${QUILL_SANITIZE_JOBS:-2}
# The test folders (tests/<folder>, ctest label <folder>) that are run; reports holds the mail
# (SMTP) and publishing tests, maint the document names.
folders=(import query reports server maint)
# The engine modules without the desktop program's windows (QUILL_ONLY leaves src/app out):
# the command line the tests run is the same program.
modules="import;server;resolve;query;logview;maint;map;charts;reports"

sanitize="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILL_WERROR=ON \
  -DQUILL_ONLY="$modules" "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"

targets=()
for f in "${folders[@]}"; do targets+=("tests_$f"); done
cmake --build "$dir" -j "$jobs" --target quillorbit quill_loggen "${targets[@]}"

# Leaks count too; a report stops the process with an error exit, so its test fails.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:exitcode=86:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=87${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
labels=$(IFS='|'; echo "^(${folders[*]})\$")
log="$dir/sanitize-ctest.log"
status=0
ctest --test-dir "$dir" -L "$labels" -j "$jobs" --output-on-failure "$@" 2>&1 | tee "$log" ||
  status=$?

echo
echo "== sanitizer summary"
grep -E "tests passed|tests failed" "$log" || true
findings=$(grep -cE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$log" || true)
echo "sanitizer findings in the output: $findings"
grep -E "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$log" | sort | uniq -c | head -40 ||
  true
exit "$status"
