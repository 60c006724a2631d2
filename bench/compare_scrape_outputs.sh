#!/usr/bin/env bash
# Runs two scrape programs against the same mirrors and compares everything they write, byte for
# byte: standard output and error, every file of the data folder (CSV tables, summary, raw copies
# and their digests), the file list, and `sqlite3 .dump` of both databases with their schema rows in
# stored order; each database must pass `PRAGMA integrity_check` and be in WAL mode. Fetch times are the
# only difference allowed: the local time stamps of pages.csv, the summary and the pages table are
# masked. The mirrors: the fixture mirror, the generated page of 3,000 polls and the hostile set
# (the 6.5 MB hostile page, 1.6 MB of hostile markup, 3,000 nested tables, a crowded Sonstige cell
# and small pages of each kind). Each pair runs against one mirror process, so that both see the
# same base address.
#
#   bench/compare_scrape_outputs.sh BEFORE_SCRAPER AFTER_SCRAPER [BUILD_DIR]   (default: build)
#
# MIRRORS (default "fixture large hostile") chooses the mirrors; KEEP=1 keeps the work folder.
# Exits non-zero on any difference.
set -euo pipefail

[[ $# -ge 2 ]] || { sed -n '2,15p' "$0" >&2; exit 2; }
before=$(realpath "$1") after=$(realpath "$2") build_dir=${3:-build}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
bench_bin="$build_dir/bench/bench_scrape_large_run_bench"
mirror_bin="$build_dir/tests/stimmwaage_mirror"
for program in "$before" "$after" "$bench_bin" "$mirror_bin"; do
  [[ -x "$program" ]] || { echo "missing $program" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is not installed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/stimmwaage-compare.XXXXXX")
mirror_pid=""
cleanup() {
  [[ -n "$mirror_pid" ]] && { kill "$mirror_pid" 2>/dev/null || true; wait "$mirror_pid" 2>/dev/null || true; }
  if [[ -n "${KEEP:-}" ]]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

time_stamp='[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}'

# The comparable form of one run: masked copies of the files that carry fetch times, a dump of
# the database instead of its pages, everything else as written.
normalise() {  # normalise RUN_DIR OUT_DIR
  local run=$1 out=$2
  mkdir -p "$out"
  cp "$run/../stdout" "$run/../stderr" "$out/"
  (cd "$run" && find . -type f | LC_ALL=C sort) >"$out/file-list"
  (cd "$run" && find . -type f ! -name '*.sqlite' ! -name '*.sqlite-*' -print0) |
    while IFS= read -r -d '' file; do
      mkdir -p "$out/files/$(dirname "$file")"
      case "$file" in
        */pages.csv | */extraction_summary.md) sed -E "s/$time_stamp/<time>/g" "$run/$file" >"$out/files/$file" ;;
        *) cp "$run/$file" "$out/files/$file" ;;
      esac
    done
  for db in "$run"/data/*.sqlite; do
    [[ -f "$db" ]] || continue
    sqlite3 "$db" .dump | sed -E "s/$time_stamp/<time>/g" >"$out/$(basename "$db").dump"
    sqlite3 "$db" "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY rowid" >"$out/$(basename "$db").schema"
    [[ "$(sqlite3 "$db" 'PRAGMA integrity_check')" == ok ]] || echo "integrity check failed: $db" >>"$out/problems"
    [[ "$(sqlite3 "$db" 'PRAGMA journal_mode')" == wal ]] || echo "journal mode not wal: $db" >>"$out/problems"
  done
}

run_scraper() {  # run_scraper PROGRAM BASE DIR
  local program=$1 base=$2 dir=$3
  mkdir -p "$dir/run"
  local status=0
  (cd "$dir/run" && STIMMWAAGE_BASE_URL=$base "$program" >"$dir/stdout" 2>"$dir/stderr") || status=$?
  if ((status != 0)); then
    echo "exit $status" >>"$dir/stdout"
    echo "$program ended with $status:" >&2
    tail -n 5 "$dir/stderr" >&2
  fi
}

compare_on() {  # compare_on NAME MIRROR_ROOT
  local name=$1 root=$2
  "$mirror_bin" --root "$root" >"$work/mirror.log" 2>&1 &
  mirror_pid=$!
  local base=""
  for _ in $(seq 1 100); do
    base=$(head -n 1 "$work/mirror.log" 2>/dev/null || true)
    [[ "$base" == http://* ]] && break
    sleep 0.1
  done
  [[ "$base" == http://* ]] || { echo "the mirror did not start" >&2; exit 2; }
  run_scraper "$before" "$base" "$work/$name/before"
  run_scraper "$after" "$base" "$work/$name/after"
  kill "$mirror_pid" && wait "$mirror_pid" 2>/dev/null || true
  mirror_pid=""
  normalise "$work/$name/before/run" "$work/$name/before-normalised"
  normalise "$work/$name/after/run" "$work/$name/after-normalised"
  local files
  files=$(find "$work/$name/after-normalised" -type f | wc -l)
  if diff -r "$work/$name/before-normalised" "$work/$name/after-normalised" >"$work/$name/diff"; then
    echo "$name: identical ($files compared files; $(head -n 1 "$work/$name/after/stdout"))"
  else
    echo "$name: DIFFERENT"
    head -n 40 "$work/$name/diff"
    failed=1
  fi
  rm -rf "$work/$name"
}

failed=0
for mirror in ${MIRRORS:-fixture large hostile}; do
  case "$mirror" in
    fixture) compare_on fixture "$source_dir/tests/data/mirror" ;;
    large)
      "$bench_bin" --write-mirror "$work/mirror-large" 3000
      compare_on large "$work/mirror-large" ;;
    hostile)
      "$bench_bin" --write-hostile-mirror "$work/mirror-hostile" set
      compare_on hostile "$work/mirror-hostile" ;;
    *) echo "unknown mirror $mirror" >&2; exit 2 ;;
  esac
done
exit "$failed"
