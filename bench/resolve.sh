#!/usr/bin/env bash
# The resolution pass against a local dnsmasq (all on 127.0.0.1):
#  1. 10,000 distinct addresses (about 30 hits each) that dnsmasq answers: addresses per second,
#     hit rewrite included;
#  2. 500 addresses sent to a UDP socket that never answers, DnsTimeout 2 s: total seconds;
# each with DnsConcurrency 64 and again with DnsConcurrency 1. RESOLVE_ADDRESSES,
# RESOLVE_HITS_PER_ADDRESS, RESOLVE_SILENT and RESOLVE_SILENT_SERIAL change the sizes (the
# serial time-out run takes RESOLVE_SILENT_SERIAL x 2 s, about 17 minutes for 500).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${QUILL_BUILD_DIR:-build-bench}
addresses=${RESOLVE_ADDRESSES:-10000}
per=${RESOLVE_HITS_PER_ADDRESS:-30}
silent=${RESOLVE_SILENT:-500}
silentSerial=${RESOLVE_SILENT_SERIAL:-$silent}
cmake --build "$dir" --target quillorbit >/dev/null
q=$(realpath "$dir")/bin/quillorbit
work=$(mktemp -d /tmp/quill-resolve-bench-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  /usr/bin/python3 -c 'import socket
s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# Address i (0-based) of a run: 10.<block>.<i/250>.<i%250+1>
addr_sql() { echo "'10.$1.' || ($2 / 250) || '.' || ($2 % 250 + 1)"; }

# dnsmasq answering PTR queries for every benchmark address.
/usr/bin/python3 - "$work/hosts" "$addresses" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "w") as f:
    for i in range(n):
        f.write(f"10.{1 + i // 62500}.{(i // 250) % 250}.{i % 250 + 1} host{i}.bench.de\n")
PY
dnsport=$(free_port)
user=(); [ "$(id -u)" = 0 ] && user=(--user=root)
/usr/sbin/dnsmasq --keep-in-foreground --conf-file=/dev/null --port="$dnsport" \
  --listen-address=127.0.0.1 --bind-interfaces --no-resolv --no-hosts \
  --addn-hosts="$work/hosts" --pid-file= --local=/in-addr.arpa/ --cache-size=0 \
  --log-facility="$work/dnsmasq.log" "${user[@]}" &
pids+=($!)
# A UDP socket that never answers.
silentport=$(free_port)
/usr/bin/python3 -c "import socket,time
s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(('127.0.0.1',$silentport)); time.sleep(100000)" &
pids+=($!)
sleep 0.5

ws="$work/ws"
"$q" --workspace "$ws" sites add Bench --http www.bench.example --ftp ftp.bench.example \
  --user bench --format common </dev/null >/dev/null
"$q" --workspace "$ws" settings set DnsTimeout 2 >/dev/null
"$q" --workspace "$ws" settings set UseDnsTimeout 1 >/dev/null
log="$ws/Data/Bench/log.dat"

# Fills the site with `count` addresses of `block` ($1 count, $2 hits each, $3 block) and empties
# the DNS cache.
fill() {
  sqlite3 "$log" >/dev/null <<SQL
DELETE FROM LOG;
WITH RECURSIVE a(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM a WHERE i + 1 < $1),
               h(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM h WHERE j + 1 < $2)
INSERT INTO LOG (USER_NAME, DOMAIN_COUNTRY, COUNTRY_NAME, FILE_NAME, FILE_TYPE, LOG_DATE,
                 LOG_TIME, RESULT_CODE, BYTES_TRANSFERRED, IS_IPADDRESS, REFERRER, PLATFORM)
SELECT '10.' || ($3 + i / 62500) || '.' || ((i / 250) % 250) || '.' || (i % 250 + 1), '??',
       '[Unknown]', '/page' || j || '.html', '.html', '2026-01-01',
       printf('%02d:%02d:%02d', j % 24, i % 60, j % 60), '200', 1000, 1, '-', 'Linux'
FROM h, a;  -- the hits of one address spread over the table, as in a real log
SQL
  sqlite3 "$ws/Data/dns.dat" "DELETE FROM DNS;" >/dev/null
}

now() { date +%s.%N; }
[ -x /usr/bin/time ] || { echo "bench: needs /usr/bin/time (package time)" >&2; exit 2; }

answered() {
  local conc=$1
  fill "$addresses" "$per" 1
  /usr/bin/time -f "%e %U %S" -o "$work/time" \
    "$q" --workspace "$ws" resolve --site Bench --concurrency "$conc" \
    --dns-servers "127.0.0.1:$dnsport" </dev/null >"$work/out" 2>"$work/err"
  local resolved
  resolved=$(sqlite3 "$ws/Data/dns.dat" "SELECT count(*) FROM DNS WHERE HOST_NAME <> 'Not Resolved'")
  # Wall time, and the process's own processor time (user + system) for a loaded machine.
  read -r wall user sys <"$work/time"
  awk -v n="$addresses" -v r="$resolved" -v s="$wall" -v user="$user" -v sys="$sys" \
      -v c="$conc" -v per="$per" \
    'BEGIN { cpu = user + sys; printf "answered, DnsConcurrency %4d: %d addresses (%d hits each, %d resolved) in %.2f s = %.0f addresses/s (processor time %.2f s = %.0f addresses/s)\n", c, n, per, r, s, n / s, cpu, n / cpu }'
}

unanswered() {
  local conc=$1 count=$2
  fill "$count" 1 200
  local t0 t1
  t0=$(now)
  "$q" --workspace "$ws" resolve --site Bench --concurrency "$conc" --timeout 2 \
    --dns-servers "127.0.0.1:$silentport" </dev/null >"$work/out" 2>"$work/err" || true
  t1=$(now)
  awk -v n="$count" -v a="$t0" -v b="$t1" -v c="$conc" \
    'BEGIN { s = b - a; t = 2 * int((n + c - 1) / c) * 2 + 2;
             printf "never answered, DnsConcurrency %4d, DnsTimeout 2 s: %d addresses in %.2f s (target <= %d s)\n", c, n, s, t }'
}

echo "dnsmasq on 127.0.0.1:$dnsport, silent UDP socket on 127.0.0.1:$silentport"
answered 64
unanswered 64 "$silent"
answered 1
unanswered 1 "$silentSerial"
