#!/usr/bin/env bash
# The converter's time and memory for a large photo, the 4000x3000 JPEG of
# bench/photo.sh, converted RUNS times (default 10) by build/picshow-convert
# as a user runs it. Prints each run's wall time and peak memory, then the
# least, the median and the most; then the same for ImageMagick's convert
# making a pics.d of it (the README's way), what decoding in a limited child
# process costs against decoding in the process itself
# (build/picshow-bench-decode), and make bench's lines: the converter's
# processor time against djpeg's at the same scale, and the child's start
# by fork against posix_spawn (build/picshow-bench-convert).
#
#   bench/convert/measure.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/bench/photo.sh" "$work/photo.jpg"
echo "input: $(identify -format '%wx%h %m' "$work/photo.jpg"), $(stat -c %s "$work/photo.jpg") bytes"

times=()
for i in $(seq "$runs"); do
  /usr/bin/time -f '%e %M' -o "$work/time" "$build/picshow-convert" "$work/photo.jpg" \
    "$work/pics.d" 2>>"$work/notes"
  read -r seconds kib <"$work/time"
  echo "run $i: ${seconds} s, ${kib} KiB peak"
  times+=("$seconds")
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "least $(echo "$sorted" | head -1) s, median $(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p") s, most $(echo "$sorted" | tail -1) s"
echo "output: $(stat -c %s "$work/pics.d") bytes; $(sort -u "$work/notes" | head -1)"

# ImageMagick on the same file, to a 320x200 PCX with the brightness ramp.
convert -size 1x255 gradient:black-white "$work/ramp.png"
magick=()
for i in $(seq "$runs"); do
  /usr/bin/time -f '%e %M' -o "$work/time" convert "$work/photo.jpg" -resize '320x200!' \
    -colorspace Gray -colorspace sRGB +dither -remap "$work/ramp.png" "PCX:$work/magick.pcx"
  read -r seconds kib <"$work/time"
  magick+=("$seconds")
done
sorted=$(printf '%s\n' "${magick[@]}" | sort -n)
echo "ImageMagick: least $(echo "$sorted" | head -1) s, median $(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p") s, ${kib} KiB peak"

if [ -x "$build/picshow-bench-decode" ]; then
  "$build/picshow-bench-decode" "$work/photo.jpg" 20
fi
"$build/picshow-bench-convert" "$build/picshow-convert" "$work/photo.jpg" 9
"$build/picshow-bench-convert" --start 51
