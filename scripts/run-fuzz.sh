#!/usr/bin/env bash
# Runs every fuzz program of a fuzz build on the fixtures for a while each.
#   scripts/run-fuzz.sh [FUZZ_BUILD_DIR] [SECONDS] [RUNS]    (defaults: build-fuzz, 20, 20000)
# Each program stops after SECONDS or RUNS inputs, whichever comes first (RUNS=-1: no count);
# a crash, a sanitizer report or a slow input ends the script with the input saved in
# FUZZ_BUILD_DIR/fuzz-findings.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-20}
runs=${3:-20000}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mirror="$source_dir/tests/data/mirror"
seeds="$source_dir/fuzz/seeds"

# Which fixtures start each program's corpus.
declare -A corpus=(
  [page_decoding]="$mirror"
  [table_reader]="$mirror"
  [page_normalising]="$mirror"
  [official_pages]="$mirror/ergebnisse $mirror/news"
  [text_parsers]="$seeds/text_parsers"
  [json_stores]="$source_dir/tests/data/export/small_site $source_dir/tests/data/support"
  [request_target]="$seeds/request_target"
)

findings="$build/fuzz-findings"
mkdir -p "$findings"
status=0
for name in "${!corpus[@]}"; do
  program="$build/fuzz/fuzz_$name"
  [[ -x "$program" ]] || { echo "missing $program (make fuzz)" >&2; exit 1; }
  # New inputs go to a scratch folder; the fixtures are only read.
  work=$(mktemp -d "${TMPDIR:-/tmp}/stimmwaage-fuzz-$name.XXXXXX")
  # shellcheck disable=SC2086
  if "$program" -runs="$runs" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$findings/$name-" -print_final_stats=1 "$work" ${corpus[$name]} >"$work.log" 2>&1; then
    echo "fuzz_$name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work.log" | grep -o '[0-9]*$') runs, no finding"
  else
    echo "fuzz_$name: FINDING (log: $findings/$name.log)" >&2
    cp "$work.log" "$findings/$name.log"
    status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
