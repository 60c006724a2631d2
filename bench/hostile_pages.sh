#!/usr/bin/env bash
# The whole scrape program against generated hostile pages: the hostile poll page of 12,600 polls
# (6.5 MB) alone, and the hostile set in one run (that page, 1.6 MB of hostile markup, 3,000
# nested tables in 0.76 MB, a Sonstige cell of 16,000 figures in 0.3 MB, and small pages of each
# kind). Reports the program's CPU time (user + system) and peak memory (maximum resident set),
# minimum and median of ROUNDS runs (default 3). The pauses between requests stay in: they cost
# wall time only.
#
#   bench/hostile_pages.sh [BUILD_DIR]            (default: build)
#   SCRAPER=OTHER/scrape_stimmwaage bench/hostile_pages.sh BUILD_DIR    measures another scraper
set -euo pipefail

build_dir=${1:-build}
bench_bin="$build_dir/bench/bench_scrape_large_run_bench"
mirror_bin="$build_dir/tests/stimmwaage_mirror"
scraper=${SCRAPER:-$build_dir/src/scrape_stimmwaage}
for program in "$bench_bin" "$mirror_bin" "$scraper"; do
  [[ -x "$program" ]] || { echo "missing $program (build it first)" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time) is not installed" >&2; exit 1; }
scraper=$(cd "$(dirname "$scraper")" && pwd)/$(basename "$scraper")
rounds=${ROUNDS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/stimmwaage-hostile-bench.XXXXXX")
mirror_pid=""
cleanup() {
  [[ -n "$mirror_pid" ]] && { kill "$mirror_pid" 2>/dev/null || true; wait "$mirror_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

measure() {  # measure NAME MIRROR_KIND
  local name=$1 kind=$2
  "$bench_bin" --write-hostile-mirror "$work/mirror-$kind" "$kind"
  "$mirror_bin" --root "$work/mirror-$kind" >"$work/mirror.log" 2>&1 &
  mirror_pid=$!
  local base=""
  for _ in $(seq 1 100); do
    base=$(head -n 1 "$work/mirror.log" 2>/dev/null || true)
    [[ "$base" == http://* ]] && break
    sleep 0.1
  done
  [[ "$base" == http://* ]] || { echo "the mirror did not start" >&2; exit 1; }
  local cpus=() peaks=() counts=""
  for ((round = 1; round <= rounds; round++)); do
    rm -rf "$work/run" && mkdir "$work/run"
    (cd "$work/run" && STIMMWAAGE_BASE_URL=$base /usr/bin/time -o "$work/time" -f "%U %S %M" "$scraper" \
      >"$work/out" 2>"$work/err")
    read -r user system kilobytes <"$work/time"
    cpus+=("$(python3 -c "print($user + $system)")") peaks+=("$kilobytes")
    counts=$(head -n 1 "$work/out")
  done
  kill "$mirror_pid" && wait "$mirror_pid" 2>/dev/null || true
  mirror_pid=""
  python3 - "$name" "$counts" "${cpus[*]}" "${peaks[*]}" <<'PY'
import statistics, sys
name, counts = sys.argv[1], sys.argv[2]
cpu = [float(v) for v in sys.argv[3].split()]
peak = [int(v) / 1024 for v in sys.argv[4].split()]
print(f"{name}: CPU min {min(cpu):.2f} s median {statistics.median(cpu):.2f} s; "
      f"peak memory min {min(peak):.0f} MiB median {statistics.median(peak):.0f} MiB ({counts})")
PY
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
measure "hostile poll page, 12,600 polls (6.5 MB)" page
measure "hostile page set in one run" set
