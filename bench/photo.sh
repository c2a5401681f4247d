#!/usr/bin/env bash
# The benchmarks' photo: a 4000x3000 JPEG at quality 90, ImageMagick's
# plasma blurred and grained like a camera's picture, from a fixed seed.
#
#   bench/photo.sh OUT.jpg
set -euo pipefail
convert -seed 11 -size 800x600 plasma:fractal -blur 0x2 -resize '4000x3000!' \
  -attenuate 0.3 +noise Gaussian -quality 90 "$1"
