#!/usr/bin/env bash
# The desktop program while it cycles, in its window at the default size on
# a private Xvfb (1280x1024): CPU use, the retrace rate the program runs at,
# and the time from start to the first frame shown.
#
#   bench/desktop/measure.sh [BUILD_DIR] [SECONDS]     (default: build 10)
#
# CPU use: utime + stime of the process from /proc/PID/stat (every thread),
#   read at the start and end of SECONDS of cycling, over the wall time
#   between the reads; in per cent of one core. Xvfb's own CPU over the same
#   time is shown beside it. The kernel counts those times in whole clock
#   ticks, charged to whoever runs when a tick comes; with perf installed the
#   exact task clock of the same interval is shown as well.
# Retrace rate: PICSHOW_TIMING_LOG makes the program log every retrace it
#   sees in mode 13h (the retrace hook on the program's thread) with its
#   number and the monotonic time the program saw it at (when its poll of
#   the status register woke). Rate = 1 / the least-squares slope of time
#   over retrace number, for the retraces logged within the CPU window: the
#   wake-up jitter of single retraces averages out.
# First frame: the wall time just before exec, against the first present
#   the log records (main()'s wall time plus the present's monotonic offset
#   from main()).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
# shellcheck source=tools/private-xvfb.sh
. "$root/tools/private-xvfb.sh"

"$build/picshow-sample" "$work/pics.d"
# The exec'd shell keeps its pid, so the pid and the start time are the
# program's.
(cd "$work" && date +%s%N > "$work/exec_ns" &&
  PICSHOW_TIMING_LOG="$work/timing.log" exec "$build/picshow" > /dev/null) &
show=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^picshow$' | head -1)
[ -n "$window" ] || { echo "measure.sh: no window" >&2; exit 1; }
sleep 2  # past the fade-in

tick=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
mono_ns() { awk '{printf "%d\n", $1 * 1e9}' /proc/uptime; }
wall0=$(date +%s%N); p0=$(cpu "$show"); x0=$(cpu "$xvfb")
if command -v perf > /dev/null; then
  perf stat -x, -e task-clock -p "$show" -o "$work/perf" -- sleep "$seconds" 2> /dev/null || true
else
  sleep "$seconds"
fi
wall1=$(date +%s%N); p1=$(cpu "$show"); x1=$(cpu "$xvfb")
task_ms=$(awk -F, '$3 == "task-clock" || $3 ~ /^task-clock/ {print $1}' "$work/perf" 2> /dev/null || true)
size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')

xdotool windowfocus --sync "$window" key space
wait "$show"
show=

awk -v p0="$p0" -v p1="$p1" -v x0="$x0" -v x1="$x1" -v tick="$tick" \
    -v wall0="$wall0" -v wall1="$wall1" -v exec_ns="$(cat "$work/exec_ns")" \
    -v size="$size" -v seconds="$seconds" -v task_ms="${task_ms:-}" '
  $1 == "start" { start_wall = $3 }
  $1 == "mode13h" { mode13h = $3 }
  $1 == "window" { window_open = $3 }
  $1 == "present" && first_present == "" { first_present = $3 }
  $1 == "present" { presents[++np] = $3 }
  $1 == "retrace" { rn[++nr] = $2; rt[nr] = $3 }
  END {
    elapsed = (wall1 - wall0) / 1e9
    printf "window              %s\n", size
    printf "CPU use             %.2f%% of one core over %.1f s (Xvfb: %.2f%%)\n",
           (p1 - p0) / tick / elapsed * 100, elapsed, (x1 - x0) / tick / elapsed * 100
    if (task_ms != "")
      printf "CPU use (perf)      %.2f%% of one core (task clock)\n", task_ms / 10 / seconds
    # The window of the CPU reads, on the log'\''s clock: main() is at
    # start_wall on the wall clock.
    lo = wall0 - start_wall; hi = wall1 - start_wall
    for (i = 1; i <= nr; ++i) {
      if (rt[i] < lo || rt[i] > hi) continue
      k++; sn += rn[i]; st += rt[i] / 1e9; snt += rn[i] * rt[i] / 1e9; snn += rn[i] * rn[i]
      if (a == "") a = i
      b = i
    }
    rate = (k * snn - sn * sn) / (k * snt - sn * st)
    printf "retrace rate        %.3f Hz over %.2f s (%d retraces; 70.086 Hz is %+.3f%% off)\n",
           rate, (rt[b] - rt[a]) / 1e9, rn[b] - rn[a], (rate / 70.086 - 1) * 100
    shown = 0
    for (i = 1; i <= np; ++i) if (presents[i] >= lo && presents[i] <= hi) ++shown
    printf "frames presented    %.2f a second\n", shown / elapsed
    printf "start to 1st frame  %.1f ms (main() after %.1f ms, mode 13h set after %.1f ms, window open after %.1f ms)\n",
           (start_wall + first_present - exec_ns) / 1e6, (start_wall - exec_ns) / 1e6,
           (start_wall + mode13h - exec_ns) / 1e6, (start_wall + window_open - exec_ns) / 1e6
  }' "$work/timing.log"
