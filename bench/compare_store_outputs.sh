#!/usr/bin/env bash
# Compares what two builds of stimmwaage_cache write into their stores, byte for byte.
#
#   bench/compare_store_outputs.sh BEFORE_BUILD AFTER_BUILD
#
# BEFORE_BUILD and AFTER_BUILD are build folders (each with src/stimmwaage_cache and
# tests/stimmwaage_mirror), typically one of the commit before a change and one of the change.
# Both builds run the same session in the same root, against the same copy of the fixture
# mirror on the same port:
#   init; check (nothing changed); check after a poll value changed on one page; check after
#   another page is gone (a fetch error); publish into a target folder; publish into a target
#   that cannot be made (the failure record, its log entry, the failed log copy); label.
# After each step the cache folder, the site's data folder, the bundle and the site's publish
# log are kept, and the target at the end; standard output and error of every command too.
# Time stamps, local times, 64-digit digests (the scraped database and the bundle carry times)
# and the feed's entry ids (digests of entries with their times) are set aside, and so is the
# instance lock (a process id). Every file BEFORE wrote must be the same in AFTER's run; files
# only AFTER writes are listed. Exits 1 on a difference (and leaves the folders for a look).
set -euo pipefail

before=$(cd "${1:?before build folder}" && pwd)
after=$(cd "${2:?after build folder}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/stimmwaage-store-compare.XXXXXX")
mirror_pid=""
cleanup() {
  [ -n "$mirror_pid" ] && kill "$mirror_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

port=""
session() {  # build output-folder
  local build=$1 out=$2 run="$work/run"
  rm -rf "$run" && mkdir -p "$run" "$out"
  cp -r "$source_dir/tests/data/mirror" "$run/mirror"
  "$build/tests/stimmwaage_mirror" --root "$run/mirror" ${port:+--port "$port"} >"$run/mirror.out" 2>&1 &
  mirror_pid=$!
  for _ in $(seq 50); do [ -s "$run/mirror.out" ] && break; sleep 0.1; done
  local base
  base=$(head -1 "$run/mirror.out")
  port=${base##*:}
  port=${port%%/*}
  local cache=("$build/src/stimmwaage_cache" --root "$run/root" --resources "$source_dir")
  step() {  # name command...
    local name=$1
    shift
    { echo "== $*"; STIMMWAAGE_BASE_URL=$base STIMMWAAGE_PUBLIC_SITE_URL=https://public.example/site/ \
        STIMMWAAGE_PUBLISH_TARGET="$run/target" XDG_CONFIG_HOME="$run/config" "${cache[@]}" "$@" 2>&1 || echo "exit=$?"; } \
      >>"$out/output.txt"
    mkdir -p "$out/$name"
    cp -r "$run/root/cache" "$out/$name/cache"
    cp -r "$run/root/site/data" "$out/$name/site-data"
    for file in data_bundle.js publish-log.json; do
      [ -f "$run/root/site/$file" ] && cp "$run/root/site/$file" "$out/$name/"
    done
    rm -f "$out/$name/cache/instance.lock"
  }
  step 1-init init
  step 2-nothing check
  sed -i '0,/<td>24,1 %<\/td>/s//<td>19,0 %<\/td>/' "$run/mirror/umfragen/forsa.htm"
  step 3-changed check
  mv "$run/mirror/umfragen/ipsos.htm" "$run/mirror/umfragen/ipsos.htm.gone"
  step 4-fetch-error check
  step 5-publish publish --target "$run/target"
  touch "$run/blocked"
  step 6-unreachable publish --target "$run/blocked/target"
  step 7-label label
  cp -r "$run/target" "$out/target"
  kill "$mirror_pid" && wait "$mirror_pid" 2>/dev/null || true
  mirror_pid=""
  find "$out" -type f \( -name '*.json' -o -name '*.js' -o -name '*.txt' -o -name '*.xml' -o -name '*.csv' -o -name '*.md' \) \
    -exec sed -i -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:[0-9]{2})/<time>/g;
      s/[0-9]{2}\.[0-9]{2}\.[0-9]{4}, [0-9]{2}:[0-9]{2} Uhr/<local time>/g; s/[0-9a-f]{64}/<digest>/g;
      s/urn:uuid:[0-9a-f-]{36}/urn:uuid:<id>/g' {} +
}

session "$before" "$work/before"
session "$after" "$work/after"

failed=0
while IFS= read -r file; do
  if [ ! -f "$work/after/$file" ]; then
    echo "MISSING:   $file"
    failed=1
  elif ! cmp -s "$work/before/$file" "$work/after/$file"; then
    echo "DIFFERENT: $file (diff $work/before/$file $work/after/$file)"
    failed=1
  fi
done < <(cd "$work/before" && find . -type f | LC_ALL=C sort)
compared=$(cd "$work/before" && find . -type f | wc -l)
(cd "$work/after" && find . -type f | LC_ALL=C sort) | while IFS= read -r file; do
  [ -f "$work/before/$file" ] || echo "new:       $file"
done
if [ "$failed" = 0 ]; then
  echo "same: all $compared files that BEFORE wrote (stores after every step, site data, target, output)"
  rm -rf "$work"
else
  exit 1
fi
