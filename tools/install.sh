#!/usr/bin/env bash
# Installs the program and its page for this user: tools/install.sh
# <program> <install folder>. The folder is built beside its place and
# swapped in, and marked as a copy the program may replace when it updates.
set -euo pipefail
cd "$(dirname "$0")/.."
program=$1
dest=$2
if [ "$(id -u)" -eq 0 ]; then
  echo "install: this is a per-user install; run it as the user who will use Tessary (not as root)." >&2
  exit 1
fi
fresh="$dest.new"
rm -rf "$fresh"
mkdir -p "$fresh"
install -m 0755 "$program" "$fresh/tessary"
# The page without its tests and test helpers.
tar -C web --exclude='*.test.js' --exclude='./testing' --exclude='./publish/fixtures' -cf - . | tar -C "$fresh" --one-top-level=web -xf -
echo "Tessary replaces this folder when it updates." > "$fresh/.tessary-install"
if [ -e "$dest" ]; then
  old="$dest.old"
  rm -rf "$old"
  mv "$dest" "$old"
  mv "$fresh" "$dest"
  rm -rf "$old"
else
  mkdir -p "$(dirname "$dest")"
  mv "$fresh" "$dest"
fi
bin="${XDG_BIN_HOME:-$HOME/.local/bin}"
mkdir -p "$bin"
ln -sfn "$dest/tessary" "$bin/tessary"
echo "Installed Tessary in $dest (start it with $bin/tessary)"
