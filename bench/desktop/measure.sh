#!/usr/bin/env bash
# The desktop program while it cycles, in its window at the default size on
# a private Xvfb (1280x1024), against dosbox showing PICSHOW.COM in a window
# of the same size on the same server: CPU use of each and of the X server,
# and for build/picshow the retrace rate and the time to the first frame.
#
#   bench/desktop/measure.sh [BUILD_DIR] [SECONDS] [ROUNDS]   (default: build 10 2)
#
# The two take turns, ROUNDS times each (picshow, dosbox, picshow, ...), so
# that both meet the machine in the same state.
#
# CPU use: the task clock of the program (every thread) and of Xvfb from
#   perf stat over SECONDS of cycling, in per cent of one core; without perf,
#   utime + stime from /proc/PID/stat, which the kernel counts in whole clock
#   ticks charged to whoever runs when a tick comes.
# dosbox: Debian's dosbox 0.74 with its defaults, except what gives a window
#   like picshow's: output=surface, scaler=normal3x, aspect=true (960x720).
#   Measured from 3 s after its window appears (the fade-in is over).
# The program measured is build/picshow-bench-desktop: build/picshow with
#   the timing log of bench/desktop/timing_log.cpp in place of its empty
#   hook.
# Retrace rate: PICSHOW_TIMING_LOG makes the program log every retrace it
#   sees in mode 13h (the retrace hook on the program's thread) with its
#   number and the monotonic time the program saw it at (when its poll of
#   the status register woke). Rate = 1 / the least-squares slope of time
#   over retrace number, for the retraces logged within the CPU window: the
#   wake-up jitter of single retraces averages out.
# First frame: the wall time just before exec, against the first present
#   the log records (main()'s wall time plus the present's monotonic offset
#   from main()): the screen of the mode set, shown as the window opens. The
#   first retrace's screen follows; its time is shown beside.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
rounds=${3:-2}
# shellcheck source=tools/private-xvfb.sh
. "$root/tools/private-xvfb.sh"

"$build/picshow-sample" "$work/pics.d"
have_dosbox=yes
if ! command -v dosbox > /dev/null || [ ! -f "$build/dos/PICSHOW.COM" ]; then
  have_dosbox=
  echo "measure.sh: no dosbox or no $build/dos/PICSHOW.COM: picshow only" >&2
fi
if [ -n "$have_dosbox" ]; then
  mkdir -p "$work/c"
  cp "$build/dos/PICSHOW.COM" "$work/pics.d" "$work/c/"
  printf '[sdl]\noutput=surface\n[render]\nscaler=normal3x\naspect=true\n[autoexec]\nmount c "%s"\nc:\nPICSHOW\nexit\n' \
    "$work/c" > "$work/dosbox.conf"
fi

tick=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
task_ms() { awk -F, '$3 ~ /^task-clock/ {print $1}' "$1" 2> /dev/null || true; }

# cpu_of PID: "PROGRAM% XVFB% WALL0 WALL1" over $seconds.
cpu_of() {
  local pid=$1 w0 w1 p0 p1 x0 x1 pm xm
  w0=$(date +%s%N); p0=$(ticks "$pid"); x0=$(ticks "$xvfb")
  if command -v perf > /dev/null; then
    perf stat -x, -e task-clock -p "$xvfb" -o "$work/perf.x" -- sleep "$seconds" 2> /dev/null &
    local xp=$!
    perf stat -x, -e task-clock -p "$pid" -o "$work/perf.p" -- sleep "$seconds" 2> /dev/null || true
    wait "$xp" || true
  else
    sleep "$seconds"
  fi
  w1=$(date +%s%N); p1=$(ticks "$pid"); x1=$(ticks "$xvfb")
  pm=$(task_ms "$work/perf.p" 2> /dev/null); xm=$(task_ms "$work/perf.x" 2> /dev/null)
  rm -f "$work/perf.p" "$work/perf.x"
  awk -v pm="$pm" -v xm="$xm" -v p="$((p1 - p0))" -v x="$((x1 - x0))" -v tick="$tick" \
      -v s="$seconds" -v w0="$w0" -v w1="$w1" 'BEGIN {
    el = (w1 - w0) / 1e9
    if (pm != "" && xm != "") printf "%.3f %.3f %s %s\n", pm / 10 / s, xm / 10 / s, w0, w1
    else printf "%.3f %.3f %s %s\n", p / tick / el * 100, x / tick / el * 100, w0, w1
  }'
}

