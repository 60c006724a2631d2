#!/usr/bin/env bash
# The preview server next to nginx and Python's http.server, all three serving the same folder
# on loopback in the same run, measured with wrk: requests per second and the 99th percentile
# latency for a small and a large file of the site.
#
#   bench/preview_server_bench.sh [BUILD_DIR] [SITE_DIR]    (defaults: build, a generated site)
#
# Without SITE_DIR a site folder is made with a small start page (index.html, 4 KiB) and a large
# data bundle (data/data_bundle.js, 2 MiB); with it, SMALL and LARGE name the two files
# (defaults index.html and data/data_bundle.js). CONNECTIONS (64), THREADS (8) and DURATION (10s)
# set wrk's load. BASELINE_SERVE names a second preview_serve program (another build, to
# compare before and after) that runs in the same round as "preview-base". SLOW (1000) idle
# clients that send a byte of an endless header every second are held open against each
# server during a last round on the small file (SLOW=0 skips it). Everything runs on
# 127.0.0.1 and stops at the end.
set -euo pipefail

build_dir=${1:-build}
serve_bin="$build_dir/bench/preview_serve"
[[ -x "$serve_bin" ]] || { echo "missing $serve_bin (build the target preview_serve)" >&2; exit 1; }
for tool in wrk nginx python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
connections=${CONNECTIONS:-64}
threads=${THREADS:-8}
duration=${DURATION:-10s}
small=${SMALL:-index.html}
large=${LARGE:-data/data_bundle.js}

work=$(mktemp -d "${TMPDIR:-/tmp}/stimmwaage-preview-bench.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

if [[ -n "${2:-}" ]]; then
  site=$(cd "$2" && pwd)
else
  site="$work/site"
  mkdir -p "$site/data"
  python3 - "$site" <<'PY'
import json, random, sys
site = sys.argv[1]
random.seed(7)
page = "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Stimmwaage</title></head><body>\n"
while len(page) < 4096 - 20:
    page += "<p>Umfrage %d: CDU/CSU %d %%, SPD %d %%, GRÜNE %d %%</p>\n" % (len(page), random.randint(20, 35), random.randint(10, 25), random.randint(8, 20))
open(site + "/index.html", "w", encoding="utf-8").write(page + "</body></html>\n")
rows, size = [], 0
while size < 2 * 1024 * 1024:
    row = {"institute": random.choice(["Forsa", "INSA", "Infratest dimap", "Forschungsgruppe Wahlen"]),
           "publication_date": "2025-%02d-%02d" % (random.randint(1, 12), random.randint(1, 28)),
           "jurisdiction": random.choice(["Deutschland", "Baden-Württemberg", "Thüringen"]),
           "values": {p: round(random.uniform(1, 35), 1) for p in ["CDU/CSU", "SPD", "GRUENE", "FDP", "AfD", "LINKE", "BSW"]}}
    text = json.dumps(row, ensure_ascii=False)
    rows.append(text)
    size += len(text.encode("utf-8")) + 2
open(site + "/data/data_bundle.js", "w", encoding="utf-8").write("window.STIMMWAAGE_DATA = [\n" + ",\n".join(rows) + "\n];\n")
PY
fi
[[ -f "$site/$small" && -f "$site/$large" ]] || { echo "missing $site/$small or $site/$large" >&2; exit 1; }

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

wait_for() {
  local port=$1
  for _ in $(seq 1 100); do
    if python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2).close()' "$port" 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "nothing listens on port $port" >&2
  exit 1
}

# The preview server, and the one to compare it with.
servers=(preview)
preview_port=$(free_port)
"$serve_bin" "$site" "$preview_port" >"$work/preview.log" 2>&1 &
pids+=($!)
if [[ -n "${BASELINE_SERVE:-}" ]]; then
  servers+=(preview-base)
  preview_base_port=$(free_port)
  "$BASELINE_SERVE" "$site" "$preview_base_port" >"$work/preview-base.log" 2>&1 &
  pids+=($!)
