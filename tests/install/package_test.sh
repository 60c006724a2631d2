#!/usr/bin/env bash
# The Debian package as a user gets it: `make package` in a clean copy of the tracked files;
# its contents; lintian; the desktop entry, AppStream and systemd unit validators; an install
# into a DESTDIR whose programs answer --version and whose init reads the fixture mirror. With
# CI=true (a throw-away machine, as root) also apt-get install, one run, and a purge.
# Usage: package_test.sh SOURCE_DIR WORK_DIR MIRROR_PROGRAM [JOBS]
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$2
mirror_program=$3
jobs=${4:-4}
fail() { echo "package test: $*" >&2; exit 1; }
step() { echo "== $*"; }

mirror_pid=""
installed=""
cleanup() {
  if [ -n "$installed" ]; then
    flock /tmp/apt.lock env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq stimmwaage-monitor >/dev/null || true
  fi
  if [ -n "$mirror_pid" ]; then kill "$mirror_pid" 2>/dev/null || true; wait "$mirror_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

step "a clean copy of the tracked files"
clone=$work/clone
rm -rf "$work"
mkdir -p "$clone"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached | while IFS= read -r -d '' file; do
     [ -e "$file" ] && printf '%s\0' "$file"
   done | tar --null -T - -cf -) | tar -xf - -C "$clone"
else
  tar -C "$source_dir" --exclude='./build*' -cf - . | tar -xf - -C "$clone"
fi

step "make package"
make -C "$clone" package PACKAGE_BUILD=build-package JOBS="$jobs"
deb=$(ls "$clone"/build-package/stimmwaage-monitor_*.deb)

step "contents"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
echo "$contents"
expected=(
  /usr/bin/stimmwaage_tray_app /usr/bin/stimmwaage_cache /usr/bin/scrape_stimmwaage
  /usr/share/stimmwaage-monitor/data/coalition_rules.json /usr/share/stimmwaage-monitor/data/threshold_rules.json
  /usr/share/stimmwaage-monitor/site/index.html
  /usr/share/applications/stimmwaage-monitor.desktop
  /usr/share/metainfo/example.larmo_software.StimmwaageMonitor.metainfo.xml
  /usr/share/man/man1/stimmwaage_tray_app.1.gz /usr/share/man/man1/stimmwaage_cache.1.gz
  /usr/share/man/man1/scrape_stimmwaage.1.gz
  /usr/lib/systemd/user/stimmwaage-monitor.service /usr/lib/systemd/user/stimmwaage-check.service
  /usr/lib/systemd/user/stimmwaage-check.timer
  /usr/share/doc/stimmwaage-monitor/copyright /usr/share/doc/stimmwaage-monitor/changelog.gz
  /usr/share/icons/hicolor/scalable/apps/stimmwaage-monitor.svg
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/stimmwaage-monitor.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
if grep -q 'stimmwaage\.sqlite' <<<"$contents"; then fail "the package carries a poll database"; fi
extracted=$work/extracted
dpkg-deb -x "$deb" "$extracted"
for size in 16 22 24 32 48 64 128 256; do
  file "$extracted/usr/share/icons/hicolor/${size}x${size}/apps/stimmwaage-monitor.png" |
    grep -q "PNG image data, $size x $size" || fail "the ${size}px icon is not a ${size}x${size} PNG"
done
file "$extracted/usr/share/icons/hicolor/scalable/apps/stimmwaage-monitor.svg" | grep -q "SVG" ||
  fail "the scalable icon is no SVG file"

step "lintian"
lintian --fail-on error,warning --display-info "$deb"

step "desktop-file-validate"
desktop-file-validate "$extracted/usr/share/applications/stimmwaage-monitor.desktop"

step "appstreamcli validate --no-net"
appstreamcli validate --no-net "$extracted/usr/share/metainfo/example.larmo_software.StimmwaageMonitor.metainfo.xml"

step "systemd-analyze verify"
# The units name /usr/bin; here they are checked against the extracted programs instead.
units=$work/units
mkdir -p "$units"
for unit in "$extracted"/usr/lib/systemd/user/*; do
  sed "s|/usr/bin/|$extracted/usr/bin/|g" "$unit" >"$units/$(basename "$unit")"
done
verify_output=$(cd "$units" && systemd-analyze verify --man=no ./* 2>&1) || fail "systemd-analyze: $verify_output"
[ -z "$verify_output" ] || fail "systemd-analyze: $verify_output"

step "the fixture mirror"
mirror_log=$work/mirror.log
"$mirror_program" --root "$source_dir/tests/data/mirror" >"$mirror_log" 2>&1 &
mirror_pid=$!
base_url=""
for _ in $(seq 1 100); do
  base_url=$(head -n 1 "$mirror_log" 2>/dev/null || true)
  case "$base_url" in http://*) break ;; esac
  sleep 0.1
done
case "$base_url" in http://*) ;; *) fail "the mirror printed no address" ;; esac

# A fresh user: no settings, no data folder of its own.
fresh_user() { env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$1" STIMMWAAGE_BASE_URL="$base_url" "${@:2}"; }

expect_first_read() {
  local root=$1
  [ -f "$root/data/stimmwaage.sqlite" ] || fail "init left no poll database in $root"
  local pages
  pages=$(sqlite3 "$root/data/stimmwaage.sqlite" "SELECT count(*) FROM pages WHERE url LIKE '$base_url/%'")
  [ "$pages" -gt 0 ] || fail "the first read holds no page of the mirror"
}

step "an install into a DESTDIR"
destdir=$work/destdir
DESTDIR=$destdir cmake --install "$clone/build-package" >/dev/null
for program in stimmwaage_cache scrape_stimmwaage stimmwaage_tray_app; do
  version=$("$destdir/usr/bin/$program" --version)
  [[ "$version" == "$program "* ]] || fail "$program --version printed: $version"
done
mkdir -p "$work/home"
fresh_user "$work/home" "$destdir/usr/bin/stimmwaage_cache" --root "$work/root" \
  --resources "$destdir/usr/share/stimmwaage-monitor" init
expect_first_read "$work/root"

if [ "${CI:-}" = true ]; then
  step "CI: apt-get install, one run, purge"
  [ "$(id -u)" -eq 0 ] || fail "CI=true installs the package and needs root"
  installed=yes
  flock /tmp/apt.lock env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
  /usr/bin/stimmwaage_cache --version
  mkdir -p "$work/ci-home"
  fresh_user "$work/ci-home" /usr/bin/stimmwaage_cache init
  expect_first_read "$work/ci-home/.local/share/StimmwaageMonitor"
  verify_output=$(systemd-analyze verify --man=no /usr/lib/systemd/user/stimmwaage-*.service /usr/lib/systemd/user/stimmwaage-*.timer 2>&1) ||
    fail "systemd-analyze: $verify_output"
  [ -z "$verify_output" ] || fail "systemd-analyze: $verify_output"
  flock /tmp/apt.lock env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq stimmwaage-monitor >/dev/null
  installed=""
  if dpkg-query -W -f='${Status}' stimmwaage-monitor 2>/dev/null | grep -q "install ok installed"; then
    fail "the package is still installed after the purge"
  fi
  [ ! -e /usr/bin/stimmwaage_cache ] || fail "the purge left /usr/bin/stimmwaage_cache"
fi
step "done"
