#!/usr/bin/env bash
# The soak at full length and beyond: the show cycles FRAMES frames
# (default 1,000,000) in virtual time on the simulated PC, checking the
# gradient after every 255 rotations and that memory stays flat, and
# reports how long it took. Uses the soak test of build/ (make build).
set -euo pipefail
frames=${1:-1000000}
case "$frames" in ''|*[!0-9]*) echo "usage: $0 [FRAMES]" >&2; exit 64 ;; esac
cd "$(dirname "$0")/../.."
test_bin=${BUILD:-build}/tests/robust/robust_soak_test
[ -x "$test_bin" ] || { echo "soak.sh: $test_bin missing: run make build first" >&2; exit 1; }
xml=$(mktemp --suffix=.xml)
trap 'rm -f "$xml"' EXIT
start=$(date +%s.%N)
PICSHOW_SOAK_FRAMES=$frames "$test_bin" --gtest_output=xml:"$xml" >/dev/null
end=$(date +%s.%N)
prop() { sed -n "s/.*name=\"$1\" value=\"\([^\"]*\)\".*/\1/p" "$xml" | head -1; }
awk -v f="$frames" -v s="$start" -v e="$end" -v r0="$(prop rss_kib_start)" -v r1="$(prop rss_kib_end)" \
  'BEGIN { t = e - s
           printf "soak: %d frames (%.1f hours of show at 70.086 Hz) in %.1f s, %.0f frames/s\n",
                  f, f / 70.086 / 3600, t, f / t
           printf "resident: %d KiB after 1000 frames, %d KiB at the end\n", r0, r1 }'
