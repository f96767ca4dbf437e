#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine; does
# nothing for what is already there, so it is cheap to run every time.
set -euo pipefail

packages=(
  cmake make g++ clang libclang-rt-14-dev libgtest-dev googletest zlib1g-dev
  g++-mingw-w64-x86-64 libz-mingw-w64-dev
  wine64 wine xvfb xauth fonts-nanum xdotool
  liblnk-utils icoutils librsvg2-bin webp imagemagick
  zip unzip perl python3
  osslsigncode libengine-pkcs11-openssl softhsm2
  chromium fonts-noto-cjk openssl default-jdk-headless dnsmasq-base iproute2 nftables miniupnpd-nftables
)
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

"$(dirname "$0")/bundler.sh"