fi
servers+=(nginx python)

# nginx as this user's own process with its own configuration and temporary folders.
nginx_port=$(free_port)
mkdir -p "$work/nginx"
chmod 755 "$work"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
user $(id -un);
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  include /etc/nginx/mime.types;
  access_log off;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  keepalive_requests 1000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $site;
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" >"$work/nginx/out.log" 2>&1 &
pids+=($!)

# Python's threading http.server (its request log goes to the discarded standard error).
python_port=$(free_port)
python3 -m http.server "$python_port" --bind 127.0.0.1 --directory "$site" >/dev/null 2>&1 &
pids+=($!)

wait_for "$preview_port"
[[ -z "${BASELINE_SERVE:-}" ]] || wait_for "$preview_base_port"
wait_for "$nginx_port"
wait_for "$python_port"

# "Requests/sec" and the 99 % latency line of wrk's report, the latter in milliseconds.
measure() {
  local port=$1 path=$2 report
  report=$(wrk -t"$threads" -c"$connections" -d"$duration" --latency "http://127.0.0.1:$port/$path")
  python3 - "$report" <<'PY'
import re, sys
report = sys.argv[1]
rps = float(re.search(r"Requests/sec:\s+([\d.]+)", report).group(1))
value, unit = re.search(r"^\s+99%\s+([\d.]+)(us|ms|s)\s*$", report, re.M).groups()
p99 = float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]
errors = re.search(r"Non-2xx or 3xx responses: (\d+)|Socket errors: .*", report)
print(f"{rps:.0f} {p99:.2f} {'errors:' + errors.group(0).replace(' ', '_') if errors else 'ok'}")
PY
}

echo "wrk -t$threads -c$connections -d$duration --latency on 127.0.0.1; site $site"
printf '%-18s %-22s %12s %10s  %s\n' server file requests/s p99_ms note
declare -A rps
for file in "$small" "$large"; do
  for server in "${servers[@]}"; do
    port_var="${server//-/_}_port"
    read -r r p note < <(measure "${!port_var}" "$file")
    rps[$server,$file]=$r
    printf '%-18s %-22s %12s %10s  %s\n' "$server" "$file ($(stat -c %s "$site/$file") B)" "$r" "$p" "$note"
  done
done
for file in "$small" "$large"; do
  python3 -c 'import sys; p, n = map(float, sys.argv[2:4]); print(f"{sys.argv[1]}: preview / nginx = {p / n:.2f}")' \
    "$file" "${rps[preview,$file]}" "${rps[nginx,$file]}"
done

slow=${SLOW:-1000}
if ((slow > 0)); then
  echo
  echo "$small with $slow slow clients holding connections open"
  printf '%-18s %-22s %12s %10s  %s\n' server file requests/s p99_ms note
  for server in "${servers[@]}"; do
    port_var="${server//-/_}_port"
    python3 - "${!port_var}" "$slow" >"$work/slow.out" 2>&1 <<'PY' &
import socket, sys, time
port, count = int(sys.argv[1]), int(sys.argv[2])
held = []
for _ in range(count):
    try:
        s = socket.create_connection(("127.0.0.1", port), 2)
        s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ")
        held.append(s)
    except OSError:
        break
print(len(held), flush=True)
while True:
    time.sleep(1)
    for s in list(held):
        try:
            s.send(b"a")
        except OSError:
            held.remove(s)
PY
    slow_pid=$!
    pids+=($slow_pid)
    sleep 3
    read -r r p note < <(measure "${!port_var}" "$small")
    printf '%-18s %-22s %12s %10s  %s\n' "$server" "$small" "$r" "$p" "$note (slow clients held: $(head -1 "$work/slow.out"))"
    kill "$slow_pid" 2>/dev/null || true
    wait "$slow_pid" 2>/dev/null || true
  done
fi
