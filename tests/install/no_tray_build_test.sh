#!/usr/bin/env bash
# The scraper and stimmwaage_cache without Qt, as a server builds them: a configure in which
# Qt cannot be found, a build, no Qt library linked, and the tests of that build.
# Usage: no_tray_build_test.sh SOURCE_DIR BUILD_DIR [JOBS]
set -euo pipefail
source_dir=$1
build=$2
jobs=${3:-4}
fail() { echo "no-tray build: $*" >&2; exit 1; }

cmake -S "$source_dir" -B "$build" -G Ninja -DSTIMMWAAGE_BUILD_TRAY=OFF -DSTIMMWAAGE_BUILD_BENCHMARKS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -Wno-dev >/dev/null
cmake --build "$build" -j "$jobs"
[ ! -e "$build/src/stimmwaage_tray_app" ] || fail "the tray program was built"
for program in stimmwaage_cache scrape_stimmwaage; do
  [ -x "$build/src/$program" ] || fail "$program was not built"
  if ldd "$build/src/$program" | grep -qi 'libQt'; then fail "$program links Qt"; fi
done
ctest --test-dir "$build" -j "$jobs" --output-on-failure
