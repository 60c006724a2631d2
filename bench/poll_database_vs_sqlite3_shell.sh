#!/usr/bin/env bash
# Times the poll database writer against the sqlite3 shell loading the same rows from CSV
# files into the same schema (one transaction for the rows, then indexes and views, the file
# left in WAL mode), once in WAL mode throughout and once loaded without a journal as the
# writer does.
#
#   bench/poll_database_vs_sqlite3_shell.sh [BUILD_DIR]    (default: build)
#
# Use a Release build. Files go to $STIMMWAAGE_BENCH_DIR (else $TMPDIR or /tmp) and are removed.
set -euo pipefail

build_dir=${1:-build}
bench_bin="$build_dir/bench/bench_poll_database_bench"
[[ -x "$bench_bin" ]] || { echo "missing $bench_bin (build the target bench_poll_database_bench)" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is not installed" >&2; exit 1; }

base=${STIMMWAAGE_BENCH_DIR:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$base/stimmwaage-shell-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

seconds_now() { date +%s.%N; }

# The writer itself, through its benchmark.
STIMMWAAGE_BENCH_DIR="$work" "$bench_bin" --benchmark_out="$work/writer.json" --benchmark_out_format=json \
  >/dev/null 2>"$work/writer.log" || { cat "$work/writer.log" >&2; exit 1; }
read -r writer_seconds rows < <(python3 -c '
import json, sys
run = json.load(open(sys.argv[1]))["benchmarks"][0]
print(run["real_time"] if run["time_unit"] == "s" else run["real_time"] / 1e9, int(run["rows"]))' "$work/writer.json")

# The same rows as CSV, and the writer's own schema taken from an empty database it wrote.
"$bench_bin" --csv-out="$work/csv" >/dev/null

schema_of() {
  sqlite3 "$work/csv/empty.sqlite" \
    "SELECT sql || ';' FROM sqlite_master WHERE sql IS NOT NULL AND type $1 ORDER BY rowid"
}
import_script() {
  local load_mode=$1
  echo "PRAGMA journal_mode = $load_mode;"
  echo "BEGIN;"
  schema_of "= 'table'"
  for table in pages raw_table_cells poll_observations poll_values coalition_sums; do
    echo ".import --csv --skip 1 $work/csv/$table.csv $table"
  done
  echo "COMMIT;"
  echo "BEGIN;"
  schema_of "IN ('index', 'view')"
  echo "COMMIT;"
  echo "PRAGMA journal_mode = WAL;"
}

time_shell() {
  local db="$work/shell-$1.sqlite" start end loaded
  import_script "$1" >"$work/import-$1.sql"
  start=$(seconds_now)
  sqlite3 "$db" <"$work/import-$1.sql" >/dev/null
  end=$(seconds_now)
  loaded=$(sqlite3 "$db" "SELECT (SELECT count(*) FROM pages) + (SELECT count(*) FROM raw_table_cells)
    + (SELECT count(*) FROM poll_observations) + (SELECT count(*) FROM poll_values)
    + (SELECT count(*) FROM coalition_sums)")
  [[ "$loaded" == "$rows" ]] || { echo "the shell loaded $loaded rows, expected $rows" >&2; exit 1; }
  rm -f "$db" "$db-wal" "$db-shm"
  python3 -c "print($end - $start)"
}

shell_wal_seconds=$(time_shell WAL)
shell_off_seconds=$(time_shell OFF)

python3 - "$writer_seconds" "$shell_wal_seconds" "$shell_off_seconds" "$rows" <<'PY'
import sys
writer, shell_wal, shell_off = (float(v) for v in sys.argv[1:4])
rows = int(sys.argv[4])
print(f"rows: {rows}")
print(f"write_sqlite:                          {writer:8.2f} s  {rows / writer:12,.0f} rows/s")
print(f"sqlite3 .import, WAL throughout:       {shell_wal:8.2f} s  {rows / shell_wal:12,.0f} rows/s"
      f"  ratio shell/writer {shell_wal / writer:.2f}")
print(f"sqlite3 .import, no journal then WAL:  {shell_off:8.2f} s  {rows / shell_off:12,.0f} rows/s"
      f"  ratio shell/writer {shell_off / writer:.2f}")
print("(the shell's times leave out writing the CSV files)")
PY
