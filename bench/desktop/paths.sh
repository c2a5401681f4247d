#!/usr/bin/env bash
# The desktop's present paths side by side with the floor (bench/desktop/
# floor.cpp, a minimal Xlib + MIT-SHM + XRender program at 60 Hz), each in a
# 960x720 window on one private Xvfb, while the colours cycle: the CPU of
# the program alone and of the program with the X server, per cent of one
# core, medians of ROUNDS rounds that take turns (floor, picshow on the X
# server's scaling, picshow on SDL's software renderer, floor, ...).
#
#   bench/desktop/paths.sh [BUILD_DIR] [SECONDS] [ROUNDS]   (default: build 5 5)
#
# CPU: utime + stime from /proc/PID/stat over SECONDS, from 2 s after the
# window appears (past the fade-in), for the program and for Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-5}
rounds=${3:-5}
# shellcheck source=tools/private-xvfb.sh
. "$root/tools/private-xvfb.sh"
"$build/picshow-sample" "$work/pics.d"
tick=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure NAME TITLE COMMAND...: appends "NAME PROGRAM% TOGETHER%" to $work/cpu.
measure() {
  local name=$1 title=$2 window p0 p1 x0 x1 w0 w1
  shift 2
  (cd "$work" && exec "$@" > /dev/null 2>&1) &
  show=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -1)
  [ -n "$window" ] || { echo "paths.sh: no $title window" >&2; exit 1; }
  xdotool windowsize --sync "$window" 960 720
  sleep 2
  w0=$(date +%s%N); p0=$(ticks "$show"); x0=$(ticks "$xvfb")
  sleep "$seconds"
  w1=$(date +%s%N); p1=$(ticks "$show"); x1=$(ticks "$xvfb")
  kill "$show"; wait "$show" 2> /dev/null || true
  show=
  awk -v n="$name" -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v t="$tick" -v w0="$w0" -v w1="$w1" \
    'BEGIN { s = (w1 - w0) / 1e9; printf "%s %.3f %.3f\n", n, p / t / s * 100, (p + x) / t / s * 100 }' \
    >> "$work/cpu"
}

: > "$work/cpu"
for _ in $(seq "$rounds"); do
  measure floor picshow-bench-floor "$build/picshow-bench-floor"
  measure server picshow "$build/picshow"
  measure software picshow env SDL_RENDER_DRIVER=software "$build/picshow"
done

load=$(cut -d' ' -f1 /proc/loadavg)
awk -v rounds="$rounds" -v load="$load" '
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { k = ++n[$1]; p[$1, k] = $2; t[$1, k] = $3 }
  END {
    for (i = 1; i <= n["floor"]; ++i) { fp[i] = p["floor", i]; ft[i] = t["floor", i] }
    mfp = median(fp, n["floor"]); mft = median(ft, n["floor"])
    split("server software", ways, " ")
    label["server"] = "X server scaling"; label["software"] = "SDL software renderer"
    for (w = 1; w <= 2; ++w) {
      way = ways[w]
      for (i = 1; i <= n[way]; ++i) { wp[i] = p[way, i]; wt[i] = t[way, i] }
      mp = median(wp, n[way]); mt = median(wt, n[way])
      printf "bench: desktop 960x720, %s, program: picshow %.2f%%, floor %.2f%%, ratio %.2f  (%d rounds, load %s)\n", label[way], mp, mfp, mp / mfp, rounds, load
      printf "bench: desktop 960x720, %s, program + Xvfb: picshow %.2f%%, floor %.2f%%, ratio %.2f  (%d rounds, load %s)\n", label[way], mt, mft, mt / mft, rounds, load
    }
  }' "$work/cpu"
