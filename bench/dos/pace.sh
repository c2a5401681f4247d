#!/usr/bin/env bash
# The DOS program's figures: the size of PICSHOW.COM, and the slowest PC in
# dosbox (the lowest "cycles=fixed N") on which the palette show still makes
# one step per displayed frame.
#
# PACE.COM runs the show's own fades and rotation on the gradient and counts
# BIOS clock ticks (18.2065 a second) over a known number of steps. At full
# pace a step takes one frame of mode 13h (70.086 a second); a step that
# misses its retrace waits for the next one, so a slow PC shows up as up to
# twice the ticks. The emulator's clock follows its cycles, so the figures
# do not depend on the host's speed: each search gives the same N in every
# run, and one round of each side is the measure.
#
# Beside it, FLOOR.COM (bench/dos/floor.S) does the least a colour-cycling
# program must do at every frame: the retrace wait, the 768 DAC bytes read
# back with rep insb and written with rep outsb, and the show's two key
# tests. The rotation's figure is printed as a line of make bench:
#   bench: DOS rotation, lowest cycles=fixed N ...: picshow N, floor M, ratio R
#
#   bench/dos/pace.sh [BUILD_DIR]      default: build
# Environment: PACE_LOW, PACE_HIGH (search range, default 50 and 20000;
# every halving of the cycles below full pace doubles the time of a run),
# PACE_STEP (resolution, default 5: the floor lies near 136), PACE_BUILT=1 (the programs are built
# already: make bench), PACE_V86=1 (PACE.COM runs under the
# V86 monitor, in virtual-8086 mode, where every interrupt passes through
# the monitor).
set -euo pipefail

build=${1:-build}
low=${PACE_LOW:-50}
high=${PACE_HIGH:-20000}
step=${PACE_STEP:-5}
v86=${PACE_V86:-0}

# make bench builds them first (PACE_BUILT=1), and a build must not start
# another inside it.
if [ "${PACE_BUILT:-0}" != 1 ]; then
  cmake --build "$build" --target dos dos_pace dos_floor dos_v86 >/dev/null
fi
program=$build/dos/PICSHOW.COM

work=$(mktemp -d "${TMPDIR:-/tmp}/picshow-pace-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$build/dos/PACE.COM" "$build/dos/FLOOR.COM" "$work/"
monitor=""
mode="real mode"
if [ "$v86" = 1 ]; then
  cp "$build/dos/V86.COM" "$work/V86.COM"
  monitor="V86 "
  mode="virtual-8086 mode under V86.COM"
fi

# Runs PACE.COM (or the program $2) at N cycles and prints its line:
# fade_frames=F fade_ticks=T rotation_frames=R rotation_ticks=U
measure() {
  local cycles=$1 program=${2:-PACE}
  rm -f "$work/PACE.TXT"
  cat >"$work/dosbox.conf" <<EOF
[sdl]
fullscreen=false
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cycles=fixed $cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$work"
c:
${monitor}$program > PACE.TXT
exit
EOF
  (cd "$work" && HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
     timeout 300 dosbox -conf dosbox.conf >dosbox.log 2>&1)
  tr -d '\r' <"$work/PACE.TXT"
}

# The most ticks that F frames can read at full pace: the measurement
# starts right on a tick, so only its end can read up to one tick short.
allowed() { awk -v f="$1" 'BEGIN { printf "%d\n", f / 70.086 * 18.2065 + 1 }'; }
field() { sed -n "s/.*$1=\([0-9]*\).*/\1/p" <<<"$2"; }

# The program that the searches measure: PACE or FLOOR.
subject=PACE
# Each N runs once; the searches run in subshells, so results go to files.
run() {
  local n=$1 result=$work/result.$subject.$1
  if [ ! -f "$result" ]; then
    measure "$n" "$subject" >"$result"
    echo "  $subject cycles=fixed $n: $(cat "$result")" >&2
  fi
}
# full_pace N fade|rotation: true when that part kept one step per frame.
full_pace() {
  run "$1"
  local line frames ticks
  line=$(cat "$work/result.$subject.$1")
  frames=$(field "$2_frames" "$line")
  ticks=$(field "$2_ticks" "$line")
  [ -n "$ticks" ] && [ "$ticks" -le "$(allowed "$frames")" ]
}
# The lowest N in [low, high] at full pace for the part, to within step.
lowest() {
  local part=$1 lo=$low hi=$high
  if ! full_pace "$hi" "$part"; then echo "above $hi"; return; fi
  if full_pace "$lo" "$part"; then echo "$lo or less"; return; fi
  while [ $((hi - lo)) -gt "$step" ]; do
    local mid=$(((lo + hi) / 2))
    if full_pace "$mid" "$part"; then hi=$mid; else lo=$mid; fi
  done
  echo "$hi"
}

size=$(stat -c %s "$program")
echo "PICSHOW.COM: $size bytes (goal: under 8192)"
echo "searching cycles=fixed $low..$high, step $step, in $mode:" >&2
rotation=$(lowest rotation)
fade=$(lowest fade)
at3000=no
full_pace 3000 rotation && full_pace 3000 fade && at3000=yes
echo "in $mode:"
echo "lowest cycles=fixed N at one rotation per frame: $rotation"
echo "lowest cycles=fixed N at one fade step per frame: $fade"
echo "full pace at cycles=fixed 3000 (the goal): $at3000"

subject=FLOOR
floor=$(lowest rotation)
load=$(cut -d' ' -f1 /proc/loadavg)
ratio=$(awk -v p="$rotation" -v f="$floor" 'BEGIN { if (p + 0 > 0 && f + 0 > 0) printf "%.2f", p / f; else print "n/a" }')
echo "bench: DOS rotation, lowest dosbox cycles=fixed N at one rotation per frame, $mode:" \
  "picshow $rotation, floor $floor, ratio $ratio  (1 round: deterministic, load $load)"
