#!/bin/sh
# Renders the program's PNG icons from their SVG sources (needs rsvg-convert, Debian package
# librsvg2-bin). The small sizes come from a bolder drawing of their own: at 16 and 24 pixels the
# full drawing's tile grid blurs into the padlock.
set -eu
cd "$(dirname "$0")/../data"
icons=icons/hicolor
for size in 16 24; do
    mkdir -p "$icons/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" icon-sources/tessel-small.svg -o "$icons/${size}x${size}/apps/tessel.png"
done
for size in 32 48 128; do
    mkdir -p "$icons/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" "$icons/scalable/apps/tessel.svg" -o "$icons/${size}x${size}/apps/tessel.png"
done
