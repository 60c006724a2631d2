#!/usr/bin/env bash
# SQLite's own limit for the scrape's coalition rows beside the scrape's writers, in one run:
#  - the C interface with each bulk-load setting (BM_SqliteBulkInsert/*: index before or after
#    the load or none, journal mode, synchronous, locking mode, page size, copied or static text,
#    one row or 128 rows per statement, the fixed seat model text bound or in the statement);
#  - the sqlite3 shell's own `.import` of the same rows from the CSV the scrape writes, without
#    the index and with the index built afterwards (the shell binds every field as text);
#  - the scrape's database writer, its CSV writer, and the whole run of 3,000 polls.
# Timed work runs without nice; the load average is printed with the figures.
#
#   bench/sqlite_bulk_limit.sh [BUILD_DIR]       (default: build; use a Release build)
#   REPETITIONS=3 bench/sqlite_bulk_limit.sh build-release
set -euo pipefail

build_dir=${1:-build}
bench_bin="$build_dir/bench/bench_scrape_large_run_bench"
mirror_bin="$build_dir/tests/stimmwaage_mirror"
for program in "$bench_bin" "$mirror_bin"; do
  [[ -x "$program" ]] || { echo "missing $program (build it first)" >&2; exit 1; }
done
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is not installed" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time) is not installed" >&2; exit 1; }
repetitions=${REPETITIONS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/stimmwaage-bulk-limit.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)  ($(date -u +%H:%M:%S) UTC)"
STIMMWAAGE_MIRROR_PROGRAM=$mirror_bin "$bench_bin" \
  --benchmark_filter='BM_SqliteBulkInsert|BM_WriteDatabase|BM_WriteCsvTables|BM_CoalitionRowsComputed|BM_LargeRun/3000/' \
  --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true 2>&1 |
  grep -E '_(median|mean)|^Benchmark|^-' | grep -v '_mean' || true

"$bench_bin" --write-csv-tables "$work/csv" 3000
rows=$(($(wc -l <"$work/csv/coalition_sums.csv") - 1))
create_table='CREATE TABLE coalition_sums (observation_id INTEGER, coalition TEXT, coalition_name TEXT,
  party_count INTEGER, percent_sum REAL, eligible_percent_sum REAL, seat_estimate INTEGER,
  parliament_seats_model INTEGER, majority INTEGER, seat_model TEXT);'
import_script() {  # import_script with_index
  echo "PRAGMA page_size = 65536; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
  echo "PRAGMA locking_mode = EXCLUSIVE; PRAGMA cache_size = -8192; BEGIN;"
  echo "$create_table"
  echo ".import --csv --skip 1 $work/csv/coalition_sums.csv coalition_sums"
  [[ $1 == yes ]] && echo "CREATE INDEX idx_coalition_obs ON coalition_sums (observation_id);"
  echo "COMMIT;"
}
for with_index in no yes; do
  results=()
  for ((round = 1; round <= repetitions; round++)); do
    rm -f "$work/import.sqlite"
    import_script "$with_index" >"$work/import.sql"
    start=$(date +%s.%N)
    /usr/bin/time -o "$work/time" -f "%U %S" sqlite3 "$work/import.sqlite" <"$work/import.sql" >/dev/null
    end=$(date +%s.%N)
    read -r user system <"$work/time"
    results+=("$(python3 -c "print($end - $start, $user + $system)")")
  done
  python3 - "$with_index" "$rows" "${results[@]}" <<'PY'
import statistics, sys
with_index, rows = sys.argv[1], int(sys.argv[2])
runs = [tuple(map(float, r.split())) for r in sys.argv[3:]]
wall = statistics.median(r[0] for r in runs)
cpu = statistics.median(r[1] for r in runs)
label = "index built after the load" if with_index == "yes" else "no index"
print(f"sqlite3 shell .import, {label}: median wall {wall * 1000:.0f} ms, CPU {cpu * 1000:.0f} ms, "
      f"{rows / wall / 1e6:.2f} M rows/s ({rows} rows, {len(runs)} runs)")
PY
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)  ($(date -u +%H:%M:%S) UTC)"
