#!/usr/bin/env bash
# Installs what is missing, builds once, and runs every test in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Warnings in the project's own code fail this build (a configured build dir keeps its setting).
QUILL_CMAKE_ARGS="-DQUILL_WERROR=ON ${QUILL_CMAKE_ARGS:-}" bash scripts/build.sh
dir=${QUILL_BUILD_DIR:-build}
cd "$dir"
ctest --output-on-failure -j "${QUILL_TEST_JOBS:-3}" "$@"
