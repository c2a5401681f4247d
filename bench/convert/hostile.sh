#!/usr/bin/env bash
# Each hostile picture of the fixture (build/picshow-hostile) through a
# picshow-convert: its exit code (137 when the time-out had to kill it),
# wall time, peak memory (GNU time, the converter and whatever it started)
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

run() {  # FILE: sets code, seconds, kib, lines
  /usr/bin/time -f '%x %e %M' -o "$work/time" timeout -s KILL "$limit" \
    "$converter" "$1" "$work/out.pcx" 2> >(wc -l >"$work/lines") >/dev/null || true
  wait
  read -r code seconds kib <"$work/time"
  lines=$(cat "$work/lines")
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
