#!/usr/bin/env bash
# Installs what the build, the program and the tests need from Debian 12's packages.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libfontconfig-dev fontconfig fonts-dejavu-core libxml2-dev libpng-dev
  zlib1g-dev libqrencode-dev
  libasio-dev media-types libcap2-bin
  clang libclang-rt-14-dev
  nodejs npm chromium firefox-esr xvfb xauth
  # A real window manager, so a test sees the window framed and placed as a teacher's desktop does.
  openbox
  wrk nginx-light time
  desktop-file-utils libxml2-utils dpkg-dev python3-xlib lintian
  unzip  # the SCORM package tests read the archive back as a platform does
  # Reads the address window's QR code back in its test.
  zbar-tools
  # The desktop program and its tests: Qt Widgets, Test and Network (qt6-base-dev), the preview's browser
  # engine, the offscreen and X11 platforms (libqt6gui6), an X server for the screenshots, and the metric
  # stand-ins of the fonts the pages name.
  qt6-base-dev qt6-webengine-dev libgl-dev libqt6gui6 fonts-liberation
  # The toolkit's Russian catalogues for the standard dialogs, and the tools the print tests read the PDF
  # back with.
  qt6-translations-l10n poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
# nodejs may come from another Debian-compatible source that bundles npm.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
clean=()
for p in "${missing[@]}"; do [ -n "$p" ] && clean+=("$p"); done

if [ ${#clean[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${clean[@]}"
fi
