#!/usr/bin/env bash
# Makes docs/screenshot.png: build/picshow on the sample picture in its
# window on a private Xvfb, photographed once the colours are cycling.
#
#   tools/sample/screenshot.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
# shellcheck source=tools/private-xvfb.sh
. "$root/tools/private-xvfb.sh"

"$build/picshow-sample" "$work/pics.d"
(cd "$work" && exec "$build/picshow") &
show=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^picshow$' | head -1)
[ -n "$window" ] || { echo "screenshot.sh: no window" >&2; exit 1; }
# The fade-in takes 64 frames (0.9 s); then some cycling.
sleep 2.5
mkdir -p "$root/docs"
import -window "$window" "$root/docs/screenshot.png"
xdotool windowfocus --sync "$window" key space
wait "$show"
show=
echo "wrote $root/docs/screenshot.png"
