#!/usr/bin/env bash
# Configures BUILD and builds TARGETs with the build's chatter in LOG, for
# make run: on a terminal one line that follows CMake's own progress and
# goes once the build is done, elsewhere one line when something is built;
# the whole log when the build fails.
#
#   tools/quiet-build.sh LOG BUILD JOBS TARGET...
set -uo pipefail
log=$1 build=$2 jobs=$3
shift 3
what="building $1"
shown=-1
if [ -t 1 ]; then terminal=1; else terminal=0; fi
said=0
exec 3>&1

{
  cmake -S "$(dirname "$0")/.." -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build "$build" -j "$jobs" --target "$@"
} 2>&1 | {
  while IFS= read -r line; do
    printf '%s\n' "$line"
    # Unix Makefiles begin a step with "[ 45%]", Ninja with "[12/80]";
    # "Built target" is a step that had nothing to do.
    if [[ $line == *"Built target"* ]]; then
      continue
    elif [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      percent=${BASH_REMATCH[1]}
    elif [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      percent=$((100 * BASH_REMATCH[1] / BASH_REMATCH[2]))
    else
      continue
    fi
    # A later target starts its own count: the line never goes back.
    [ "$percent" -gt $shown ] || continue
    shown=$percent
    if [ $terminal = 1 ]; then
      printf '\r%s: %3d%% (log in %s)' "$what" "$percent" "$log" >&3
    elif [ $said = 0 ]; then
      echo "$what (log in $log)" >&3
    fi
    said=1
  done >"$log"
  if [ $terminal = 1 ] && [ $said = 1 ]; then printf '\r\033[K' >&3; fi
}
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  cat "$log"
  exit 1
fi
