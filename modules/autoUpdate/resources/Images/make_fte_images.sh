#!/bin/sh
# Draws the pictures of the first-time camera wizard: the welcome picture, the
# back of a two-position camera, the back of a Vyra camera and the two switch
# positions. Run in this folder (ImageMagick); it rewrites the files beside it.
set -e

# A rider on a road under an evening sky, in flat colours.
convert -size 672x180 gradient:'#2f6fa8'-'#f2b25c' \
  -fill '#3b4a3a' -draw "polygon 0,180 0,120 90,80 170,115 260,60 350,110 430,70 540,120 672,90 672,180" \
  -fill '#55524e' -draw "polygon 250,180 330,120 342,120 422,180" \
  -fill '#f4f1e8' -draw "line 336,124 336,132" -draw "line 336,140 336,152" -draw "line 336,160 336,176" \
  -fill '#1d1d1d' -draw "circle 318,150 318,162" -draw "circle 354,150 354,162" \
  -stroke '#1d1d1d' -strokewidth 4 -draw "line 318,150 336,134" -draw "line 336,134 354,150" -draw "line 336,134 340,118" \
  -stroke none -fill '#cbdb2a' -draw "circle 340,112 340,118" \
  -strip welcomeActionShot.png

# The back of a camera with a two-position switch.
convert -size 257x259 xc:none \
  -fill '#3a3a3a' -draw "roundrectangle 38,20 218,238 26,26" \
  -fill '#262626' -draw "roundrectangle 58,40 198,120 10,10" \
  -fill '#cbdb2a' -draw "circle 128,80 128,96" \
  -fill '#1a1a1a' -draw "roundrectangle 88,150 168,180 14,14" \
  -fill '#e6e6e6' -draw "roundrectangle 92,154 124,176 10,10" \
  -fill '#e6e6e6' -pointsize 16 -draw "text 70,210 '1'" -draw "text 178,210 '2'" \
  -strip welcomeBackOfCamera.png

# The back of a Vyra camera: one record button, no switch.
convert -size 257x259 xc:'#f4f4f4' \
  -fill '#5a5a5a' -draw "roundrectangle 48,30 208,228 40,40" \
  -fill '#2d2d2d' -draw "roundrectangle 78,60 178,130 12,12" \
  -fill '#d23b3b' -draw "circle 128,175 128,195" \
  -fill '#f4f4f4' -pointsize 14 -draw "text 106,218 'VYRA'" \
  -quality 90 -strip welcomeVYRA.jpg

# The switch in position 1 (left) and position 2 (right).
convert -size 18x18 xc:none -fill '#4a4a4a' -draw "roundrectangle 1,5 16,12 3,3" \
  -fill '#cbdb2a' -draw "roundrectangle 2,4 8,13 2,2" -strip Pos1Switch.png
convert -size 18x18 xc:none -fill '#4a4a4a' -draw "roundrectangle 1,5 16,12 3,3" \
  -fill '#cbdb2a' -draw "roundrectangle 9,4 15,13 2,2" -strip Pos2Switch.png
