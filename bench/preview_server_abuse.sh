#!/usr/bin/env bash
# The preview server against hostile clients, one case after another on a fresh server each:
# whether normal requests are still served during the case (and how fast: the 99th percentile
# of 200 GETs of a small file), and the server's peak memory (VmHWM).
#
#   bench/preview_server_abuse.sh [BUILD_DIR]      (BASELINE_SERVE: a second program to compare)
#
# Besides the preview server ("after") and BASELINE_SERVE ("before") it runs the Beast server of
# the same build ("beast"), when there is one.
#
# Each server runs under an address-space limit of 2 GB (LIMIT_KB), so a server that buffers
# without bound ends with an allocation failure instead of taking the machine's memory.
set -euo pipefail
build_dir=${1:-build}
serve_bin="$build_dir/bench/preview_serve"
[[ -x "$serve_bin" ]] || { echo "missing $serve_bin (build the target preview_serve)" >&2; exit 1; }
limit_kb=${LIMIT_KB:-2097152}
work=$(mktemp -d "${TMPDIR:-/tmp}/stimmwaage-preview-abuse.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/site/data"
head -c 4096 /dev/urandom | base64 >"$work/site/index.html"

programs=("after=$serve_bin")
[[ -z "${BASELINE_SERVE:-}" ]] || programs=("before=$BASELINE_SERVE" "${programs[@]}")
# The same handler behind Boost.Beast, when built (BEAST=0 leaves it out).
[[ "${BEAST:-1}" == 0 || ! -x "$build_dir/bench/beast_serve" ]] || programs+=("beast=$build_dir/bench/beast_serve")

python3 - "$work/site" "$limit_kb" "${programs[@]}" <<'PY'
import os, socket, subprocess, sys, threading, time

site, limit_kb, programs = sys.argv[1], int(sys.argv[2]), [p.split("=", 1) for p in sys.argv[3:]]

def free_port():
    s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close(); return port

def start(program):
    port = free_port()
    proc = subprocess.Popen(["bash", "-c", f"ulimit -v {limit_kb}; exec \"$0\" \"$1\" \"$2\"", program, site, str(port)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), 0.2).close(); return proc, port
        except OSError:
            time.sleep(0.05)
    raise SystemExit("server did not start")

def peak_mb(proc):
    try:
        for line in open(f"/proc/{proc.pid}/status"):
            if line.startswith("VmHWM:"): return int(line.split()[1]) / 1024
    except OSError:
        pass
    return float("nan")

def threads(proc):
    try: return len(os.listdir(f"/proc/{proc.pid}/task"))
    except OSError: return 0

def get(port, timeout=2.0):
    start_time = time.monotonic()
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout)
        s.settimeout(timeout)
        s.sendall(b"GET /index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk: break
            data += chunk
        s.close()
        return data.startswith(b"HTTP/1.1 200"), (time.monotonic() - start_time) * 1000
    except OSError:
        return False, (time.monotonic() - start_time) * 1000

def served(port, count=200, give_up=20):
    # A server that answers none of the first give_up requests is not asked the rest (each
    # would wait out the timeout); the count shows how many were tried.
    results = []
    for _ in range(count):
        results.append(get(port))
        if len(results) == give_up and not any(good for good, _ in results):
            count = give_up
            break
    ok = sum(1 for good, _ in results if good)
    latencies = sorted(ms for good, ms in results if good)
    p99 = latencies[min(len(latencies) - 1, len(latencies) * 99 // 100)] if latencies else float("nan")
    return ok, count, p99

def slow_clients(port, stop, count=1000, gap=1.0):
    held = []
    for _ in range(count):
        try:
            s = socket.create_connection(("127.0.0.1", port), 2); s.sendall(b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: "); held.append(s)
        except OSError:
            break
    while not stop.is_set():
        for s in list(held):
            try: s.send(b"a")
            except OSError: held.remove(s)
        stop.wait(gap)
    for s in held: s.close()

def flood(port, stop, head, total, connections):
    chunk = b"x" * 65536
    socks = []
    def one():
        try:
            s = socket.create_connection(("127.0.0.1", port), 5); s.settimeout(2); socks.append(s)
            s.sendall(head); sent = 0
            while sent < total and not stop.is_set():
                sent += s.send(chunk)
        except OSError:
            pass
    workers = [threading.Thread(target=one) for _ in range(connections)]
    for w in workers: w.start()
    for w in workers: w.join()
    stop.wait()
    for s in socks: s.close()

def pipelined(port):
    s = socket.create_connection(("127.0.0.1", port), 5); s.settimeout(5)
    s.sendall(b"GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n" * 99 + b"GET /index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    data = b""
    try:
        while True:
            chunk = s.recv(1 << 20)
            if not chunk: break
            data += chunk
    except OSError:
        pass
    return data.count(b"HTTP/1.1 200")

cases = [
    ("1000 slow clients, a header byte each per second", lambda port, stop: slow_clients(port, stop)),
    ("128 header lines of 10 MB without a line end", lambda port, stop: flood(port, stop, b"GET / HTTP/1.1\r\nX-Endless: ", 10 << 20, 128)),
    ("10 POST bodies of 1 GB", lambda port, stop: flood(port, stop, b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\n", 1 << 30, 10)),
]

print(f"{'server':<8} {'case':<52} {'served':>9} {'p99_ms':>8} {'peak_MB':>8}  alive")
for name, program in programs:
    proc, port = start(program)
    time.sleep(0.3)
    print(f"{name:<8} {'threads at rest: ' + str(threads(proc)):<52}")
    answers = pipelined(port)
    print(f"{name:<8} {'100 pipelined GETs in one write':<52} {str(answers) + ' answers':>9} {'':>8} {peak_mb(proc):8.1f}  {proc.poll() is None}")
    proc.kill(); proc.wait()
    for title, attack in cases:
        proc, port = start(program)
        stop = threading.Event()
        attacker = threading.Thread(target=attack, args=(port, stop)); attacker.start()
        time.sleep(3)
        ok, count, p99 = served(port)
        peak = peak_mb(proc)
        alive = proc.poll() is None
        stop.set(); attacker.join()
        print(f"{name:<8} {title:<52} {f'{ok}/{count}':>9} {p99:8.1f} {peak:8.1f}  {alive}")
        proc.kill(); proc.wait()
PY
