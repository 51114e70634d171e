#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs Quillorbit on a demo workspace.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
bin=${QUILL_BUILD_DIR:-build}/bin/quillorbit
demo=${QUILL_DEMO_DIR:-$PWD/demo}
mkdir -p "$demo"
"$bin" --workspace "$demo" verify --yes
"$bin" --workspace "$demo" sites list
