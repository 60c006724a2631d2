#!/usr/bin/env bash
# make run: the monitor as a new user meets it, watching the local mirror of the polling site
# from a fresh scratch root in the build folder. With a display the tray icon and the main
# window come up ("Beenden" in the tray menu ends it); without one the same program runs with
# --headless and prints its status lines (Ctrl-C ends it). Usage: run-tray.sh [BUILD_FOLDER]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
tray="$build/src/stimmwaage_tray_app"
mirror_program="$build/tests/stimmwaage_mirror"
scraper="$build/src/scrape_stimmwaage"
for program in "$tray" "$mirror_program" "$scraper"; do
  [ -x "$program" ] || { echo "run-tray.sh: $program is missing; build first (make build)" >&2; exit 1; }
done

# The program keeps its folders beside its executable, so a copy of it in an empty folder is
# a fresh install; the shipped "data" and "site" folders come from the source tree.
root="$build/run"
rm -rf "$root"
mkdir -p "$root"
cp "$tray" "$root/"
mirror_log="$build/run-mirror.log"

# shellcheck source=start-mirror.sh
source "$source_dir/scripts/start-mirror.sh"
start_mirror "$mirror_program" "$source_dir/tests/data/mirror" "$mirror_log"

export STIMMWAAGE_BASE_URL="$base_url"
export STIMMWAAGE_PUBLISH_TARGET="${STIMMWAAGE_PUBLISH_TARGET:-$root/publish}"
echo "Polling site: the local mirror at $base_url (tests/data/mirror)"
echo "Program folder: $root"
echo "Publish target: $STIMMWAAGE_PUBLISH_TARGET"

# The monitor starts from a poll database. Without a shipped one, the scraper reads the
# mirror once, as a user's first scrape would.
if [ ! -f "$source_dir/data/stimmwaage.sqlite" ]; then
  cp -r "$source_dir/data" "$root/data"
  echo "Reading the starting poll database from the mirror ..."
  (cd "$root" && "$scraper" >/dev/null)
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting the tray program; quit it with \"Beenden\" in its tray menu."
  "$root/stimmwaage_tray_app"
else
  echo "No display: starting the program with --headless; stop it with Ctrl-C."
  "$root/stimmwaage_tray_app" --headless
fi
