#!/usr/bin/env bash
# Runs every benchmark of a build folder, then the scripts that time whole programs: the scrape
# against the hostile pages and the site data export against the sqlite3 shell.
set -euo pipefail
build=${1:-build}
here=$(dirname "$0")
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
echo "== hostile_pages.sh"
bash "$here/hostile_pages.sh" "$build"
echo "== site_data_export_vs_sqlite3.sh"
bash "$here/site_data_export_vs_sqlite3.sh" "$build"
