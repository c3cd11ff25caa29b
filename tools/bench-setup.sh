#!/usr/bin/env bash
# Installs the peers the benchmarks time ours against: pandoc (EPUB, DOCX,
# and the LaTeX it writes) and pdflatex with the packages that LaTeX needs.
# Only `make bench` runs this; the tests never need TeX. Safe to run again.
set -euo pipefail

DEBS=(pandoc texlive-latex-base texlive-latex-recommended texlive-fonts-recommended lmodern)

missing=()
for pkg in "${DEBS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
