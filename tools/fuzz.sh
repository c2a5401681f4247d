#!/usr/bin/env bash
# The PCX loader under libFuzzer for SECONDS seconds (default 60): builds
# build-fuzz/ with clang, writes the seed corpus with the fixture writer,
# runs the fuzzer and prints the executions and the coverage it reached.
# The corpus it grows stays in build-fuzz/fuzz/corpus for the next run; a
# crash, a breach of the loader's contract or a hang stops it with a
# non-zero exit and leaves the input in build-fuzz/fuzz/artifacts.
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
cmake --build "$build" -j "$(nproc)" --target pcx_fuzz pcx_fuzz_seeds pcx_fuzz_cov

out=$build/fuzz
rm -rf "$out/seeds"
mkdir -p "$out/seeds" "$out/corpus" "$out/artifacts"
"$out/pcx_fuzz_seeds" "$out/seeds"

log=$out/last-run.log
echo "fuzzing LoadPcx for $seconds s ($(ls "$out/seeds" | wc -l) seeds, log in $log)"
status=0
# -timeout: an input that takes this long counts as a hang.
"$out/pcx_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$out/artifacts/" \
  "$out/corpus" "$out/seeds" >"$log" 2>&1 || status=$?

execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1) || true
speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1) || true
cov=$(grep -E '^#[0-9]+' "$log" | tail -1 | sed -n 's/.* cov: \([0-9]*\).* ft: \([0-9]*\).*/\1 edges, \2 features/p') || true
corpus=$(ls "$out/corpus" | wc -l) || true
echo "executions: ${execs:-?} (${speed:-?} a second)"
echo "coverage:   ${cov:-?}; corpus of $corpus inputs"

# The lines, regions and branches of the loader that the corpus reaches,
# from a second build with source-based coverage run once over it.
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
if [ "$status" -ne 0 ]; then
  echo "fuzz.sh: the fuzzer stopped with status $status; the end of its log:" >&2
  tail -40 "$log" >&2
fi
exit "$status"
