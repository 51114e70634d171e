#!/usr/bin/env bash
# Pictures for review: runs quillorbit-screenshots (the desktop program driven by its picture
# script, src/app/screenshots/) under Xvfb on a demo workspace, which writes a PNG of every
# page and dialog into <build>/screenshots/ (build/ or $QUILL_BUILD_DIR), and the modern
# report page as headless Chromium shows it.
# Run after scripts/test.sh (it builds the program when it is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUILL_BUILD_DIR:-build}
bin=$dir/bin/quillorbit
shots=$dir/bin/quillorbit-screenshots
[ -x "$bin" ] && [ -x "$shots" ] || bash scripts/build.sh --target quillorbit quillorbit-screenshots
bash scripts/deps.sh screenshots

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
# A site whose server is a pyftpdlib server on loopback, for the Web Server page.
mkdir -p "$demo/ftp/logs/2026" "$demo/ftp/stats"
for d in 01 02 03; do
  printf '192.0.2.1 - - [%s/Mar/2026:10:00:00 +0000] "GET / HTTP/1.1" 200 512 "-" "-"\n' $d \
    > "$demo/ftp/logs/access-2026-03-$d.log"
done
/usr/bin/python3 tests/server/ftp_server.py --root "$demo/ftp" --user webmaster \
  --password demo-password > "$demo/ftp.port" &
ftp_pid=$!
trap 'kill $ftp_pid 2>/dev/null; rm -rf "$demo"' EXIT
for _ in $(seq 50); do [ -s "$demo/ftp.port" ] && break; sleep 0.1; done
echo demo-password | "$bin" --workspace "$demo" sites add ftp-demo --http www.example.com \
  --ftp "127.0.0.1:$(awk '{print $2}' "$demo/ftp.port")" --user webmaster --password-stdin >/dev/null
"$bin" --workspace "$demo" sites select example.org >/dev/null
# A few hundred hits over sixty days so the Log Data page has rows to show and the charts by
# hour have a series a day (more than the twelve a legend names).
/usr/bin/python3 - "$demo/sample.log" <<'PY'
import datetime, random, sys
random.seed(4)
# Visitors logged as bare addresses only, as servers write them by default today, from
# networks of many countries: the country-by-address database names them.
nets = ["8.8.4.%d", "81.2.69.%d", "5.9.12.%d", "133.242.7.%d", "200.160.2.%d", "196.25.1.%d",
        "62.210.16.%d", "213.180.204.%d", "1.0.16.%d", "41.203.64.%d", "186.19.1.%d",
        "2a02:2e0:3fe:1001::%x"]
hosts = [n % random.randint(1, 250) for n in nets for _ in range(4)]
pages = ["/index.html", "/products.html", "/images/logo.gif", "/css/site.css", "/about.html",
         "/contact.html", "/download/tool.zip", "/missing.html"]
with open(sys.argv[1], "w") as out:
    for i in range(600):
        page = random.choice(pages)
        code = 404 if page == "/missing.html" else random.choice([200, 200, 200, 304])
        day = datetime.date(2026, 3, 1) + datetime.timedelta(days=i // 10)
        out.write('%s - - [%s:%02d:%02d:%02d +0000] "GET %s HTTP/1.1" %d %d "-" '
                  '"Mozilla/5.0 (Windows NT 10.0)"\n' % (random.choice(hosts),
                  day.strftime('%d/%b/%Y'), (i * 7) % 24, i % 60, (i * 13) % 60, page, code,
                  random.randint(200, 90000000)))
PY
"$bin" --workspace "$demo" import --site example.org --format common "$demo/sample.log" >/dev/null

# The modern report page of the sample site in headless Chromium: a wide screen and a phone,
# light and dark.
modern=$("$bin" --workspace "$demo" report --site example.org --theme modern \
  --out "$demo/modern-report" 2>/dev/null | tail -n 1)
for view in 1440x900 390x844; do
  for scheme in light dark; do
    /usr/bin/python3 tests/reports/page_check.py shot "$modern" \
      "$out/report-modern-$view-$scheme.png" --width "${view%x*}" --height "${view#*x}" \
      $([ "$scheme" = dark ] && echo --dark)
  done
done

# A large log for the Raw Log page (about 150 MB).
/usr/bin/python3 - "$demo/large.log" <<'PY'
import sys
line = ('203.0.113.%d - - [02/Mar/2026:%02d:%02d:%02d +0000] "GET /catalogue/item%06d.html '
        'HTTP/1.1" 200 %d "http://www.example.org/search?q=item" "Mozilla/5.0 (X11; Linux)"\n')
with open(sys.argv[1], "w") as out:
    for i in range(800000):
        out.write(line % (i % 250, i // 36000 % 24, i // 600 % 60, i % 60, i, 1000 + i % 9000))
PY

# Under a window manager, so that the pictures of the screen show the windows' frames and
# captions (the progress window's caption is what it says).
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    sleep 1
    rc=0
    "$0" --workspace "$1" --out "$2" --large-log "$1/large.log" || rc=$?
    kill $wm
    exit $rc' "$shots" "$demo" "$out"
count=$(find "$out" -name '*.png' | wc -l)
echo "screenshots: $count pictures in $out"
[ "$count" -gt 0 ]
