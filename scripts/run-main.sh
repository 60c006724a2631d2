#!/usr/bin/env bash
# make run: the monitor as a new user meets it, watching a demo copy of the polling site from a
# fresh scratch root in the build. With a display the tray icon and the main window come up
# ("Beenden" ends it); without one the same program runs with --headless and prints its status
# lines (Ctrl-C ends it). SIGTERM, SIGHUP or SIGINT to this script, or the end of the make that
# started it, end everything it started. Usage: run-main.sh [BUILD_FOLDER]
# STIMMWAAGE_RUN_DIR names another scratch root (default: BUILD_FOLDER/run).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
tray="$build/src/stimmwaage_tray_app"
mirror_program="$build/tests/stimmwaage_mirror"
scraper="$build/src/scrape_stimmwaage"
for program in "$tray" "$mirror_program" "$scraper"; do
  [ -x "$program" ] || { echo "run-main.sh: $program is missing; build first (make build)" >&2; exit 1; }
done
root="${STIMMWAAGE_RUN_DIR:-$build/run}"
mkdir -p "$(dirname "$root")"
root=$(cd "$(dirname "$root")" && pwd)/$(basename "$root")

# One make run per scratch root: the lock is held by this script (and, inherited, by what it
# starts) until the last of them has ended.
exec 9>"$root.lock"
if ! flock -n 9; then
  echo "make run läuft bereits für $root (Prozess $(cat "$root.pid" 2>/dev/null || echo ?)); erst jenes beenden." >&2
  exit 1
fi
echo $$ >"$root.pid"

mirror_pid=""
program_pid=""
watch_pid=""
parent=$PPID
stop_all() {
  trap - EXIT TERM HUP INT
  [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null || true
  # The program ends in order on SIGTERM: schedule, server and worker stop, one closing line.
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill -TERM "$program_pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$program_pid" 2>/dev/null || true
  fi
  [ -n "$mirror_pid" ] && kill "$mirror_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$root.pid"
}
trap stop_all EXIT
trap 'exit 143' TERM
trap 'exit 129' HUP
trap 'exit 130' INT

# The demo site: a copy of the fixture mirror without its hostile pages (a cell of 2,000
# parties, 300 nested tables, a NUL byte), which only the tests need, and without the links to
# them. Being a copy, it can be edited between checks to see changes found.
demo="$root/demo-mirror"
rm -rf "$root/data" "$root/site" "$root/cache" "$root/publish" "$demo"
mkdir -p "$root"
cp "$tray" "$root/"
cp -r "$source_dir/tests/data/mirror" "$demo"
rm -f "$demo"/umfragen/{ipsos,gms,yougov}.htm
perl -0pi -e 's{\s*\xb7\s*<a href="\.\./(?:yougov|gms|ipsos)\.htm">[^<]*</a>}{}g' "$demo/umfragen/landtage/nrw.htm"
cat >"$demo/README.md" <<'TEXT'
# Demo copy of the polling site for make run

Made afresh by every `make run` from `tests/data/mirror` (without the pages that only the tests
need). Editing these files is safe: change a figure in `umfragen/forsa.htm`, say, and press
"Jetzt prüfen" to see the change found, alerted and published. The tests never read this copy.
TEXT

# The mirror takes a free loopback port and prints its base address as its first line.
mirror_log="$root/mirror.log"
"$mirror_program" --root "$demo" >"$mirror_log" 2>&1 &
mirror_pid=$!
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
echo "Polling site: the demo copy at $base_url (serving $demo; editing it is safe)"
echo "Program folder: $root"
echo "Publish target: $STIMMWAAGE_PUBLISH_TARGET"

# The shipped starting database names the pages of the configured polling site; here the
# scraper reads the demo site first, so that the monitor watches its pages. The shipped rule
# files go beside it, as a first start would copy them.
mkdir -p "$root/data"
cp -L "$build"/resources/data/*.json "$root/data/"
if ! counts=$(cd "$root" && "$scraper" 2>"$root/scrape.log"); then
  echo "run-main.sh: reading the demo site failed:" >&2
  cat "$root/scrape.log" >&2
  exit 1
fi
echo "Poll database read from the demo site: ${counts%%$'\n'*}"

# Ends everything when the shell or make that started this script goes away. make passes a
# SIGTERM on to this script, but on a SIGHUP it only waits for its children, inside its
# handler: the signal then shows as blocked in make's status.
make_hung_up() {
  [ "$(cat "/proc/$parent/comm" 2>/dev/null)" = make ] || return 1
  local blocked
  blocked=$(awk '/^SigBlk:/ {print $2}' "/proc/$parent/status" 2>/dev/null)
  [ -n "$blocked" ] && (((16#$blocked & 1) != 0))
}
( while kill -0 "$parent" 2>/dev/null && ! make_hung_up; do sleep 0.5; done; kill -TERM $$ 2>/dev/null ) &
watch_pid=$!

start_program() {
  "$root/stimmwaage_tray_app" "$@" &
  program_pid=$!
  local status=0
  wait "$program_pid" || status=$?
  program_pid=""
  return "$status"
}

status=0
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting the tray program; quit it with \"Beenden\"."
  start_program || status=$?
  if [ "$status" -eq 2 ]; then
    echo "The display does not answer: starting the program with --headless instead; stop it with Ctrl-C."
    status=0
    start_program --headless || status=$?
  fi
else
  echo "No display: starting the program with --headless; stop it with Ctrl-C."
  start_program --headless || status=$?
fi
exit "$status"
