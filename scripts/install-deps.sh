#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need; quiet when all
# are present. Uses sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-translations-l10n libgl-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libtorrent-rasterbar-dev
  adwaita-icon-theme xdg-utils fonts-noto-cjk fonts-arphic-uming
  mktorrent transmission-cli opentracker socat openssl
  xvfb xauth x11-utils xdotool imagemagick openbox python3-xlib strace
  desktop-file-utils appstream qt6-wayland libssl-dev python3-libtorrent libxcb1-dev file
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
