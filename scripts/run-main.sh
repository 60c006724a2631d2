#!/usr/bin/env bash
# The monitor against the local mirror of the polling site, on a fresh scratch root in the
# build: the scraper reads the mirror, then stimmwaage_cache prepares its stores and runs two
# change checks. Usage: run-main.sh [BUILD_FOLDER]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mirror_program="$build/tests/stimmwaage_mirror"
scraper="$build/src/scrape_stimmwaage"
monitor="$build/src/stimmwaage_cache"
for program in "$mirror_program" "$scraper" "$monitor"; do
  [ -x "$program" ] || { echo "run-main.sh: $program is missing; build first (make build)" >&2; exit 1; }
done

scratch="$build/run"
rm -rf "$scratch"
mkdir -p "$scratch"
mirror_log="$build/run-mirror.log"

# The mirror takes a free loopback port and prints its base address as its first line.
"$mirror_program" --root "$source_dir/tests/data/mirror" >"$mirror_log" 2>&1 &
mirror_pid=$!
trap 'kill "$mirror_pid" 2>/dev/null || true; wait "$mirror_pid" 2>/dev/null || true' EXIT

base_url=""
for _ in $(seq 1 100); do
  base_url=$(head -n 1 "$mirror_log" 2>/dev/null || true)
  case "$base_url" in http://*) break ;; esac
  kill -0 "$mirror_pid" 2>/dev/null || { echo "run-main.sh: the mirror did not start:" >&2; cat "$mirror_log" >&2; exit 1; }
  sleep 0.1
done
case "$base_url" in http://*) ;; *) echo "run-main.sh: the mirror printed no address" >&2; exit 1 ;; esac
export STIMMWAAGE_BASE_URL="$base_url"
echo "Mirror of the polling site: $base_url (serving tests/data/mirror)"
echo "Monitor root: $scratch"

# The shipped starting database names the pages of the configured polling site; here the
# scraper reads the mirror first, so that the monitor watches the mirror's pages. The shipped
# rule files go beside it, as a first start would copy them.
mkdir -p "$scratch/data"
cp -L "$build"/resources/data/*.json "$scratch/data/"
echo
echo "== scrape_stimmwaage (in $scratch)"
(cd "$scratch" && "$scraper")

run_monitor() {
  echo
  echo "== stimmwaage_cache --root $scratch $*"
  "$monitor" --root "$scratch" "$@"
}
run_monitor init
# The first check finds the pages whose stored copy differs from the served bytes (the
# windows-1252 pages are stored as UTF-8) and reads the site again; the second finds nothing.
run_monitor check
run_monitor check

echo
echo "Cache stores in $scratch/cache:"
(cd "$scratch/cache" && ls -l | sed 1d)
echo "Website data in $scratch/site/data:"
(cd "$scratch/site/data" && ls -l | sed 1d)
