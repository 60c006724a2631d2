#!/usr/bin/env bash
# Runs the browser tests of the evaluation site with node's test runner, the npm packages
# installed into the build folder first.
# Usage: run-site-tests.sh BUILD_FOLDER [TEST_FILE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?build folder}
shift
NODE_PATH=$(bash "$here/install-packages.sh" "$build")
export NODE_PATH
STIMMWAAGE_SITE_TEST_OUTPUT=$(cd "$build/site-tests" && pwd)
export STIMMWAAGE_SITE_TEST_OUTPUT
if [ $# -eq 0 ]; then set -- "$here"/*.test.js; fi
exec node --test --test-concurrency=2 --test-reporter=spec "$@"
