#!/bin/sh
# make_icon.sh SVG OUT.ico
#
# Builds the Windows icon of DUV from an SVG drawing:
#   1. renders SVG to 16x16, 32x32 and 48x48 RGBA PNGs with rsvg-convert
#      (Debian: librsvg2-bin) in a private temp directory;
#   2. packs them, in that order, into OUT.ico with icotool (Debian:
#      icoutils) as classic BMP images: 32 bits per pixel (BGRA) plus a
#      1-bit AND mask derived from the alpha channel. No PNG-compressed
#      ("raw") entries, so every Windows version can read the icon.
#
# The output is reproducible: rsvg-convert writes no time stamps into its
# PNGs, and the .ico keeps only pixel data, so the same SVG always gives a
# byte-identical OUT.ico. Any failure makes the script exit non-zero and
# leaves no partial OUT.ico behind.

set -eu

if [ "$#" -ne 2 ]; then
    echo "usage: $0 SVG OUT.ico" >&2
    exit 2
fi

svg=$1
out=$2

if [ ! -r "$svg" ]; then
    echo "$0: cannot read $svg" >&2
    exit 1
fi

for tool in rsvg-convert icotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$0: $tool not found (apt-get install librsvg2-bin icoutils)" >&2
        exit 1
    fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/duv-icon.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' HUP INT TERM

# Fixed environment so that nothing locale or user dependent leaks in.
LC_ALL=C
export LC_ALL

for size in 16 32 48; do
    # Transparent background is rsvg-convert's default.
    rsvg-convert --format=png --width="$size" --height="$size" \
        --output="$tmp/icon-$size.png" "$svg"
done

# -b 32: 32 bpp BMP entries (icotool would otherwise pick the smallest
# depth that fits); -t 127: pixels with alpha <= 127 are transparent in
# the AND mask, for software that ignores the alpha channel.
icotool --create --icon --bit-depth=32 --alpha-threshold=127 \
    --output="$tmp/icon.ico" \
    "$tmp/icon-16.png" "$tmp/icon-32.png" "$tmp/icon-48.png"

# Write the result atomically next to its final place.
mkdir -p "$(dirname "$out")"
cp "$tmp/icon.ico" "$out.tmp.$$"
mv -f "$out.tmp.$$" "$out"
