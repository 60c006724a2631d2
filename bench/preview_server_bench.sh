#!/usr/bin/env bash
# The preview server next to nginx, Python's http.server and (when built) the same handler
# behind Boost.Beast, all serving the same folder on loopback in the same run, measured with
# wrk: requests per second, the 99th percentile latency and the server's CPU time per request
# for a small and a large file of the site.
#
#   bench/preview_server_bench.sh [BUILD_DIR] [SITE_DIR]    (defaults: build, a generated site)
#
# Without SITE_DIR a site folder is made with a small start page (index.html, 4 KiB) and a large
# data bundle (data/data_bundle.js, 2 MiB); with it, SMALL and LARGE name the two files
# (defaults index.html and data/data_bundle.js).
#
# Fairness: every server runs on the same CPUs (SERVER_CPUS, default 0-5: as many as the
# preview server has threads; nginx gets one worker per CPU of the set, as its "auto" does on a
# machine of that size) and wrk on others (CLIENT_CPUS, default 6-13), all with the same
# priority: PRIORITY is a command put before each of them (default none; e.g. "chrt -r 1" or
# "nice -n -5" to run ahead of other work on a shared machine). Run it without nice.
# Repeatability: ROUNDS (5) rounds, each measuring every server once per file in an order that
# turns round from one round to the next; the summary gives the median and the spread
# (lowest-highest) of each figure, the ratios to nginx of the medians, and the load average.
#
# CONNECTIONS (64), THREADS (8) and DURATION (5s) set wrk's load. BASELINE_SERVE names a second
# preview_serve program (another build, to compare before and after) that runs as
# "preview-base"; OTHER_SERVE ("NAME=PROGRAM ...") adds more of them; BEAST=0 leaves the Beast
# server out. SLOW (1000) idle clients that send a byte of an endless header every second are
# held open against each server during a last round on the small file (SLOW=0 skips it).
# Everything runs on 127.0.0.1 and stops at the end.
set -euo pipefail

build_dir=${1:-build}
serve_bin="$build_dir/bench/preview_serve"
beast_bin="$build_dir/bench/beast_serve"
[[ -x "$serve_bin" ]] || { echo "missing $serve_bin (build the target preview_serve)" >&2; exit 1; }
for tool in wrk nginx python3 taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
connections=${CONNECTIONS:-64}
threads=${THREADS:-8}
duration=${DURATION:-5s}
rounds=${ROUNDS:-5}
small=${SMALL:-index.html}
large=${LARGE:-data/data_bundle.js}
server_cpus=${SERVER_CPUS:-0-5}
client_cpus=${CLIENT_CPUS:-6-13}
read -r -a priority <<<"${PRIORITY:-}"
server_cpu_count=$(python3 -c '
import sys
count = 0
for part in sys.argv[1].split(","):
    first, _, last = part.partition("-")
    count += int(last or first) - int(first) + 1
print(count)' "$server_cpus")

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

declare -A port pid
# Starts a server on the server CPUs with the common priority: start NAME COMMAND...
start() {
  local name=$1
  shift
  taskset -c "$server_cpus" "${priority[@]}" "$@" >"$work/$name.log" 2>&1 &
  pid[$name]=$!
  pids+=($!)
}

servers=(preview)
port[preview]=$(free_port)
start preview "$serve_bin" "$site" "${port[preview]}"
if [[ -n "${BASELINE_SERVE:-}" ]]; then
  servers+=(preview-base)
  port[preview-base]=$(free_port)
  start preview-base "$BASELINE_SERVE" "$site" "${port[preview-base]}"
fi
# OTHER_SERVE: more programs of the same kind, "NAME=PROGRAM" separated by blanks.
for other in ${OTHER_SERVE:-}; do
  name=${other%%=*}
  servers+=("$name")
  port[$name]=$(free_port)
  start "$name" "${other#*=}" "$site" "${port[$name]}"
done
if [[ "${BEAST:-1}" != 0 && -x "$beast_bin" ]]; then
  servers+=(beast)
  port[beast]=$(free_port)
  start beast "$beast_bin" "$site" "${port[beast]}"
fi
servers+=(nginx python)

# nginx as this user's own process with its own configuration and temporary folders.
port[nginx]=$(free_port)
mkdir -p "$work/nginx"
chmod 755 "$work"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes $server_cpu_count;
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
    listen 127.0.0.1:${port[nginx]};
    root $site;
  }
}
CONF
start nginx nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log"

# Python's threading http.server (its request log goes to the discarded log).
port[python]=$(free_port)
start python python3 -m http.server "${port[python]}" --bind 127.0.0.1 --directory "$site"

for server in "${servers[@]}"; do wait_for "${port[$server]}"; done

# CPU time (user + system, in clock ticks) of a server's process and its children (nginx's workers).
cpu_ticks() {
  local total=0 p
  for p in "$1" $(pgrep -P "$1" || true); do
    [[ -r /proc/$p/stat ]] || continue
    total=$((total + $(awk '{ print $14 + $15 }' "/proc/$p/stat")))
  done
  echo "$total"
}

