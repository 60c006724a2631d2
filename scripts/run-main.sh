#!/usr/bin/env bash
# make run: the monitor as a new user meets it, watching the local mirror of the polling site
# from a fresh scratch root in the build. With a display the tray icon and the main window come
# up ("Beenden" in the tray menu ends it); without one the same program runs with --headless
# and prints its status lines (Ctrl-C ends it). Usage: run-main.sh [BUILD_FOLDER]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
tray="$build/src/stimmwaage_tray_app"
mirror_program="$build/tests/stimmwaage_mirror"
scraper="$build/src/scrape_stimmwaage"
for program in "$tray" "$mirror_program" "$scraper"; do
  [ -x "$program" ] || { echo "run-main.sh: $program is missing; build first (make build)" >&2; exit 1; }
done

# The program keeps its folders beside its executable, so a copy of it in an empty folder is
# a fresh install; the shipped "site" folder comes from the build's resources on its first start.
root="$build/run"
rm -rf "$root"
mkdir -p "$root"
cp "$tray" "$root/"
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
export STIMMWAAGE_PUBLISH_TARGET="${STIMMWAAGE_PUBLISH_TARGET:-$root/publish}"
echo "Polling site: the local mirror at $base_url (serving tests/data/mirror)"
echo "Program folder: $root"
echo "Publish target: $STIMMWAAGE_PUBLISH_TARGET"

# The shipped starting database names the pages of the configured polling site; here the
# scraper reads the mirror first, so that the monitor watches the mirror's pages. The shipped
# rule files go beside it, as a first start would copy them.
mkdir -p "$root/data"
cp -L "$build"/resources/data/*.json "$root/data/"
echo "Reading the poll database from the mirror: $( (cd "$root" && "$scraper") | head -n 1)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting the tray program; quit it with \"Beenden\" in its tray menu."
  "$root/stimmwaage_tray_app"
else
  echo "No display: starting the program with --headless; stop it with Ctrl-C."
  "$root/stimmwaage_tray_app" --headless
fi
