#!/usr/bin/env bash
# Pictures for review: starts the desktop program under Xvfb on a demo workspace and writes a
# PNG of every page and dialog into <build>/screenshots/ (build/ or $QUILL_BUILD_DIR).
# Run after scripts/test.sh (it builds the program when it is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUILL_BUILD_DIR:-build}
bin=$dir/bin/quillorbit
[ -x "$bin" ] || bash scripts/build.sh --target quillorbit
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is missing (scripts/deps.sh installs it)" >&2; exit 1; }

out=$PWD/$dir/screenshots
rm -rf "$out"
mkdir -p "$out"
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT

# Two demo sites; the secrets go to the workspace's private file (no keyring under Xvfb).
echo demo-password | "$bin" --workspace "$demo" sites add example.org --http www.example.org \
  --ftp ftp.example.org --user webmaster --password-stdin >/dev/null
echo demo-password | "$bin" --workspace "$demo" sites add intranet --http intranet.example.net \
  --ftp ftp.example.net --user logs --password-stdin >/dev/null
"$bin" --workspace "$demo" sites select example.org >/dev/null

QUILLORBIT_SCREENSHOTS=$out QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x900x24" "$bin" --workspace "$demo"
count=$(find "$out" -name '*.png' | wc -l)
echo "screenshots: $count pictures in $out"
[ "$count" -gt 0 ]
