#!/usr/bin/env bash
# The time from `picshow FILE` to the first frame in the window, for the
# 4000x3000 JPEG of bench/photo.sh (decoded and converted in memory before
# the show starts) beside `picshow pics.d`, the PCX that picshow-convert
# makes of the same photo, on a private Xvfb (1280x1024).
#
#   bench/desktop/first_frame.sh [BUILD_DIR] [ROUNDS] [PHOTO]   (default: build 7)
#
# With PHOTO, that JPEG in place of the made one. The two take turns,
# ROUNDS times each. First frame: the wall time just before exec, against
# the first present that PICSHOW_TIMING_LOG records
# (build/picshow-bench-desktop, the program with its timing log): main()'s
# wall time plus the present's monotonic offset from main(). Each run then
# ends with SIGINT (a console break). Prints each side's runs, then make
# bench's line, pics.d as the floor.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-7}
photo=${3:+$(cd "$(dirname "$3")" && pwd)/$(basename "$3")}
# shellcheck source=tools/private-xvfb.sh
. "$root/tools/private-xvfb.sh"

if [ -n "$photo" ]; then
  cp "$photo" "$work/photo.jpg"
else
  "$root/bench/photo.sh" "$work/photo.jpg"
fi
"$build/picshow-convert" "$work/photo.jpg" "$work/pics.d" 2> /dev/null
echo "photo.jpg: $(identify -format '%wx%h' "$work/photo.jpg"), $(stat -c %s "$work/photo.jpg") bytes; pics.d: $(stat -c %s "$work/pics.d") bytes"

# first_frame FILE: milliseconds from exec to the first frame presented.
first_frame() {
  rm -f "$work/timing.log"
  (cd "$work" && date +%s%N > "$work/exec_ns" &&
    PICSHOW_TIMING_LOG="$work/timing.log" exec "$build/picshow-bench-desktop" "$1" > /dev/null 2>&1) &
  show=$!
  for _ in $(seq 300); do
    grep -q '^present' "$work/timing.log" 2> /dev/null && break
    sleep 0.05
  done
  kill -INT "$show" 2> /dev/null || true
  wait "$show" 2> /dev/null || true
  show=
  awk -v exec_ns="$(cat "$work/exec_ns")" '
    $1 == "start" { start_wall = $3 }
    $1 == "present" && first == "" { first = $3 }
    END { if (first == "") print "none"; else printf "%.1f\n", (start_wall + first - exec_ns) / 1e6 }
  ' "$work/timing.log"
}

for name in photo.jpg pics.d; do : > "$work/$name.times"; done
for _ in $(seq "$rounds"); do
  for name in photo.jpg pics.d; do first_frame "$name" >> "$work/$name.times"; done
done
if grep -qx none "$work/photo.jpg.times" "$work/pics.d.times"; then
  echo "$(basename "$0"): a run showed no frame within 15 s" >&2
  exit 1
fi
for name in photo.jpg pics.d; do
  sort -n "$work/$name.times" | awk -v name="$name" '
    { t[NR] = $1 }
    END { printf "picshow %-10s first frame after %s ms (median of %d; runs: ", name, t[int((NR + 1) / 2)], NR
          for (i = 1; i <= NR; ++i) printf "%s%s", t[i], i < NR ? " " : ")\n" }'
done
median() { sort -n "$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
awk -v p="$(median "$work/photo.jpg.times")" -v f="$(median "$work/pics.d.times")" \
  -v rounds="$rounds" -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
    printf "bench: exec to first frame, picshow photo.jpg (4000x3000 JPEG) against picshow pics.d: picshow %.1fms, floor %.1fms, ratio %.2f  (%d rounds, load %s)\n", p, f, p / f, rounds, load }'
