#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq \
  build-essential cmake ninja-build pkg-config \
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl1-mesa-dev \
  libsqlite3-dev libsqlitecpp-dev sqlite3 \
  libgtest-dev libgmock-dev libbenchmark-dev \
  fonts-liberation fonts-dejavu-core fonts-dejavu-extra \
  xvfb xdotool x11-utils imagemagick poppler-utils \
  cups cups-client cups-bsd printer-driver-cups-pdf \
  python3 >/dev/null
