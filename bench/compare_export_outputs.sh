#!/usr/bin/env bash
# Compares the site data export of two builds byte for byte.
#
#   bench/compare_export_outputs.sh BEFORE_BUILD AFTER_BUILD [OBSERVATIONS]
#
# BEFORE_BUILD and AFTER_BUILD are build folders (each with src/stimmwaage_cache,
# tests/stimmwaage_mirror and bench/bench_site_data_export_bench), typically one of the commit
# before a change and one of the change. Two roots are exported by both:
#
#  1. the fixture mirror: AFTER's stimmwaage_cache reads the mirror (init: scrape, official
#     results, export) into a root; copies of it are exported by BEFORE and by AFTER, and by
#     AFTER again as an older root (without the recorded observation sources and without the
#     official results store) and once the mirror is gone (the site unreachable);
#  2. a generated larger site database (OBSERVATIONS polls, default 50,000, written by AFTER's
#     bench_site_data_export_bench --generate, sources recorded as the scraper records them),
#     exported by BEFORE, by AFTER, and by AFTER without the recorded sources.
#
# Every export's site folder must equal BEFORE's, file for file, with only the export's own
# time stamps ("generated_at") set aside. Prints one line per comparison; exits 1 on a
# difference (and leaves the folders for a look), 0 when all are the same.
set -euo pipefail

before=$(cd "${1:?before build folder}" && pwd)
after=$(cd "${2:?after build folder}" && pwd)
observations=${3:-50000}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/export-compare.XXXXXX")
mirror_pid=""
cleanup() {
  [ -n "$mirror_pid" ] && kill "$mirror_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

# The site folder with the export's time stamps set aside, one checksum line per file.
fingerprint() {
  (cd "$1/site" && find . -type f ! -name '.*' | LC_ALL=C sort | while read -r file; do
    printf '%s %s\n' "$(sed -E 's/"generated_at": ?"[^"]*"/"generated_at":"-"/g' "$file" | sha256sum | cut -d' ' -f1)" "$file"
  done)
}

failed=0
compare() {  # label reference-root root
  if [ ! -d "$2/site/data" ] || [ ! -d "$3/site/data" ]; then
    echo "MISSING:   $1 (no site data in $2 or $3)"
    failed=1
    return
  fi
  if diff <(fingerprint "$2") <(fingerprint "$3") >"$work/$1.diff"; then
    echo "same:      $1 ($(fingerprint "$3" | wc -l) files)"
  else
    echo "DIFFERENT: $1 (see $work/$1.diff)"
    failed=1
  fi
}

raw_rows() {  # root: how many observations the raw row map gives a row
  python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))))' "$1/site/data/observation_raw_rows.json"
}

# Runs an export and says how long it took and its peak memory.
timed() {  # label command...
  local label=$1
  shift
  /usr/bin/time -f "$label: %e s wall, %U s user, %M KB peak" "$@" 2>>"$work/times.txt" >/dev/null
}

forget_sources() {  # root: the database and stores as an earlier version left them
  python3 - "$1/data/stimmwaage.sqlite" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("DROP TABLE IF EXISTS observation_sources")
db.commit()
db.close()
PY
  rm -f "$1/cache/official_results.json"
}

# --- 1. the fixture mirror -----------------------------------------------------------------
"$after/tests/stimmwaage_mirror" --root "$source_dir/tests/data/mirror" >"$work/mirror.out" &
mirror_pid=$!
for _ in $(seq 1 100); do [ -s "$work/mirror.out" ] && break; sleep 0.1; done
base=$(head -n 1 "$work/mirror.out")
# The shipped files without the build tree's demo database, so that init reads the mirror and
# the root holds the stored pages of its own database.
mkdir -p "$work/resources/data" "$work/mirror"
cp "$source_dir"/data/*.json "$work/resources/data/"
ln -s "$source_dir/site" "$work/resources/site"
STIMMWAAGE_BASE_URL="$base" "$after/src/stimmwaage_cache" --root "$work/mirror" \
  --resources "$work/resources" init >"$work/init.out" 2>&1
for copy in before after older unreachable; do cp -a "$work/mirror" "$work/mirror-$copy"; done
forget_sources "$work/mirror-older"
STIMMWAAGE_BASE_URL="$base" "$before/src/stimmwaage_cache" --root "$work/mirror-before" \
  --resources "$work/resources" export >/dev/null
STIMMWAAGE_BASE_URL="$base" "$after/src/stimmwaage_cache" --root "$work/mirror-after" \
  --resources "$work/resources" export >/dev/null
STIMMWAAGE_BASE_URL="$base" "$after/src/stimmwaage_cache" --root "$work/mirror-older" \
  --resources "$work/resources" export >/dev/null
# The site's address stays (it is part of the data); nothing answers there any more.
kill "$mirror_pid" 2>/dev/null || true
wait "$mirror_pid" 2>/dev/null || true
mirror_pid=""
STIMMWAAGE_BASE_URL="$base" "$after/src/stimmwaage_cache" --root "$work/mirror-unreachable" \
  --resources "$work/resources" export >/dev/null
compare mirror-after "$work/mirror-before" "$work/mirror-after"
compare mirror-older-root "$work/mirror-before" "$work/mirror-older"
compare mirror-site-unreachable "$work/mirror-before" "$work/mirror-unreachable"

# --- 2. a generated larger site database ----------------------------------------------------
"$after/bench/bench_site_data_export_bench" --generate "$work/large" "$observations" 10 100
for copy in before after older; do cp -a "$work/large" "$work/large-$copy"; done
forget_sources "$work/large-older"
timed "large export, before" "$before/bench/bench_site_data_export_bench" --export "$work/large-before"
timed "large export, after" "$after/bench/bench_site_data_export_bench" --export "$work/large-after"
timed "large export, after, older database" "$after/bench/bench_site_data_export_bench" --export "$work/large-older"
compare "large-$observations-after" "$work/large-before" "$work/large-after"
compare "large-$observations-older-database" "$work/large-before" "$work/large-older"

echo "raw rows: mirror $(raw_rows "$work/mirror-after"), large $(raw_rows "$work/large-after")"
cat "$work/times.txt"
if [ "$failed" = 0 ]; then rm -rf "$work"; fi
exit "$failed"
