#!/usr/bin/env bash
# Installs the npm packages of tests/site/package-lock.json into BUILD_FOLDER/site-tests/npm,
# once and again only when the lock file changes, and prints the node_modules folder.
# Usage: install-packages.sh BUILD_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
packages=$(mkdir -p "${1:?build folder}/site-tests/npm" && cd "$1/site-tests/npm" && pwd)
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "install-packages.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
stamp="$packages/.lock-digest"
digest=$(sha256sum "$here/package-lock.json" | cut -d' ' -f1)
if [ ! -d "$packages/node_modules/playwright-core" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$digest" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$packages/"
  (cd "$packages" && npm ci --no-audit --no-fund --loglevel=error) >&2
  echo "$digest" >"$stamp"
fi
echo "$packages/node_modules"
