#!/usr/bin/env bash
# Makes docs/screenshot.png: build/picshow on the sample picture in its
# window on a private Xvfb, photographed once the colours are cycling.
#
#   tools/sample/screenshot.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
xvfb=
show=
cleanup() {
  [ -n "$show" ] && kill "$show" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number and writes it to the file.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "screenshot.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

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
