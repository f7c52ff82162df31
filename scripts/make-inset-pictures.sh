#!/bin/sh
# Regenerates the small pictures embedded in the GPS inset templates: the digit,
# blank, minus and point pictures (one base64 "xlink:href" line each) and the
# current-point marker and shadow PNGs (written as marker.b64 and shadow.b64 to
# the current folder, for pasting into gpsPathSvgTemplate.svg). Needs ImageMagick.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
digits="$here/common/gps/resources/svgDigits"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
colour='#CBDB2A'

embed() { # png file -> text file
    printf 'xlink:href="data:image/png;base64,%s"' "$(base64 -w0 "$1")" > "$2"
}
glyph() { # text width file
    convert -size "$2x44" xc:none -font "$font" -pointsize 36 -fill "$colour" \
        -gravity center -annotate +0+1 "$1" -define png:color-type=6 -strip -depth 8 "PNG32:$3"
}
for d in 0 1 2 3 4 5 6 7 8 9; do
    glyph "$d" 24 "$work/d$d.png"
    embed "$work/d$d.png" "$digits/embedded0$d.txt"
done
glyph "-" 24 "$work/minus.png"
embed "$work/minus.png" "$digits/embeddedMinus.txt"
convert -size 24x44 xc:none -define png:color-type=6 -strip -depth 8 "PNG32:$work/blank.png"
embed "$work/blank.png" "$digits/embeddedBlank.txt"
convert -size 10x44 xc:none -fill "$colour" -draw "rectangle 2,34 7,39" -define png:color-type=6 -strip -depth 8 \
    "PNG32:$work/point.png"
embed "$work/point.png" "$digits/embeddedPoint.txt"

# Current-point marker (56 x 58) and the soft shadow under the inner panel.
convert -size 56x58 xc:none -fill 'rgba(255,255,255,0.35)' -draw "circle 28,29 28,9" \
    -fill '#E8412C' -stroke white -strokewidth 3 -draw "circle 28,29 28,19" -strip -depth 8 "PNG32:$work/marker.png"
base64 -w0 "$work/marker.png" > marker.b64
convert -size 64x40 xc:none -fill 'rgba(0,0,0,0.8)' -draw "roundrectangle 6,6 57,33 4,4" -blur 0x3 -strip -depth 8 \
    "PNG32:$work/shadow.png"
base64 -w0 "$work/shadow.png" > shadow.b64
