#!/usr/bin/env bash
# Time and size of picshow-record's animation export: the loop (--loop) and
# a default whole show (key at retrace 320: 384 VGA frames), WebP and GIF,
# at 320x200 and at --scale 1 and 3, on the sample picture (a tunnel) and
# on a photo-like one (plasma). Each export runs RUNS times (default 3);
# the table gives the fastest, the median and the slowest wall time, and the
# file's size.
#
#   bench/video/measure.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "processors: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %-6s %-5s %-9s %8s %8s %8s %10s %9s\n' \
  picture kind fmt size min_s med_s max_s bytes per_frame
for picture in tunnel plasma; do
  mkdir -p "$work/$picture"
  "$build/picshow-sample" --pattern "$picture" "$work/$picture/pics.d"
  for kind in loop show; do
    for format in webp gif; do
      for scale in 0 1 3; do
        args=(--video "out.$format")
        [ "$kind" = loop ] && args+=(--loop)
        [ "$scale" != 0 ] && args+=(--scale "$scale")
        times=()
        for _ in $(seq "$runs"); do
          start=$(date +%s%N)
          (cd "$work/$picture" && "$build/picshow-record" "${args[@]}" 2>/dev/null)
          times+=($(( $(date +%s%N) - start )))
        done
        sorted=($(printf '%s\n' "${times[@]}" | sort -n))
        bytes=$(stat -c %s "$work/$picture/out.$format")
        if [ "$format" = webp ]; then
          frames=$([ "$kind" = loop ] && echo 255 || echo 384)
        else
          frames=$([ "$kind" = loop ] && echo 182 || echo 274)
        fi
        size=$([ "$scale" = 0 ] && echo 320x200 || echo "$((320 * scale))x$((240 * scale))")
        awk -v p="$picture" -v k="$kind" -v f="$format" -v s="$size" -v lo="${sorted[0]}" \
          -v mid="${sorted[$(( ${#sorted[@]} / 2 ))]}" -v hi="${sorted[-1]}" -v b="$bytes" \
          -v n="$frames" 'BEGIN { printf "%-8s %-6s %-5s %-9s %8.3f %8.3f %8.3f %10d %9d\n",
            p, k, f, s, lo / 1e9, mid / 1e9, hi / 1e9, b, b / n }'
      done
    done
  done
done
