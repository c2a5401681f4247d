#!/usr/bin/env bash
# Makes docs/show.webp, the image at the top of the README: the sample
# picture's loop, one turn of the colours after the fade-in repeating
# forever, exported by picshow-record in the monitor's 4:3 shape (320x240).
#
#   tools/sample/export.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/picshow-sample" "$work/pics.d"
(cd "$work" && "$build/picshow-record" --loop --scale 1 --video show.webp)
mkdir -p "$root/docs"
mv "$work/show.webp" "$root/docs/show.webp"
echo "wrote $root/docs/show.webp, $(stat -c %s "$root/docs/show.webp") bytes"
