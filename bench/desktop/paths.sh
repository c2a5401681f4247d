#!/usr/bin/env bash
# The desktop's present paths side by side with the floor (bench/desktop/
# floor.cpp, a minimal Xlib + MIT-SHM + XRender program at 60 Hz) on one
# private Xvfb of 1920x1080, while the colours cycle: the CPU of the
# program alone and of the program with the X server, per cent of one core,
# and the program's wake-ups, medians of ROUNDS rounds that take turns:
#   - in a 960x720 window: the floor, picshow on the X server's scaling,
#     picshow on SDL's software renderer;
#   - on the whole screen, 1920x1080 with the bars beside the 4:3 picture:
#     the floor, picshow --fullscreen on the X server's scaling.
#
#   bench/desktop/paths.sh [BUILD_DIR] [SECONDS] [ROUNDS]   (default: build 5 5)
#
# CPU: the run time that the scheduler counts in nanoseconds for each of
# the process's threads (/proc/PID/task/*/schedstat) over SECONDS, from 2 s
# after the window appears (past the fade-in), for the program and for
# Xvfb. Wake-ups: the program's voluntary context switches a second, each
# a sleep that ended. To pin the run: taskset -c CPUS bench/desktop/paths.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-5}
rounds=${3:-5}
xvfb_size=1920x1080
# shellcheck source=tools/private-xvfb.sh
. "$root/tools/private-xvfb.sh"
"$build/picshow-sample" "$work/pics.d"
run_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f", s }'; }
wakeups() {
  cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { printf "%.0f", s }'
}

# measure NAME TITLE SIZE COMMAND...: appends "NAME PROGRAM% TOGETHER% WAKEUPS/s"
# to $work/cpu. SIZE is WIDTHxHEIGHT to give the window, or "screen" for
# one that covers the screen by itself.
measure() {
  local name=$1 title=$2 size=$3 window p0 p1 x0 x1 v0 v1 w0 w1
  shift 3
  (cd "$work" && exec "$@" > /dev/null 2>&1) &
  show=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -1)
  [ -n "$window" ] || { echo "paths.sh: no $title window" >&2; exit 1; }
  [ "$size" = screen ] || xdotool windowsize --sync "$window" "${size%x*}" "${size#*x}"
  sleep 2
  w0=$(date +%s%N); p0=$(run_ns "$show"); x0=$(run_ns "$xvfb"); v0=$(wakeups "$show")
  sleep "$seconds"
  w1=$(date +%s%N); p1=$(run_ns "$show"); x1=$(run_ns "$xvfb"); v1=$(wakeups "$show")
  kill "$show"; wait "$show" 2> /dev/null || true
  show=
  awk -v n="$name" -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v v=$((v1 - v0)) -v w=$((w1 - w0)) \
    'BEGIN { printf "%s %.3f %.3f %.1f\n", n, p / w * 100, (p + x) / w * 100, v / w * 1e9 }' \
    >> "$work/cpu"
}

: > "$work/cpu"
for _ in $(seq "$rounds"); do
  measure floor picshow-bench-floor 960x720 "$build/picshow-bench-floor"
  measure server picshow 960x720 "$build/picshow"
  measure software picshow 960x720 env SDL_RENDER_DRIVER=software "$build/picshow"
  measure floor_screen picshow-bench-floor screen "$build/picshow-bench-floor" 0 1920 1080
  measure server_screen picshow screen "$build/picshow" --fullscreen
done

load=$(cut -d' ' -f1 /proc/loadavg)
awk -v rounds="$rounds" -v load="$load" '
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function of(name, field,   i, a) {
    for (i = 1; i <= n[name]; ++i) a[i] = v[name, i, field]
    return median(a, n[name])
  }
  function row(measure, name, floor, field, unit,   mp, mf) {
    mp = of(name, field); mf = of(floor, field)
    printf "bench: %s: picshow %.2f%s, floor %.2f%s, ratio %.2f  (%d rounds, load %s)\n", measure, mp, unit, mf, unit, mp / mf, rounds, load
  }
  { k = ++n[$1]; v[$1, k, 1] = $2; v[$1, k, 2] = $3; v[$1, k, 3] = $4 }
  END {
    row("desktop 960x720, X server scaling, program", "server", "floor", 1, "%")
    row("desktop 960x720, X server scaling, program + Xvfb", "server", "floor", 2, "%")
    row("desktop 960x720, X server scaling, wake-ups", "server", "floor", 3, "/s")
    row("desktop 960x720, SDL software renderer, program", "software", "floor", 1, "%")
    row("desktop 960x720, SDL software renderer, program + Xvfb", "software", "floor", 2, "%")
    row("desktop full screen 1920x1080, X server scaling, program", "server_screen", "floor_screen", 1, "%")
    row("desktop full screen 1920x1080, X server scaling, program + Xvfb", "server_screen", "floor_screen", 2, "%")
  }' "$work/cpu"
