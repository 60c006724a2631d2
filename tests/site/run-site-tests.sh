#!/usr/bin/env bash
# Runs the browser tests of the evaluation site: installs the npm packages of package-lock.json
# into the build folder once (again only when the lock file changes), then node's test runner.
# Usage: run-site-tests.sh BUILD_FOLDER [TEST_FILE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mkdir -p "${1:?build folder}/site-tests" && cd "${1}/site-tests" && pwd)
shift
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "run-site-tests.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

packages="$work/npm"
stamp="$packages/.lock-digest"
digest=$(sha256sum "$here/package-lock.json" | cut -d' ' -f1)
if [ ! -d "$packages/node_modules/playwright-core" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$digest" ]; then
  mkdir -p "$packages"
  cp "$here/package.json" "$here/package-lock.json" "$packages/"
  (cd "$packages" && npm ci --no-audit --no-fund --loglevel=error)
  echo "$digest" >"$stamp"
fi

export NODE_PATH="$packages/node_modules"
export STIMMWAAGE_SITE_TEST_OUTPUT="$work"
if [ $# -eq 0 ]; then set -- "$here"/*.test.js; fi
exec node --test --test-concurrency=2 --test-reporter=spec "$@"
