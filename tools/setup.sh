#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, quietly and only when one
# is missing. Used by ./run and ./test.
set -euo pipefail
packages=(cmake ninja-build clang libclang-rt-14-dev pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev libgtk2.0-dev libjpeg-dev libpng-dev imagemagick giflib-tools xvfb xauth
          curl wget python3 python3-sgp4 tzdata ghostscript libhamlib-utils faketime
          x11-utils desktop-file-utils appstream man-db groff-base
          build-essential dpkg-dev debhelper fakeroot lintian)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
