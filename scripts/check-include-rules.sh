#!/usr/bin/env bash
# Checks the include rules of the tree and names every include that breaks one:
#   support/  includes only support/
#   scrape/   includes support/ and scrape/ (the scraper knows nothing of the cache or the shell)
#   cache/    includes support/, scrape/ and cache/
#   tray/     includes any module; it is the only folder that includes Qt
#   the tests of a module include what the module may, plus the test helpers in common/
# and no header below src/ includes a third-party C library (those types stay inside a .cpp).
# Usage: check-include-rules.sh [SOURCE_DIR]; exit status 1 when a rule is broken.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
status=0

# Project includes ("module/file.hpp") of the files below a folder that name a module outside
# the allowed list.
check_folder() {
  local folder=$1 allowed=$2
  [ -d "$folder" ] || return 0
  local hits
  hits=$(grep -rsnE '^\s*#\s*include\s+"[a-z_]+/' --include='*.cpp' --include='*.hpp' "$folder" |
         grep -vE "#\s*include\s+\"($allowed)/" || true)
  if [ -n "$hits" ]; then
    echo "$folder may include only $allowed:" >&2
    echo "$hits" >&2
    status=1
  fi
}

check_folder src/support 'support'
check_folder src/scrape 'support|scrape'
check_folder src/cache 'support|scrape|cache'
check_folder tests/support 'support|common'
check_folder tests/scrape 'support|scrape|common'
check_folder tests/cache 'support|scrape|cache|common'

qt='^\s*#\s*include\s+<(Q[A-Za-z]+|Qt[A-Za-z]*/[A-Za-z_.]+)>'
hits=$(grep -rsnE "$qt" --include='*.cpp' --include='*.hpp' src tests fuzz bench tools |
       grep -vE '^(src/tray|tests/tray|tests/tray_display|tests/site|tools)/' || true)
if [ -n "$hits" ]; then
  echo "only the tray (and its tests and tools) may include Qt:" >&2
  echo "$hits" >&2
  status=1
fi

c_libraries='^\s*#\s*include\s+<(libxml/|pcre2|curl/|sqlite3|uchardet|unicode/|openssl/|microhttpd|xcb/|httplib)'
hits=$(grep -rsnE "$c_libraries" --include='*.hpp' src || true)
if [ -n "$hits" ]; then
  echo "a header includes a third-party C library (keep it inside the .cpp):" >&2
  echo "$hits" >&2
  status=1
fi

exit $status