run_picshow() {
  rm -f "$work/timing.log"
  # The exec'd shell keeps its pid, so the pid and the start time are the
  # program's.
  (cd "$work" && date +%s%N > "$work/exec_ns" &&
    PICSHOW_TIMING_LOG="$work/timing.log" exec "$build/picshow-bench-desktop" > /dev/null) &
  show=$!
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^picshow$' | head -1)
  [ -n "$window" ] || { echo "measure.sh: no picshow window" >&2; exit 1; }
  sleep 2  # past the fade-in
  read -r pcpu xcpu wall0 wall1 < <(cpu_of "$show")
  local size
  size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  xdotool windowfocus --sync "$window" key space
  wait "$show"
  show=
  echo "picshow $pcpu $xcpu" >> "$work/cpu"
  awk -v pcpu="$pcpu" -v xcpu="$xcpu" -v wall0="$wall0" -v wall1="$wall1" \
      -v exec_ns="$(cat "$work/exec_ns")" -v size="$size" '
    $1 == "start" { start_wall = $3 }
    $1 == "mode13h" { mode13h = $3 }
    $1 == "window" { window_open = $3 }
    $1 == "present" && first_present == "" { first_present = $3 }
    $1 == "present" && $2 >= 1 && first_retrace == "" { first_retrace = $3 }
    $1 == "present" { presents[++np] = $3 }
    $1 == "retrace" { rn[++nr] = $2; rt[nr] = $3 }
    END {
      elapsed = (wall1 - wall0) / 1e9
      printf "picshow  %s: program %.2f%%, Xvfb %.2f%%, together %.2f%% of one core\n",
             size, pcpu, xcpu, pcpu + xcpu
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
      printf "  retrace rate        %.3f Hz over %.2f s (%d retraces; 70.086 Hz is %+.3f%% off)\n",
             rate, (rt[b] - rt[a]) / 1e9, rn[b] - rn[a], (rate / 70.086 - 1) * 100
      shown = 0
      for (i = 1; i <= np; ++i) if (presents[i] >= lo && presents[i] <= hi) ++shown
      printf "  frames presented    %.2f a second\n", shown / elapsed
      printf "  start to 1st frame  %.1f ms (main() after %.1f ms, mode 13h set after %.1f ms, window open after %.1f ms; the first retrace'\''s screen after %.1f ms)\n",
             (start_wall + first_present - exec_ns) / 1e6, (start_wall - exec_ns) / 1e6,
             (start_wall + mode13h - exec_ns) / 1e6, (start_wall + window_open - exec_ns) / 1e6,
             (start_wall + first_retrace - exec_ns) / 1e6
    }' "$work/timing.log"
}

run_dosbox() {
  (HOME="$work" SDL_AUDIODRIVER=dummy exec dosbox -conf "$work/dosbox.conf" > /dev/null 2>&1) &
  show=$!
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^DOSBox' | head -1)
  [ -n "$window" ] || { echo "measure.sh: no dosbox window" >&2; exit 1; }
  sleep 3  # dosbox's start, the load and the fade-in
  read -r pcpu xcpu _ _ < <(cpu_of "$show")
  local size
  size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  kill "$show"
  wait "$show" || true
  show=
  echo "dosbox $pcpu $xcpu" >> "$work/cpu"
  printf "dosbox   %s: program %.2f%%, Xvfb %.2f%%, together %.2f%% of one core\n" \
    "$size" "$pcpu" "$xcpu" "$(awk -v a="$pcpu" -v b="$xcpu" 'BEGIN {print a + b}')"
}

: > "$work/cpu"
for _ in $(seq "$rounds"); do
  run_picshow
  [ -n "$have_dosbox" ] && run_dosbox
done

awk -v rounds="$rounds" '
  { n[$1]++; p[$1] += $2; x[$1] += $3; t = $2 + $3
    if (!($1 in lo) || t < lo[$1]) lo[$1] = t
    if (!($1 in hi) || t > hi[$1]) hi[$1] = t
    if (!($1 in plo) || $2 < plo[$1]) plo[$1] = $2
    if (!($1 in phi) || $2 > phi[$1]) phi[$1] = $2 }
  END {
    print "over " rounds " rounds, mean (range):"
    for (k in n) {
      printf "  %-8s program %.2f%% (%.2f to %.2f), with Xvfb %.2f%% (%.2f to %.2f)\n", k,
             p[k] / n[k], plo[k], phi[k], (p[k] + x[k]) / n[k], lo[k], hi[k]
    }
    if (n["picshow"] && n["dosbox"]) {
      printf "  picshow with Xvfb / dosbox with Xvfb: %.2f\n",
             ((p["picshow"] + x["picshow"]) / n["picshow"]) / ((p["dosbox"] + x["dosbox"]) / n["dosbox"])
    }
  }' "$work/cpu"
