#!/bin/sh
# Times our inset pictures (building the SVG and rendering the PNG, track and
# three read-outs, 430 x 340) against rsvg-convert turning the same SVG
# documents into PNGs of the same size, one process per picture.
#   bench/gpsview/compare-rsvg.sh [build folder] [pictures, default 1000] [runs, default 3]
set -e
build=${1:-build}
count=${2:-1000}
runs=${3:-3}
render="$(cd "$build" && pwd)/bench/inset_render"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

"$render" "$work/svg" "$count" --svg-only
cat > "$work/rsvg.sh" <<SCRIPT
#!/bin/sh
for f in "$work"/svg/*.svg; do
    rsvg-convert -w 430 -h 340 -o "$work/rsvg-out.png" "\$f" || exit 1
done
SCRIPT
chmod +x "$work/rsvg.sh"
farm-bench -n "$runs" --timeout 3600 --vs "$work/rsvg.sh" -- "$render" "$work/ours" "$count"
