#!/usr/bin/env bash
# The main job: installs what is missing, builds, creates a demo workspace with a demo site,
# generates sample logs of every format, imports them (offline: no DNS look-ups), builds the
# HTML traffic report for the whole period in both themes and prints where they are. With a
# display it then opens the desktop program on the demo workspace.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
build=${QUILL_BUILD_DIR:-build}
bin=$build/bin/quillorbit
loggen=$build/bin/quill_loggen
demo=${QUILL_DEMO_DIR:-$PWD/demo}
lines=${QUILL_DEMO_LINES:-20000}

rm -rf "$demo"
mkdir -p "$demo/incoming"
q() { "$bin" --workspace "$demo" "$@"; }

q sites add demo --http www.demo.example --ftp ftp.demo.example --user webmaster \
  --format common --transfer binary </dev/null

seed=1
for format in combined w3c windows iis; do
  "$loggen" --format "$format" --lines "$lines" --seed "$seed" --days 42 \
    -o "$demo/incoming/$format.log"
  seed=$((seed + 1))
done
q import --site demo --format common "$demo/incoming/combined.log"
q import --site demo --format w3c "$demo/incoming/w3c.log"
q import --site demo --format windows "$demo/incoming/windows.log"
q import --site demo --format iis "$demo/incoming/iis.log"

# Both report themes: the classic frameset in the site's report folder, the modern page in
# a folder of its own beside it.
classic=$(q report --site demo --theme classic | tail -n 1)
modern=$(q report --site demo --theme modern --out "$demo/modern-report" | tail -n 1)
echo
echo "Classic report: $classic"
echo "Modern report:  $modern"
echo "Open them with: xdg-open '$classic'; xdg-open '$modern'"

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  echo "Opening the desktop program on $demo"
  exec "$bin" --workspace "$demo"
fi
