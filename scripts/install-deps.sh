#!/usr/bin/env bash
# Installs the Debian packages that building and testing need; does nothing when all are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libxml2-dev libpcre2-dev libicu-dev
  libsqlite3-dev sqlite3 nlohmann-json3-dev libssl-dev
  libcpp-httplib-dev libmicrohttpd-dev libfmt-dev libuchardet-dev locales tzdata
  # the tray application (Qt 6 Widgets), its fonts, and a display with a tray host for its tests
  qt6-base-dev qt6-svg-dev libgl-dev libxcb1-dev fonts-liberation fonts-dejavu-core xvfb xauth trayer x11-apps imagemagick
  # the fuzz programs (libFuzzer comes with clang's runtime libraries)
  clang libclang-rt-14-dev
  # browser tests of the evaluation site and the preview server benchmark
  chromium wrk nginx-light
  # the Boost.Beast server that the preview server benchmark compares with (headers only)
  libboost-dev
  # the Debian package (make package) and its checks
  dpkg-dev file help2man lintian desktop-file-utils appstream systemd
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The evaluation site's browser tests install their npm packages with Debian's Node.js where
# the machine has none of its own.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
fi

# One test reads and writes numbers under a German locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  if [ -f /etc/locale.gen ]; then
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  fi
fi
