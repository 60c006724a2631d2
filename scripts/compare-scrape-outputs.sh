#!/usr/bin/env bash
# Runs two scrape_stimmwaage programs against the same mirror (one mirror process, so the same
# base address for both) in two fresh folders each, and compares everything they wrote:
#  - standard output and standard error;
#  - every file under data/ but the database byte for byte, with the local time stamps of
#    pages.csv and extraction_summary.md masked; the list of files;
#  - the databases by `sqlite3 .dump` with the fetch times masked, by their stored schema
#    (type, name, table and SQL text of every schema row, in schema order), by
#    `PRAGMA integrity_check` (must say ok) and by their journal mode (must be wal).
# Mirrors: the fixture mirror of the tests, a generated page of 3,000 polls and the hostile
# page set (the last two written by the large-run benchmark program of BUILD_DIR).
#
#   scripts/compare-scrape-outputs.sh OLD_SCRAPER NEW_SCRAPER [BUILD_DIR]   (default: build)
#   MIRRORS="fixture large" scripts/compare-scrape-outputs.sh ...            fewer mirrors
#   KEEP=1 ...                                                               keeps the folders
# Exits 1 and prints the differences when anything differs.
set -euo pipefail

[[ $# -ge 2 ]] || { sed -n '2,16p' "$0" >&2; exit 2; }
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
old_scraper=$(absolute "$1")
new_scraper=$(absolute "$2")
build_dir=${3:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
bench_bin="$build_dir/bench/bench_scrape_large_run_bench"
mirror_bin="$build_dir/tests/stimmwaage_mirror"
for program in "$old_scraper" "$new_scraper" "$bench_bin" "$mirror_bin"; do
  [[ -x "$program" ]] || { echo "missing $program" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is not installed" >&2; exit 2; }
mirrors=${MIRRORS:-fixture large hostile}
work=$(mktemp -d "${TMPDIR:-/tmp}/stimmwaage-compare.XXXXXX")
mirror_pid=""
cleanup() {
  [[ -n "$mirror_pid" ]] && { kill "$mirror_pid" 2>/dev/null || true; wait "$mirror_pid" 2>/dev/null || true; }
  if [[ -n "${KEEP:-}" ]]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Local times with their offset, as the scraper writes fetch times and the summary's time.
mask_times() { sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}/<local time>/g'; }

start_mirror() {  # start_mirror ROOT -> sets base
  "$mirror_bin" --root "$1" >"$work/mirror.log" 2>&1 &
  mirror_pid=$!
  base=""
  for _ in $(seq 1 100); do
    base=$(head -n 1 "$work/mirror.log" 2>/dev/null || true)
    [[ "$base" == http://* ]] && return 0
    sleep 0.1
  done
  echo "the mirror did not start" >&2
  exit 2
}

stop_mirror() {
  kill "$mirror_pid" 2>/dev/null || true
  wait "$mirror_pid" 2>/dev/null || true
  mirror_pid=""
}

run_scraper() {  # run_scraper PROGRAM FOLDER
  mkdir -p "$2"
  (cd "$2" && STIMMWAAGE_BASE_URL=$base "$1" >stdout.txt 2>stderr.txt) || echo "exit $?" >>"$2/stderr.txt"
}

# Everything of one run that must be the same, as files under OUT.
normalise_run() {  # normalise_run FOLDER OUT
  local run=$1 out=$2
  mkdir -p "$out/files"
  cp "$run/stdout.txt" "$run/stderr.txt" "$out/"
  (cd "$run/data" && find . -type f | LC_ALL=C sort) >"$out/file-list.txt"
  (cd "$run/data" && find . -type f ! -name '*.sqlite' -print0) | while IFS= read -r -d '' file; do
    mkdir -p "$out/files/$(dirname "$file")"
    case "$file" in
      ./pages.csv | ./extraction_summary.md) mask_times <"$run/data/$file" >"$out/files/$file" ;;
      *) cp "$run/data/$file" "$out/files/$file" ;;
    esac
  done
  local db="$run/data/stimmwaage.sqlite"
  [[ -f "$db" ]] || return 0
  sqlite3 "$db" .dump | mask_times >"$out/dump.sql"
  sqlite3 "$db" "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY rowid" >"$out/schema.txt"
  sqlite3 "$db" "PRAGMA integrity_check" >"$out/integrity.txt"
  sqlite3 "$db" "PRAGMA journal_mode" >"$out/journal_mode.txt"
}

failed=0
for mirror in $mirrors; do
  case "$mirror" in
    fixture) root="$here/tests/data/mirror" ;;
    large) root="$work/mirror-large" && "$bench_bin" --write-mirror "$root" 3000 ;;
    hostile) root="$work/mirror-hostile" && "$bench_bin" --write-hostile-mirror "$root" set ;;
    *) echo "unknown mirror $mirror (fixture, large, hostile)" >&2; exit 2 ;;
  esac
  start_mirror "$root"
  run_scraper "$old_scraper" "$work/$mirror/old"
  run_scraper "$new_scraper" "$work/$mirror/new"
  stop_mirror
  normalise_run "$work/$mirror/old" "$work/$mirror/old-normal"
  normalise_run "$work/$mirror/new" "$work/$mirror/new-normal"
  problems=""
  for side in old new; do
    [[ "$(cat "$work/$mirror/$side-normal/integrity.txt" 2>/dev/null)" == ok ]] || problems+=" integrity($side)"
    [[ "$(cat "$work/$mirror/$side-normal/journal_mode.txt" 2>/dev/null)" == wal ]] || problems+=" journal($side)"
  done
  if ! diff -r "$work/$mirror/old-normal" "$work/$mirror/new-normal" >"$work/$mirror/diff.txt"; then
    problems+=" differences"
  fi
  files=$(wc -l <"$work/$mirror/new-normal/file-list.txt")
  dump_lines=$(wc -l <"$work/$mirror/new-normal/dump.sql" 2>/dev/null || echo 0)
  if [[ -z "$problems" ]]; then
    echo "$mirror: identical ($files files, dump of $dump_lines lines, schema, integrity ok, wal; $(head -n 1 "$work/$mirror/new/stdout.txt"))"
  else
    echo "$mirror: DIFFERENT:$problems"
    head -c 4000 "$work/$mirror/diff.txt"
    failed=1
  fi
done
exit "$failed"
