#!/usr/bin/env bash
# Installs what is missing, builds once, and runs every test in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
dir=${QUILL_BUILD_DIR:-build}
cd "$dir"
ctest --output-on-failure -j "${QUILL_TEST_JOBS:-3}" "$@"
