#!/usr/bin/env bash
# Installs what the project needs and is missing: Debian packages, npm
# packages, the vendor bundles. Safe to run again; it only does what is due.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBS=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev
  nlohmann-json3-dev libcurl4-openssl-dev libsodium-dev zlib1g-dev
  libgtest-dev googletest
  xvfb xauth webkit2gtk-driver xdotool openbox
  chromium
  unzip zip dbus python3
  fonts-opendyslexic scowl
  epubcheck default-jre-headless
  qpdf poppler-utils
  libreoffice-writer-nogui
  libxml2-utils
  pandoc
  minisign openssl
)

missing=()
for pkg in "${DEBS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
# Node.js may come from elsewhere than Debian; only install it when absent.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm ci when node_modules is missing or older than the lock file.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi

# Vendor bundles, rebuilt when the lock file changes.
if [ ! -f web/vendor/versions.json ] || [ package-lock.json -nt web/vendor/versions.json ] || [ tools/vendor.mjs -nt web/vendor/versions.json ]; then
  node tools/vendor.mjs
fi

# Page assets (print and screen fonts, hyphenation, emoji, word lists, the
# Google Fonts catalogue), built when missing or when their recipe changed.
node tools/assets/build.mjs --if-needed
