#!/usr/bin/env bash
# Runs every benchmark of a build folder, then the scripts that time whole programs: the scrape
# against the hostile pages, SQLite's own bulk-load limit for the coalition rows beside the
# scrape's writers, and the site data export against the sqlite3 shell.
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
echo "== sqlite_bulk_limit.sh"
bash "$here/sqlite_bulk_limit.sh" "$build"
echo "== site_data_export_vs_sqlite3.sh"
bash "$here/site_data_export_vs_sqlite3.sh" "$build"
