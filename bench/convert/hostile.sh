#!/usr/bin/env bash
# Each hostile picture of the fixture (build/picshow-hostile) through a
# picshow-convert: its exit code (128 + N after signal N; 137 when the
# time-out had to kill it),
# wall time, peak memory (GNU time: the converter, or its largest child)
# and the lines it wrote on standard error. Then GIFS random-LZW GIFs
# (default 300): how many ended with each exit code.
#
#   bench/convert/hostile.sh [CONVERTER] [GIFS] [TIMEOUT_SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
converter=${1:-$root/build/picshow-convert}
gifs=${2:-300}
limit=${3:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" "$work/gifs"
"$root/build/picshow-hostile" "$work/files" 0 >"$work/list"
"$root/build/picshow-hostile" "$work/gifs" "$gifs" >/dev/null
find "$work/gifs" -type f ! -name 'random-lzw-*' -delete

run() {  # FILE: sets code (128 + N after signal N), seconds, kib, lines
  /usr/bin/time -f '%e %M' -o "$work/time" "$converter" "$1" "$work/out.pcx" \
    2>"$work/err" >/dev/null &
  local timer=$!
  # The time-out ends the converter, the child of GNU time, which reports.
  (sleep "$limit"; pkill -KILL -P "$timer") 2>/dev/null &
  local watchdog=$!
  wait "$timer" || true
  kill "$watchdog" 2>/dev/null || true
  wait
  read -r seconds kib < <(tail -1 "$work/time")
  code=0
  if grep -q 'terminated by signal' "$work/time"; then
    code=$((128 + $(sed -n 's/.*terminated by signal \([0-9]*\).*/\1/p' "$work/time")))
  elif grep -q 'non-zero status' "$work/time"; then
    code=$(sed -n 's/.*non-zero status \([0-9]*\).*/\1/p' "$work/time")
  fi
  lines=$(wc -l <"$work/err")
  rm -f "$work/err"
}

printf '%-22s %5s %8s %10s %8s\n' file exit seconds 'peak MiB' 'err lines'
while IFS=: read -r name what; do
  run "$work/files/$name"
  printf '%-22s %5s %8s %10s %8s\n' "$name" "$code" "$seconds" "$((kib / 1024))" "$lines"
done <"$work/list"

declare -A codes=()
worst=0
for f in "$work"/gifs/*.gif; do
  run "$f"
  codes[$code]=$(( ${codes[$code]:-0} + 1 ))
  [ "$kib" -gt "$worst" ] && worst=$kib
done
summary=""
for c in "${!codes[@]}"; do summary+=" exit $c: ${codes[$c]};"; done
echo "$gifs random-LZW GIFs:$summary peak memory at most $((worst / 1024)) MiB"
