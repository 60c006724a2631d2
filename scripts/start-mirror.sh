# Sourced by the run scripts. start_mirror MIRROR_PROGRAM MIRROR_FOLDER LOG_FILE starts the
# local mirror of the polling site on a free loopback port, stops it when the script exits,
# and sets base_url to its address (the mirror prints it as its first line).
start_mirror() {
  local program=$1 folder=$2 log=$3 caller
  caller=$(basename "$0")
  "$program" --root "$folder" >"$log" 2>&1 &
  mirror_pid=$!
  trap 'kill "$mirror_pid" 2>/dev/null || true; wait "$mirror_pid" 2>/dev/null || true' EXIT
  base_url=""
  for _ in $(seq 1 100); do
    base_url=$(head -n 1 "$log" 2>/dev/null || true)
    case "$base_url" in http://*) return 0 ;; esac
    kill -0 "$mirror_pid" 2>/dev/null || { echo "$caller: the mirror did not start:" >&2; cat "$log" >&2; exit 1; }
    sleep 0.1
  done
  echo "$caller: the mirror printed no address" >&2
  exit 1
}
