#!/usr/bin/env bash
# The kill tests with more kills than CI runs: SIGKILL at N moments (default 120) spread
# log-uniformly over a check, a scrape and a publication, each followed by a clean run that
# must log exactly the data changes of an unkilled check and leave no temporary file.
#   bench/kill_run.sh [BUILD_DIR] [KILLS]
set -euo pipefail
build="${1:-build}"
kills="${2:-120}"
test_program="$build/tests/cache_fault_kill_test"
if [[ ! -x "$test_program" ]]; then
  echo "no $test_program: build first (make build)" >&2
  exit 2
fi
started=$(date +%s)
STIMMWAAGE_KILL_COUNT="$kills" "$test_program" 2>&1 | grep -E '^(check|scrape_stimmwaage|publish): |^\[  (PASSED|FAILED) |Failure'
echo "kills per program: $kills, wall time: $(( $(date +%s) - started )) s"
