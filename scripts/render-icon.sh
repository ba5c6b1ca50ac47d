#!/usr/bin/env bash
# Renders the program's icon, drawn by hand as an SVG, to the PNG sizes of
# the hicolor theme. The PNGs are kept in the repository, so run this after
# changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh icon
cd desktop/icons/hicolor
for size in 16 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" scalable/apps/kavoro.svg -o "${size}x${size}/apps/kavoro.png"
done
