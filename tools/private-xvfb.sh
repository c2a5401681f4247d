# Sourced by the scripts that show build/picshow in a window, once they have
# set $root to the project's directory: a work directory ($work) and a
# private Xvfb in 24-bit colour (tools/xvfb-server.sh, the way the tests
# start theirs) of $xvfb_size (default 1280x1024) on a display number the
# server picks itself, exported as DISPLAY. At exit the program whose pid
# is in $show, the server and the work directory go.
work=$(mktemp -d)
xvfb=
show=
cleanup() {
  [ -n "$show" ] && kill "$show" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server writes the display number it chose to the file.
sh "$root/tools/xvfb-server.sh" 3 "${xvfb_size:-1280x1024}" 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "$(basename "$0"): Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
