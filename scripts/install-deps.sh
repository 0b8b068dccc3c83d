#!/usr/bin/env bash
# Installs the Debian packages that are missing: with "program" those the
# program needs to be built and run, else also those of the tests. apt-get
# (through sudo when not root) runs only when a package is missing, so with
# everything installed nothing asks for a password or the network.
#
# usage: install-deps.sh [program]
set -euo pipefail

program=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl1-mesa-dev
  libsqlite3-dev libsqlitecpp-dev
  fonts-liberation fonts-dejavu-core fonts-dejavu-extra
)
tests=(
  libgtest-dev libgmock-dev libbenchmark-dev sqlite3 git
  xvfb xdotool x11-utils imagemagick poppler-utils
  cups cups-client cups-bsd printer-driver-cups-pdf
)
case "${1:-}" in
  program) wanted=("${program[@]}") ;;
  "") wanted=("${program[@]}" "${tests[@]}") ;;
  *) echo "usage: $0 [program]" >&2; exit 2 ;;
esac

installed=$(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${wanted[@]}" 2>/dev/null |
            awk '$1 == "installed" { print $2 }' || true)
missing=()
for package in "${wanted[@]}"; do
  grep -qxF "$package" <<<"$installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing the missing Debian packages: ${missing[*]}"
if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
  echo "Installing them needs root: run this as root, or install sudo." >&2
  exit 1
fi
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
as_root apt-get update -qq
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
