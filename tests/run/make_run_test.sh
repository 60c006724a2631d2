#!/usr/bin/env bash
# make run as a user meets it on a machine without a display, through a make of its own that
# runs the project's run script on a scratch root: the demo site serves, the first check finds
# nothing, nothing warns, a second make run is refused, and SIGTERM or SIGHUP to make end the
# program and the demo site. Usage: make_run_test.sh BUILD_FOLDER SOURCE_FOLDER
set -uo pipefail
build=$1
source_dir=$2
work=$(mktemp -d)
make_pid=""
cleanup() {
  [ -n "$make_pid" ] && kill -KILL "$make_pid" 2>/dev/null
  # Whatever the run left behind lives in this test's own folder and is stopped here.
  pkill -KILL -f -- "$work/scratch/" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
out="$work/out.txt"
fail() {
  echo "FAILED: $*" >&2
  echo "--- output:" >&2
  cat "$out" >&2
  for log in "$work"/scratch/{mirror,scrape}.log; do
    [ -f "$log" ] && { echo "--- $log:" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

printf 'run:\n\t@bash %s/scripts/run-main.sh %s\n' "$source_dir" "$build" >"$work/Makefile"
export STIMMWAAGE_RUN_DIR="$work/scratch"
unset DISPLAY WAYLAND_DISPLAY

# Every wait below is a deadline, not an expected duration: each returns as soon as what it
# waits for has happened, and each is generous, so that a machine busy with other builds and
# test runs does not fail the test.
WAIT=240
wait_until() {  # seconds, command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
printed() { grep -qF -- "$1" "$out"; }
ended() { ! kill -0 "$1" 2>/dev/null; }
unlocked() { flock -n "$work/scratch.lock" true; }

for signal in TERM HUP; do
  # Each round has an output file of its own, made before the run starts: the run's own
  # redirection may come late on a busy machine, and the last round's lines must not be read
  # as this one's.
  out="$work/out-$signal.txt"
  : >"$out"
  (cd "$work" && exec make run) >"$out" 2>&1 &
  make_pid=$!
  wait_until "$WAIT" printed " Bereit (nächste Prüfung: " || fail "no Bereit line ($signal)"
  program_pid=$(cat "$work/scratch/cache/instance.lock")
  kill -0 "$program_pid" || fail "no program behind the lock"

  second=$(cd "$work" && make run 2>&1)
  case "$second" in *"make run läuft bereits für $work/scratch"*) ;; *) fail "second make run: $second" ;; esac
  [ -x "$work/scratch/stimmwaage_tray_app" ] || fail "the second make run removed the running one's folder"
  [ -f "$work/scratch/demo-mirror/README.md" ] || fail "no demo copy"
  [ ! -e "$work/scratch/demo-mirror/umfragen/ipsos.htm" ] || fail "the demo copy holds a hostile page"

  kill -USR1 "$program_pid"
  wait_until "$WAIT" printed "Keine Änderungen gefunden (nächste Prüfung: " || fail "the first check found something ($signal)"
  if grep -qiE "warn|parties of at least|HTML-Änderungen|Fehler" "$out"; then fail "a warning line"; fi

  kill "-$signal" "$make_pid"
  wait "$make_pid" 2>/dev/null
  make_pid=""
  wait_until 60 ended "$program_pid" || fail "the program still runs after SIG$signal to make"
  # The lock is held by everything the run started (the demo site's server too).
  wait_until 60 unlocked || fail "something the run started still runs after SIG$signal to make"
  echo "SIG$signal to make: everything ended"
done
