#!/usr/bin/env bash
# Runs a program on a virtual X display of its own with a tray host in its bottom right
# corner, then stops both. Usage: run-with-display.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
for tool in Xvfb trayer; do
  command -v "$tool" >/dev/null || { echo "run-with-display.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
trayer_pid=""
stop_all() {
  [ -n "$trayer_pid" ] && kill "$trayer_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$trayer_pid" ] && wait "$trayer_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap stop_all EXIT

# Xvfb picks a free display number itself and writes it once it accepts clients; it listens
# on its local socket only.
Xvfb -displayfd 3 -screen 0 1024x640x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "run-with-display.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

# STIMMWAAGE_NO_TRAY_HOST=1: a desktop without a tray, as a stock GNOME session is.
if [ -z "${STIMMWAAGE_NO_TRAY_HOST:-}" ]; then
  trayer --edge bottom --align right --widthtype request --height 40 --transparent false \
    --tint 0xd8d8d8 --SetDockType true >"$work/trayer.log" 2>&1 &
  trayer_pid=$!
fi

export QT_QPA_PLATFORM=xcb
"$@"
