#!/usr/bin/env bash
# Peak memory and wall time of picshow-record's export of long shows: the
# key at each RETRACES (default 200000, 47 minutes of the VGA's clock), as
# the loop in WebP and GIF on the sample picture, and as the whole show in
# GIF on a picture of one grey (made by ImageMagick and picshow-convert),
# whose frames are small enough for a file of a few hundred bytes a frame.
# The export's memory should not grow with the show.
#
#   bench/video/long.sh [BUILD_DIR] [RETRACES...]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
shift || true
[ $# -gt 0 ] || set -- 200000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tunnel" "$work/flat"
"$build/picshow-sample" "$work/tunnel/pics.d"
convert -size 320x200 xc:gray50 "$work/flat/flat.png"
"$build/picshow-convert" "$work/flat/flat.png" "$work/flat/pics.d"

echo "processors: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %-7s %-7s %8s %12s %14s\n' retraces picture export seconds peak_kib bytes
for n in "$@"; do
  for run in "tunnel loop webp" "tunnel loop gif" "flat show gif"; do
    read -r picture kind format <<< "$run"
    args=(--key-at "$n" --video "out.$format")
    [ "$kind" = loop ] && args+=(--loop)
    measured=$(cd "$work/$picture" &&
      /usr/bin/time -f '%e %M' "$build/picshow-record" "${args[@]}" 2>&1 >/dev/null | tail -n 1)
    read -r seconds peak <<< "$measured"
    bytes=$(stat -c %s "$work/$picture/out.$format")
    printf '%-10s %-7s %-7s %8s %12s %14s\n' "$n" "$picture" "$kind.$format" "$seconds" \
      "$peak" "$bytes"
    rm -f "$work/$picture/out.$format"
  done
done
