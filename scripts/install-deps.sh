#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12 (run as root).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format
  # Clang builds the sanitized pass and the fuzzing sessions; Debian packs its ASan, UBSan
  # and libFuzzer runtimes apart from it.
  clang libclang-rt-14-dev
  libgtest-dev nlohmann-json3-dev
  libcurl4-openssl-dev zlib1g-dev libbrotli-dev libzstd-dev
  libjpeg62-turbo-dev libpng-dev libwebp-dev libtiff-dev
  libfreetype-dev fonts-dejavu-core
  # The fonts a desktop commonly has, so that the window tests draw the page as its users see
  # it: URW's (Nimbus Sans stands for Helvetica and Arial, and lacks the isolates and the narrow
  # no-break space the page writes) and Noto's, beside DejaVu.
  fonts-urw-base35 fonts-noto-core fonts-noto-mono
  libicu-dev libglib2.0-dev libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev libssl-dev
  webkit2gtk-driver xvfb xauth dbus gnome-keyring libgl1-mesa-dri xdotool x11-utils xclip
  openssl python3 locales
)
# The machines come with Node.js and npm of their own; Debian's are only a fallback.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The lower-casing test runs under a Turkish locale, where "I" has another lower case.
if ! locale -a 2>/dev/null | grep -qx 'tr_TR.utf8'; then
  localedef -i tr_TR -f UTF-8 tr_TR.UTF-8 || echo "no tr_TR.UTF-8 locale: its test will be skipped" >&2
fi
