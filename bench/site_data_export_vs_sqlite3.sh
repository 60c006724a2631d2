#!/usr/bin/env bash
# Times export_site_data on a large synthetic poll database (50,000 observations, 500,000 values,
# 5,000,000 coalition rows, with the stored pages of its raw cells) against the sqlite3 shell
# running the export's own queries with -json into one file each, in the same run, alternately.
# Reports wall time, CPU time (user + system) and peak memory (maximum resident set) of both, and
# the bundle's size; on a shared machine the CPU times are the steadier figures.
#
#   bench/site_data_export_vs_sqlite3.sh [BUILD_DIR]    (default: build)
#
# ROUNDS (default 2) sets how often each side runs. Files go to $STIMMWAAGE_BENCH_DIR (else
# $TMPDIR or /tmp), about 5 GB, removed at the end. The official result pages are asked for at a
# closed local port, so that every fetch fails at once instead of reaching out.
set -euo pipefail

build_dir=${1:-build}
bench_bin="$build_dir/bench/bench_site_data_export_bench"
[[ -x "$bench_bin" ]] || { echo "missing $bench_bin (build the target bench_site_data_export_bench)" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is not installed" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time) is not installed" >&2; exit 1; }

base=${STIMMWAAGE_BENCH_DIR:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$base/stimmwaage-export-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
rounds=${ROUNDS:-2}

"$bench_bin" --generate "$work/root" 50000 10 100
"$bench_bin" --queries "$work/queries"
db="$work/root/data/stimmwaage.sqlite"

run_export() {
  STIMMWAAGE_BASE_URL=http://127.0.0.1:9 /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$bench_bin" --export "$work/root"
  cat "$work/time"
}

run_shell() {
  rm -rf "$work/shell" && mkdir "$work/shell"
  /usr/bin/time -f "%e %M %U %S" -o "$work/time" bash -c '
    for query in "$1"/*.sql; do sqlite3 -json "$2" <"$query" >"$3/$(basename "$query" .sql).json"; done
  ' _ "$work/queries" "$db" "$work/shell"
  cat "$work/time"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
export_times=() shell_times=() export_cpus=() shell_cpus=() export_memory=0 shell_memory=0
for ((round = 1; round <= rounds; round++)); do
  read -r seconds kilobytes user system < <(run_export)
  cpu=$(python3 -c "print(round($user + $system, 2))")
  echo "round $round: export_site_data  ${seconds} s  CPU ${cpu} s  peak ${kilobytes} KB"
  export_times+=("$seconds") export_cpus+=("$cpu"); ((kilobytes > export_memory)) && export_memory=$kilobytes
  read -r seconds kilobytes user system < <(run_shell)
  cpu=$(python3 -c "print(round($user + $system, 2))")
  echo "round $round: sqlite3 -json     ${seconds} s  CPU ${cpu} s  peak ${kilobytes} KB"
  shell_times+=("$seconds") shell_cpus+=("$cpu"); ((kilobytes > shell_memory)) && shell_memory=$kilobytes
done

bundle_bytes=$(stat -c %s "$work/root/site/data_bundle.js")
data_bytes=$(du -cb "$work/root/site/data"/*.json | tail -1 | cut -f1)
shell_bytes=$(du -cb "$work/shell"/*.json | tail -1 | cut -f1)
python3 - "$bundle_bytes" "$data_bytes" "$shell_bytes" "$export_memory" "$shell_memory" \
  "${export_times[*]}" "${shell_times[*]}" "${export_cpus[*]}" "${shell_cpus[*]}" <<'PY'
import statistics, sys
bundle, data, shell, export_kb, shell_kb = (int(v) for v in sys.argv[1:6])
export = statistics.median(float(v) for v in sys.argv[6].split())
sqlite = statistics.median(float(v) for v in sys.argv[7].split())
export_cpu = [float(v) for v in sys.argv[8].split()]
sqlite_cpu = [float(v) for v in sys.argv[9].split()]
print(f"export_site_data: median {export:.2f} s, peak {export_kb / 1024:.0f} MiB; "
      f"wrote {data / 2**20:.0f} MiB data files and a {bundle / 2**20:.0f} MiB bundle")
print(f"sqlite3 -json:    median {sqlite:.2f} s, peak {shell_kb / 1024:.0f} MiB; wrote {shell / 2**20:.0f} MiB")
print(f"wall time ratio export/sqlite3: {export / sqlite:.2f}")
print(f"CPU time export min {min(export_cpu):.2f} s median {statistics.median(export_cpu):.2f} s; "
      f"sqlite3 min {min(sqlite_cpu):.2f} s median {statistics.median(sqlite_cpu):.2f} s; "
      f"ratio of the medians {statistics.median(export_cpu) / statistics.median(sqlite_cpu):.2f}")
print(f"peak memory / bundle size: {export_kb * 1024 / bundle:.3f} (target below 1)")
PY
