#!/usr/bin/env bash
# The main job until the monitor arrives: the scraper against the local mirror of the polling
# site, in a scratch folder of the build. Usage: run-main.sh [BUILD_FOLDER]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mirror_program="$build/tests/stimmwaage_mirror"
scraper="$build/src/scrape_stimmwaage"
for program in "$mirror_program" "$scraper"; do
  [ -x "$program" ] || { echo "run-main.sh: $program is missing; build first (make build)" >&2; exit 1; }
done

scratch="$build/run"
mkdir -p "$scratch"
mirror_log="$scratch/mirror.log"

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
echo "Mirror of the polling site: $base_url (serving tests/data/mirror)"
echo "Scraping into $scratch"

(cd "$scratch" && STIMMWAAGE_BASE_URL="$base_url" "$scraper")

echo
echo "Written under $scratch/data:"
(cd "$scratch" && ls -l data | sed 1d)
echo "Raw pages: $(ls "$scratch/data/raw_html" | wc -l) files in data/raw_html"
if [ -f "$scratch/data/fetch_failures.csv" ]; then
  echo "Fetch failures (data/fetch_failures.csv):"
  cat "$scratch/data/fetch_failures.csv"
fi
echo
echo "== data/extraction_summary.md"
cat "$scratch/data/extraction_summary.md"