# One wrk run against a server: "requests/s p99_ms cpu_us_per_request note".
measure() {
  local server=$1 path=$2 before after report
  before=$(cpu_ticks "${pid[$server]}")
  if ! kill -0 "${pid[$server]}" 2>/dev/null ||
    ! report=$(taskset -c "$client_cpus" "${priority[@]}" wrk -t"$threads" -c"$connections" -d"$duration" --latency \
      "http://127.0.0.1:${port[$server]}/$path" 2>&1) || ! kill -0 "${pid[$server]}" 2>/dev/null; then
    echo "0 nan nan server_gone"
    return
  fi
  after=$(cpu_ticks "${pid[$server]}")
  python3 - "$report" "$((after - before))" "$(getconf CLK_TCK)" <<'PY'
import re, sys
report, ticks, hz = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
requests = int(re.search(r"(\d+) requests in", report).group(1))
rps = float(re.search(r"Requests/sec:\s+([\d.]+)", report).group(1))
value, unit = re.search(r"^\s+99%\s+([\d.]+)(us|ms|s)\s*$", report, re.M).groups()
p99 = float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]
cpu_us = ticks / hz * 1e6 / requests if requests else float("nan")
errors = re.search(r"Non-2xx or 3xx responses: (\d+)|Socket errors: .*", report)
note = "errors:" + errors.group(0).replace(" ", "_") if errors else "ok"
if not requests:
    p99, note = float("nan"), "nothing_served"
print(f"{rps:.0f} {p99:.2f} {cpu_us:.1f} {note}")
PY
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

results="$work/results"
: >"$results"
echo "wrk -t$threads -c$connections -d$duration --latency on CPUs $client_cpus; servers on CPUs $server_cpus;" \
  "priority: ${PRIORITY:-as started}; $rounds rounds; site $site"
echo "load average at the start: $(load)"
printf '%-5s %-12s %-28s %10s %9s %8s  %s\n' round server file requests/s p99_ms cpu_us note
for ((round = 1; round <= rounds; round++)); do
  for file in "$small" "$large"; do
    count=${#servers[@]}
    for ((i = 0; i < count; i++)); do
      server=${servers[$(((i + round - 1) % count))]}
      read -r r p c note < <(measure "$server" "$file")
      l=$(load)
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$round" "$server" "$file" "$r" "$p" "$c" "${l%% *}" "$note" >>"$results"
      printf '%-5s %-12s %-28s %10s %9s %8s  %s\n' "$round" "$server" "$file ($(stat -c %s "$site/$file") B)" "$r" "$p" "$c" \
        "$note (load $l)"
    done
  done
done
echo "load average at the end: $(load)"

echo
echo "Median (lowest-highest) over $rounds rounds; ratios are of the medians, to nginx's"
python3 - "$results" "${servers[@]}" <<'PY'
import statistics, sys
path, servers = sys.argv[1], sys.argv[2:]
rows = [line.rstrip("\n").split("\t") for line in open(path)]
files = list(dict.fromkeys(r[2] for r in rows))
def figures(server, file, column):
    return [float(r[column]) for r in rows if r[1] == server and r[2] == file]
def spread(values, digits):
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"
print(f"{'server':<12} {'file':<22} {'requests/s':>24} {'p99_ms':>22} {'cpu_us/req':>10} {'rps/nginx':>9} {'p99/nginx':>9}")
for file in files:
    nginx_rps = statistics.median(figures("nginx", file, 3))
    nginx_p99 = statistics.median(figures("nginx", file, 4))
    for server in servers:
        rps, p99, cpu = figures(server, file, 3), figures(server, file, 4), figures(server, file, 5)
        print(f"{server:<12} {file:<22} {spread(rps, 0):>24} {spread(p99, 2):>22} {statistics.median(cpu):>10.1f}"
              f" {statistics.median(rps) / nginx_rps:>9.2f} {statistics.median(p99) / nginx_p99:>9.2f}")
loads = [float(r[6]) for r in rows]
print(f"load average (1 min) during the rounds: median {statistics.median(loads):.1f}, {min(loads):.1f}-{max(loads):.1f}")
PY

slow=${SLOW:-1000}
if ((slow > 0)); then
  echo
  echo "$small with $slow slow clients holding connections open"
  printf '%-12s %-22s %10s %9s %8s  %s\n' server file requests/s p99_ms cpu_us note
  for server in "${servers[@]}"; do
    python3 - "${port[$server]}" "$slow" >"$work/slow.out" 2>&1 <<'PY' &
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
    read -r r p c note < <(measure "$server" "$small")
    printf '%-12s %-22s %10s %9s %8s  %s\n' "$server" "$small" "$r" "$p" "$c" \
      "$note (slow clients held: $(head -1 "$work/slow.out"); load $(load))"
    kill "$slow_pid" 2>/dev/null || true
    wait "$slow_pid" 2>/dev/null || true
  done
fi
