#!/usr/bin/env bash
# The time of the Bochs runs: each case of the Bochs test (tests/bochs),
# from writing the floppy through the emulator's boot, the program's run
# and the emulator's stop to the checks, on this host. Bochs's clock runs
# by instructions, not by the host's time, so the emulated run is the same
# each time; what varies is how fast the host emulates it.
#
#   bench/dos/bochs.sh [BUILD_DIR]      default: build
# Environment: BOCHS_RUNS (runs of each case, default 5).
set -euo pipefail

build=${1:-build}
runs=${BOCHS_RUNS:-5}

cmake --build "$build" --target bochs_test >/dev/null
out=$("$build/tests/bochs/bochs_test" --gtest_repeat="$runs" \
  --gtest_print_time=1 2>&1) || { echo "$out" >&2; exit 1; }
echo "$out" | grep -F '[       OK ]' |
  sed -E 's/^\[       OK \] ([^ ]+) \(([0-9]+) ms\)$/\1 \2/' |
  sort -k1,1 -k2,2n |
  awk '
    { times[$1] = times[$1] " " $2; count[$1]++ }
    END {
      for (name in times) {
        n = split(substr(times[name], 2), t, " ")
        printf "%s: min %.2f s, median %.2f s over %d runs\n", name, t[1] / 1000, t[int((n + 1) / 2)] / 1000, n
      }
    }' | sort
