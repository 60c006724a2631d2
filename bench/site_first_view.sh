#!/usr/bin/env bash
# First-view time of the evaluation site in headless Chromium for a generated bundle.
# Usage: bench/site_first_view.sh [BUILD_FOLDER] [MEGABYTES] [RUNS]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
NODE_PATH=$(bash "$source_dir/tests/site/install-packages.sh" "$build")
export NODE_PATH
export STIMMWAAGE_SITE_TEST_OUTPUT="$build/site-tests"
exec node "$source_dir/bench/site_first_view.js" "${2:-50}" "${3:-5}"
