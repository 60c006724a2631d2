#!/usr/bin/env bash
# Runs the site data export of two builds on the same large synthetic poll database (50,000
# observations, 500,000 values, 5,000,000 coalition rows, as bench/site_data_export_vs_sqlite3.sh
# makes it) and compares what they write, by SHA-256: the data files, the bundle and the summary
# with "generated_at" masked, the download tables and the feed with its time stamps masked.
#
#   bench/compare_export_outputs.sh BEFORE_BENCH AFTER_BENCH    (each a bench_site_data_export_bench)
#
# ROOT=DIR reuses a generated root instead of making one (ROOT keeps it). OBSERVATIONS (default
# 50000) sets the size. Files go to $STIMMWAAGE_BENCH_DIR (else $TMPDIR or /tmp), about 4 GB at
# the default size, removed at the end. Exits non-zero on any difference.
set -euo pipefail

[[ $# -eq 2 ]] || { sed -n '2,11p' "$0" >&2; exit 2; }
before=$1 after=$2
for program in "$before" "$after"; do [[ -x "$program" ]] || { echo "missing $program" >&2; exit 2; }; done

base=${STIMMWAAGE_BENCH_DIR:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$base/stimmwaage-export-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=${ROOT:-$work/root}
[[ -f "$root/data/stimmwaage.sqlite" ]] || "$before" --generate "$root" "${OBSERVATIONS:-50000}" 10 100

time_stamp='[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+(Z|[+-][0-9]{2}:[0-9]{2})'

sums() {  # sums PROGRAM OUT
  rm -rf "$root/site"
  STIMMWAAGE_BASE_URL=http://127.0.0.1:9 "$1" --export "$root"
  (
    cd "$root/site"
    for file in data/*.json downloads/* feed.xml data_bundle.js; do
      case "$file" in
        data_bundle.js | data/summary.json)
          printf '%s  %s\n' "$(sed -E 's/"generated_at": ?"[^"]*"/"generated_at":"<masked>"/' "$file" | sha256sum | cut -d' ' -f1)" "$file" ;;
        feed.xml) printf '%s  %s\n' "$(sed -E "s/$time_stamp/<time>/g" "$file" | sha256sum | cut -d' ' -f1)" "$file" ;;
        *) sha256sum "$file" ;;
      esac
    done
  ) >"$2"
}

sums "$before" "$work/before.sums"
sums "$after" "$work/after.sums"
if diff "$work/before.sums" "$work/after.sums"; then
  echo "identical: $(wc -l <"$work/after.sums") files ($(cut -d' ' -f3 "$work/after.sums" | tr '\n' ' '))"
else
  echo "DIFFERENT"
  exit 1
fi
