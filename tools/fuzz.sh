#!/usr/bin/env bash
# The fuzzers, each for SECONDS seconds (default 60): the PCX loader, and
# the converter's decode path from a file's bytes to the 320x200 frame.
# Builds build-fuzz/ with clang, writes the seed corpora (the PCX loader's
# from the fixture writer; the decode path's from ImageMagick, a small
# picture in every variant of every format read, and the hostile pictures
# of the fixture), runs each fuzzer and prints its executions and the
# coverage it reached. The corpora they grow stay in build-fuzz/fuzz/ for
# the next run; a crash, a breach of a contract, a hang or a runaway
# allocation stops a fuzzer with a non-zero exit and leaves the input in
# build-fuzz/fuzz/artifacts.
set -euo pipefail
seconds=${1:-60}
case "$seconds" in ''|*[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 64 ;; esac
cd "$(dirname "$0")/.."

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "fuzz.sh: clang++ not found (tools/install-deps.sh installs clang-14)" >&2
  exit 1
fi

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPICSHOW_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target pcx_fuzz pcx_fuzz_seeds pcx_fuzz_cov decode_fuzz \
  picshow-hostile

out=$build/fuzz
mkdir -p "$out/artifacts"

# The PCX loader's seeds.
rm -rf "$out/seeds"
mkdir -p "$out/seeds" "$out/corpus"
"$out/pcx_fuzz_seeds" "$out/seeds"

# The decode path's seeds: each file behind its byte of choices (bit 0:
# named *.tga).
seeds=$out/decode-seeds
rm -rf "$seeds" "$out/decode-made"
mkdir -p "$seeds" "$out/decode-corpus" "$out/decode-made"
made=$out/decode-made
convert -seed 5 -size 48x36 plasma:fractal "$made/plasma.png"
convert "$made/plasma.png" "$made/rgb.png"
convert "$made/plasma.png" -colors 16 "PNG8:$made/palette.png"
convert "$made/plasma.png" -interlace PNG "$made/interlaced.png"
convert "$made/plasma.png" -alpha set -channel A -evaluate set 50% "PNG32:$made/alpha.png"
convert "$made/plasma.png" -colorspace Gray -depth 16 "$made/grey16.png"
convert "$made/plasma.png" -quality 80 "$made/baseline.jpg"
convert "$made/plasma.png" -interlace JPEG "$made/progressive.jpg"
convert "$made/plasma.png" -colorspace CMYK "$made/cmyk.jpg"
convert "$made/plasma.png" -colorspace Gray "$made/grey.jpg"
convert "$made/plasma.png" "$made/frame.gif"
convert "$made/plasma.png" -interlace GIF "$made/interlaced.gif"
convert -size 20x10 xc:yellow -fill black -draw 'rectangle 5,2 14,7' -transparent black \
  -page 40x30+10+5 "$made/offset.gif"
convert "$made/plasma.png" "BMP3:$made/rgb24.bmp"
convert "$made/plasma.png" -colors 16 "BMP3:$made/palette.bmp"
convert "$made/plasma.png" -alpha set "BMP:$made/v5-32.bmp"
convert "$made/plasma.png" -compress RLE -colors 200 "BMP3:$made/rle8.bmp"
convert "$made/plasma.png" -quality 70 "$made/lossy.webp"
convert "$made/plasma.png" -define webp:lossless=true "$made/lossless.webp"
convert -delay 10 "$made/alpha.png" "$made/plasma.png" -loop 0 "$made/animated.webp"
convert "$made/plasma.png" -colors 64 "$made/palette.pcx"
convert "$made/plasma.png" "$made/rgb.pcx"
convert "$made/plasma.png" -monochrome "$made/mono.pcx"
convert "$made/plasma.png" "$made/rgb.tga"
convert "$made/plasma.png" -compress RLE "$made/rle.tga"
convert "$made/plasma.png" -colors 32 -type Palette "$made/mapped.tga"
"$build/picshow-hostile" "$made" >/dev/null
# The costly files run to hundreds of kilobytes: as seeds they would raise
# libFuzzer's longest input, and slow every run, for no more paths.
find "$made" -type f -size +64k -delete
for f in "$made"/*; do
  name=$(basename "$f")
  case "$name" in *.tga) choice='\001' ;; *) choice='\000' ;; esac
  { printf "$choice"; cat "$f"; } >"$seeds/$name"
done

status=0
# fuzz NAME CORPUS SEEDS ARGS...: runs one fuzzer for $seconds seconds and
# prints its figures.
fuzz() {
  local name=$1 corpus=$2 seeds=$3
  shift 3
  local log=$out/$name-last-run.log
  echo "fuzzing $name for $seconds s ($(ls "$seeds" | wc -l) seeds, log in $log)"
  local code=0
  "$out/$name" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$name-" "$@" "$corpus" "$seeds" >"$log" 2>&1 || code=$?
  local execs speed cov
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1) || true
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1) || true
  cov=$(grep -E '^#[0-9]+' "$log" | tail -1 | sed -n 's/.* cov: \([0-9]*\).* ft: \([0-9]*\).*/\1 edges, \2 features/p') || true
  echo "  executions: ${execs:-?} (${speed:-?} a second)"
  echo "  coverage:   ${cov:-?}; corpus of $(ls "$corpus" | wc -l) inputs"
  if [ "$code" -ne 0 ]; then
    echo "fuzz.sh: $name stopped with status $code; the end of its log:" >&2
    tail -40 "$log" >&2
    status=$code
  fi
}

# -timeout: an input that takes this long counts as a hang.
fuzz pcx_fuzz "$out/corpus" "$out/seeds" -timeout=10 -rss_limit_mb=2048
# The decode path's bounds: a picture of up to 120 megapixels, a decoder's
# memory of 1 GiB beyond the program's, 20 s of CPU time. Under the
# sanitizers everything is slower and larger: twice the memory and the time.
fuzz decode_fuzz "$out/decode-corpus" "$seeds" -timeout=40 -rss_limit_mb=3072 \
  -malloc_limit_mb=2048 -max_len=65536 -dict=fuzz/decode.dict

# The lines, regions and branches of the loader that the PCX corpus
# reaches, from a second build with source-based coverage run once over it.
profdata=$(command -v llvm-profdata-14 || command -v llvm-profdata || true)
llvmcov=$(command -v llvm-cov-14 || command -v llvm-cov || true)
if [ -n "$profdata" ] && [ -n "$llvmcov" ]; then
  rm -f "$out"/cov-*.profraw
  LLVM_PROFILE_FILE="$out/cov-%p.profraw" "$out/pcx_fuzz_cov" -runs=0 \
    "$out/corpus" "$out/seeds" >"$out/cov-run.log" 2>&1 || true
  "$profdata" merge -sparse "$out"/cov-*.profraw -o "$out/cov.profdata"
  "$llvmcov" report "$out/pcx_fuzz_cov" -instr-profile="$out/cov.profdata" \
    src/pcx/pcx.cpp | awk 'NR == 1 || /pcx.cpp/'
fi
exit "$status"
